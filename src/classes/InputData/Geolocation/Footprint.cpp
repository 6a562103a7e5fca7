/*
 * Keeps a readout's corners together with a stored centre and two edge middles computed on demand.
 * Corner setters and edge interpolation only raise the dirty flag; the getters and both print
 * methods call updateMiddleCoordinates, which recomputes the middles and clears the flag. Corners
 * written straight into the public coordinates vector do not raise it, so changes have to go
 * through the methods here. Const reads may write the cache, so threads sharing a footprint need
 * outside locking.
 */
#include "classes/InputData/Geolocation/Footprint.h"

#include <iomanip>
#include <string>

#include "classes/InputData/Geolocation/GreatCircle.h"

namespace InputData {

namespace {
const std::size_t LONG_LABEL_WIDTH = 37;

void printLabel(std::ostream& out, const char* label) {
  // A label longer than the column is printed whole and shifts the values after it.
  std::string padded(label);
  if (padded.size() < LONG_LABEL_WIDTH) padded.append(LONG_LABEL_WIDTH - padded.size(), ' ');
  out << padded;
}
}  // namespace

// The base constructor makes four entries; growing to seven adds the edge middles and the centre,
// which stays at latitude 0, longitude 0 until setCenter is called.
Footprint::Footprint() : dirty(true) { coordinates.resize(7); }

Footprint::~Footprint() = default;

void Footprint::setTopLeft(const Coordinate& corner) {
  GroundCorners::setTopLeft(corner);
  dirty = true;
}

void Footprint::setTopRight(const Coordinate& corner) {
  GroundCorners::setTopRight(corner);
  dirty = true;
}

void Footprint::setBottomLeft(const Coordinate& corner) {
  GroundCorners::setBottomLeft(corner);
  dirty = true;
}

void Footprint::setBottomRight(const Coordinate& corner) {
  GroundCorners::setBottomRight(corner);
  dirty = true;
}

void Footprint::setCenter(const Coordinate& center) { coordinates[CENTER] = center; }

void Footprint::interpolateEdge(int edge, const GroundCorners& first, const GroundCorners& second, double fraction) {
  const unsigned top = edge == 0 ? TOP_LEFT : TOP_RIGHT;
  const unsigned bottom = edge == 0 ? BOTTOM_LEFT : BOTTOM_RIGHT;
  // An exact 0 avoids the round trip through unit vectors, which could alter the last digits.
  if (fraction == 0.0) {
    coordinates[top] = first.coordinates[top];
    coordinates[bottom] = first.coordinates[bottom];
  } else {
    // Each corner is computed from the same corner of first and second only, so either of them may
    // be this footprint.
    coordinates[top] = interpolateGreatCircle(fraction, first.coordinates[top], second.coordinates[top]);
    coordinates[bottom] = interpolateGreatCircle(fraction, first.coordinates[bottom], second.coordinates[bottom]);
  }
  dirty = true;
}

void Footprint::updateMiddleCoordinates() const {
  if (!dirty) return;
  // Left corners at latitudes 10 and 12 on one longitude give a left middle at latitude 11.
  coordinates[LEFT_MIDDLE] = greatCircleMidpoint(coordinates[TOP_LEFT], coordinates[BOTTOM_LEFT]);
  coordinates[RIGHT_MIDDLE] = greatCircleMidpoint(coordinates[TOP_RIGHT], coordinates[BOTTOM_RIGHT]);
  dirty = false;
}

Coordinate Footprint::getLeftMiddle() const {
  updateMiddleCoordinates();
  return coordinates[LEFT_MIDDLE];
}

Coordinate Footprint::getRightMiddle() const {
  updateMiddleCoordinates();
  return coordinates[RIGHT_MIDDLE];
}

Coordinate Footprint::getCenter() const {
  updateMiddleCoordinates();
  return coordinates[CENTER];
}

std::ostream& Footprint::print(std::ostream& out) const {
  updateMiddleCoordinates();
  GroundCorners::print(out);
  // Printed from left to right across the readout, which differs from the storage order 4, 5, 6.
  const unsigned middles[] = {LEFT_MIDDLE, CENTER, RIGHT_MIDDLE};
  out << "middle coordinates" << std::endl;
  out << "  lat: ";
  for (unsigned i : middles) out << std::setw(10) << coordinates[i].getLatitude();
  out << std::endl;
  out << "  lon: ";
  for (unsigned i : middles) out << std::setw(10) << coordinates[i].getLongitude();
  out << std::endl;
  return out;
}

std::ostream& Footprint::printLong(std::ostream& out) const {
  updateMiddleCoordinates();
  const unsigned area[] = {CENTER, BOTTOM_LEFT, TOP_LEFT, BOTTOM_RIGHT, TOP_RIGHT};
  const unsigned middles[] = {LEFT_MIDDLE, CENTER, RIGHT_MIDDLE};
  printLabel(out, " longitude:");
  for (unsigned i : area) out << std::setw(14) << coordinates[i].getLongitude();
  out << std::endl;
  printLabel(out, " latitude:");
  for (unsigned i : area) out << std::setw(14) << coordinates[i].getLatitude();
  out << std::endl;
  printLabel(out, " AMF longitude:");
  for (unsigned i : middles) out << std::setw(14) << coordinates[i].getLongitude();
  out << std::endl;
  printLabel(out, " AMF latitude:");
  for (unsigned i : middles) out << std::setw(14) << coordinates[i].getLatitude();
  out << std::endl;
  return out;
}

}  // namespace InputData
