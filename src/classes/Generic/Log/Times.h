#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace Generic {

// Named wall-clock timers in numbered groups, with a report of totals, averages, extremes and every
// single measurement. A group's own timer (the one bearing its name) measures the whole, the others
// its parts; the report shows what the parts leave unexplained. Process-wide and unguarded.
class Times {
 public:
  // A source of seconds; the default is getWallClock.
  typedef double (*Clock)();

  // Seconds plus microseconds of the time-of-day clock.
  static double getWallClock();

  // Creates the group and the timer on first use. A timer keeps its first group; a later start only
  // sets its start time.
  static void startTimer(std::uint16_t group, const std::string& name);
  // Appends one duration; a name that no timer bears is ignored. A stop without a new start measures
  // again from the same start.
  static void stopTimer(const std::string& name);
  // Leaves the stream in fixed notation with 3 decimals. Percentages of a group whose own timer has
  // a total of 0 print as IEEE gives them (inf or nan).
  static void report(std::ostream& out);
  static void clearTimers();

  // The clock that starts and stops read; nullptr brings back getWallClock.
  static void setClock(Clock clock);
};

}  // namespace Generic
