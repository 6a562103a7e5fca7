/*
 * Keeps one double per PMD in a vector sized when the object is built, and checks a PMD number
 * against that vector before using it as an index.
 */
#include "classes/Level1b/Measurement/PmdValues.h"

#include "utilities/General/Util.h"

namespace Level1b {

namespace {
const char* const SOURCE_PATH = "src/classes/Level1b/Measurement/PmdValues";
const char* const EXPR_PMD = "(unsigned)_pmdNr < values.size()";
const int LINE_GET = 81;
const int LINE_SET = 96;
}  // namespace

PmdValues::PmdValues() : values(NR_OF_PMDS, 0.0) {}

// The cast makes a negative number huge, so one comparison covers both ends: -1 becomes
// 4294967295, well above 7.
double PmdValues::getValue(int pmdNr) const {
  if (static_cast<unsigned>(pmdNr) >= values.size()) Generic::raiseAssertion(SOURCE_PATH, LINE_GET, EXPR_PMD);
  return values[static_cast<unsigned>(pmdNr)];
}

void PmdValues::setValue(int pmdNr, double value) {
  if (static_cast<unsigned>(pmdNr) >= values.size()) Generic::raiseAssertion(SOURCE_PATH, LINE_SET, EXPR_PMD);
  values[static_cast<unsigned>(pmdNr)] = value;
}

}  // namespace Level1b
