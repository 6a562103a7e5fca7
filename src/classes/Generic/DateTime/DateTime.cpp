#include "classes/Generic/DateTime/DateTime.h"

#include <cstdio>
#include <ctime>

namespace Generic {

const char* const MONTH_ABBREVIATIONS[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                             "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

namespace {
const char* monthAbbreviation(std::uint16_t month) {
  // A failed parse can leave month 13 behind; never index the table with it.
  if (month < 1 || month > 12) return "???";
  return MONTH_ABBREVIATIONS[month - 1];
}
}  // namespace

DateTime::DateTime() : year(0), month(0), day(0), hour(0), minute(0), second(0.0) { setToNow(); }

void DateTime::setToNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  year = static_cast<std::uint16_t>(local.tm_year + 1900);
  month = static_cast<std::uint16_t>(local.tm_mon + 1);
  day = static_cast<std::uint16_t>(local.tm_mday);
  hour = static_cast<std::uint16_t>(local.tm_hour);
  minute = static_cast<std::uint16_t>(local.tm_min);
  second = static_cast<double>(local.tm_sec);
}

std::string DateTime::getTimeString() const {
  char text[64];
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

std::string DateTime::getUtcDateString() const {
  char text[32];
  std::snprintf(text, sizeof text, "%02u-%s-%04u", static_cast<unsigned>(day), monthAbbreviation(month),
                static_cast<unsigned>(year));
  return text;
}

bool DateTime::operator==(const DateTime& other) const {
  return year == other.year && month == other.month && day == other.day && hour == other.hour &&
         minute == other.minute && second == other.second;
}

}  // namespace Generic
