#pragma once

#include <ostream>
#include <string>

#include "utilities/General/Util.h"

namespace Generic {

// The satellite state vector of a main product header: its lines at MPH bytes 517 to 773. The fields are the
// record's interface, read and written freely.
class StateVector {
 public:
  StateVector();

  // Reads the state-vector lines of a whole MPH text; returns 0. A buffer shorter than the MPH is refused
  // before anything changes.
  int read(const ByteBuffer* buffer);
  // Writes bytes 517 to 773 of a whole MPH buffer; returns 0.
  int write(ByteBuffer* buffer) const;
  void print(std::ostream& out) const;

  std::string stateVectorTime;  // 27-character UTC text
  double deltaUT1;              // seconds, UT1 minus UTC
  double xPos;                  // metres
  double yPos;
  double zPos;
  double xVel;  // metres per second
  double yVel;
  double zVel;
  std::string vectorSource;  // 2 characters
};

}  // namespace Generic
