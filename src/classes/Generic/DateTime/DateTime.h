#pragma once

#include <cstdint>
#include <string>

namespace Generic {

// A calendar date and time: UTC when set from product data, local time when set from the clock.
class DateTime {
 public:
  // A new object holds the current local time in whole seconds.
  DateTime();

  void setToNow();

  // "HH:MM:SS.ssssss"
  std::string getTimeString() const;
  // "DD.MM.YYYY"
  std::string getDateString() const;
  // "DD-MMM-YYYY"; a month outside 1..12 prints as "???".
  std::string getUtcDateString() const;

  // Field by field, seconds compared exactly.
  bool operator==(const DateTime& other) const;

  std::uint16_t getYear() const { return year; }
  std::uint16_t getMonth() const { return month; }
  std::uint16_t getDay() const { return day; }
  std::uint16_t getHour() const { return hour; }
  std::uint16_t getMinute() const { return minute; }
  double getSecond() const { return second; }

 private:
  std::uint16_t year;
  std::uint16_t month;
  std::uint16_t day;
  std::uint16_t hour;
  std::uint16_t minute;
  double second;
};

// Upper-case month abbreviations, January first.
extern const char* const MONTH_ABBREVIATIONS[12];

}  // namespace Generic
