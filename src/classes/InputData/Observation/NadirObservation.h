#pragma once

#include <cstdint>

#include "classes/InputData/Observation/EarthObservation.h"

namespace InputData {

// The observation of one nadir readout, with its place in the nadir scan.
class NadirObservation : public EarthObservation {
 public:
  NadirObservation();
  NadirObservation(const NadirObservation& other);
  ~NadirObservation() override;
  // Everything, scanPosition included.
  virtual NadirObservation& operator=(const NadirObservation& other);
  // The Earth-observation part only: scanPosition stays.
  virtual NadirObservation& operator=(const EarthObservation& other);

  // Position of the readout's end within the 80-unit nadir scan, 1/16 s.
  std::uint8_t scanPosition;
};

}  // namespace InputData
