#include "classes/InputData/Orbit/NadirState.h"

#include "utilities/General/Util.h"

namespace InputData {

namespace {
// Raises nothing but its assertions; the path is the one their text has always named. The text of the
// read-only accessor serves the other two.
const char* const SOURCE_PATH = "src/classes/Level1b/../InputData/Orbit/NadirState";
const Generic::AssertSite GET_OBSERVATION{71, "_idx < getNoOfObservations()"};
const Generic::AssertSite GET_OBSERVATION_TO_MODIFY{80, "_idx < getNoOfObservations()"};
const Generic::AssertSite SET_OBSERVATION{89, "_idx < getNoOfObservations()"};
}  // namespace

NadirState::NadirState() : stateGeolocation(0, 0) {}

NadirState::~NadirState() = default;

void NadirState::setNoOfObservations(std::uint16_t n) { observations.resize(n); }

std::size_t NadirState::getNoOfObservations() const { return observations.size(); }

const NadirObservation& NadirState::getObservation(std::uint16_t idx) const {
  Generic::check(idx < getNoOfObservations(), SOURCE_PATH, GET_OBSERVATION);
  return observations[idx];
}

NadirObservation& NadirState::getObservation(std::uint16_t idx) {
  Generic::check(idx < getNoOfObservations(), SOURCE_PATH, GET_OBSERVATION_TO_MODIFY);
  return observations[idx];
}

void NadirState::setObservation(std::uint16_t idx, const EarthObservation& observation) {
  Generic::check(idx < getNoOfObservations(), SOURCE_PATH, SET_OBSERVATION);
  observations[idx] = observation;
}

}  // namespace InputData
