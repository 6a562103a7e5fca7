#pragma once

#include <cstddef>
#include <cstdint>

// MJD2000 time in three fields: days since 01-JAN-2000 00:00:00 (negative before), seconds of that day
// (0 to 86399) and microseconds within the second (0 to 999999).
struct MjdTime {
  std::int32_t days;
  std::uint32_t seconds;
  std::uint32_t microseconds;
};

// Conversions between MJD2000 and the UTC text "DD-MMM-YYYY HH:MM:SS.ssssss": Gregorian calendar, days of
// 86400 seconds (no leap seconds), years 1950 to 2299. Each returns 0 on success and a non-zero status
// for anything it cannot convert; the caller owns the output.
namespace TimeConversion {

// Buffer size of a UTC text, terminating zero included.
constexpr std::size_t UTC_LENGTH = 28;

constexpr int STATUS_OK = 0;
constexpr int STATUS_BAD_TEXT = 1;     // not of the fixed form
constexpr int STATUS_BAD_FIELD = 2;    // a field outside its range, a day beyond its month included
constexpr int STATUS_OUT_OF_SPAN = 3;  // before 1950 or after 2299

// The zero-filled UTC text of an MJD2000 time given in fields.
int partsToUtc(std::int32_t days, std::uint32_t seconds, std::uint32_t microseconds, char (&utc)[UTC_LENGTH]);

// The zero-filled UTC text of MJD2000 days, rounded to the microsecond; the rounding carries into
// seconds, minutes, hours and the date, so that no text ever reads second 60 or hour 24.
int daysToUtc(double days, char (&utc)[UTC_LENGTH]);

// Reads a UTC text of exactly 27 characters (the day may be blank-filled) into fields and into days
// with the time of day as fraction. Seconds of exactly 60.000000 carry into the next minute (and on into
// the next day); other seconds beyond 59 are refused.
int utcToMjd(const char* utc, MjdTime& time, double& days);

}  // namespace TimeConversion
