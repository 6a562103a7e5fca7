/*
 * Stores the four corners of an area by fixed index and derives their centre afresh on each
 * request.
 */
#include "classes/InputData/Geolocation/GroundCorners.h"

#include <iomanip>

#include "classes/InputData/Geolocation/GreatCircle.h"

namespace InputData {

GroundCorners::GroundCorners() : coordinates(4) {}

GroundCorners::~GroundCorners() = default;

void GroundCorners::setTopLeft(const Coordinate& corner) { coordinates[TOP_LEFT] = corner; }
void GroundCorners::setTopRight(const Coordinate& corner) { coordinates[TOP_RIGHT] = corner; }
void GroundCorners::setBottomLeft(const Coordinate& corner) { coordinates[BOTTOM_LEFT] = corner; }
void GroundCorners::setBottomRight(const Coordinate& corner) { coordinates[BOTTOM_RIGHT] = corner; }

Coordinate GroundCorners::getCenter() const {
  // Summing unit vectors copes with areas across longitude 0: corners at 359 and 1 give a centre
  // near 0, not 180.
  return sphericalCentre(coordinates[TOP_LEFT], coordinates[BOTTOM_LEFT], coordinates[TOP_RIGHT],
                         coordinates[BOTTOM_RIGHT]);
}

std::ostream& GroundCorners::print(std::ostream& out) const {
  out << "corner coordinates" << std::endl;
  out << "  lat: ";
  // The bound is 4, not the vector's size, because a footprint's vector also holds its middles and
  // centre.
  for (unsigned i = 0; i < 4; ++i) out << std::setw(10) << coordinates[i].getLatitude();
  out << std::endl;
  out << "  lon: ";
  for (unsigned i = 0; i < 4; ++i) out << std::setw(10) << coordinates[i].getLongitude();
  out << std::endl;
  return out;
}

}  // namespace InputData
