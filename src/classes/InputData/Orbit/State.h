#pragma once

#include <cstddef>
#include <cstdint>

#include "classes/Generic/DateTime/DateTime.h"

namespace InputData {

class EarthObservation;

// A retrieval state: the retrieval processor's view of one calibrated nadir or limb state, one observation
// per readout of its shortest integration time. Times in 1/16 s.
class State {
 public:
  State();
  virtual ~State();

  virtual std::size_t getNoOfObservations() const = 0;
  // Each raises Generic::AssertException for idx not below getNoOfObservations().
  virtual EarthObservation& getObservation(std::uint16_t idx) = 0;
  virtual void setObservation(std::uint16_t idx, const EarthObservation& observation) = 0;

  Generic::DateTime startTime;
  // startTime + duration
  Generic::DateTime endTime;
  // The level-1b state id, truncated to 8 bits.
  std::uint8_t stateId;
  std::uint16_t longestIntegrationTime;
  // The observation length.
  std::uint16_t shortestIntegrationTime;
  std::uint32_t duration;
};

}  // namespace InputData
