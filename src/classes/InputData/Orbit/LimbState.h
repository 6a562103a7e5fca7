#pragma once

#include <cstdint>
#include <vector>

#include "classes/InputData/Geolocation/LimbStateGeolocation.h"
#include "classes/InputData/Observation/LimbObservation.h"
#include "classes/InputData/Orbit/State.h"

namespace InputData {

// A limb or occultation retrieval state with its observations and state geolocation.
class LimbState : public State {
 public:
  LimbState();
  LimbState(const LimbState& other) = default;
  ~LimbState() override;
  // The state geolocation, the observations, then the times, id and integration times.
  LimbState& operator=(const LimbState& other);

  // New entries are default limb observations; surplus ones go from the end.
  void setNoOfObservations(std::uint16_t n);

  std::size_t getNoOfObservations() const override;
  EarthObservation& getObservation(std::uint16_t idx) override;
  void setObservation(std::uint16_t idx, const EarthObservation& observation) override;

  std::vector<LimbObservation> observations;
  LimbStateGeolocation stateGeolocation;
};

}  // namespace InputData
