/*
 * Converts a latitude and longitude in degrees to a unit vector and supplies the component-wise
 * arithmetic that great-circle code builds on.
 */
#include "classes/InputData/Geolocation/Cartesian.h"

#include <cmath>

#include "classes/InputData/Geolocation/Coordinate.h"

namespace InputData {

namespace {
const double PI = 3.141592653589793;
}  // namespace

void Cartesian::set(const Coordinate& coordinate) {
  // Latitude 0, longitude 90 gives phi 0 and lambda pi/2, hence about (0, 1, 0); x is a tiny
  // rounding remainder, not exactly 0.
  const double phi = coordinate.getLatitude() / 180.0 * PI;
  const double lambda = coordinate.getLongitude() / 180.0 * PI;
  x = std::cos(phi) * std::cos(lambda);
  y = std::cos(phi) * std::sin(lambda);
  z = std::sin(phi);
}

double Cartesian::length() const { return std::sqrt(x * x + y * y + z * z); }

Cartesian operator+(const Cartesian& a, const Cartesian& b) {
  Cartesian sum;
  sum.x = a.x + b.x;
  sum.y = a.y + b.y;
  sum.z = a.z + b.z;
  return sum;
}

Cartesian operator-(const Cartesian& a, const Cartesian& b) {
  Cartesian difference;
  difference.x = a.x - b.x;
  difference.y = a.y - b.y;
  difference.z = a.z - b.z;
  return difference;
}

// For two unit vectors this is the cosine of the angle between them.
double operator*(const Cartesian& a, const Cartesian& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Cartesian operator*(double factor, const Cartesian& v) {
  Cartesian scaled;
  scaled.x = factor * v.x;
  scaled.y = factor * v.y;
  scaled.z = factor * v.z;
  return scaled;
}

}  // namespace InputData
