/*
 * Checks what copying and assigning do to nadir and limb observations. A nadir source is assigned
 * once as itself and once through a reference to its Earth base; the scan position tells the two
 * apart, while the PMD radiance and the time must arrive both ways. The limb case checks that the
 * PMD radiance and the clusters come along.
 */
#include "classes/InputData/Observation/NadirObservation.h"

#include <gtest/gtest.h>

#include "classes/Generic/DateTime/DateTime.h"
#include "classes/InputData/Observation/EarthObservation.h"
#include "classes/InputData/Observation/LimbObservation.h"

using InputData::EarthObservation;
using InputData::LimbObservation;
using InputData::NadirObservation;

namespace {
NadirObservation withScanPosition(std::uint8_t position, double radiance) {
  NadirObservation observation;
  observation.scanPosition = position;
  observation.resizePmdRadiance(1);
  observation.setPmdRadiance(0, {radiance});
  observation.time = Generic::DateTime(1, 2, 3);
  return observation;
}
}  // namespace

TEST(NadirObservation, DefaultHasScanPositionZero) {
  const NadirObservation observation;
  EXPECT_EQ(0, observation.scanPosition);
  EXPECT_TRUE(observation.pmdRadiance.empty());
  EXPECT_TRUE(observation.clusters.empty());
}

TEST(NadirObservation, AssignmentsAndScanPosition) {
  const NadirObservation source = withScanPosition(48, 2.5);
  struct Case { const char* name; bool asEarth; std::uint8_t expected; };
  const Case cases[] = {
      {"the nadir assignment copies it", false, 48},
      {"the Earth assignment keeps the target's", true, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NadirObservation target = withScanPosition(16, 0.0);
    if (c.asEarth) {
      // The cast selects the assignment from the Earth base. The target's radiance goes from 0.0
      // to 2.5, but its scan position stays at 16 instead of becoming 48.
      target = static_cast<const EarthObservation&>(source);
    } else {
      target = source;
    }
    EXPECT_EQ(c.expected, target.scanPosition);
    EXPECT_EQ(2.5, target.pmdRadiance[0][0]);
    EXPECT_TRUE(Generic::DateTime(1, 2, 3) == target.time);
  }
  const NadirObservation copy(source);
  EXPECT_EQ(48, copy.scanPosition);
  EXPECT_EQ(2.5, copy.pmdRadiance[0][0]);
  NadirObservation self = source;
  NadirObservation& same = self;
  self = same;
  // Source and target are one object here too, this time seen through the base. The radiance must
  // still be 2.5 afterwards, so an assignment may not clear its data before reading the source.
  self = static_cast<const EarthObservation&>(same);
  EXPECT_EQ(48, self.scanPosition);
  EXPECT_EQ(2.5, self.pmdRadiance[0][0]);
}

TEST(LimbObservation, CopyAndAssignmentCarryTheEarthPart) {
  LimbObservation source;
  source.resizePmdRadiance(2);
  source.setPmdRadiance(1, {4.0, 5.0});
  // Indexing creates cluster 7, and its pixel 0 is written without a resize, so a new cluster has
  // to come with pixels already in place.
  source.clusters[7].pixels[0].wavelength = 240.5;
  const LimbObservation copy(source);
  EXPECT_EQ(4.0, copy.pmdRadiance[1][0]);
  EXPECT_EQ(240.5, copy.clusters.at(7).pixels[0].wavelength);
  LimbObservation assigned;
  assigned = source;
  EXPECT_EQ(5.0, assigned.pmdRadiance[1][1]);
  EXPECT_EQ(1u, assigned.clusters.size());
}
