#pragma once

#include <array>
#include <cstdint>
#include <ostream>

namespace InputData {

// Sun and line-of-sight angles in degrees at the left (index 0), centre (1) and right (2) point of a
// readout. The relative azimuth is derived from the two azimuths and cached per entry.
class GeolocationAngles {
 public:
  // All angles 0, no entry stale (zero azimuths have relative azimuth 0).
  GeolocationAngles();
  GeolocationAngles(const GeolocationAngles& other) = default;
  GeolocationAngles& operator=(const GeolocationAngles& other) = default;

  // The relative azimuth of entry idx, refreshed first when the entry is stale.
  double getRelativeAzimuth(unsigned idx) const;
  void updateRelativeAzimuth(unsigned idx) const;
  // Marks the relative azimuth of all three entries stale, after the azimuths were replaced.
  void invalidateRelativeAzimuth();

  std::ostream& print(std::ostream& out) const;
  std::ostream& printLong(std::ostream& out) const;

  std::array<double, 3> sunZenith;
  std::array<double, 3> losZenith;
  std::array<double, 3> sunAzimuth;
  std::array<double, 3> losAzimuth;

 private:
  mutable std::array<double, 3> relativeAzimuth;
  // Bit i set: entry i of relativeAzimuth is stale.
  mutable std::uint8_t relativeAzimuthDirty;
};

}  // namespace InputData
