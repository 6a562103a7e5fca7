#pragma once

#include <array>
#include <cstdint>
#include <ostream>

#include "classes/InputData/Geolocation/Coordinate.h"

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

  // Both store the azimuth of entry idx and mark the entry stale.
  void setSunAzimuth(unsigned idx, double value);
  void setLosAzimuth(unsigned idx, double value);
  // The four angles of entry source of other become those of entry target here, which turns stale. A copy
  // from this same set changes nothing and marks nothing, whatever the two indices.
  void copyEntry(unsigned source, unsigned target, const GeolocationAngles& other);
  // Entry idx := the point at fraction t on the sphere between entry idx of a and of b, for the sun and
  // then the line of sight; a fraction of exactly 0 copies a's entry. The entry turns stale.
  void interpolateEntry(unsigned idx, const GeolocationAngles& a, const GeolocationAngles& b, double t);

  // An entry's sun or line-of-sight direction as a point on the sphere: latitude 90 - zenith, longitude
  // the azimuth. Checked like any coordinate, latitude first.
  Coordinate getSunPoint(unsigned idx) const;
  Coordinate getLosPoint(unsigned idx) const;
  // The reverse: zenith 90 - latitude, azimuth the longitude; the entry turns stale.
  void setSunPoint(unsigned idx, const Coordinate& point);
  void setLosPoint(unsigned idx, const Coordinate& point);

  std::ostream& print(std::ostream& out) const;
  std::ostream& printLong(std::ostream& out) const;

  std::array<double, 3> sunZenith;
  std::array<double, 3> losZenith;
  std::array<double, 3> sunAzimuth;
  std::array<double, 3> losAzimuth;

 private:
  void markStale(unsigned idx) { relativeAzimuthDirty = static_cast<std::uint8_t>(relativeAzimuthDirty | (1u << idx)); }

  mutable std::array<double, 3> relativeAzimuth;
  // Bit i set: entry i of relativeAzimuth is stale.
  mutable std::uint8_t relativeAzimuthDirty;
};

}  // namespace InputData
