/*
 * Checks that setting a PMD reflectance replaces an existing entry and never adds one, and that
 * resizing keeps the leading entries. It also checks that a copy carries the reflectances and the
 * time.
 */
#include "classes/InputData/Observation/GenericObservation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classes/Generic/GenericException.h"

using InputData::GenericObservation;

namespace {
// Compared with the exception's whole description, so the number and the expression text must
// match exactly.
const std::string SET_PMD_ASSERT =
    "src/classes/InputData/Observation/GenericObservation_176: failed assertion `_idx < pmdReflectance.size()'";
}  // namespace

TEST(GenericObservation, SetPmdReflectanceReplacesExistingEntriesOnly) {
  struct Case {
    const char* name;
    std::size_t entries;
    std::uint16_t idx;
    bool fails;
  };
  const Case cases[] = {
      {"fresh observation has nothing to replace", 0, 0, true},
      {"first of two", 2, 0, false},
      {"last of two", 2, 1, false},
      {"one past the last", 2, 2, true},
  };
  // The old entries have two values and the new one seven, so a replacement must change the length
  // too.
  const std::vector<double> old{1.0, 2.0};
  const std::vector<double> pmds{0.5, 0.25, 0.125, 1.5, 2.5, 3.5, 4.5};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GenericObservation observation;
    observation.pmdReflectance.assign(c.entries, old);
    // Either outcome is checked against c.fails: returning normally where a failure is due is an
    // error, and so is the reverse.
    try {
      observation.setPmdReflectance(c.idx, pmds);
      EXPECT_FALSE(c.fails);
    } catch (const Generic::AssertException& e) {
      EXPECT_TRUE(c.fails);
      EXPECT_EQ(SET_PMD_ASSERT, e.getDescription());
    }
    // A failed call must leave the size and each entry as they were. For index 1 of two, entry 0
    // stays old and entry 1 becomes pmds.
    ASSERT_EQ(c.entries, observation.pmdReflectance.size());
    for (std::size_t i = 0; i < c.entries; ++i) {
      EXPECT_EQ(!c.fails && i == c.idx ? pmds : old, observation.pmdReflectance[i]) << "entry " << i;
    }
  }
}

TEST(GenericObservation, ResizePmdReflectanceKeepsTheFirstEntries) {
  InputData::GenericObservation observation;
  EXPECT_TRUE(observation.resizePmdReflectance(3));
  ASSERT_EQ(3u, observation.pmdReflectance.size());
  EXPECT_TRUE(observation.pmdReflectance[2].empty());
  observation.setPmdReflectance(0, {1.0, 2.0});
  observation.setPmdReflectance(1, {3.0});
  EXPECT_TRUE(observation.resizePmdReflectance(1));
  ASSERT_EQ(1u, observation.pmdReflectance.size());
  EXPECT_EQ((std::vector<double>{1.0, 2.0}), observation.pmdReflectance[0]);
  EXPECT_TRUE(observation.resizePmdReflectance(0));
  EXPECT_TRUE(observation.pmdReflectance.empty());

  // A copy carries the vectors and the time.
  InputData::GenericObservation source;
  // Entry 0 stays empty; only entry 1 is filled and compared in the copy.
  source.resizePmdReflectance(2);
  source.setPmdReflectance(1, {7.0, 8.0});
  source.time = Generic::DateTime(10, 20, 30);
  const InputData::GenericObservation copy(source);
  EXPECT_EQ((std::vector<double>{7.0, 8.0}), copy.pmdReflectance[1]);
  EXPECT_TRUE(source.time == copy.time);
}
