/*
 * Checks that an observation keeps its PMD reflectances, PMD radiances, clusters and two times
 * intact through construction, resizing and copying. One helper fills these parts with distinctive
 * values and a second checks them, so the copy test applies the same check after copy
 * construction, assignment and self-assignment.
 */
#include "classes/InputData/Observation/EarthObservation.h"

#include <gtest/gtest.h>

#include <vector>

#include "classes/Generic/DateTime/DateTime.h"
#include "classes/InputData/Observation/GenericObservation.h"
#include "support/ExpectThrown.h"

using Generic::DateTime;
using InputData::EarthObservation;
using InputData::GenericObservation;

namespace {

// An observation whose every part differs from a default one, the two times apart.
EarthObservation filled() {
  // Both PMD lists get two entries, and each radiance entry starts with three zeros. The setters
  // below replace a whole entry, length included: radiance 0 shrinks from three values to one.
  EarthObservation observation(2, 3);
  observation.setPmdReflectance(1, {0.5, 0.25});
  observation.setPmdRadiance(0, {9.0});
  // The class has a time of its own that hides the base class's, so the cast is needed to reach
  // the base one.
  static_cast<GenericObservation&>(observation).time = DateTime(100, 200, 300);
  observation.time = DateTime(400, 500, 600);
  observation.clusters[0x80000001u].pixels[5].value = 1.5;
  return observation;
}

void expectFilled(const EarthObservation& observation) {
  ASSERT_EQ(2u, observation.pmdReflectance.size());
  EXPECT_EQ((std::vector<double>{0.5, 0.25}), observation.pmdReflectance[1]);
  ASSERT_EQ(2u, observation.pmdRadiance.size());
  EXPECT_EQ((std::vector<double>{9.0}), observation.pmdRadiance[0]);
  EXPECT_EQ((std::vector<double>{0.0, 0.0, 0.0}), observation.pmdRadiance[1]);
  EXPECT_TRUE(DateTime(100, 200, 300) == static_cast<const GenericObservation&>(observation).time);
  EXPECT_TRUE(DateTime(400, 500, 600) == observation.time);
  ASSERT_EQ(1u, observation.clusters.size());
  EXPECT_EQ(1.5, observation.clusters.at(0x80000001u).pixels[5].value);
}

}  // namespace

TEST(EarthObservation, ConstructionSizesThePmdVectors) {
  struct Case { std::uint16_t n; std::uint16_t m; };
  // Reflectance entries hold 7 values whatever m is, while radiance entries hold m: {2, 0} gives
  // two reflectances of 7 zeros and two empty radiances.
  const Case cases[] = {{3, 4}, {0, 4}, {2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << ", " << c.m);
    const EarthObservation observation(c.n, c.m);
    ASSERT_EQ(c.n, observation.pmdReflectance.size());
    ASSERT_EQ(c.n, observation.pmdRadiance.size());
    for (std::uint16_t i = 0; i < c.n; ++i) {
      EXPECT_EQ(std::vector<double>(7, 0.0), observation.pmdReflectance[i]);
      EXPECT_EQ(std::vector<double>(c.m, 0.0), observation.pmdRadiance[i]);
    }
    EXPECT_TRUE(observation.clusters.empty());
  }
  const EarthObservation empty;
  EXPECT_TRUE(empty.pmdReflectance.empty());
  EXPECT_TRUE(empty.pmdRadiance.empty());
  EXPECT_TRUE(empty.clusters.empty());
}

TEST(EarthObservation, ResizeAndSetPmdRadiance) {
  EarthObservation observation(5, 2);
  for (std::uint16_t i = 0; i < 5; ++i) observation.setPmdRadiance(i, {double(i), 1.0});
  EXPECT_TRUE(observation.resizePmdRadiance(2));
  ASSERT_EQ(2u, observation.pmdRadiance.size());
  EXPECT_EQ((std::vector<double>{0.0, 1.0}), observation.pmdRadiance[0]);
  EXPECT_EQ((std::vector<double>{1.0, 1.0}), observation.pmdRadiance[1]);
  // The reflectances are a list of their own.
  EXPECT_EQ(5u, observation.pmdReflectance.size());
  // Growing from 2 to 4 appends empty vectors, not ones of the constructed length 2.
  EXPECT_TRUE(observation.resizePmdRadiance(4));
  EXPECT_TRUE(observation.pmdRadiance[3].empty());

  PelvaneTest::expectAssertion(
      "src/classes/Level1b/../InputData/Observation/EarthObservation_86: failed assertion "
      "`_idx < pmdRadiance.size()'",
      [&] { observation.setPmdRadiance(4, {2.0}); });
  EXPECT_EQ(4u, observation.pmdRadiance.size());
}

TEST(EarthObservation, CopyAndAssignmentCarryBothTimes) {
  const EarthObservation source = filled();
  const EarthObservation copy(source);
  expectFilled(copy);
  // The target starts with other sizes and a cluster 3, so assignment must replace the content: a
  // cluster left over would make two where one is expected.
  EarthObservation assigned(7, 7);
  assigned.clusters[3];
  assigned = source;
  expectFilled(assigned);
  // Self-assignment through a reference; clearing the target before copying would lose the values.
  EarthObservation& same = assigned;
  assigned = same;
  expectFilled(assigned);
}
