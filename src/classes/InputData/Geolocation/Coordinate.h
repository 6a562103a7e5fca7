#pragma once

#include <cstdint>

#include "utilities/General/Util.h"

namespace InputData {

class Cartesian;

// A position on the Earth in degrees: latitude -90 to 90, longitude 0 up to below 360.
class Coordinate {
 public:
  Coordinate();
  // Stores both values, then checks latitude and longitude; a failed check raises after the store.
  Coordinate(double latitude, double longitude);
  // The direction of the vector, which need not have unit length; the zero vector gives (-90, 180).
  explicit Coordinate(const Cartesian& vector);

  // Both setters check the range first and store nothing when it fails.
  void setLatitude(double value);
  void setLongitude(double value);
  double getLatitude() const { return latitude; }
  double getLongitude() const { return longitude; }

  // Latitude then longitude as big-endian int32 in units of 1e-6 degree, longitude in -180 up to
  // below 180; the offset advances by 8.
  void write(ByteBuffer* buffer, std::uint32_t& offset) const;

 private:
  double latitude;
  double longitude;
};

}  // namespace InputData
