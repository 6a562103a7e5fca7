#pragma once

#include <fstream>
#include <ios>
#include <string>

#include "classes/Generic/Log/LogBasis.h"

namespace Generic {

// One entry of the debug-level registry.
struct DebugLevel {
  std::string name;
  int level;
};

// A debug file "<subsystem>_<number>.dbg" headed by the subsystem, the time, the host and the process id;
// the debug text is written with the stream's own operators. The class also holds the process-wide
// debug-level registry, whose names stand for a unit or, by substring, for a family of units.
class DebugUnit : public LogBasis, public std::ofstream {
 public:
  // Opens the file (see open); DebugException when it cannot be opened.
  DebugUnit(const std::string& _subsystem, int number, std::ios::openmode mode);

  // Names, opens (mode plus the output flag) and heads the file.
  void open(const std::string& _subsystem, int number, std::ios::openmode mode);

  // Sets the level of the entry with exactly this name, or appends a new entry.
  static void setDebugLevel(const std::string& name, int level);
  // The highest level of the entries whose names occur in name, and at least 0.
  static int getDebugLevel(const std::string& name);
  static bool isDebugOn(const std::string& name, int level);
};

}  // namespace Generic
