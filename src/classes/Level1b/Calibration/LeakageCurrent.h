#pragma once

#include <cstdint>
#include <vector>

#include "classes/Level1b/Calibration/LeakageConstant.h"
#include "classes/Level1b/Calibration/LeakageVariable.h"
#include "utilities/General/Util.h"

namespace Level1b {

// All leakage key data: the constant part and the records by orbit phase, in data set order, never sorted.
class LeakageCurrent : public LeakageConstant {
 public:
  LeakageCurrent() = default;

  // LEAKAGE_CONSTANT, at byte 0 of the data set's buffer.
  void readConstant(const ByteBuffer& buffer);
  // The n LEAKAGE_VARIABLE records of the data set's buffer, record i from byte 90228 i; variable ends with
  // n elements. A buffer too short for n records is refused with Generic::InvalidL1FileException before
  // variable changes.
  void readVariable(const ByteBuffer& buffer, std::uint16_t n);

  // variable[idx]; an index outside 0 .. size - 1, negative ones included, raises Generic::AssertException.
  const LeakageVariable& getVariableAt(int idx) const;
  // The first record, in index order, whose orbit phase lies within 1e-4 of phase; none raises
  // Generic::OutOfRangeException without a log record.
  const LeakageVariable& getVariable(double phase) const;

  std::vector<LeakageVariable> variable;
};

}  // namespace Level1b
