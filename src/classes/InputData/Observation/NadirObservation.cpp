/*
 * Constructs and copies nadir observations, handling the scan position apart from the
 * Earth-observation part.
 */
#include "classes/InputData/Observation/NadirObservation.h"

namespace InputData {

NadirObservation::NadirObservation() : scanPosition(0) {}

NadirObservation::NadirObservation(const NadirObservation& other)
    : EarthObservation(other), scanPosition(other.scanPosition) {}

NadirObservation::~NadirObservation() = default;

NadirObservation& NadirObservation::operator=(const NadirObservation& other) {
  if (this == &other) return *this;
  EarthObservation::operator=(other);
  scanPosition = other.scanPosition;
  return *this;
}

// Overloads go by static type: a NadirObservation passed as an EarthObservation reference lands
// here, and its scanPosition is not taken over.
NadirObservation& NadirObservation::operator=(const EarthObservation& other) {
  if (this == &other) return *this;
  EarthObservation::operator=(other);
  return *this;
}

}  // namespace InputData
