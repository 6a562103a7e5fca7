#pragma once

#include <cstdint>
#include <vector>

#include "classes/Generic/DateTime/DateTime.h"
#include "classes/InputData/Cluster/EarthDetectorPixel.h"
#include "classes/InputData/Observation/ObservationBase.h"

namespace InputData {

// The calibrated spectra of the clusters read out at one readout of an Earth-viewing state, its PMD values
// and its time.
class EarthObservation : public ObservationBase<EarthDetectorPixel> {
 public:
  // No PMD vectors, no clusters; both times now.
  EarthObservation();
  // n PMD readouts: n reflectance vectors of seven zeros and n radiance vectors of m zeros.
  EarthObservation(std::uint16_t n, std::uint16_t m);
  EarthObservation(const EarthObservation& other);
  ~EarthObservation() override;
  EarthObservation& operator=(const EarthObservation& other);

  // As resizePmdReflectance, on pmdRadiance.
  bool resizePmdRadiance(std::uint16_t n);
  void setPmdRadiance(std::uint16_t idx, const std::vector<double>& values);

  // The observation's own time, the one the filling of a retrieval state sets; it hides the base's time,
  // which is kept and copied apart from it.
  Generic::DateTime time;
  // One vector of PMD values per PMD readout.
  std::vector<std::vector<double>> pmdRadiance;
};

}  // namespace InputData
