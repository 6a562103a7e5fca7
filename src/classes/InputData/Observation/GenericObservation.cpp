/*
 * Resizes the PMD reflectance lists and replaces single ones; an entry must exist before it can be
 * set.
 */
#include "classes/InputData/Observation/GenericObservation.h"

#include "utilities/General/Util.h"

namespace InputData {

namespace {
// Raises nothing but its assertion, which carries no logger name.
const char* const SOURCE_PATH = "src/classes/InputData/Observation/GenericObservation";
const int LINE_SET_PMD_REFLECTANCE = 176;
const char* const EXPR_SET_PMD_REFLECTANCE = "_idx < pmdReflectance.size()";
}  // namespace

bool GenericObservation::resizePmdReflectance(std::uint16_t n) {
  pmdReflectance.resize(n);
  return true;
}

// The whole list is replaced, so its length may change. With 3 entries, idx 2 is accepted and idx
// 3 raises the assertion.
void GenericObservation::setPmdReflectance(std::uint16_t idx, const std::vector<double>& values) {
  if (idx >= pmdReflectance.size()) {
    Generic::raiseAssertion(SOURCE_PATH, LINE_SET_PMD_REFLECTANCE, EXPR_SET_PMD_REFLECTANCE);
  }
  pmdReflectance[idx] = values;
}

}  // namespace InputData
