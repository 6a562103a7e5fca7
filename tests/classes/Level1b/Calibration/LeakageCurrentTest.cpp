/*
 * Checks LeakageCurrent, which combines the fields of one constant record with a list of
 * orbit-dependent records. readConstant() fills the members of the object itself, while
 * readVariable() replaces the list with a given number of 90228-byte records. The lookups by index
 * and by orbit phase then work on that list, so they depend on an earlier readVariable(). The
 * tests also pin the error texts and the state left after a refusal.
 */
#include <gtest/gtest.h>

#include <vector>

#include "classes/Generic/GenericException.h"
#include "classes/Level1b/Calibration/LeakageCurrent.h"
#include "support/ExpectThrown.h"
#include "support/RecordBytes.h"

using Level1b::LeakageCurrent;
using PelvaneTest::expectThrown;
using PelvaneTest::putFloat;

namespace {

const std::string SUBSYSTEM = "Level1b.Calibration.LeakageCurrent";
// Common start of the error numbers; the tests append the number that differs between the places
// of refusal.
const std::string ERRNUM = "$Revision: 4520 $_src/classes/Level1b/Calibration/LeakageCurrent_";

// LEAKAGE_VARIABLE records whose orbit phases are the given values.
ByteBuffer variableRecords(const std::vector<float>& phases) {
  ByteBuffer bytes(phases.size() * 90228, 0);
  // The orbit phase is the first float of a record, so record i gets it at byte i x 90228 and the
  // rest stays zero.
  for (std::size_t i = 0; i < phases.size(); ++i) putFloat(bytes, i * 90228, phases[i]);
  return bytes;
}

}  // namespace

TEST(LeakageCurrent, ConstantPartComesFromItsRecord) {
  ByteBuffer bytes(163952, 0);
  putFloat(bytes, 131184, 3.25f);  // noise channel 1 pixel 0
  LeakageCurrent leakage;
  leakage.readConstant(bytes);
  EXPECT_EQ(3.25, leakage.noise[0][0]);
  // Reading the constant part adds nothing to the list of variable records.
  EXPECT_TRUE(leakage.variable.empty());
}

TEST(LeakageCurrent, VariableRecordsKeepDataSetOrderAndCount) {
  LeakageCurrent leakage;
  // The phases are deliberately unsorted: the list must follow the order in the buffer, not the
  // phase.
  leakage.readVariable(variableRecords({0.5f, 0.25f, 0.75f}), 3);
  ASSERT_EQ(3u, leakage.variable.size());
  EXPECT_EQ(0.5, leakage.variable[0].orbitPhase);
  EXPECT_EQ(0.25, leakage.variable[1].orbitPhase);
  EXPECT_EQ(0.75, leakage.variable[2].orbitPhase);
  // A second, smaller data set shrinks the list.
  leakage.readVariable(variableRecords({0.125f}), 1);
  ASSERT_EQ(1u, leakage.variable.size());
  EXPECT_EQ(0.125, leakage.variable[0].orbitPhase);
  // Zero records from an empty buffer are valid input and clear the list instead of raising an
  // error.
  leakage.readVariable(ByteBuffer(), 0);
  EXPECT_TRUE(leakage.variable.empty());
}

TEST(LeakageCurrent, TooFewBytesForTheRecordsAreRefusedBeforeTheListChanges) {
  LeakageCurrent leakage;
  leakage.readVariable(variableRecords({0.5f}), 1);
  ByteBuffer bytes = variableRecords({0.25f, 0.75f});
  // Two records need 2 x 90228 = 180456 bytes. The first is complete here, yet the whole call must
  // fail and keep the old list.
  bytes.pop_back();
  const Generic::GenericException e = expectThrown<Generic::InvalidL1FileException>(
      [&] { leakage.readVariable(bytes, 2); },
      "Incomplete LEAKAGE_VARIABLE records: offset 0, 180455 bytes left, 180456 bytes expected");
  EXPECT_EQ(SUBSYSTEM, e.getSubsystem());
  EXPECT_EQ(ERRNUM + "61", e.getErrNum());
  ASSERT_EQ(1u, leakage.variable.size());
  EXPECT_EQ(0.5, leakage.variable[0].orbitPhase);
}

TEST(LeakageCurrent, VariableAtRefusesIndicesOutsideTheList) {
  LeakageCurrent leakage;
  leakage.readVariable(variableRecords({0.5f, 0.25f}), 2);
  EXPECT_EQ(0.25, leakage.getVariableAt(1).orbitPhase);
  // The cases are one below the start, one past the end and the smallest int. The last is written
  // as a subtraction because 2147483648 does not fit an int literal.
  for (int index : {-1, 2, -2147483647 - 1}) {
    SCOPED_TRACE(index);
    expectThrown<Generic::AssertException>(
        [&] { leakage.getVariableAt(index); },
        "src/classes/Level1b/Calibration/LeakageCurrent_146: failed assertion `_idx < (int) variable.size()'");
  }
}

TEST(LeakageCurrent, VariableByPhaseTakesTheFirstWithin1e4) {
  LeakageCurrent leakage;
  leakage.readVariable(variableRecords({0.25f, 0.25005f}), 2);
  // 0.25003 lies 0.00003 from the first phase and 0.00002 from the second. The first match wins
  // over the closer one, and comparing addresses shows that the result refers to the list element
  // itself.
  EXPECT_EQ(&leakage.variable[0], &leakage.getVariable(0.25003));
  LeakageCurrent single;
  single.readVariable(variableRecords({0.25f}), 1);
  // |0.2501 - 0.25| is just below 1e-4 in double precision.
  EXPECT_EQ(&single.variable[0], &single.getVariable(0.2501));
  // One refused lookup: the object to search, the phase asked for and the expected message, which
  // also labels a failure.
  struct Case {
    const LeakageCurrent* leakage;
    double phase;
    const char* description;
  };
  LeakageCurrent empty;
  // 0.25011 is 0.00011 away from 0.25 and so just outside the tolerance, an empty list matches no
  // phase, and 1/3 shows that the message prints six significant digits.
  const Case cases[] = {
      {&single, 0.25011, "Invalid orbit phase 0.25011 for getVariable!"},
      {&empty, 0.5, "Invalid orbit phase 0.5 for getVariable!"},
      {&single, 1.0 / 3.0, "Invalid orbit phase 0.333333 for getVariable!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    const Generic::GenericException e =
        expectThrown<Generic::OutOfRangeException>([&] { c.leakage->getVariable(c.phase); }, c.description);
    EXPECT_EQ(SUBSYSTEM, e.getSubsystem());
    EXPECT_EQ(ERRNUM + "82", e.getErrNum());
    EXPECT_EQ(3, e.getSeverity());
    EXPECT_EQ("", e.getAction());
  }
}
