/*
 * Opens and heads debug files and keeps the process-wide table of debug levels. The two halves do
 * not consult each other: writing to an open unit is not filtered, so a caller that wants a level
 * honoured asks isDebugOn first. The host name and process id in the heading were filled in by the
 * LogBasis constructor, which runs before open is called.
 */
#include "classes/Generic/Log/DebugUnit.h"

#include <algorithm>
#include <vector>

#include "classes/Generic/DateTime/DateTime.h"
#include "classes/Generic/GenericException.h"
#include "utilities/General/Util.h"

namespace Generic {

namespace {
const char* const LOGGER_NAME = "Generic.Log";
const char* const REVISION = "$Revision: 7900 $_";
const char* const SOURCE_PATH = "src/classes/Generic/Log/DebugUnit";

// Thrown without a record; the file name stands between the two description pieces.
const int CANNOT_OPEN_LINE = 96;
const char* const CANNOT_OPEN_BEFORE = "File ";
const char* const CANNOT_OPEN_AFTER = " cannot be opened!";
const char* const CANNOT_OPEN_ACTION = "Check disk space and permissions.";

// Built on first use, so that a file opened during static initialisation finds it ready.
std::vector<DebugLevel>& registry() {
  static std::vector<DebugLevel> entries;
  return entries;
}
}  // namespace

DebugUnit::DebugUnit(const std::string& _subsystem, int number, std::ios::openmode mode) {
  open(_subsystem, number, mode);
}

void DebugUnit::open(const std::string& _subsystem, int number, std::ios::openmode mode) {
  // Set before the opening, since the error text below needs it; "Orbit" and 7 give "Orbit_7.dbg".
  fileName = _subsystem + "_" + toString(number) + ".dbg";
  std::ofstream::open(fileName, mode | std::ios::out);
  if (!is_open()) {
    throw DebugException(LOGGER_NAME, errorNumber(REVISION, SOURCE_PATH, CANNOT_OPEN_LINE),
                         CANNOT_OPEN_BEFORE + fileName + CANNOT_OPEN_AFTER, CANNOT_OPEN_ACTION);
  }
  const DateTime now;
  *this << "*****Debug output for subsystem " << _subsystem << " " << now.getDateString() << ", " << now.getTimeString()
        << " on host " << hostName << " with PID " << processId << std::endl;
}

// Replaces the level rather than raising it, so a level can also be lowered.
void DebugUnit::setDebugLevel(const std::string& name, int level) {
  std::vector<DebugLevel>& entries = registry();
  auto entry = std::find_if(entries.begin(), entries.end(), [&](const DebugLevel& e) { return e.name == name; });
  if (entry != entries.end()) {
    entry->level = level;
  } else {
    entries.push_back(DebugLevel{name, level});
  }
}

// Looks for each entry's name inside the given name, not the reverse: with "Log" at 2 and
// "Generic.Log" at 5, "Generic.Log.Times" gets 5 and "Log" gets 2. Negative levels have no effect,
// as the maximum starts at 0.
int DebugUnit::getDebugLevel(const std::string& name) {
  int result = 0;
  for (const DebugLevel& entry : registry()) {
    if (name.find(entry.name) != std::string::npos) result = std::max(result, entry.level);
  }
  return result;
}

// A level of 0 or less is on for every name.
bool DebugUnit::isDebugOn(const std::string& name, int level) { return getDebugLevel(name) >= level; }

}  // namespace Generic
