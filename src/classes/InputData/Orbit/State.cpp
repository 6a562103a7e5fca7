/*
 * Starts a state with zero id, integration times and duration.
 */
#include "classes/InputData/Orbit/State.h"

namespace InputData {

State::State() : stateId(0), longestIntegrationTime(0), shortestIntegrationTime(0), duration(0) {}

State::~State() = default;

}  // namespace InputData
