/*
 * Checks a list of seven PMD values that starts at zero and is read and written by numbers 0 to 6.
 */
#include "classes/Level1b/Measurement/PmdValues.h"

#include <gtest/gtest.h>

#include <string>

#include "classes/Generic/GenericException.h"

using Level1b::PmdValues;

TEST(PmdValues, DefaultHasSevenZeros) {
  const PmdValues pmds;
  ASSERT_EQ(7u, pmds.values.size());
  for (int i = 0; i < 7; ++i) EXPECT_EQ(0.0, pmds.getValue(i));
}

TEST(PmdValues, SetAndGetByPmdNumber) {
  PmdValues pmds;
  pmds.setValue(0, 1.5);
  pmds.setValue(6, -2.0);
  EXPECT_EQ(1.5, pmds.values[0]);
  EXPECT_EQ(-2.0, pmds.getValue(6));
}

TEST(PmdValues, NumbersOutsideTheListRaise) {
  const std::string GET = "src/classes/Level1b/Measurement/PmdValues_81: failed assertion `(unsigned)_pmdNr < values.size()'";
  const std::string SET = "src/classes/Level1b/Measurement/PmdValues_96: failed assertion `(unsigned)_pmdNr < values.size()'";
  // The condition casts the number to unsigned, so -1 becomes a huge value and fails the same
  // comparison as 7. The refused 3.0 must not be stored in any entry.
  for (int pmdNr : {-1, 7}) {
    SCOPED_TRACE(pmdNr);
    PmdValues pmds;
    try {
      pmds.getValue(pmdNr);
      ADD_FAILURE() << "expected the assertion";
    } catch (const Generic::AssertException& e) {
      EXPECT_EQ(GET, e.getDescription());
    }
    try {
      pmds.setValue(pmdNr, 3.0);
      ADD_FAILURE() << "expected the assertion";
    } catch (const Generic::AssertException& e) {
      EXPECT_EQ(SET, e.getDescription());
    }
    EXPECT_EQ(std::vector<double>(7, 0.0), pmds.values);
  }
}
