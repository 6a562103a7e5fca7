#pragma once

#include "classes/InputData/Observation/EarthObservation.h"

namespace InputData {

// The observation of one limb or occultation readout; nothing beyond the Earth observation.
class LimbObservation : public EarthObservation {
 public:
  LimbObservation() = default;
  LimbObservation(const LimbObservation& other) = default;
  ~LimbObservation() override;
  // The Earth-observation part; also what the vector of limb observations assigns with.
  virtual LimbObservation& operator=(const LimbObservation& other);
};

}  // namespace InputData
