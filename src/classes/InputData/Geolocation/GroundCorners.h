#pragma once

#include <ostream>
#include <vector>

#include "classes/InputData/Geolocation/Coordinate.h"

namespace InputData {

// The four corners of an area on the ground.
class GroundCorners {
 public:
  // Storage order of the corners in coordinates.
  static constexpr unsigned BOTTOM_LEFT = 0;
  static constexpr unsigned TOP_LEFT = 1;
  static constexpr unsigned BOTTOM_RIGHT = 2;
  static constexpr unsigned TOP_RIGHT = 3;

  GroundCorners();
  GroundCorners(const GroundCorners& other) = default;
  GroundCorners& operator=(const GroundCorners& other) = default;

  virtual void setTopLeft(const Coordinate& corner);
  virtual void setTopRight(const Coordinate& corner);
  virtual void setBottomLeft(const Coordinate& corner);
  virtual void setBottomRight(const Coordinate& corner);
  virtual ~GroundCorners();
  virtual std::ostream& print(std::ostream& out) const;

  // The spherical centre of the four corners. A footprint's own getCenter, its stored centre, hides it.
  Coordinate getCenter() const;

  // Mutable because a footprint refreshes its edge-middle entries from const getters.
  mutable std::vector<Coordinate> coordinates;
};

}  // namespace InputData
