/*
 * Checks conversions among three forms of a time: 27-character text, whole days with seconds and
 * microseconds, and days as a double. Day 0 is 01-JAN-2000, and the accepted range runs from day
 * -18262 (01-JAN-1950) to 109572 (31-DEC-2299). A separately written calendar supplies the
 * expected text for every day in that range. Tables of hand-picked cases then cover bad fields,
 * range ends and carries, and random times go to text and back. A return value of zero means
 * converted, anything else means refused.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "utilities/General/TimeConversion.h"

using TimeConversion::UTC_LENGTH;

namespace {

// An independent calendar: walks day by day from 01-JAN-1950 with its own month lengths.
struct DayCounter {
  // The starting date must match day -18262, the loop's first value; otherwise every comparison is
  // off by the same shift.
  int year = 1950;
  int month = 1;
  int day = 1;

  void next() {
    static const int LENGTHS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Century years are leap only when divisible by 400: 2000 has a 29 February, while 2100 and
    // 2200 do not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int length = month == 2 && leap ? 29 : LENGTHS[month - 1];
    // The day is advanced before the test, so 31-DEC gives 32 > 31, then month 13 > 12, and ends
    // as 01-JAN of the next year.
    if (++day > length) {
      day = 1;
      if (++month > 12) {
        month = 1;
        ++year;
      }
    }
  }

  // The date and its space take 12 characters, so the time passed in must have 15 to give the 27
  // of a full text.
  std::string text(const char* time) const {
    static const char* const NAMES[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                          "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%02d-%s-%04d %s", day, NAMES[month - 1], year, time);
    return buffer;
  }
};

}  // namespace

TEST(TimeConversion, AgreesWithADayCounterFrom1950To2299) {
  DayCounter calendar;
  char utc[UTC_LENGTH];
  MjdTime parts{};
  double days = 0.0;
  ASSERT_NE(0, TimeConversion::partsToUtc(-18263, 0, 0, utc));  // 31-DEC-1949
  // The day number and the calendar advance together, one step per pass. The step also runs after
  // the last pass, which leaves the calendar on day 109573. ASSERT stops at the first mismatch,
  // since one slip would repeat on all later days.
  for (std::int32_t n = -18262; n <= 109572; ++n, calendar.next()) {
    const std::string midnight = calendar.text("00:00:00.000000");
    ASSERT_EQ(0, TimeConversion::partsToUtc(n, 0, 0, utc)) << midnight;
    ASSERT_EQ(midnight, utc);
    ASSERT_EQ(0, TimeConversion::partsToUtc(n, 86399, 999999, utc)) << midnight;
    ASSERT_EQ(calendar.text("23:59:59.999999"), utc);
    ASSERT_EQ(0, TimeConversion::utcToMjd(midnight.c_str(), parts, days)) << midnight;
    ASSERT_EQ(n, parts.days);
    // Exact equality is right here because a double holds whole day numbers of this size without
    // rounding.
    ASSERT_EQ(static_cast<double>(n), days);
    // For negative days the half still counts forward from midnight: -18262 + 0.5 is -18261.5 and
    // must print noon of 01-JAN-1950, so the day is the floor, not the value truncated towards
    // zero.
    ASSERT_EQ(0, TimeConversion::daysToUtc(n + 0.5, utc)) << midnight;
    ASSERT_EQ(calendar.text("12:00:00.000000"), utc);
  }
  EXPECT_EQ("01-JAN-2300 00:00:00.000000", calendar.text("00:00:00.000000"));
  EXPECT_NE(0, TimeConversion::partsToUtc(109573, 0, 0, utc));
}

TEST(TimeConversion, ReadsTextsAndRefusesEveryFieldOutOfRange) {
  struct Case {
    const char* utc;
    // When false, the numbers after it are fillers that are not compared.
    bool converts;
    // Only the day carries a sign; the seconds count forward from its midnight. Half a second
    // before 01-JAN-2000 is therefore day -1, second 86399, microsecond 500000, while the double
    // is -0.5 / 86400.
    std::int32_t days;
    std::uint32_t seconds;
    std::uint32_t microseconds;
    double mjd;
  };
  const Case cases[] = {
      {"01-JAN-2000 00:00:00.000000", true, 0, 0, 0, 0.0},
      {"02-JAN-2000 12:00:00.000000", true, 1, 43200, 0, 1.5},
      {"31-DEC-1999 23:59:59.500000", true, -1, 86399, 500000, -0.5 / 86400},
      {" 5-MAR-2004 07:08:09.250000", true, 1525, 25689, 250000, 1525 + 25689.25 / 86400},
      {"05-MAR-2004 07:08:09.250000", true, 1525, 25689, 250000, 1525 + 25689.25 / 86400},
      {"29-FEB-2000 00:00:00.000000", true, 59, 0, 0, 59.0},
      {"01-JAN-1950 00:00:00.000000", true, -18262, 0, 0, -18262.0},
      {"31-DEC-2299 23:59:59.999999", true, 109572, 86399, 999999, 109572 + 86399.999999 / 86400},
      {"31-FEB-2001 00:00:00.000000", false, 0, 0, 0, 0.0},
      {"29-FEB-2001 00:00:00.000000", false, 0, 0, 0, 0.0},
      {"29-FEB-2100 00:00:00.000000", false, 0, 0, 0, 0.0},
      {"31-APR-2001 00:00:00.000000", false, 0, 0, 0, 0.0},
      {"00-JAN-2001 00:00:00.000000", false, 0, 0, 0, 0.0},
      {"01-Jan-2001 00:00:00.000000", false, 0, 0, 0, 0.0},
      {"01-XYZ-2001 00:00:00.000000", false, 0, 0, 0, 0.0},
      {"01-JAN-1949 23:59:59.999999", false, 0, 0, 0, 0.0},
      {"01-JAN-2300 00:00:00.000000", false, 0, 0, 0, 0.0},
      {"01-JAN-2001 24:00:00.000000", false, 0, 0, 0, 0.0},
      {"01-JAN-2001 00:60:00.000000", false, 0, 0, 0, 0.0},
      // Seconds rounded up to 60 carry into the minute, the day and the year; a leap second is refused.
      {"01-JAN-2001 00:00:60.000000", true, 366, 60, 0, 366 + 60.0 / 86400},
      {"05-MAR-2004 07:59:60.000000", true, 1525, 28800, 0, 1525 + 28800.0 / 86400},
      {"31-DEC-2003 23:59:60.000000", true, 1461, 0, 0, 1461.0},
      {"01-JAN-2001 00:00:60.000001", false, 0, 0, 0, 0.0},
      {"01-JAN-2001 00:00:61.000000", false, 0, 0, 0, 0.0},
      {"31-DEC-2299 23:59:60.000000", false, 0, 0, 0, 0.0},  // 01-JAN-2300
      {"01-JAN-2001 00:00:00.00000", false, 0, 0, 0, 0.0},    // 26 characters
      {"01-JAN-2001 00:00:00.0000000", false, 0, 0, 0, 0.0},  // 28 characters
      {"01-JAN-2001 00:00:00,000000", false, 0, 0, 0, 0.0},
      {"01-JAN-2001 00:00:0a.000000", false, 0, 0, 0, 0.0},
      {"  -JAN-2001 00:00:00.000000", false, 0, 0, 0, 0.0},
      {"5 -JAN-2001 00:00:00.000000", false, 0, 0, 0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utc);
    // No row expects 7, so a call that reports success without storing its results fails the
    // comparisons below.
    MjdTime parts{7, 7, 7};
    double days = 7.0;
    const int status = TimeConversion::utcToMjd(c.utc, parts, days);
    // A refused text is judged by its status alone; what the outputs then hold is left open.
    if (!c.converts) {
      EXPECT_NE(0, status);
      continue;
    }
    EXPECT_EQ(0, status);
    EXPECT_EQ(c.days, parts.days);
    EXPECT_EQ(c.seconds, parts.seconds);
    EXPECT_EQ(c.microseconds, parts.microseconds);
    // On day 109572 neighbouring doubles lie 1.26 microseconds apart, more than this tolerance, so
    // that row needs the very same double. Around day 1525 the step is about 0.02 microseconds,
    // which leaves room for rounding.
    EXPECT_NEAR(c.mjd, days, 0.5e-6 / 86400);  // the same microsecond
  }
}

// Parts are not normalised: 86400 seconds is refused instead of becoming the next day, unlike a
// text whose seconds read 60. The extreme day numbers matter because adding an offset to them
// before the range check could overflow.
TEST(TimeConversion, PartsOutOfRangeAreRefused) {
  struct Case {
    std::int32_t days;
    std::uint32_t seconds;
    std::uint32_t microseconds;
    const char* utc;  // nullptr: refused
  };
  const Case cases[] = {
      {1525, 25689, 250000, "05-MAR-2004 07:08:09.250000"},
      {-1, 86399, 999999, "31-DEC-1999 23:59:59.999999"},
      {0, 86400, 0, nullptr},
      {0, 0, 1000000, nullptr},
      {-18263, 86399, 999999, nullptr},
      {109573, 0, 0, nullptr},
      {std::numeric_limits<std::int32_t>::min(), 0, 0, nullptr},
      {std::numeric_limits<std::int32_t>::max(), 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.days) + " " + std::to_string(c.seconds) + " " + std::to_string(c.microseconds));
    char utc[UTC_LENGTH] = {};
    const int status = TimeConversion::partsToUtc(c.days, c.seconds, c.microseconds, utc);
    if (c.utc == nullptr) {
      EXPECT_NE(0, status);
    } else {
      EXPECT_EQ(0, status);
      EXPECT_STREQ(c.utc, utc);
    }
  }
}

// The range applies to the rounded time: a quarter microsecond before 01-JAN-1950 is accepted as
// that midnight, two microseconds before is refused. Rounding must come before splitting into
// fields, so that 59.9999996 seconds becomes 00:01:00.000000 and 59.9999994 stays at 59.999999.
// NaN, infinity and 1e300 need refusing before any cast to an integer, which would be undefined
// for them.
TEST(TimeConversion, DaysRoundToTheMicrosecondAndCarry) {
  struct Case {
    const char* label;
    double days;
    const char* utc;  // nullptr: refused
  };
  // One microsecond as a fraction of a day, about 1.16e-11.
  const double microsecond = 1.0 / 86400e6;
  const Case cases[] = {
      {"half a day", 1.5, "02-JAN-2000 12:00:00.000000"},
      {"a quarter microsecond before midnight", -0.25 * microsecond, "01-JAN-2000 00:00:00.000000"},
      {"just before 01-JAN-2000", -1 + 86399.9999996 / 86400, "01-JAN-2000 00:00:00.000000"},
      {"carry into the minute", 59.9999996 / 86400, "01-JAN-2000 00:01:00.000000"},
      {"carry into the hour", 3599.9999997 / 86400, "01-JAN-2000 01:00:00.000000"},
      {"carry into the year", 1826 + 86399.9999997 / 86400, "01-JAN-2005 00:00:00.000000"},
      {"stays below the next second", 59.9999994 / 86400, "01-JAN-2000 00:00:59.999999"},
      {"the first midnight, from below", -18262 - 0.25 * microsecond, "01-JAN-1950 00:00:00.000000"},
      {"the last microsecond", 109572 + 86399.999999 / 86400, "31-DEC-2299 23:59:59.999999"},
      {"rounds into 2300", 109573 - 0.25 * microsecond, nullptr},
      {"before 1950", -18262 - 2 * microsecond, nullptr},
      {"NaN", std::numeric_limits<double>::quiet_NaN(), nullptr},
      {"infinity", std::numeric_limits<double>::infinity(), nullptr},
      {"far beyond", 1e300, nullptr},
      {"far before", -1e300, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    char utc[UTC_LENGTH] = {};
    const int status = TimeConversion::daysToUtc(c.days, utc);
    if (c.utc == nullptr) {
      EXPECT_NE(0, status);
    } else {
      EXPECT_EQ(0, status);
      EXPECT_STREQ(c.utc, utc);
    }
  }
}

TEST(TimeConversion, PartsSurviveTheTextBothWays) {
  // The fixed seed repeats the same draws on each run with a given standard library, so a failure
  // can be reproduced.
  std::mt19937 random(20040305);
  // Both bounds are inclusive, so the first and last accepted days can be drawn.
  std::uniform_int_distribution<std::int32_t> anyDay(-18262, 109572);
  std::uniform_int_distribution<std::uint32_t> anySecond(0, 86399);
  std::uniform_int_distribution<std::uint32_t> anyMicrosecond(0, 999999);
  for (int i = 0; i < 100000; ++i) {
    // Braces evaluate the three draws from left to right; as function arguments their order would
    // be unspecified.
    const MjdTime in{anyDay(random), anySecond(random), anyMicrosecond(random)};
    char utc[UTC_LENGTH];
    ASSERT_EQ(0, TimeConversion::partsToUtc(in.days, in.seconds, in.microseconds, utc));
    MjdTime out{};
    double days = 0.0;
    ASSERT_EQ(0, TimeConversion::utcToMjd(utc, out, days)) << utc;
    ASSERT_EQ(in.days, out.days) << utc;
    ASSERT_EQ(in.seconds, out.seconds) << utc;
    ASSERT_EQ(in.microseconds, out.microseconds) << utc;
    // The days as double come back to the same text while a double still resolves half a microsecond:
    // from day 65536 (in 2179) on, its step is 1.26 microseconds.
    if (in.days >= 65536) continue;
    // Just below day 65536 the step is 0.63 microseconds, so the nearest double is at most 0.31
    // away and rounds back to the same microsecond.
    char again[UTC_LENGTH];
    ASSERT_EQ(0, TimeConversion::daysToUtc(days, again)) << utc;
    // Both sides are char arrays, so the contents need STREQ; ASSERT_EQ would compare their
    // addresses.
    ASSERT_STREQ(utc, again);
  }
}
