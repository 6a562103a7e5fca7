/*
 * Checks that assigning a limb state replaces the target's observations, geolocation, times and
 * numbers, and that observations are reached by index, also through the base State.
 * setNoOfObservations sets the count that the index checks compare with, so it has to run before
 * an observation is stored or fetched.
 */
#include "classes/InputData/Orbit/LimbState.h"

#include <gtest/gtest.h>

#include <string>

#include "classes/Generic/DateTime/DateTime.h"
#include "classes/InputData/Geolocation/Coordinate.h"
#include "classes/InputData/Observation/EarthObservation.h"
#include "classes/InputData/Orbit/State.h"
#include "support/ExpectThrown.h"

using Generic::DateTime;
using InputData::EarthObservation;
using InputData::LimbState;
using InputData::State;
using PelvaneTest::expectAssertion;

TEST(LimbState, AssignmentCopiesEverything) {
  LimbState source;
  source.setNoOfObservations(2);
  source.observations[1].resizePmdRadiance(1);
  source.stateGeolocation.resize(2);
  source.stateGeolocation.corners.setTopLeft(InputData::Coordinate(10.0, 355.0));
  source.startTime = DateTime(10, 0, 0);
  source.endTime = DateTime(10, 60, 0);
  source.stateId = 27;
  source.longestIntegrationTime = 160;
  source.shortestIntegrationTime = 16;
  source.duration = 960;
  LimbState target;
  // The target starts with more observations than the source, so a count of 2 after the assignment
  // shows that the old ones are replaced and not merged.
  target.setNoOfObservations(5);
  target = source;
  EXPECT_EQ(2u, target.getNoOfObservations());
  EXPECT_EQ(1u, target.observations[1].pmdRadiance.size());
  EXPECT_EQ(2u, target.stateGeolocation.limbGeolocations.size());
  EXPECT_EQ(355.0, target.stateGeolocation.corners.coordinates[InputData::GroundCorners::TOP_LEFT].getLongitude());
  EXPECT_TRUE(DateTime(10, 0, 0) == target.startTime);
  EXPECT_TRUE(DateTime(10, 60, 0) == target.endTime);
  EXPECT_EQ(27, target.stateId);
  EXPECT_EQ(160, target.longestIntegrationTime);
  EXPECT_EQ(16, target.shortestIntegrationTime);
  EXPECT_EQ(960u, target.duration);
  // Self-assignment goes through a reference and must not lose the two observations.
  LimbState& same = target;
  target = same;
  EXPECT_EQ(2u, target.getNoOfObservations());
}

TEST(LimbState, ObservationsByIndex) {
  LimbState state;
  state.setNoOfObservations(3);
  EarthObservation observation(2, 1);
  observation.time = DateTime(5, 6, 7);
  State& base = state;
  // The call through the base has to end up in the limb state's own observations, where the two
  // reflectance entries are then found.
  base.setObservation(2, observation);
  EXPECT_EQ(2u, state.observations[2].pmdReflectance.size());
  EXPECT_TRUE(DateTime(5, 6, 7) == base.getObservation(2).time);
  state.setNoOfObservations(1);
  EXPECT_EQ(1u, base.getNoOfObservations());

  const std::string prefix = "src/classes/Level1b/../InputData/Orbit/LimbState_";
  // After shrinking to one observation, index 1 equals the count and is the lowest index refused.
  expectAssertion(prefix + "66: failed assertion `_idx < getNoOfObservations()'", [&] { base.getObservation(1); });
  expectAssertion(prefix + "75: failed assertion `_idx < getNoOfObservations()'",
                  [&] { base.setObservation(1, observation); });
}
