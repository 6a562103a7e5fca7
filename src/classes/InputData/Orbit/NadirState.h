#pragma once

#include <cstdint>
#include <vector>

#include "classes/InputData/Geolocation/NadirStateGeolocation.h"
#include "classes/InputData/Observation/NadirObservation.h"
#include "classes/InputData/Orbit/State.h"

namespace InputData {

// A nadir retrieval state with its observations and state geolocation.
class NadirState : public State {
 public:
  // No observations; a state geolocation of no readouts and length 0.
  NadirState();
  ~NadirState() override;

  // New entries are default nadir observations; surplus ones go from the end.
  void setNoOfObservations(std::uint16_t n);

  std::size_t getNoOfObservations() const override;
  const NadirObservation& getObservation(std::uint16_t idx) const;
  // The nadir observation itself (a covariant override), so that callers reach its scan position.
  NadirObservation& getObservation(std::uint16_t idx) override;
  // Through the nadir observation's assignment from an Earth observation: scanPosition stays.
  void setObservation(std::uint16_t idx, const EarthObservation& observation) override;

  std::vector<NadirObservation> observations;
  NadirStateGeolocation stateGeolocation;
};

}  // namespace InputData
