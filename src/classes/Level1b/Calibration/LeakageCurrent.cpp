/*
 * Holds the constant dark data, inherited from its base, next to a vector of dark records for
 * separate orbit phases. The two parts are filled independently from their own buffers, and the
 * lookups then hand out references into the vector by index or by phase. Such a reference is
 * invalidated when a later readVariable makes the vector reallocate.
 */
#include "classes/Level1b/Calibration/LeakageCurrent.h"

#include <cmath>
#include <sstream>
#include <string>

#include "classes/Generic/GenericException.h"
#include "classes/Level1b/Calibration/KeyDataCodec.h"

namespace Level1b {

namespace {
const Generic::UnitName UNIT{"Level1b.Calibration.LeakageCurrent", "$Revision: 4520 $_",
                             "src/classes/Level1b/Calibration/LeakageCurrent"};
const Generic::ErrorSite INVALID_PHASE{0, 82, Generic::SEVERITY_ERROR, "Invalid orbit phase ", ""};
// Our own refusal of a data set shorter than its records; the description is completed with the numbers.
const Generic::ErrorSite SHORT_RECORDS{0, 61, Generic::SEVERITY_ERROR,
                                       "Incomplete LEAKAGE_VARIABLE records: ", "Check input file."};
const Generic::AssertSite VARIABLE_INDEX{146, "_idx < (int) variable.size()"};

constexpr double PHASE_TOLERANCE = 1e-4;
}  // namespace

void LeakageCurrent::readConstant(const ByteBuffer& buffer) { LeakageConstant::read(buffer); }

void LeakageCurrent::readVariable(const ByteBuffer& buffer, std::uint16_t n) {
  // The product is formed in 64 bits because it can exceed 32: 65535 records of 90228 bytes make
  // 5913091980.
  requireWholeRecord(buffer, 0, static_cast<std::uint64_t>(n) * LeakageVariable::RECORD_SIZE, UNIT, SHORT_RECORDS);
  variable.resize(n);
  std::uint32_t offset = 0;
  // The offset is carried from record to record, so record 2 starts at byte 180456.
  for (std::uint16_t i = 0; i < n; ++i) variable[i].read(buffer, offset);
}

const LeakageVariable& LeakageCurrent::getVariableAt(int idx) const {
  // The expression as logged lets -1 through; the check does not.
  if (idx < 0 || idx >= static_cast<int>(variable.size())) {
    Generic::raiseAssertion(UNIT.sourcePath, VARIABLE_INDEX.line, VARIABLE_INDEX.expression);
  }
  // Reaching this line with a bad index is prevented only by raiseAssertion throwing.
  return variable[idx];
}

const LeakageVariable& LeakageCurrent::getVariable(double phase) const {
  for (const LeakageVariable& record : variable) {
    // Stored phases are floats widened to double, so 0.1 comes back slightly off and an equality
    // test would miss it. The comparison is strict, and a NaN on either side matches nothing.
    if (std::fabs(record.orbitPhase - phase) < PHASE_TOLERANCE) return record;
  }
  std::ostringstream text;
  text << INVALID_PHASE.description << phase << " for getVariable!";
  throw Generic::OutOfRangeException(UNIT.loggerName,
                                     Generic::errorNumber(UNIT.revision, UNIT.sourcePath, INVALID_PHASE.raiseLine),
                                     text.str(), INVALID_PHASE.action);
}

}  // namespace Level1b
