#include "utilities/General/TimeConversion.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace TimeConversion {

namespace {
const char* const MONTHS[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

constexpr int FIRST_YEAR = 1950;
constexpr int LAST_YEAR = 2299;
constexpr std::int64_t SECONDS_PER_DAY = 86400;
constexpr std::int64_t MICROSECONDS_PER_DAY = SECONDS_PER_DAY * 1000000;
constexpr std::size_t UTC_CHARACTERS = UTC_LENGTH - 1;

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
  static const int LENGTHS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : LENGTHS[month - 1];
}

// Days from 01-JAN-2000 to the given Gregorian date, counted in 400-year eras starting on 1 March, so that
// the leap day is the last day of its year.
constexpr std::int64_t daysFromCivil(int year, int month, int day) {
  const std::int64_t y = year - (month <= 2 ? 1 : 0);
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yearOfEra = y - era * 400;
  const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // 730425: days from 01-MAR-0000 to 01-JAN-2000.
  return era * 146097 + dayOfEra - 730425;
}

void civilFromDays(std::int64_t days, int& year, int& month, int& day) {
  const std::int64_t z = days + 730425;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t dayOfEra = z - era * 146097;
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;  // 0 for March
  day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

constexpr std::int64_t FIRST_DAY = daysFromCivil(FIRST_YEAR, 1, 1);
constexpr std::int64_t LAST_DAY = daysFromCivil(LAST_YEAR, 12, 31);
static_assert(daysFromCivil(2000, 1, 1) == 0, "the count starts at 01-JAN-2000");
static_assert(FIRST_DAY == -18262 && LAST_DAY == 109572, "50 years back, 300 years on");

// Writes the text of a day and a microsecond of that day, both already checked.
int format(std::int64_t days, std::int64_t microsecondOfDay, char (&utc)[UTC_LENGTH]) {
  if (days < FIRST_DAY || days > LAST_DAY) return STATUS_OUT_OF_SPAN;
  int year = 0;
  int month = 0;
  int day = 0;
  civilFromDays(days, year, month, day);
  const unsigned second = static_cast<unsigned>(microsecondOfDay / 1000000 % SECONDS_PER_DAY);
  const unsigned microsecond = static_cast<unsigned>(microsecondOfDay % 1000000);
  const int length =
      std::snprintf(utc, UTC_LENGTH, "%02u-%s-%04u %02u:%02u:%02u.%06u", static_cast<unsigned>(day) % 100u,
                    MONTHS[(month - 1) % 12], static_cast<unsigned>(year) % 10000u, second / 3600u % 24u,
                    second / 60u % 60u, second % 60u, microsecond % 1000000u);
  return length == static_cast<int>(UTC_CHARACTERS) ? STATUS_OK : STATUS_BAD_TEXT;
}

bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The decimal number of count digits at text; false when one of them is not a digit.
bool digits(const char* text, int count, int& value) {
  value = 0;
  for (int i = 0; i < count; ++i) {
    if (!isDigit(text[i])) return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}
}  // namespace

int partsToUtc(std::int32_t days, std::uint32_t seconds, std::uint32_t microseconds, char (&utc)[UTC_LENGTH]) {
  if (seconds >= SECONDS_PER_DAY || microseconds > 999999) return STATUS_BAD_FIELD;
  return format(days, static_cast<std::int64_t>(seconds) * 1000000 + microseconds, utc);
}

int daysToUtc(double days, char (&utc)[UTC_LENGTH]) {
  if (!std::isfinite(days)) return STATUS_BAD_FIELD;
  // Bounded first, so that the conversions below stay defined.
  if (days < static_cast<double>(FIRST_DAY) - 1.0 || days > static_cast<double>(LAST_DAY) + 1.0) {
    return STATUS_OUT_OF_SPAN;
  }
  const double whole = std::floor(days);
  std::int64_t day = static_cast<std::int64_t>(whole);
  std::int64_t microsecond = std::llround((days - whole) * static_cast<double>(MICROSECONDS_PER_DAY));
  // Rounding up the last half microsecond of a day gives the next day's midnight.
  if (microsecond >= MICROSECONDS_PER_DAY) {
    microsecond -= MICROSECONDS_PER_DAY;
    ++day;
  }
  return format(day, microsecond, utc);
}

int utcToMjd(const char* utc, MjdTime& time, double& days) {
  if (utc == nullptr || std::strlen(utc) != UTC_CHARACTERS) return STATUS_BAD_TEXT;
  if (utc[2] != '-' || utc[6] != '-' || utc[11] != ' ' || utc[14] != ':' || utc[17] != ':' || utc[20] != '.') {
    return STATUS_BAD_TEXT;
  }
  int day = 0;
  int year = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int microsecond = 0;
  // The day may come blank-filled (" 5").
  const bool dayRead = utc[0] == ' ' ? digits(utc + 1, 1, day) : digits(utc, 2, day);
  if (!dayRead || !digits(utc + 7, 4, year) || !digits(utc + 12, 2, hour) || !digits(utc + 15, 2, minute) ||
      !digits(utc + 18, 2, second) || !digits(utc + 21, 6, microsecond)) {
    return STATUS_BAD_TEXT;
  }
  int month = 0;
  for (int m = 0; m < 12; ++m) {
    if (std::strncmp(utc + 3, MONTHS[m], 3) == 0) month = m + 1;
  }
  // Seconds formatted from a double can round up to 60.000000: that is the next minute, not a leap second.
  const bool roundedUp = second == 60 && microsecond == 0;
  if (month == 0 || hour > 23 || minute > 59 || (second > 59 && !roundedUp)) return STATUS_BAD_FIELD;
  if (year < FIRST_YEAR || year > LAST_YEAR) return STATUS_OUT_OF_SPAN;
  if (day < 1 || day > daysInMonth(year, month)) return STATUS_BAD_FIELD;

  std::int64_t dayNumber = daysFromCivil(year, month, day);
  std::int64_t secondOfDay = hour * 3600 + minute * 60 + second;
  if (secondOfDay == SECONDS_PER_DAY) {
    secondOfDay = 0;
    if (++dayNumber > LAST_DAY) return STATUS_OUT_OF_SPAN;
  }
  time.days = static_cast<std::int32_t>(dayNumber);
  time.seconds = static_cast<std::uint32_t>(secondOfDay);
  time.microseconds = static_cast<std::uint32_t>(microsecond);
  // The numerator is an integer below 2^53, so the fraction is rounded once.
  days = static_cast<double>(dayNumber) +
         static_cast<double>(secondOfDay * 1000000 + microsecond) / static_cast<double>(MICROSECONDS_PER_DAY);
  return STATUS_OK;
}

}  // namespace TimeConversion
