#include <gtest/gtest.h>

#include "classes/Generic/DateTime/DateTime.h"

// The text forms and equality of the date value; parsing and MJD2000 conversions have their own tests.
TEST(DateTimeValue, NowHasWholeSeconds) {
  Generic::DateTime now;
  std::string time = now.getTimeString();
  ASSERT_EQ(15u, time.size());
  EXPECT_EQ(".000000", time.substr(8));
  EXPECT_EQ(10u, now.getDateString().size());
  EXPECT_EQ(11u, now.getUtcDateString().size());
  Generic::DateTime copy(now);
  EXPECT_TRUE(copy == now);
}
