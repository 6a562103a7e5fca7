#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "classes/Generic/DateTime/DateTime.h"
#include "classes/Generic/GenericException.h"
#include "classes/Level1b/L1Product/ReadoutClock.h"
#include "support/TestFiles.h"

namespace {

// The readout spacing of the reader: shortest integration time x 1/16 s, in days.
double spacing(int integrationTime) { return integrationTime * 0.0625 / 86400.0; }

// What a failed step raised: "" for none.
std::string failureOf(void (*step)(Generic::DateTime&, Level1b::ReadoutClock&, double), Generic::DateTime& time,
                      Level1b::ReadoutClock& clock, double days) {
  try {
    step(time, clock, days);
  } catch (const Generic::GenericException& e) {
    return e.getErrNum() + " " + e.getDescription();
  }
  return "";
}

}  // namespace

// Every step gives the very fields, the second bit for bit, that the conversion through the UTC text gives,
// and fails where it fails.
TEST(ReadoutClock, StepsAsTheTextConversionDoes) {
  struct Case {
    const char* name;
    std::int32_t days;  // MJD2000
    std::uint32_t seconds;
    std::uint32_t microseconds;
    bool fails;  // within the steps, whatever the spacing
  };
  const Case cases[] = {
      {"05-MAR-2004 07:08:09.250000", 1525, 25689, 250000, false},
      {"a second before midnight", 1525, 86399, 10000, false},
      {"into the leap day: 28-FEB-2004 23:59:50", 1525 - 6, 86390, 0, false},
      {"into a new year: 31-DEC-2099 23:59:50.5", 36524, 86390, 500000, false},
      // 20 years of which 5 leap years before 01-JAN-2000: the text parser refuses the year.
      {"31-DEC-1979 23:59:50, a year the parser refuses", -7306, 86390, 0, true},
      // At least 2000 steps of 1/16 s pass midnight.
      {"the last day the conversion knows: 31-DEC-2299 23:59:50", 109572, 86390, 0, true},
  };
  const int integrationTimes[] = {1, 2, 3, 5, 7, 10, 16, 20, 40, 80};
  const int steps = 2000;
  PelvaneTest::LogCapture log;
  for (const Case& c : cases) {
    for (int integrationTime : integrationTimes) {
      SCOPED_TRACE(std::string(c.name) + ", integration time " + std::to_string(integrationTime));
      Generic::DateTime expected(c.days, c.seconds, c.microseconds);
      Generic::DateTime actual(c.days, c.seconds, c.microseconds);
      Level1b::ReadoutClock clock;
      clock.start(actual, c.days, c.seconds, c.microseconds);
      Level1b::ReadoutClock unused;
      bool failed = false;
      for (int k = 0; k < steps && !failed; ++k) {
        const std::string expectedFailure = failureOf(
            [](Generic::DateTime& t, Level1b::ReadoutClock&, double d) { t.setMjd(t.getMjd() + d); }, expected,
            unused, spacing(integrationTime));
        const std::string actualFailure = failureOf(
            [](Generic::DateTime&, Level1b::ReadoutClock& clockToStep, double d) { clockToStep.step(d); }, actual,
            clock, spacing(integrationTime));
        ASSERT_EQ(expectedFailure, actualFailure) << "step " << k;
        failed = !expectedFailure.empty();
        if (failed) break;
        ASSERT_EQ(expected.getYear(), actual.getYear()) << "step " << k;
        ASSERT_EQ(expected.getMonth(), actual.getMonth()) << "step " << k;
        ASSERT_EQ(expected.getDay(), actual.getDay()) << "step " << k;
        ASSERT_EQ(expected.getHour(), actual.getHour()) << "step " << k;
        ASSERT_EQ(expected.getMinute(), actual.getMinute()) << "step " << k;
        ASSERT_EQ(expected.getSecond(), actual.getSecond()) << "step " << k;
      }
      EXPECT_EQ(c.fails, failed);
    }
  }
}

// 16 steps of 1/16 s from 07:08:09.25 by hand: the last is 07:08:10.25; a step over midnight changes the
// date.
TEST(ReadoutClock, ReachesTheTimesOfTheReadouts) {
  Generic::DateTime time(1525, 25689, 250000);
  Level1b::ReadoutClock clock;
  clock.start(time, 1525, 25689, 250000);
  for (int k = 0; k < 16; ++k) clock.step(spacing(1));
  EXPECT_EQ("07:08:10.250000", time.getTimeString());
  EXPECT_EQ("05.03.2004", time.getDateString());

  Generic::DateTime late(1525, 86399, 900000);
  clock.start(late, 1525, 86399, 900000);
  clock.step(spacing(2));
  EXPECT_EQ("00:00:00.025000", late.getTimeString());
  EXPECT_EQ("06.03.2004", late.getDateString());
  clock.step(spacing(2));
  EXPECT_EQ("00:00:00.150000", late.getTimeString());
}
