#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "utilities/General/TimeConversion.h"
#include "utilities/General/Util.h"

namespace Generic {

// A calendar date and time: UTC when set from product data, local time when set from the clock.
class DateTime {
 public:
  // A new object holds the current local time in whole seconds.
  DateTime();
  // From MJD2000 days: setMjd.
  explicit DateTime(double mjd2000);
  // From MJD2000 fields: setMjdParts.
  DateTime(std::int32_t days, std::uint32_t seconds, std::uint32_t microseconds);

  void setToNow();

  // All fields from "DD-MMM-YYYY HH:MM:SS[.ssssss]" (at least 18 characters). The fields are stored first
  // and then checked, so a failed check leaves them set (month 13 for an unknown month).
  void setFromString(const std::string& text);
  // Seconds up to 61.0 are accepted, for a leap second.
  void setTime(std::uint16_t _hour, std::uint16_t _minute, double _second);
  // Years 1981 to 2298 only, one narrower at each end than setFromString.
  void setDate(std::uint16_t _day, std::uint16_t _month, std::uint16_t _year);
  void setMjd(double days);
  void setMjdParts(std::int32_t days, std::uint32_t seconds, std::uint32_t microseconds);
  // Days since 01-JAN-1950 and milliseconds of the day.
  void setMjd1950(std::uint32_t milliseconds, std::uint32_t days);
  // Reads the 12-byte big-endian MJD2000 record at offset (int32 days, uint32 seconds, uint32 microseconds).
  void decode(const ByteBuffer* buffer, std::uint32_t& offset);

  // Writes the 12-byte record at offset, the seconds rounded to the microsecond.
  void encode(ByteBuffer* buffer, std::uint32_t& offset) const;
  double getMjd() const;
  // Floors at every step, so it can come back one microsecond below the time that was set.
  MjdTime getMjdParts() const;
  // (milliseconds of the day, days since 01-JAN-1950)
  std::pair<std::uint32_t, std::uint32_t> getMjd1950() const;

  // "HH:MM:SS.ssssss"
  std::string getTimeString() const;
  // "DD.MM.YYYY"
  std::string getDateString() const;
  // "DD-MMM-YYYY"; a month outside 1..12 prints as "???".
  std::string getUtcDateString() const;

  // Field by field, seconds compared exactly.
  bool operator==(const DateTime& other) const;
  // Compare MJD2000 days; both operands are converted and can raise what getMjd raises.
  bool operator<(const DateTime& other) const;
  bool operator>(const DateTime& other) const;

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
