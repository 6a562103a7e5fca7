#pragma once

#include <array>

#include "classes/InputData/Geolocation/Coordinate.h"

namespace InputData {

// The tangent points of a limb or occultation readout: left (index 0), centre (1), right (2).
class TangentPosition {
 public:
  TangentPosition() : groundPoints{}, heights{} {}

  // The level-1b readers leave it at (0, 0).
  Coordinate position;
  std::array<Coordinate, 3> groundPoints;
  std::array<double, 3> heights;
};

}  // namespace InputData
