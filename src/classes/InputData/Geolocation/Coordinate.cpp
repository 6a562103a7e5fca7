#include "classes/InputData/Geolocation/Coordinate.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "classes/InputData/Geolocation/Cartesian.h"

namespace InputData {

namespace {
const char* const SOURCE_PATH = "src/classes/InputData/Geolocation/Coordinate";

using Generic::AssertSite;
const AssertSite SET_LATITUDE{197, "_latitude >= -90.0 && _latitude <= 90.0"};
const AssertSite SET_LONGITUDE{207, "_longitude >= 0.0 && _longitude < 360.0"};
const AssertSite NEW_LATITUDE{161, "latitude >= -90.0 && latitude <= 90.0"};
const AssertSite NEW_LONGITUDE{162, "longitude >= 0.0 && longitude < 360.0"};

const double PI = 3.141592653589793;

// Written as NaN-safe "inside" tests, so that a NaN fails them.
bool latitudeInRange(double value) { return value >= -90.0 && value <= 90.0; }
bool longitudeInRange(double value) { return value >= 0.0 && value < 360.0; }

// Replaces a component too small for a normal double by the smallest normal one of its sign; zero
// counts as negative.
double awayFromZero(double value) {
  if (std::fabs(value) < DBL_MIN) return value > 0.0 ? DBL_MIN : -DBL_MIN;
  return value;
}

// Micro-degrees: adds 0.5 and truncates toward zero, for negative values too (-10.0 gives
// -9999999); stored files depend on this rounding.
std::int32_t toMicroDegrees(double degrees) { return static_cast<std::int32_t>(degrees * 1000000.0 + 0.5); }
}  // namespace

Coordinate::Coordinate() : latitude(0.0), longitude(0.0) {}

Coordinate::Coordinate(double lat, double lon) : latitude(lat), longitude(lon) {
  Generic::check(latitudeInRange(latitude), SOURCE_PATH, NEW_LATITUDE);
  Generic::check(longitudeInRange(longitude), SOURCE_PATH, NEW_LONGITUDE);
}

Coordinate::Coordinate(const Cartesian& vector) : latitude(0.0), longitude(0.0) {
  const double z = awayFromZero(vector.z);
  setLatitude(std::atan(z / std::sqrt(vector.x * vector.x + vector.y * vector.y)) / PI * 180.0);
  const double x = awayFromZero(vector.x);
  double lambda = std::atan(vector.y / x) / PI * 180.0;
  if (x < 0.0) {
    lambda += 180.0;
  } else if (vector.y < 0.0) {
    lambda += 360.0;
  }
  // A longitude a hair below 360 rounds to 360.0 when 360 is added (the midpoint of 359.5 and 0.5
  // does); that is longitude 0.
  if (lambda >= 360.0) lambda -= 360.0;
  setLongitude(lambda);
}

void Coordinate::setLatitude(double value) {
  Generic::check(latitudeInRange(value), SOURCE_PATH, SET_LATITUDE);
  latitude = value;
}

void Coordinate::setLongitude(double value) {
  Generic::check(longitudeInRange(value), SOURCE_PATH, SET_LONGITUDE);
  longitude = value;
}

void Coordinate::write(ByteBuffer* buffer, std::uint32_t& offset) const {
  const double signedLongitude = longitude >= 180.0 ? longitude - 360.0 : longitude;
  Generic::writeValue<std::int32_t>(buffer, offset, toMicroDegrees(latitude));
  Generic::writeValue<std::int32_t>(buffer, offset, toMicroDegrees(signedLongitude));
}

}  // namespace InputData
