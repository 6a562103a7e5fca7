/*
 * Assigns limb observations by leaving the whole copy to EarthObservation, as the class adds no
 * fields.
 */
#include "classes/InputData/Observation/LimbObservation.h"

namespace InputData {

LimbObservation::~LimbObservation() = default;

LimbObservation& LimbObservation::operator=(const LimbObservation& other) {
  if (this == &other) return *this;
  EarthObservation::operator=(other);
  return *this;
}

}  // namespace InputData
