#pragma once

#include <ostream>

#include "classes/InputData/Geolocation/Coordinate.h"
#include "classes/InputData/Geolocation/GroundCorners.h"

namespace InputData {

// The ground corners of one readout plus the middles of its left and right edges and its centre.
// The edge middles (entries 4 and 5) are a cache, valid only while the footprint is not dirty; the
// centre (entry 6) is never derived from the corners.
class Footprint : public GroundCorners {
 public:
  static constexpr unsigned LEFT_MIDDLE = 4;
  static constexpr unsigned RIGHT_MIDDLE = 5;
  static constexpr unsigned CENTER = 6;

  Footprint();
  Footprint(const Footprint& other) = default;
  Footprint& operator=(const Footprint& other) = default;

  void setTopLeft(const Coordinate& corner) override;
  void setTopRight(const Coordinate& corner) override;
  void setBottomLeft(const Coordinate& corner) override;
  void setBottomRight(const Coordinate& corner) override;
  ~Footprint() override;
  std::ostream& print(std::ostream& out) const override;
  // Leaves the edge middles valid.
  virtual void setCenter(const Coordinate& center);
  // Sets the left edge (edge 0) or the right edge (any other value) of this footprint to the point at
  // the fraction of the great-circle arcs between the same corners of first and second; a fraction
  // of exactly 0 copies first's edge.
  virtual void interpolateEdge(int edge, const GroundCorners& first, const GroundCorners& second, double fraction);
  virtual std::ostream& printLong(std::ostream& out) const;

  // Recomputes the edge middles when the footprint is dirty.
  void updateMiddleCoordinates() const;
  Coordinate getLeftMiddle() const;
  Coordinate getRightMiddle() const;
  Coordinate getCenter() const;

  // Not set by the level-1b readers; carried with the footprint.
  Coordinate subSatellitePoint;

 private:
  mutable bool dirty;
};

}  // namespace InputData
