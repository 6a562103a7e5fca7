#pragma once

#include <cstdint>

namespace Generic {
class DateTime;
}  // namespace Generic

namespace Level1b {

// Steps the readout times of one measurement record: from the record's time, each step converts the time
// to MJD2000 days (DateTime::getMjd), adds the spacing and sets the time from the sum (DateTime::setMjd),
// both through the UTC text. Within a day the same doubles are computed here in numbers, without the
// text; a step into another day, or a time in years the text parser refuses, goes the text way and so
// fails as it would.
class ReadoutClock {
 public:
  // Starts at time, which has just been set from these MJD2000 fields (DateTime::decode, setMjdParts).
  void start(Generic::DateTime& time, std::int32_t days, std::uint32_t seconds, std::uint32_t microseconds);
  // time.setMjd(time.getMjd() + spacing), with its failures.
  void step(double spacing);

 private:
  Generic::DateTime* current = nullptr;
  std::int32_t day = 0;
  std::int64_t microsecond = 0;  // of the day
  bool numeric = false;
};

}  // namespace Level1b
