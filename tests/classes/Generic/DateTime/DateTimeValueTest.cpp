/*
 * Checks how a date value prints and when two values are equal. Fields are set through the
 * setters, the parser or the default constructor, then read back as text; printing must cope even
 * with a month that the parser has refused.
 */
#include <gtest/gtest.h>

#include "classes/Generic/DateTime/DateTime.h"
#include "classes/Generic/GenericException.h"

// The text forms and equality of the date value; parsing and MJD2000 conversions have their own tests.
TEST(DateTimeValue, NowHasWholeSeconds) {
  Generic::DateTime now;
  std::string time = now.getTimeString();
  // Eight characters for hours, minutes and seconds, then a point and six decimals.
  ASSERT_EQ(15u, time.size());
  EXPECT_EQ(".000000", time.substr(8));
  EXPECT_EQ(10u, now.getDateString().size());
  EXPECT_EQ(11u, now.getUtcDateString().size());
  Generic::DateTime copy(now);
  EXPECT_TRUE(copy == now);
}

TEST(DateTimeValue, TextFormsOfSetFields) {
  Generic::DateTime time;
  time.setDate(5, 3, 2004);
  time.setTime(7, 8, 9.25);
  EXPECT_EQ("07:08:09.250000", time.getTimeString());
  EXPECT_EQ("05.03.2004", time.getDateString());
  EXPECT_EQ("05-MAR-2004", time.getUtcDateString());
  time.setTime(23, 0, 0.0000004);  // rounded to the microsecond
  EXPECT_EQ("23:00:00.000000", time.getTimeString());
}

TEST(DateTimeValue, AMonthOutsideTheTableIsNotLookedUp) {
  Generic::DateTime time;
  // A failed parse leaves month 13 behind.
  EXPECT_THROW(time.setFromString("05-Mar-2004 07:08:09"), Generic::AssertException);
  // Month names are matched in capitals only, so "Mar" is stored as 13.
  ASSERT_EQ(13, time.getMonth());
  EXPECT_EQ("05-\?\?\?-2004", time.getUtcDateString());
  EXPECT_EQ("05.13.2004", time.getDateString());
}

TEST(DateTimeValue, OneMicrosecondMakesADifference) {
  Generic::DateTime time;
  time.setDate(5, 3, 2004);
  time.setTime(7, 8, 9.25);
  Generic::DateTime later(time);
  EXPECT_TRUE(later == time);
  // The step matches the last decimal printed, the finest difference the text can show.
  later.setTime(7, 8, 9.250001);
  EXPECT_FALSE(later == time);
  EXPECT_FALSE(time == later);
}
