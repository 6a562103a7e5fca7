#pragma once

namespace InputData {

class Coordinate;

// A vector in Earth-centred axes: x towards latitude 0 / longitude 0, y towards latitude 0 /
// longitude 90, z towards the north pole. Used as unit vectors for great-circle arithmetic.
class Cartesian {
 public:
  Cartesian() = default;

  // This becomes the unit vector of the coordinate.
  void set(const Coordinate& coordinate);
  double length() const;

  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

Cartesian operator+(const Cartesian& a, const Cartesian& b);
Cartesian operator-(const Cartesian& a, const Cartesian& b);
// The dot product.
double operator*(const Cartesian& a, const Cartesian& b);
// Scaling by a factor.
Cartesian operator*(double factor, const Cartesian& v);

}  // namespace InputData
