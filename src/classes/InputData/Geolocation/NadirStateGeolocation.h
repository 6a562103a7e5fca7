#pragma once

#include <cstdint>
#include <vector>

#include "classes/InputData/Geolocation/Coordinate.h"
#include "classes/InputData/Geolocation/Footprint.h"
#include "classes/InputData/Geolocation/GroundCorners.h"
#include "classes/InputData/Geolocation/NadirGeolocation.h"

namespace InputData {

// The geolocation of one PMD readout.
struct PmdGeolocation {
  Coordinate coordinate;
  double sunZenith = 0.0;  // degrees
  double losZenith = 0.0;  // degrees
};

// The geolocation of a nadir retrieval state: its ground corners, one geolocation per readout of the
// state's shortest integration time and one per PMD readout. Time addresses are in 1/16 s from the state's
// start; readout i covers i x L to (i + 1) x L, L the observation length.
class NadirStateGeolocation {
 public:
  // The nadir scan in 1/16 s: a forward sweep, then a backward one.
  static constexpr std::uint16_t SCAN_TIME = 80;
  static constexpr std::uint16_t FORWARD_SCAN_TIME = 64;
  static constexpr std::uint16_t BACKWARD_SCAN_TIME = 16;

  // Four zero corners, n default readout geolocations and 2 x n x observationLength zero PMD entries (one
  // PMD readout per 1/32 s).
  NadirStateGeolocation(std::uint16_t n, std::uint16_t observationLength);

  std::size_t getNoOfGeolocations() const { return nadirGeolocations.size(); }
  NadirGeolocation& getGeolocation(std::uint16_t idx);
  Footprint& getFootprint(std::uint16_t idx);
  void setGeolocation(std::uint16_t idx, const NadirGeolocation& geolocation);
  void setFootprint(std::uint16_t idx, const Footprint& footprint);
  // New entries default or zero; surplus ones go from the end.
  void resize(std::uint16_t n);
  void setPmdGeoloc(std::uint16_t idx, const PmdGeolocation& value);

  // The geolocation of the observation that covers the addresses start to end, moved later by shift (1/16 s,
  // finite and not negative), following the nadir scan: an observation lies within one sweep or covers whole
  // scans. On return start and end hold the addresses of the span actually used, except for an unshifted
  // single readout, which leaves them alone. An observation that crosses sweeps otherwise raises the logged
  // Generic::IntegrationTimeException; broken arguments raise assertions. The container never changes.
  NadirGeolocation getGeolocation(double& start, double& end, double shift);

  GroundCorners corners;
  std::vector<NadirGeolocation> nadirGeolocations;
  std::uint16_t observationLength;
  std::vector<PmdGeolocation> pmdGeoloc;
};

}  // namespace InputData
