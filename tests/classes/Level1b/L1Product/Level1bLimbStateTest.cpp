/*
 * Checks that newChannelState narrows a limb state to a single channel: the result is a separate
 * object the caller must delete, its signal holds one channel, and data that is not per channel
 * keeps its size. A channel index out of range raises an assertion.
 */
#include <gtest/gtest.h>

#include <memory>

#include "classes/Generic/GenericException.h"
#include "classes/InputData/Geolocation/GroundCorners.h"
#include "classes/Level1b/L1Product/Level1bLimbState.h"

using Level1b::Level1bLimbState;

TEST(Level1bLimbState, NewChannelStateIsAOneChannelCopyOwnedByTheCaller) {
  InputData::GroundCorners corners;
  Level1bLimbState source;
  source.corners = &corners;
  source.measurements.resize(3);
  source.measurements[2].signal[6][1023] = 42.0;
  source.measurements[2].geolocation.tangentPosition.heights[1] = 17.5;
  source.noiseError.assign(3, Generic::ChannelVector<double>(Generic::NR_OF_CHANNELS));
  source.darkSignalSubtractionError.assign(3, Generic::ChannelVector<double>(Generic::NR_OF_CHANNELS));
  source.integratedPmds.resize(6);

  const std::unique_ptr<Level1bLimbState> copy(source.newChannelState(6));
  ASSERT_EQ(3u, copy->getNoOfMeasurements());
  // Channel 6 moves to position 0 of the copy, so the 42.0 stored at signal[6][1023] is read back
  // from signal[0][1023].
  ASSERT_EQ(1u, copy->getMeasurement(2).signal.size());
  EXPECT_EQ(42.0, copy->getMeasurement(2).signal[0][1023]);
  EXPECT_EQ(17.5, copy->getMeasurement(2).geolocation.tangentPosition.heights[1]);
  EXPECT_EQ(6u, copy->integratedPmds.size());
  // Both states point to the same corners object, so it has to stay alive while either uses it.
  EXPECT_EQ(&corners, copy->corners);
}

TEST(Level1bLimbState, NewChannelStateWithABadChannelRaisesAndLeavesNothingBehind) {
  Level1bLimbState source;
  source.measurements.resize(1);
  source.noiseError.assign(1, Generic::ChannelVector<double>(Generic::NR_OF_CHANNELS));
  source.darkSignalSubtractionError.assign(1, Generic::ChannelVector<double>(Generic::NR_OF_CHANNELS));
  try {
    // The delete runs only if the call wrongly returns an object.
    delete source.newChannelState(8);
    ADD_FAILURE() << "channel 8 was copied";
  } catch (const Generic::AssertException& e) {
    EXPECT_EQ("src/classes/Generic/Container/ChannelVector_143: failed assertion `_idx < this->size()'",
              e.getDescription());
  }
}
