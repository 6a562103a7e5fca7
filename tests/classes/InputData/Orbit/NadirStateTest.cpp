/*
 * Checks that a nadir state keeps its scan positions apart from the Earth data written into it.
 * The tests reach one state both as NadirState, whose accessors give the scan position, and as its
 * base State. setObservation takes an Earth observation and replaces that part alone. Changing the
 * number of observations keeps the leading ones, and the accessors check their index against that
 * number.
 */
#include "classes/InputData/Orbit/NadirState.h"

#include <gtest/gtest.h>

#include <string>

#include "classes/InputData/Observation/EarthObservation.h"
#include "classes/InputData/Orbit/State.h"
#include "support/ExpectThrown.h"

using InputData::EarthObservation;
using InputData::NadirObservation;
using InputData::NadirState;
using InputData::State;
using PelvaneTest::expectAssertion;

namespace {
// The accessors assert the same condition, so only the number tells which one fired: 71 is the
// read-only getter, 80 the modifiable one and 89 the setter.
std::string indexAssertion(int line) {
  return "src/classes/Level1b/../InputData/Orbit/NadirState_" + std::to_string(line) +
         ": failed assertion `_idx < getNoOfObservations()'";
}
}  // namespace

TEST(NadirState, DefaultIsEmpty) {
  const NadirState state;
  EXPECT_EQ(0u, state.getNoOfObservations());
  EXPECT_EQ(0u, state.stateGeolocation.getNoOfGeolocations());
  EXPECT_EQ(0, state.stateId);
  EXPECT_EQ(0u, state.duration);
}

TEST(NadirState, SetNoOfObservationsKeepsTheFirst) {
  NadirState state;
  state.setNoOfObservations(3);
  ASSERT_EQ(3u, state.getNoOfObservations());
  state.observations[1].scanPosition = 32;
  // The read-only accessor gives the nadir observation, scan position and all.
  const NadirState& constState = state;
  // Growing from 3 to 5 must carry observation 1 over with its 32; the added ones start at scan
  // position 0.
  state.setNoOfObservations(5);
  EXPECT_EQ(32, constState.getObservation(1).scanPosition);
  EXPECT_EQ(0, constState.getObservation(4).scanPosition);
  // Shrinking to 2 drops indices 2 to 4, so the 32 at index 1 survives.
  state.setNoOfObservations(2);
  EXPECT_EQ(2u, state.getNoOfObservations());
  EXPECT_EQ(32, constState.getObservation(1).scanPosition);
}

TEST(NadirState, SetObservationKeepsTheScanPosition) {
  NadirState state;
  state.setNoOfObservations(2);
  state.observations[1].scanPosition = 64;
  EarthObservation observation(1, 2);
  observation.setPmdRadiance(0, {3.0, 4.0});
  State& base = state;
  base.setObservation(1, observation);
  EXPECT_EQ(64, state.observations[1].scanPosition);
  EXPECT_EQ(4.0, state.observations[1].pmdRadiance[0][1]);
  // The modifiable accessor reaches the same observation.
  base.getObservation(1).pmdRadiance[0][0] = 8.0;
  EXPECT_EQ(8.0, state.observations[1].pmdRadiance[0][0]);
  EXPECT_EQ(2u, base.getNoOfObservations());
}

TEST(NadirState, ModifiableAccessorGivesTheNadirObservation) {
  NadirState state;
  state.setNoOfObservations(2);
  state.getObservation(1).scanPosition = 48;
  EXPECT_EQ(48, state.observations[1].scanPosition);
  // Even a nadir observation given as the Earth observation leaves the target's scan position alone.
  NadirObservation given;
  // 16 differs from the target's 48, so a copied scan position would show. The three radiance
  // entries prove that the Earth part did arrive.
  given.scanPosition = 16;
  given.resizePmdRadiance(3);
  state.setObservation(1, given);
  EXPECT_EQ(48, state.getObservation(1).scanPosition);
  EXPECT_EQ(3u, state.getObservation(1).pmdRadiance.size());
}

TEST(NadirState, AccessorsCheckTheIndex) {
  NadirState state;
  state.setNoOfObservations(2);
  const NadirState& constState = state;
  State& base = state;
  const EarthObservation observation;
  // Index 2 equals the count and is the first one refused. The const reference picks the read-only
  // overload, the base reference the modifiable one.
  expectAssertion(indexAssertion(71), [&] { constState.getObservation(2); });
  expectAssertion(indexAssertion(80), [&] { base.getObservation(2); });
  expectAssertion(indexAssertion(89), [&] { base.setObservation(65535, observation); });
  NadirState empty;
  // The cast picks the read-only overload on a state that is not const. Without observations even
  // index 0 is refused.
  expectAssertion(indexAssertion(71), [&] { static_cast<const NadirState&>(empty).getObservation(0); });
  EXPECT_EQ(2u, state.getNoOfObservations());
}
