/*
 * Checks the date and time value: parsing, the setters, its 12-byte record, its day counts from
 * 01-JAN-2000 and its comparisons. The value holds separate calendar fields, and the day counts
 * are worked out from them when needed, so a stored date can be one that later fails to convert.
 * The entry points accept different ranges, and the tests pin down which one refuses what, with
 * which exception, and whether the fields change. Failures in conversion also leave a log record,
 * while refused setter arguments and parser assertions do not.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <regex>
#include <string>

#include "classes/Generic/DateTime/DateTime.h"
#include "classes/Generic/GenericException.h"
#include "support/TestFiles.h"

using Generic::DateTime;
using PelvaneTest::LogCapture;

namespace {

// All six fields in one text: the UTC date and the time of day.
std::string textOf(const DateTime& time) { return time.getUtcDateString() + " " + time.getTimeString(); }

// Passes on what setFromString throws, so it suits only texts that the parser accepts.
DateTime parsed(const std::string& text) {
  DateTime time;
  time.setFromString(text);
  return time;
}

// The log with the varying process id and date replaced, so that whole records compare literally.
std::string normalisedLog(const LogCapture& log) {
  std::string text = std::regex_replace(log.text(), std::regex(" pid=\"\\d+\""), " pid=\"P\"");
  return std::regex_replace(text, std::regex("  <date>[^<]*</date>\n"), "  <date>D</date>\n");
}

// The error number in the log carries the same source line as the exception raised with it, so one
// number serves both this helper and expectTimeRange.
std::string record(int line, const std::string& description) {
  return "<log host=\"localhost\" pid=\"P\" system=\"LEVEL_1B_TO_2\" subsystem=\"Generic.DateTime.DateTime\" "
         "errnum=\"$Revision: 7916 $_src/classes/Generic/DateTime/DateTime_" +
         std::to_string(line) + "\">\n  <severity>ERROR</severity>\n  <date>D</date>\n  <description>" + description +
         "</description>\n  <action></action>\n</log>\n";
}

// Severity 3 in the exception is what the log record spells as ERROR.
void expectTimeRange(const Generic::TimeRangeException& e, int line, const std::string& description) {
  EXPECT_EQ("Generic.DateTime.DateTime", e.getSubsystem());
  EXPECT_EQ("$Revision: 7916 $_src/classes/Generic/DateTime/DateTime_" + std::to_string(line), e.getErrNum());
  EXPECT_EQ(3, e.getSeverity());
  EXPECT_EQ(description, e.getDescription());
  EXPECT_EQ("", e.getAction());
}

// The layout is three 4-byte numbers: signed days, seconds of the day, microseconds of the second.
// The cast to unsigned keeps the shifts of a negative day count well defined, so -1 becomes FF FF
// FF FF.
ByteBuffer record12(std::int32_t days, std::uint32_t seconds, std::uint32_t microseconds) {
  // Built by hand, big-endian, without the codec under test.
  const std::uint32_t d = static_cast<std::uint32_t>(days);
  return {static_cast<unsigned char>(d >> 24),
          static_cast<unsigned char>(d >> 16),
          static_cast<unsigned char>(d >> 8),
          static_cast<unsigned char>(d),
          static_cast<unsigned char>(seconds >> 24),
          static_cast<unsigned char>(seconds >> 16),
          static_cast<unsigned char>(seconds >> 8),
          static_cast<unsigned char>(seconds),
          static_cast<unsigned char>(microseconds >> 24),
          static_cast<unsigned char>(microseconds >> 16),
          static_cast<unsigned char>(microseconds >> 8),
          static_cast<unsigned char>(microseconds)};
}

}  // namespace

TEST(DateTime, SetFromStringReadsTheFields) {
  struct Case {
    const char* text;
    std::uint16_t year, month, day, hour, minute;
    double second;
  };
  // The day may be padded with a blank. Seconds are taken from at most nine characters, so
  // "07.1234567" is cut to "07.123456" and not rounded, and "1e1" stops at the e and gives 1.
  const Case cases[] = {
      {"05-MAR-2004 07:08:09.250000", 2004, 3, 5, 7, 8, 9.25},
      {"05-MAR-2004 07:08:09", 2004, 3, 5, 7, 8, 9.0},
      {" 5-DEC-1980 23:59:59.999999", 1980, 12, 5, 23, 59, 59.999999},
      {"31-FEB-2001 00:00:00", 2001, 2, 31, 0, 0, 0.0},              // the month length is not checked
      {"01-JAN-2299 00:00:", 2299, 1, 1, 0, 0, 0.0},                 // 18 characters: no seconds at all
      {"01-JAN-2000 00:00:07.1234567", 2000, 1, 1, 0, 0, 7.123456},  // nine characters of seconds
      {"01-JAN-2000 00:00:1e1", 2000, 1, 1, 0, 0, 1.0},              // no exponent
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    DateTime time = parsed(c.text);
    EXPECT_EQ(c.year, time.getYear());
    EXPECT_EQ(c.month, time.getMonth());
    EXPECT_EQ(c.day, time.getDay());
    EXPECT_EQ(c.hour, time.getHour());
    EXPECT_EQ(c.minute, time.getMinute());
    EXPECT_EQ(c.second, time.getSecond());
  }
}

// The fields are overwritten before they are checked, so a failed parse leaves the refused values
// in the object. The checks run year, month, day, hour, minute, second, and the first failure is
// reported: "01-Jan-2300" has a bad month too but fails on the year, and "32-JAN-2000 24:00:00"
// fails on the day.
TEST(DateTime, SetFromStringStoresTheFieldsThenChecksThemInOrder) {
  struct Case {
    const char* text;
    const char* failure;
    const char* stored;  // the fields afterwards
  };
  const Case cases[] = {
      {"05-Mar-2004 07:08:09", "src/classes/Generic/DateTime/DateTime_473: failed assertion `month <= 12'",
       "05-\?\?\?-2004 07:08:09.000000"},
      {"01-JAN-1979 00:00:00",
       "src/classes/Generic/DateTime/DateTime_472: failed assertion `year >= 1980 && year <= 2299'",
       "01-JAN-1979 00:00:00.000000"},
      {"01-Jan-2300 00:00:00",
       "src/classes/Generic/DateTime/DateTime_472: failed assertion `year >= 1980 && year <= 2299'",
       "01-\?\?\?-2300 00:00:00.000000"},
      {"00-JAN-2000 00:00:00", "src/classes/Generic/DateTime/DateTime_474: failed assertion `day >= 1 && day <= 31'",
       "00-JAN-2000 00:00:00.000000"},
      {"32-JAN-2000 24:00:00", "src/classes/Generic/DateTime/DateTime_474: failed assertion `day >= 1 && day <= 31'",
       "32-JAN-2000 24:00:00.000000"},
      {"01-JAN-2000 24:00:00", "src/classes/Generic/DateTime/DateTime_475: failed assertion `hour <= 23'",
       "01-JAN-2000 24:00:00.000000"},
      {"01-JAN-2000 00:60:00", "src/classes/Generic/DateTime/DateTime_476: failed assertion `minute <= 59'",
       "01-JAN-2000 00:60:00.000000"},
      {"01-JAN-2000 00:00:60.000000",
       "src/classes/Generic/DateTime/DateTime_477: failed assertion `second >= 0 && second < 60'",
       "01-JAN-2000 00:00:60.000000"},
      {"01-JAN-2000 00:00:-0.5",
       "src/classes/Generic/DateTime/DateTime_477: failed assertion `second >= 0 && second < 60'",
       "01-JAN-2000 00:00:-0.500000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    DateTime time;
    try {
      time.setFromString(c.text);
      ADD_FAILURE() << "expected AssertException";
    } catch (const Generic::AssertException& e) {
      EXPECT_EQ(c.failure, e.getDescription());
    }
    // Compared after the exception, to show what the failed parse left behind.
    EXPECT_EQ(c.stored, textOf(time));
  }
}

// The length is tested before anything is stored, so this failure keeps the old value, unlike the
// field checks. 18 characters are the minimum; this text has 17.
TEST(DateTime, SetFromStringRefusesATextTooShortForItsFields) {
  LogCapture log(1);
  DateTime time = parsed("05-MAR-2004 07:08:09.250000");
  const DateTime before = time;
  try {
    time.setFromString("05-MAR-2004 07:08");
    ADD_FAILURE() << "expected TimeRangeException";
  } catch (const Generic::TimeRangeException& e) {
    expectTimeRange(
        e, 468, "Tried to set a date from a text shorter than 18 characters: \"05-MAR-2004 07:08\" (17 characters)");
  }
  EXPECT_TRUE(time == before);
  EXPECT_EQ("", log.text());
}

// setTime accepts seconds below 61, which leaves room for a leap second, while the parser stops
// below 60. All three arguments are checked before any is stored. NaN compares false with every
// number, so the range has to be tested as what is accepted; asking whether the value is too low
// or too high would let NaN through.
TEST(DateTime, SetTimeAcceptsUpTo61SecondsAndChangesNothingOnFailure) {
  struct Case {
    std::uint16_t hour, minute;
    double second;
    bool accepted;
  };
  const Case cases[] = {
      {23, 59, 60.5, true},
      {0, 0, 0.0, true},
      {23, 59, 61.0, false},
      {24, 0, 0.0, false},
      {0, 60, 0.0, false},
      {0, 0, -0.000001, false},
      {0, 0, std::numeric_limits<double>::quiet_NaN(), false},
  };
  LogCapture log(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute) + ":" + std::to_string(c.second));
    DateTime time = parsed("05-MAR-2004 07:08:09.250000");
    try {
      time.setTime(c.hour, c.minute, c.second);
      EXPECT_TRUE(c.accepted);
      EXPECT_EQ(c.hour, time.getHour());
      EXPECT_EQ(c.minute, time.getMinute());
      EXPECT_EQ(c.second, time.getSecond());
      // Setting the time leaves the date alone.
      EXPECT_EQ("05-MAR-2004", time.getUtcDateString());
    } catch (const Generic::TimeRangeException& e) {
      EXPECT_FALSE(c.accepted);
      expectTimeRange(e, 566, "Tried to set illegal time.");
      EXPECT_EQ("05-MAR-2004 07:08:09.250000", textOf(time));
    }
  }
  EXPECT_EQ("", log.text());
}

// Unlike the parser, setDate knows the length of the months: 2100 is divisible by 100 but not by
// 400, so it has no 29 February, while 2000 has one. Its years run from 1981 to 2298, one less at
// either end than the parser's 1980 to 2299.
TEST(DateTime, SetDateChecksTheMonthLengthAndANarrowerSpan) {
  struct Case {
    std::uint16_t day, month, year;
    bool accepted;
  };
  const Case cases[] = {
      {29, 2, 2000, true}, {29, 2, 2100, false}, {29, 2, 2004, true},  {29, 2, 2001, false}, {1, 1, 1980, false},
      {1, 1, 2299, false}, {1, 1, 1981, true},   {31, 12, 2298, true}, {0, 1, 2000, false},  {31, 4, 2001, false},
      {30, 4, 2001, true}, {1, 13, 2001, false}, {1, 0, 2001, false},
  };
  LogCapture log(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.day) + "." + std::to_string(c.month) + "." + std::to_string(c.year));
    DateTime time = parsed("05-MAR-2004 07:08:09.250000");
    try {
      time.setDate(c.day, c.month, c.year);
      EXPECT_TRUE(c.accepted);
      EXPECT_EQ(c.day, time.getDay());
      EXPECT_EQ(c.month, time.getMonth());
      EXPECT_EQ(c.year, time.getYear());
      EXPECT_EQ("07:08:09.250000", time.getTimeString());
    } catch (const Generic::TimeRangeException& e) {
      EXPECT_FALSE(c.accepted);
      expectTimeRange(e, 521, "Tried to set illegal date.");
      // A refusal leaves the date as well as the time untouched.
      EXPECT_EQ("05-MAR-2004 07:08:09.250000", textOf(time));
    }
  }
  EXPECT_EQ("", log.text());
}

TEST(DateTime, EncodesTheWorkedExamples) {
  struct Case {
    const char* text;
    ByteBuffer bytes;
  };
  // Day 1525 is 366 + 3 x 365 = 1461 for the years 2000 to 2003, plus 31 + 29 for January and
  // February, plus 4. Second 25689 is 7 x 3600 + 8 x 60 + 9. Before the epoch only the day count
  // is negative: half a second before 01-JAN-2000 is day -1 with second 86399 and 500000
  // microseconds.
  const Case cases[] = {
      {"01-JAN-2000 00:00:00",
       {0x00, 0x00, 0x00, 0x00,    // days 0
        0x00, 0x00, 0x00, 0x00,    // seconds 0
        0x00, 0x00, 0x00, 0x00}},  // microseconds 0
      {"31-DEC-1999 23:59:59.5",
       {0xFF, 0xFF, 0xFF, 0xFF,    // days -1
        0x00, 0x01, 0x51, 0x7F,    // seconds 86399
        0x00, 0x07, 0xA1, 0x20}},  // microseconds 500000
      {"05-MAR-2004 07:08:09.25",
       {0x00, 0x00, 0x05, 0xF5,    // days 1525
        0x00, 0x00, 0x64, 0x59,    // seconds 25689
        0x00, 0x03, 0xD0, 0x90}},  // microseconds 250000
      {"01-JAN-2000 00:00:00.0000004",
       {0x00, 0x00, 0x00, 0x00,  // rounded down
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Three leading bytes show that encode writes at the given offset, and does not start at the
    // front of the buffer, and moves the offset on by 12.
    ByteBuffer buffer(3 + 12, 0xEE);
    std::uint32_t offset = 3;
    parsed(c.text).encode(&buffer, offset);
    EXPECT_EQ(15u, offset);
    EXPECT_EQ(c.bytes, ByteBuffer(buffer.begin() + 3, buffer.end()));
  }
}

// Seconds that the formatting rounds up to 60.000000 belong to the next minute, and on to the next day.
TEST(DateTime, SecondsRoundedUpTo60CarryIntoTheNextMinute) {
  struct Case {
    const char* text;
    double second;  // set with setTime
    ByteBuffer bytes;
    double mjd;
  };
  const Case cases[] = {
      {"01-JAN-2001 00:00:00", 59.9999996,
       {0x00, 0x00, 0x01, 0x6E,    // days 366 (2000 has 366 days)
        0x00, 0x00, 0x00, 0x3C,    // seconds 60: 00:01:00
        0x00, 0x00, 0x00, 0x00},   // microseconds 0
       366 + 60.0 / 86400},
      {"31-DEC-2003 23:59:00", 59.9999997,
       {0x00, 0x00, 0x05, 0xB5,    // days 1461 = 366 + 3 x 365: 01-JAN-2004
        0x00, 0x00, 0x00, 0x00,    // seconds 0
        0x00, 0x00, 0x00, 0x00},   // microseconds 0
       1461.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LogCapture log(1);
    DateTime time = parsed(c.text);
    // The second must go in through setTime. The parser would cut 59.9999996 to the nine
    // characters 59.999999, which does not round up to 60.
    time.setTime(time.getHour(), time.getMinute(), c.second);
    ByteBuffer buffer(12, 0xEE);
    std::uint32_t offset = 0;
    time.encode(&buffer, offset);
    EXPECT_EQ(12u, offset);
    EXPECT_EQ(c.bytes, buffer);
    // getMjd must apply the same carry as encode, or the record and the day count would describe
    // different moments.
    EXPECT_EQ(c.mjd, time.getMjd());
    EXPECT_EQ("", log.text());
  }
}

TEST(DateTime, DecodesTheWorkedExample) {
  const ByteBuffer bytes = {0x00, 0x00, 0x05, 0xF5,   // days 1525
                            0x00, 0x00, 0x64, 0x59,   // seconds 25689
                            0x00, 0x03, 0xD0, 0x90};  // microseconds 250000
  DateTime time;
  std::uint32_t offset = 0;
  time.decode(&bytes, offset);
  EXPECT_EQ(12u, offset);
  EXPECT_EQ("05-MAR-2004 07:08:09.250000", textOf(time));
  EXPECT_TRUE(time == parsed("05-MAR-2004 07:08:09.250000"));
  // The three-number constructor takes the same parts as the record.
  EXPECT_TRUE(time == DateTime(1525, 25689, 250000));
}

// Decoding accepts years from 1950, which the parser would refuse, so decode must not apply the
// parser's year check. Encoding has to give back every microsecond exactly; going through a day
// count held as a double would not guarantee that. The fixed seed makes a failing record
// reproducible.
TEST(DateTime, RecordsSurviveDecodeAndEncodeByteForByteFrom1950To2299) {
  std::mt19937 random(7916);
  std::uniform_int_distribution<std::int32_t> anyDay(-18262, 109572);  // 01-JAN-1950 to 31-DEC-2299
  std::uniform_int_distribution<std::uint32_t> anySecond(0, 86399);
  std::uniform_int_distribution<std::uint32_t> anyMicrosecond(0, 999999);
  for (int i = 0; i < 50000; ++i) {
    const ByteBuffer in = record12(anyDay(random), anySecond(random), anyMicrosecond(random));
    DateTime time;
    std::uint32_t offset = 0;
    time.decode(&in, offset);
    ByteBuffer out(12, 0xEE);
    // decode has moved the offset to 12, so it goes back to 0 before the 12-byte output is
    // written.
    offset = 0;
    time.encode(&out, offset);
    ASSERT_EQ(in, out) << textOf(time);
  }
  // Random draws may miss the two ends of the range, so they are tried explicitly.
  for (const ByteBuffer& edge : {record12(-18262, 0, 0), record12(109572, 86399, 999999)}) {
    DateTime time;
    std::uint32_t offset = 0;
    time.decode(&edge, offset);
    ByteBuffer out(12, 0xEE);
    offset = 0;
    time.encode(&out, offset);
    EXPECT_EQ(edge, out) << textOf(time);
  }
}

TEST(DateTime, RecordsOutsideTheConversionAreLoggedThenRaised) {
  struct Case {
    const char* label;
    ByteBuffer bytes;
  };
  // Each record lies one step outside a limit: the first day after the last valid one, the last
  // microsecond before the first, second 86400, and microsecond 1000000.
  const Case cases[] = {
      {"after 2299", record12(109573, 0, 0)},
      {"before 1950", record12(-18263, 86399, 999999)},
      {"seconds beyond the day", record12(0, 86400, 0)},
      {"microseconds beyond the second", record12(0, 0, 1000000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    LogCapture log(1);
    // Starting from a known value shows whether a refused record has overwritten any field.
    DateTime time = parsed("05-MAR-2004 07:08:09.250000");
    std::uint32_t offset = 0;
    try {
      time.decode(&c.bytes, offset);
      ADD_FAILURE() << "expected TimeRangeException";
    } catch (const Generic::TimeRangeException& e) {
      expectTimeRange(e, 372, "Illegal date in input data.");
    }
    EXPECT_EQ("05-MAR-2004 07:08:09.250000", textOf(time));
    EXPECT_EQ(record(372, "Illegal date in input data."), normalisedLog(log));
  }

  // A record of 11 bytes cannot hold the three numbers, so the bounds check of the byte codec
  // fails first. That is an assertion and not a date range error.
  const ByteBuffer shortRecord(11, 0);
  DateTime time;
  std::uint32_t offset = 0;
  try {
    time.decode(&shortRecord, offset);
    ADD_FAILURE() << "expected AssertException";
  } catch (const Generic::AssertException& e) {
    EXPECT_EQ("src/utilities/General/Util_352: failed assertion `_offset + sizeof(DataType) <= _buffer->size()'",
              e.getDescription());
  }
}

// Encoding can fail in two ways. A field wider than its place makes the formatted text too long,
// which is an assertion without a log record. A text of the right length that names no real moment
// fails in the conversion, which is logged and then raised.
TEST(DateTime, EncodeFailures) {
  struct Case {
    const char* label;
    const char* text;  // stored although the parser refuses some of them
    double second;     // set with setTime afterwards when not negative
    bool conversionFails;
  };
  const Case cases[] = {
      {"day beyond its month", "31-FEB-2001 00:00:00", -1.0, true},
      {"month 13", "01-Feb-2001 00:00:00", -1.0, true},
      {"a leap second", "31-DEC-2001 23:59:00", 60.5, true},
      {"year of five digits", "01-JAN--999 00:00:00", -1.0, false},
      {"seconds of three digits", "01-JAN-2000 00:00:999.0", -1.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    LogCapture log(1);
    DateTime time;
    try {
      // The assertion is expected for some cases and ignored: the parser has already stored the
      // fields, and those invalid fields are what encode is to be given.
      time.setFromString(c.text);
    } catch (const Generic::AssertException&) {
    }
    // The parser refuses 60.5 seconds, so the leap second has to come in through setTime. A
    // negative value marks the cases that skip this.
    if (c.second >= 0) time.setTime(time.getHour(), time.getMinute(), c.second);
    ByteBuffer buffer(12, 0xEE);
    std::uint32_t offset = 0;
    if (c.conversionFails) {
      try {
        time.encode(&buffer, offset);
        ADD_FAILURE() << "expected TimeRangeException";
      } catch (const Generic::TimeRangeException& e) {
        expectTimeRange(e, 916, "Illegal date in output data.");
      }
      EXPECT_EQ(record(916, "Illegal date in output data."), normalisedLog(log));
    } else {
      try {
        time.encode(&buffer, offset);
        ADD_FAILURE() << "expected AssertException";
      } catch (const Generic::AssertException& e) {
        EXPECT_EQ("src/classes/Generic/DateTime/DateTime_897: failed assertion `check_len == UTC_LENGTH-1'",
                  e.getDescription());
      }
      EXPECT_EQ("", log.text());
    }
    // A failed encode must move neither the offset nor write a byte, so the caller's buffer stays
    // usable.
    EXPECT_EQ(0u, offset);
    EXPECT_EQ(ByteBuffer(12, 0xEE), buffer);
  }

  // The record fits exactly or the codec refuses it.
  ByteBuffer eleven(11, 0xEE);
  std::uint32_t offset = 0;
  try {
    parsed("01-JAN-2000 00:00:00").encode(&eleven, offset);
    ADD_FAILURE() << "expected AssertException";
  } catch (const Generic::AssertException& e) {
    EXPECT_EQ("src/utilities/General/Util_598: failed assertion `_offset + sizeof(DataType) <= _buffer->size()'",
              e.getDescription());
  }
}

TEST(DateTime, MjdDaysAsDouble) {
  struct Case {
    const char* text;
    double mjd;
  };
  // The times are quarters or halves of a day, which a double holds exactly, so the results can be
  // compared without a tolerance. 01-JAN-1980 is 20 x 365 + 5 leap days = 7305 days before the
  // epoch; 01-MAR-2000 18:00 is 31 + 29 = 60 days and 0.75.
  const Case cases[] = {
      {"01-JAN-2000 00:00:00", 0.0},     {"02-JAN-2000 12:00:00", 1.5},   {"01-JAN-2000 06:00:00", 0.25},
      {"01-JAN-1980 00:00:00", -7305.0}, {"01-MAR-2000 18:00:00", 60.75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.mjd, parsed(c.text).getMjd());
    // The way back from the day count must restore the same text.
    DateTime back(c.mjd);
    EXPECT_EQ(std::string(c.text) + ".000000", textOf(back));
  }
  // The day is counted downwards and the time upwards: -1 + 43200 / 86400 = -0.5.
  EXPECT_EQ(-0.5, DateTime(-1, 43200, 0).getMjd());  // 31-DEC-1999 12:00, before the parser's span
}

TEST(DateTime, SetMjdGoesThroughTheParser) {
  LogCapture log(1);
  DateTime time;
  // The nearest microsecond is midnight itself, so the date must come out as 01-JAN-2000 and not
  // stay on the day before.
  time.setMjd(-0.25e-6 / 86400);  // a quarter microsecond before 01-JAN-2000
  EXPECT_EQ("01-JAN-2000 00:00:00.000000", textOf(time));
  // 59.9999996 seconds round to 60.000000, which the parser would refuse, so the carry into the
  // minute has to happen before the text reaches it.
  time.setMjd(59.9999996 / 86400);
  EXPECT_EQ("01-JAN-2000 00:01:00.000000", textOf(time));

  try {
    time.setMjd(-7306.0);  // 31-DEC-1979: the conversion gives it, the parser refuses it
    ADD_FAILURE() << "expected AssertException";
  } catch (const Generic::AssertException& e) {
    EXPECT_EQ("src/classes/Generic/DateTime/DateTime_472: failed assertion `year >= 1980 && year <= 2299'",
              e.getDescription());
  }
  EXPECT_EQ("", log.text());

  // These values fail in the conversion, before there is a text to parse. The result is therefore
  // a logged range error, not the parser's assertion.
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), 1e9}) {
    SCOPED_TRACE(bad);
    // Without this the second pass would find two records where one is compared.
    log.clear();
    try {
      DateTime fromDays(bad);
      ADD_FAILURE() << "expected TimeRangeException";
    } catch (const Generic::TimeRangeException& e) {
      expectTimeRange(e, 416, "Illegal date occured.");
    }
    EXPECT_EQ(record(416, "Illegal date occured."), normalisedLog(log));
  }
}

// The parser lets 31-FEB through, so the failure shows up only when a day count is needed. The
// comparison operators need one for both operands and can therefore throw; code that sorts or
// searches dates has to reckon with that.
TEST(DateTime, GetMjdOfAnUnconvertibleDateIsLoggedThenRaised) {
  LogCapture log(1);
  const DateTime february = parsed("31-FEB-2001 00:00:00");
  const DateTime later = parsed("01-MAR-2001 00:00:00");
  try {
    (void)(february < later);
    ADD_FAILURE() << "expected TimeRangeException";
  } catch (const Generic::TimeRangeException& e) {
    expectTimeRange(e, 673, "Illegal date occured.");
  }
  EXPECT_EQ(record(673, "Illegal date occured."), normalisedLog(log));
  EXPECT_THROW(february.getMjdParts(), Generic::TimeRangeException);
  EXPECT_THROW(february.getMjd1950(), Generic::TimeRangeException);
  EXPECT_THROW((void)(later > february), Generic::TimeRangeException);
}

TEST(DateTime, GetMjdPartsFloorsEveryStep) {
  struct Case {
    std::int32_t days;
    std::uint32_t seconds;
    std::uint32_t microseconds;
    MjdTime expected;  // from IEEE doubles in the order of the floors, worked out beside the code
  };
  const Case cases[] = {
      {1525, 25689, 250000, {1525, 25689, 250000}},
      {0, 43200, 0, {0, 43200, 0}},
      {0, 10, 100000, {0, 10, 99999}},  // one microsecond low
      {-651, 74606, 888598, {-651, 74606, 888597}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.days) + " " + std::to_string(c.seconds) + " " + std::to_string(c.microseconds));
    const MjdTime parts = DateTime(c.days, c.seconds, c.microseconds).getMjdParts();
    EXPECT_EQ(c.expected.days, parts.days);
    EXPECT_EQ(c.expected.seconds, parts.seconds);
    EXPECT_EQ(c.expected.microseconds, parts.microseconds);
  }
}

// The pair holds the milliseconds of the day first and the days since 01-JAN-1950 second, and
// setMjd1950 takes its arguments in that order. For example 43200000 and 18263 mean noon on day
// 18263 - 18262 = 1 after 01-JAN-2000. The epoch itself is built from numbers here, because the
// parser refuses 1950.
TEST(DateTime, Epoch1950) {
  const DateTime epoch(-18262, 0, 0);  // 01-JAN-1950 is -18262 days from 01-JAN-2000
  EXPECT_EQ("01-JAN-1950 00:00:00.000000", textOf(epoch));
  EXPECT_EQ(std::make_pair(0u, 0u), epoch.getMjd1950());
  EXPECT_EQ(std::make_pair(43200000u, 1u), DateTime(-18261, 43200, 0).getMjd1950());
  EXPECT_EQ(std::make_pair(0u, 18262u), parsed("01-JAN-2000 00:00:00").getMjd1950());

  DateTime time;
  time.setMjd1950(43200000, 18263);
  EXPECT_EQ("02-JAN-2000 12:00:00.000000", textOf(time));
  time.setMjd1950(1, 18262);
  EXPECT_EQ("01-JAN-2000 00:00:00.001000", textOf(time));
  try {
    time.setMjd1950(0, 0);  // 1950 is outside the parser's span
    ADD_FAILURE() << "expected AssertException";
  } catch (const Generic::AssertException& e) {
    EXPECT_EQ("src/classes/Generic/DateTime/DateTime_472: failed assertion `year >= 1980 && year <= 2299'",
              e.getDescription());
  }
}

// Day counts near 1525 are about 2.3e-13 apart as doubles, while a microsecond is about 1.2e-11 of
// a day, so neighbouring microseconds still compare as different.
TEST(DateTime, ComparesByMjdDays) {
  const DateTime earlier = parsed("05-MAR-2004 07:08:09.250000");
  const DateTime later = parsed("05-MAR-2004 07:08:09.250001");
  EXPECT_TRUE(earlier < later);
  EXPECT_FALSE(later < earlier);
  EXPECT_TRUE(later > earlier);
  EXPECT_FALSE(earlier > later);
  EXPECT_FALSE(earlier < earlier);
  EXPECT_FALSE(earlier > earlier);
  EXPECT_TRUE(parsed("31-DEC-2003 23:59:59.999999") < parsed("01-JAN-2004 00:00:00"));
}
