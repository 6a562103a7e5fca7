/*
 * Holds the observations of a limb state by value and hands them out by index through the State
 * interface. The list must be sized first, as by setNoOfObservations(); the indexed accessors
 * reach existing entries only and never grow it.
 */
#include "classes/InputData/Orbit/LimbState.h"

#include "utilities/General/Util.h"

namespace InputData {

namespace {
// Raises nothing but its assertions; the same text as the nadir state's.
const char* const SOURCE_PATH = "src/classes/Level1b/../InputData/Orbit/LimbState";
const Generic::AssertSite GET_OBSERVATION{66, "_idx < getNoOfObservations()"};
const Generic::AssertSite SET_OBSERVATION{75, "_idx < getNoOfObservations()"};
}  // namespace

LimbState::LimbState() = default;

LimbState::~LimbState() = default;

// Members are copied by hand: one added to State must be added here too, or assignment skips it
// while the defaulted copy constructor still copies it.
LimbState& LimbState::operator=(const LimbState& other) {
  if (this == &other) return *this;
  stateGeolocation = other.stateGeolocation;
  observations = other.observations;
  startTime = other.startTime;
  endTime = other.endTime;
  stateId = other.stateId;
  longestIntegrationTime = other.longestIntegrationTime;
  shortestIntegrationTime = other.shortestIntegrationTime;
  duration = other.duration;
  return *this;
}

void LimbState::setNoOfObservations(std::uint16_t n) { observations.resize(n); }

std::size_t LimbState::getNoOfObservations() const { return observations.size(); }

// The reference points into the vector, so a later resize can invalidate it. An empty state
// refuses every index.
EarthObservation& LimbState::getObservation(std::uint16_t idx) {
  Generic::check(idx < getNoOfObservations(), SOURCE_PATH, GET_OBSERVATION);
  return observations[idx];
}

void LimbState::setObservation(std::uint16_t idx, const EarthObservation& observation) {
  Generic::check(idx < getNoOfObservations(), SOURCE_PATH, SET_OBSERVATION);
  // A limb observation has nothing beyond its Earth part.
  static_cast<EarthObservation&>(observations[idx]) = observation;
}

}  // namespace InputData
