#include "classes/InputData/Observation/SunObservation.h"

#include <gtest/gtest.h>

#include <string>

#include "classes/Generic/DateTime/DateTime.h"
#include "classes/Generic/GenericException.h"

using InputData::Cluster;
using InputData::SunDetectorPixel;
using InputData::SunObservation;

namespace {

const std::string GET_CLUSTER_ASSERT =
    "src/classes/InputData/Observation/SunObservation_54: failed assertion `it != clusters.end()'";

// An observation holding channels 2 and 4 only, each cluster marked by its start pixel.
SunObservation channelsTwoAndFour() {
  SunObservation observation;
  observation.clusters[2].startPixel = 2048;
  observation.clusters[4].startPixel = 4096;
  return observation;
}

}  // namespace

TEST(SunObservation, FreshObservationIsEmptyAndStampedWithTheConstructionTime) {
  const Generic::DateTime before;
  const SunObservation observation;
  const Generic::DateTime after;
  EXPECT_TRUE(observation.clusters.empty());
  EXPECT_TRUE(observation.pmdReflectance.empty());
  // The clock holds whole seconds, so the stamp is one of the two readings around the construction.
  EXPECT_TRUE(observation.time == before || observation.time == after) << observation.time.getUtcDateString() << " "
                                                                        << observation.time.getTimeString();
}

TEST(SunObservation, GetClusterFindsExactlyTheStoredKey) {
  struct Case {
    const char* name;
    bool fresh;
    std::uint32_t key;
    std::uint16_t startPixel;  // 0: the lookup fails
  };
  const Case cases[] = {
      {"fresh observation, channel 0", true, 0, 0},
      {"fresh observation, channel 7", true, 7, 0},
      {"stored key 2", false, 2, 2048},
      {"stored key 4", false, 4, 4096},
      {"between two stored keys", false, 3, 0},
      {"below every stored key", false, 0, 0},
      {"above every stored key", false, 5, 0},
      {"largest key", false, 0xFFFFFFFFu, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SunObservation observation = c.fresh ? SunObservation() : channelsTwoAndFour();
    const std::size_t stored = observation.clusters.size();
    const SunObservation& readOnly = observation;
    try {
      Cluster<SunDetectorPixel>& cluster = observation.getCluster(c.key);
      EXPECT_NE(0u, c.startPixel);
      EXPECT_EQ(c.startPixel, cluster.startPixel);
      EXPECT_EQ(&cluster, &observation.clusters.at(c.key));
    } catch (const Generic::AssertException& e) {
      EXPECT_EQ(0u, c.startPixel);
      EXPECT_EQ(GET_CLUSTER_ASSERT, e.getDescription());
    }
    try {
      const Cluster<SunDetectorPixel>& cluster = readOnly.getCluster(c.key);
      EXPECT_NE(0u, c.startPixel);
      EXPECT_EQ(&cluster, &observation.clusters.at(c.key));
    } catch (const Generic::AssertException& e) {
      EXPECT_EQ(0u, c.startPixel);
      EXPECT_EQ(GET_CLUSTER_ASSERT, e.getDescription());
    }
    EXPECT_EQ(stored, observation.clusters.size());  // a failed lookup inserts nothing
  }
}
