#include "classes/Level1b/L1Product/ReadoutClock.h"

#include <cmath>
#include <cstdint>

#include "classes/Generic/DateTime/DateTime.h"

namespace Level1b {

namespace {
constexpr std::int64_t MICROSECONDS_PER_SECOND = 1000000;
constexpr std::int64_t MICROSECONDS_PER_DAY = 86400 * MICROSECONDS_PER_SECOND;
// The years DateTime::setMjd accepts from its text.
constexpr std::uint16_t FIRST_PARSED_YEAR = 1980;
constexpr std::uint16_t LAST_PARSED_YEAR = 2299;

bool parsable(const Generic::DateTime& time) {
  return time.getYear() >= FIRST_PARSED_YEAR && time.getYear() <= LAST_PARSED_YEAR;
}
}  // namespace

void ReadoutClock::start(Generic::DateTime& time, std::int32_t days, std::uint32_t seconds,
                         std::uint32_t microseconds) {
  current = &time;
  day = days;
  microsecond = static_cast<std::int64_t>(seconds) * MICROSECONDS_PER_SECOND + microseconds;
  numeric = parsable(time);
}

void ReadoutClock::step(double spacing) {
  if (!numeric) {
    current->setMjd(current->getMjd() + spacing);
    return;
  }
  // getMjd: the day plus the microsecond of the day over 86400e6, both exact integers, rounded once.
  const double next = static_cast<double>(day) +
                      static_cast<double>(microsecond) / static_cast<double>(MICROSECONDS_PER_DAY) + spacing;
  // setMjd: the fraction of the day rounded to the microsecond, carried into the next day.
  const double whole = std::floor(next);
  std::int64_t nextMicrosecond = std::llround((next - whole) * static_cast<double>(MICROSECONDS_PER_DAY));
  std::int64_t nextDay = static_cast<std::int64_t>(whole);
  if (nextMicrosecond >= MICROSECONDS_PER_DAY) {
    nextMicrosecond -= MICROSECONDS_PER_DAY;
    ++nextDay;
  }
  if (nextDay != day) {
    current->setMjd(next);
    day = static_cast<std::int32_t>(nextDay);
    microsecond = nextMicrosecond;
    numeric = parsable(*current);
    return;
  }
  microsecond = nextMicrosecond;
  const std::int64_t secondOfDay = microsecond / MICROSECONDS_PER_SECOND;
  // As the text's "SS.ssssss" reads: one division of exact integers, rounded once.
  const double second =
      static_cast<double>(secondOfDay % 60 * MICROSECONDS_PER_SECOND + microsecond % MICROSECONDS_PER_SECOND) /
      static_cast<double>(MICROSECONDS_PER_SECOND);
  current->setTime(static_cast<std::uint16_t>(secondOfDay / 3600), static_cast<std::uint16_t>(secondOfDay / 60 % 60),
                   second);
}

}  // namespace Level1b
