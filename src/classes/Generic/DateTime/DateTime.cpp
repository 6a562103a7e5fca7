/*
 * Keeps a date and time as separate calendar fields and converts them to and from MJD2000 days, a
 * 12-byte record and text. The calendar arithmetic is left to TimeConversion, with a UTC text as
 * the go-between: setters turn numbers into text and parse it into fields, getters print the
 * fields and convert that text back. The fields carry no time zone, so values taken from the local
 * clock are converted as if they were UTC. Conversion and range failures are raised as
 * TimeRangeException, failed field checks of the parser through raiseAssertion.
 */
#include "classes/Generic/DateTime/DateTime.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "classes/Generic/GenericException.h"
#include "classes/Generic/Log/Logger.h"

namespace Generic {

const char* const MONTH_ABBREVIATIONS[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                             "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

namespace {
const char* const LOGGER_NAME = "Generic.DateTime.DateTime";
const char* const REVISION = "$Revision: 7916 $_";
const char* const SOURCE_PATH = "src/classes/Generic/DateTime/DateTime";

// Every failure here is a TimeRangeException (ERROR, empty action); logged ones (log line set) are
// written with logException before the copy is thrown.
// Our own check, so that callers see a family exception: the text follows, quoted, with its length.
const ErrorSite TEXT_TOO_SHORT{0, 468, SEVERITY_ERROR,
                               "Tried to set a date from a text shorter than 18 characters: ", ""};
const ErrorSite PARTS_NOT_CONVERTED{372, 372, SEVERITY_ERROR, "Illegal date in input data.", ""};
const ErrorSite DAYS_NOT_CONVERTED{416, 416, SEVERITY_ERROR, "Illegal date occured.", ""};
const ErrorSite ILLEGAL_DATE{0, 521, SEVERITY_ERROR, "Tried to set illegal date.", ""};
const ErrorSite ILLEGAL_TIME{0, 566, SEVERITY_ERROR, "Tried to set illegal time.", ""};
const ErrorSite TEXT_NOT_CONVERTED{673, 673, SEVERITY_ERROR, "Illegal date occured.", ""};
const ErrorSite OUTPUT_NOT_CONVERTED{916, 916, SEVERITY_ERROR, "Illegal date in output data.", ""};

// Checks of setFromString, in the order they are made.
const AssertSite YEAR_CHECK{472, "year >= 1980 && year <= 2299"};
const AssertSite MONTH_CHECK{473, "month <= 12"};
const AssertSite DAY_CHECK{474, "day >= 1 && day <= 31"};
const AssertSite HOUR_CHECK{475, "hour <= 23"};
const AssertSite MINUTE_CHECK{476, "minute <= 59"};
const AssertSite SECOND_CHECK{477, "second >= 0 && second < 60"};
const AssertSite ENCODE_LENGTH_CHECK{897, "check_len == UTC_LENGTH-1"};

const char* const EPOCH_1950 = "01-JAN-1950 00:00:00.000000";

// The log line serves only as a switch here: the logged exception is the thrown one, so both carry
// the number made from the raise line.
[[noreturn]] void raiseSite(const ErrorSite& site, const std::string& description) {
  TimeRangeException e(LOGGER_NAME, errorNumber(REVISION, SOURCE_PATH, site.raiseLine), description);
  if (site.logLine != 0) globalLogger.logException(e);
  throw e;
}

[[noreturn]] void raiseSite(const ErrorSite& site) { raiseSite(site, site.description); }

// The placeholder has three characters like a real abbreviation, so the length check in encode
// does not stop it and utcToMjd gets to judge the text.
const char* monthAbbreviation(std::uint16_t month) {
  // A failed parse can leave month 13 behind; never index the table with it.
  if (month < 1 || month > 12) return "???";
  return MONTH_ABBREVIATIONS[month - 1];
}

// Leading blanks, an optional sign and digits, as atoi reads them; no digits give 0. The texts are at
// most four characters, so the value cannot overflow.
int readInteger(const std::string& text) {
  // Reading stops at the first character that is not a digit, so "1x" gives 1. A text such as "-3"
  // gives -3, which the callers' cast to 16 bits turns into 65533, and the range checks then
  // refuse it.
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

// The conversion's month letters, read the way the system has always read them.
std::uint16_t monthFromLetters(const char* letters, std::uint16_t unchanged) {
  // Only the letters that tell the months apart are tested: after J, a second letter A means
  // January, otherwise a third letter N means June and anything else July. The text must be upper
  // case, and its remaining letters are not verified.
  switch (letters[0]) {
    case 'J':
      if (letters[1] == 'A') return 1;
      return letters[2] == 'N' ? 6 : 7;
    case 'F':
      return 2;
    case 'M':
      return letters[2] == 'R' ? 3 : 5;
    case 'A':
      return letters[1] == 'P' ? 4 : 8;
    case 'S':
      return 9;
    case 'O':
      return 10;
    case 'N':
      return 11;
    case 'D':
      return 12;
    default:
      return unchanged;
  }
}

// The conversion runs once, on the first call, and the result is kept. Counted from 01-JAN-2000
// the value is -18262 days: 50 years of 365 days plus 12 leap days.
double epoch1950() {
  // The status is not examined: the epoch text is fixed and lies inside the span of the conversion.
  static const double epoch = [] {
    MjdTime parts{};
    double days = 0.0;
    TimeConversion::utcToMjd(EPOCH_1950, parts, days);
    return days;
  }();
  return epoch;
}
}  // namespace

DateTime::DateTime() : year(0), month(0), day(0), hour(0), minute(0), second(0.0) { setToNow(); }

DateTime::DateTime(double mjd2000) : year(0), month(0), day(0), hour(0), minute(0), second(0.0) { setMjd(mjd2000); }

// The month starts at 0 because setMjdParts falls back to the stored month when it cannot
// recognise the letters.
DateTime::DateTime(std::int32_t days, std::uint32_t seconds, std::uint32_t microseconds)
    : year(0), month(0), day(0), hour(0), minute(0), second(0.0) {
  setMjdParts(days, seconds, microseconds);
}

void DateTime::setToNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The C library counts years from 1900 and months from 0, so 124 becomes 2024 and month 0
  // becomes January as 1.
  year = static_cast<std::uint16_t>(local.tm_year + 1900);
  month = static_cast<std::uint16_t>(local.tm_mon + 1);
  day = static_cast<std::uint16_t>(local.tm_mday);
  hour = static_cast<std::uint16_t>(local.tm_hour);
  minute = static_cast<std::uint16_t>(local.tm_min);
  second = static_cast<double>(local.tm_sec);
}

std::string DateTime::getTimeString() const {
  char text[64];
  // The width of nine covers two digits, the point and six decimals, so 5.25 seconds print as
  // "05.250000" and the columns stay fixed.
  std::snprintf(text, sizeof text, "%02u:%02u:%09.6f", static_cast<unsigned>(hour), static_cast<unsigned>(minute),
                second);
  return text;
}

std::string DateTime::getDateString() const {
  char text[32];
  std::snprintf(text, sizeof text, "%02u.%02u.%04u", static_cast<unsigned>(day), static_cast<unsigned>(month),
                static_cast<unsigned>(year));
  return text;
}

// Together with getTimeString this forms the text that getMjd hands to utcToMjd, so a change of
// layout here also changes the conversion.
std::string DateTime::getUtcDateString() const {
  char text[32];
  std::snprintf(text, sizeof text, "%02u-%s-%04u", static_cast<unsigned>(day), monthAbbreviation(month),
                static_cast<unsigned>(year));
  return text;
}

void DateTime::setFromString(const std::string& text) {
  // The minimum keeps every substr start inside the text. With exactly 18 characters substr(18, 9)
  // yields an empty string; with fewer it would throw std::out_of_range instead of the family
  // exception.
  if (text.size() < 18) {
    raiseSite(TEXT_TOO_SHORT,
              TEXT_TOO_SHORT.description + ("\"" + text + "\" (" + std::to_string(text.size()) + " characters)"));
  }
  // Fields are taken from fixed columns and the separators between them are not examined. In
  // "05-MAR-2004 10:20:30.5" the day is at 0, the month at 3, the year at 7, the hour at 12, the
  // minute at 15 and the seconds from 18 on.
  day = static_cast<std::uint16_t>(readInteger(text.substr(0, 2)));
  const std::string monthText = text.substr(3, 3);
  // 13 stands for no match and makes the month check below fail. A match always gives 1 to 12,
  // which is why that check needs no lower bound. The comparison is case-sensitive, so "Mar" stays
  // at 13.
  month = 13;
  for (std::uint16_t m = 0; m < 12; ++m) {
    if (monthText == MONTH_ABBREVIATIONS[m]) {
      month = static_cast<std::uint16_t>(m + 1);
      break;
    }
  }
  year = static_cast<std::uint16_t>(readInteger(text.substr(7, 4)));
  hour = static_cast<std::uint16_t>(readInteger(text.substr(12, 2)));
  minute = static_cast<std::uint16_t>(readInteger(text.substr(15, 2)));
  second = readDecimal(text.substr(18, 9));

  if (!(year >= 1980 && year <= 2299)) raiseAssertion(SOURCE_PATH, YEAR_CHECK.line, YEAR_CHECK.expression);
  if (!(month <= 12)) raiseAssertion(SOURCE_PATH, MONTH_CHECK.line, MONTH_CHECK.expression);
  // The limit is 31 whatever the month; unlike setDate, the parser does not look at month lengths.
  if (!(day >= 1 && day <= 31)) raiseAssertion(SOURCE_PATH, DAY_CHECK.line, DAY_CHECK.expression);
  if (!(hour <= 23)) raiseAssertion(SOURCE_PATH, HOUR_CHECK.line, HOUR_CHECK.expression);
  if (!(minute <= 59)) raiseAssertion(SOURCE_PATH, MINUTE_CHECK.line, MINUTE_CHECK.expression);
  // The negated form also refuses NaN. The upper end is 60, so 60.5 seconds, which setTime
  // accepts, are refused here and therefore in setMjd too.
  if (!(second >= 0 && second < 60)) raiseAssertion(SOURCE_PATH, SECOND_CHECK.line, SECOND_CHECK.expression);
}

// All arguments are checked before any field is stored, so a refused call leaves the object as it
// was.
void DateTime::setTime(std::uint16_t _hour, std::uint16_t _minute, double _second) {
  // Written as the accepted range, so that NaN is refused too.
  if (_minute > 59 || _hour > 23 || !(_second >= 0.0 && _second < 61.0)) raiseSite(ILLEGAL_TIME);
  hour = _hour;
  minute = _minute;
  second = _second;
}

void DateTime::setDate(std::uint16_t _day, std::uint16_t _month, std::uint16_t _year) {
  static const std::uint16_t LENGTHS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be checked before it indexes the table of lengths below.
  if (_month < 1 || _month > 12 || _year < 1981 || _year > 2298 || _day == 0) raiseSite(ILLEGAL_DATE);
  // Gregorian rule: 2024 and 2000 are leap years, 2100 is not, since it divides by 100 but not by
  // 400. February 2100 therefore ends on the 28th.
  const bool leap = (_year % 4 == 0 && _year % 100 != 0) || _year % 400 == 0;
  const std::uint16_t length = _month == 2 && leap ? 29 : LENGTHS[_month - 1];
  if (_day > length) raiseSite(ILLEGAL_DATE);
  year = _year;
  month = _month;
  day = _day;
}

void DateTime::setMjd(double days) {
  char utc[TimeConversion::UTC_LENGTH];
  // The buffer starts uninitialised, so the status has to be tested before the text is read.
  if (TimeConversion::daysToUtc(days, utc) != TimeConversion::STATUS_OK) raiseSite(DAYS_NOT_CONVERTED);
  // The text's fields go through the parser's checks: a time before 1980 fails the year check.
  setFromString(utc);
}

void DateTime::setMjdParts(std::int32_t days, std::uint32_t seconds, std::uint32_t microseconds) {
  char utc[TimeConversion::UTC_LENGTH];
  if (TimeConversion::partsToUtc(days, seconds, microseconds, utc) != TimeConversion::STATUS_OK) {
    raiseSite(PARTS_NOT_CONVERTED);
  }
  short scannedDay = 0;
  char monthText[4] = {};
  short scannedYear = 0;
  short scannedHour = 0;
  short scannedMinute = 0;
  double scannedSecond = 0.0;
  // "05-MAR-2004 10:20:30.250000" gives 5, MAR, 2004, 10, 20 and 30.25. The blank before the hour
  // needs no mark in the format because a numeric conversion skips leading blanks. The month
  // buffer has room for three letters and the terminator.
  std::sscanf(utc, "%2hd-%3s-%4hd%2hd:%2hd:%lf", &scannedDay, monthText, &scannedYear, &scannedHour, &scannedMinute,
              &scannedSecond);
  // No range is checked here: the conversion has produced the text.
  day = static_cast<std::uint16_t>(scannedDay);
  // The current month goes in as the fallback, so an unknown first letter leaves it unchanged.
  month = monthFromLetters(monthText, month);
  year = static_cast<std::uint16_t>(scannedYear);
  hour = static_cast<std::uint16_t>(scannedHour);
  minute = static_cast<std::uint16_t>(scannedMinute);
  second = scannedSecond;
}

void DateTime::setMjd1950(std::uint32_t milliseconds, std::uint32_t days) {
  // The divisor is a double, so the milliseconds become a fraction of a day instead of being cut
  // to 0. Day 18263 with 43200000 ms gives 18263 - 18262 + 0.5 = 1.5, which is noon on
  // 02-JAN-2000.
  setMjd(static_cast<double>(days) + epoch1950() + milliseconds / 86400000.0);
}

void DateTime::decode(const ByteBuffer* buffer, std::uint32_t& offset) {
  // The record is read into locals in its field order, so a read that throws leaves the date
  // unchanged.
  std::int32_t days = 0;
  std::uint32_t seconds = 0;
  std::uint32_t microseconds = 0;
  readValue(buffer, offset, days);
  readValue(buffer, offset, seconds);
  readValue(buffer, offset, microseconds);
  setMjdParts(days, seconds, microseconds);
}

void DateTime::encode(ByteBuffer* buffer, std::uint32_t& offset) const {
  char utc[TimeConversion::UTC_LENGTH];
  // Blank-filled day; the formatting rounds the seconds to the microsecond.
  const int check_len = std::snprintf(utc, sizeof utc, "%2hd-%3s-%4d %02hd:%02hd:%09.6f", static_cast<short>(day),
                                      monthAbbreviation(month), static_cast<int>(year), static_cast<short>(hour),
                                      static_cast<short>(minute), second);
  // Ordinary fields give 27 characters, as in " 5-MAR-2004 10:20:30.250000". snprintf returns the
  // length the full text would need, so a field that is too wide, such as a five-digit year, is
  // caught even though the buffer was cut.
  if (check_len != static_cast<int>(TimeConversion::UTC_LENGTH) - 1) {
    raiseAssertion(SOURCE_PATH, ENCODE_LENGTH_CHECK.line, ENCODE_LENGTH_CHECK.expression);
  }
  MjdTime parts{};
  double days = 0.0;
  // Conversion comes before the first write, so a date that cannot be converted puts nothing into
  // the buffer.
  if (TimeConversion::utcToMjd(utc, parts, days) != TimeConversion::STATUS_OK) raiseSite(OUTPUT_NOT_CONVERTED);
  writeValue(buffer, offset, parts.days);
  writeValue(buffer, offset, parts.seconds);
  writeValue(buffer, offset, parts.microseconds);
}

// Nothing is cached: each call prints the fields and converts the text, and the ordering operators
// do this for both operands.
double DateTime::getMjd() const {
  const std::string utc = getUtcDateString() + " " + getTimeString();
  MjdTime parts{};
  double days = 0.0;
  if (TimeConversion::utcToMjd(utc.c_str(), parts, days) != TimeConversion::STATUS_OK) raiseSite(TEXT_NOT_CONVERTED);
  return days;
}

MjdTime DateTime::getMjdParts() const {
  const double m = getMjd();
  // Floor instead of a plain cast keeps the rest of the day non-negative: -0.25 gives day -1 and
  // 64800 seconds, and 1.5 gives day 1 and 43200 seconds.
  const double days = std::floor(m);
  const double seconds = std::floor((m - days) * 86400);
  const double microseconds = std::floor(((m - days) * 86400 - seconds) * 1000000);
  return MjdTime{static_cast<std::int32_t>(days), static_cast<std::uint32_t>(seconds),
                 static_cast<std::uint32_t>(microseconds)};
}

std::pair<std::uint32_t, std::uint32_t> DateTime::getMjd1950() const {
  // The shift to 1950 comes first, then whole days and the rest are split: 18263.5 returns
  // (43200000, 18263), the argument order of setMjd1950.
  const double d = getMjd() - epoch1950();
  const double milliseconds = std::floor((d - std::floor(d)) * 86400000);
  return std::make_pair(static_cast<std::uint32_t>(milliseconds), static_cast<std::uint32_t>(std::floor(d)));
}

bool DateTime::operator<(const DateTime& other) const { return getMjd() < other.getMjd(); }

bool DateTime::operator>(const DateTime& other) const { return getMjd() > other.getMjd(); }

// No conversion takes place, so this cannot raise. It is also finer than the ordering: 1.0 and
// 1.0000001 seconds are unequal, yet both print as "01.000000", so neither is less than the other.
bool DateTime::operator==(const DateTime& other) const {
  return year == other.year && month == other.month && day == other.day && hour == other.hour &&
         minute == other.minute && second == other.second;
}

}  // namespace Generic
