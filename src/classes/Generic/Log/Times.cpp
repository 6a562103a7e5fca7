/*
 * Measures named stretches of work and reports them by group. startTimer enters the group and the
 * timer in two process-wide maps, stopTimer adds the elapsed time to the timer and to its group's
 * sum, and report reads both maps. The first timer started in a group gives the group its name and
 * counts as the whole, so it has to be started before its parts.
 */
#include "classes/Generic/Log/Times.h"

#include <sys/time.h>

#include <cstddef>
#include <iomanip>
#include <map>
#include <vector>

#include "utilities/General/Util.h"

namespace {
const char* const SOURCE_PATH = "src/classes/Generic/Log/Times";

using Generic::AssertSite;
const AssertSite NO_WALL_CLOCK{52, "gettimeofday(&tv, &tz) == 0"};
const AssertSite NO_GROUP_OF_TIMER{109, "gpos != groups.end()"};
const AssertSite NO_TIMER_OF_GROUP{131, "pos != times.end()"};

struct Group {
  std::string name;
  double total;  // s; the member timers other than the one named like the group
};

struct Timer {
  double start;  // s of the clock at the latest start
  std::vector<double> durations;  // s, in the order measured
  double total;
  double shortest;
  double longest;
  std::uint16_t group;
};

// Built on first use, so that no static initialiser depends on another.
std::map<std::uint16_t, Group>& groups() {
  static std::map<std::uint16_t, Group> table;
  return table;
}

// Keyed by name alone, so one name cannot stand for two timers in different groups.
std::map<std::string, Timer>& timers() {
  static std::map<std::string, Timer> table;
  return table;
}

Generic::Times::Clock currentClock = nullptr;

double now() { return currentClock != nullptr ? currentClock() : Generic::Times::getWallClock(); }
}  // namespace

namespace Generic {

double Times::getWallClock() {
  struct timeval tv;
  if (gettimeofday(&tv, nullptr) != 0) raiseAssertion(SOURCE_PATH, NO_WALL_CLOCK.line, NO_WALL_CLOCK.expression);
  return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) * 1e-6;
}

void Times::startTimer(std::uint16_t group, const std::string& name) {
  if (groups().find(group) == groups().end()) groups()[group] = Group{name, 0.0};
  std::map<std::string, Timer>::iterator pos = timers().find(name);
  if (pos == timers().end()) {
    timers()[name] = Timer{now(), std::vector<double>(), 0.0, 999999.0, 0.0, group};
  } else {
    pos->second.start = now();
  }
}

void Times::stopTimer(const std::string& name) {
  std::map<std::string, Timer>::iterator pos = timers().find(name);
  if (pos == timers().end()) return;
  Timer& timer = pos->second;
  const double d = now() - timer.start;
  timer.durations.push_back(d);
  timer.total += d;
  if (d < timer.shortest) timer.shortest = d;
  if (d > timer.longest) timer.longest = d;
  // startTimer creates the group before the timer and clearTimers empties both maps, so each timer
  // finds its group.
  std::map<std::uint16_t, Group>::iterator gpos = groups().find(timer.group);
  if (gpos == groups().end()) raiseAssertion(SOURCE_PATH, NO_GROUP_OF_TIMER.line, NO_GROUP_OF_TIMER.expression);
  // The whole is left out of the sum of its parts. With "run" as the group's own timer at 10 s,
  // "read" at 3 s and "solve" at 5 s, the sum is 8 s and the reported overhead 2 s. A part timed
  // inside another part counts twice.
  if (gpos->second.name != name) gpos->second.total += d;
}

void Times::report(std::ostream& out) {
  out << std::fixed << std::setprecision(3);
  for (const std::pair<const std::uint16_t, Group>& entry : groups()) {
    const Group& group = entry.second;
    std::map<std::string, Timer>::const_iterator pos = timers().find(group.name);
    if (pos == timers().end()) raiseAssertion(SOURCE_PATH, NO_TIMER_OF_GROUP.line, NO_TIMER_OF_GROUP.expression);
    const double whole = pos->second.total;

    out << std::endl << std::endl << "Values for group '" << group.name << "`:" << std::endl << std::endl;
    out << "Total time of group:  " << whole << std::endl;
    out << "Sum of group members: " << group.total << std::endl;
    out << "Overhead:             " << whole - group.total << std::endl;

    for (const std::pair<const std::string, Timer>& member : timers()) {
      const Timer& timer = member.second;
      if (timer.group != entry.first) continue;
      out << std::endl << "Times for '" << member.first << "`:" << std::endl;
      out << "Total time:       " << timer.total << " (" << timer.total / whole * 100 << "%)" << std::endl;
      // With one duration these figures would only repeat the total; with none, for a timer never
      // stopped, the average would be 0/0.
      if (timer.durations.size() >= 2) {
        out << "Average time:     " << timer.total / static_cast<double>(timer.durations.size()) << std::endl;
        out << "Shortest time:    " << timer.shortest << std::endl;
        out << "Longest time:     " << timer.longest << std::endl;
        out << "Longest/shortest: " << timer.longest / timer.shortest << std::endl;
      }
      for (double d : timer.durations) out << d << std::endl;
    }
  }
}

// A timer still running is forgotten as well: its later stop finds no such name and does nothing.
void Times::clearTimers() {
  groups().clear();
  timers().clear();
}

// To be changed while no timer runs, since a duration is the difference of two readings and both
// must come from the same clock.
void Times::setClock(Clock clock) { currentClock = clock; }

}  // namespace Generic
