/*
 * Checks how a state guards its per-readout data and hands it on, working on a Level1bNadirState
 * that is mostly reached through its base class. The helpers build values that reveal their own
 * position, so a wrong readout, channel or PMD shows up as a wrong number. FilledState joins them
 * into a state with consistent lists. The tests go from an empty state through the limits of the
 * accessors to extractChannel, including what its target holds after a failure.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "classes/Generic/GenericException.h"
#include "classes/InputData/Geolocation/GroundCorners.h"
#include "classes/Level1b/L1Product/GenericLevel1bState.h"
#include "classes/Level1b/L1Product/L1bStateInfo.h"
#include "classes/Level1b/L1Product/Level1bNadirState.h"
#include "support/ExpectThrown.h"

using Generic::ChannelVector;
using Level1b::GenericLevel1bState;
using Level1b::Level1bNadirState;
using Level1b::PmdValues;
using PelvaneTest::expectAssertion;

namespace {

// The expected texts are compared with the number after the underscore, so a test must follow when
// an assertion in that source gets another number.
const std::string PATH = "src/classes/Level1b/L1Product/GenericLevel1bState_";
// Raised by the error vector itself: extractChannel passes the channel on, and the container
// refuses it.
const std::string CONST_CHANNEL_ACCESS =
    "src/classes/Generic/Container/ChannelVector_143: failed assertion `_idx < this->size()'";

// Value p is first + p: pmd(50.0) holds 56.0 at index 6.
PmdValues pmd(double first) {
  PmdValues values;
  for (int p = 0; p < Level1b::NR_OF_PMDS; ++p) values.setValue(p, first + p);
  return values;
}

// Pixel 5 of channel c holds base + c in every error vector of readout i, plus 100 x i.
ChannelVector<double> errorVector(double base, std::size_t i) {
  // The vector is created with all its channels, because the loop assigns by index and does not
  // append.
  ChannelVector<double> vector(Generic::NR_OF_CHANNELS);
  for (std::uint16_t c = 0; c < Generic::NR_OF_CHANNELS; ++c) vector[c][5] = base + c + 100.0 * i;
  return vector;
}

// Two readouts, three PMD readouts, two polarisation observations.
struct FilledState {
  // The lists are filled directly, since the setters accept only an index that already exists.
  FilledState() {
    state.measurements.resize(2);
    for (std::size_t i = 0; i < 2; ++i) {
      state.noiseError.push_back(errorVector(10.0, i));
      state.darkSignalSubtractionError.push_back(errorVector(20.0, i));
    }
    state.integratedPmds.assign(3, pmd(1.0));
    state.radiancePmds.assign(3, pmd(2.0));
    state.reservedPmds.assign(3, pmd(3.0));
    state.polarisation.setNoOfObservations(2);
    // Observation 1 gets two entries and observation 0 none, an uneven shape that a copy has to
    // reproduce.
    state.polarisation.setNoOfIts(1, 2);
    state.polarisation.values[1][1].q[4] = -0.25;
    // The state only points at its two neighbours. They are declared before it and so are
    // destroyed after it.
    state.corners = &corners;
    state.stateInfo = &stateInfo;
  }
  InputData::GroundCorners corners;
  Level1b::L1bStateInfo stateInfo;
  Level1bNadirState state;
};

}  // namespace

TEST(GenericLevel1bState, EmptyStateRefusesEveryIndex) {
  Level1bNadirState state;
  GenericLevel1bState& generic = state;
  EXPECT_EQ(0u, generic.getNoOfMeasurements());
  EXPECT_EQ(nullptr, generic.corners);
  EXPECT_EQ(nullptr, generic.stateInfo);

  // A vector of full size, so that the refusal can only be due to the index.
  const ChannelVector<double> error(Generic::NR_OF_CHANNELS);
  struct Case {
    const char* name;
    std::function<void()> call;
    std::string expected;
  };
  // PMD calls are checked against their own list, error calls against the number of measurements.
  // The last two are refused in Level1bState and therefore spell out their text without PATH.
  const Case cases[] = {
      {"getIntegratedPmd", [&] { generic.getIntegratedPmd(0); },
       PATH + "202: failed assertion `_idx < integratedPmds.size()'"},
      {"getRadiancePmd", [&] { generic.getRadiancePmd(0); },
       PATH + "215: failed assertion `_idx < radiancePmds.size()'"},
      {"setIntegratedPmd", [&] { generic.setIntegratedPmd(0, PmdValues()); },
       PATH + "302: failed assertion `_idx < integratedPmds.size()'"},
      {"setRadiancePmd", [&] { generic.setRadiancePmd(0, PmdValues()); },
       PATH + "317: failed assertion `_idx < radiancePmds.size()'"},
      {"setNoiseError", [&] { generic.setNoiseError(0, error); },
       PATH + "358: failed assertion `_idx < getNoOfMeasurements()'"},
      {"getNoiseError", [&] { generic.getNoiseError(0); },
       PATH + "372: failed assertion `_idx < getNoOfMeasurements()'"},
      {"setDarkSignalSubtractionError", [&] { generic.setDarkSignalSubtractionError(0, error); },
       PATH + "388: failed assertion `_idx < getNoOfMeasurements()'"},
      {"getDarkSignalSubtractionError", [&] { generic.getDarkSignalSubtractionError(0); },
       PATH + "402: failed assertion `_idx < getNoOfMeasurements()'"},
      {"getGenericMeasurement", [&] { generic.getGenericMeasurement(0); },
       "src/classes/Level1b/L1Product/Level1bState_138: failed assertion `_idx < measurements.size()'"},
      {"setMeasurement", [&] { generic.setMeasurement(0, Level1b::GenericMeasurement()); },
       "src/classes/Level1b/L1Product/Level1bState_177: failed assertion `_idx < measurements.size()'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectAssertion(c.expected, c.call);
  }
}

TEST(GenericLevel1bState, AccessorsReachTheLastEntryAndNoFurther) {
  FilledState filled;
  GenericLevel1bState& state = filled.state;
  // pmd(1.0) holds 1 + 2 = 3 at index 2.
  EXPECT_EQ(3.0, state.getIntegratedPmd(2).getValue(2));
  EXPECT_EQ(2.0, state.getRadiancePmd(2).getValue(0));
  state.setIntegratedPmd(2, pmd(50.0));
  state.setRadiancePmd(0, pmd(60.0));
  EXPECT_EQ(56.0, state.integratedPmds[2].getValue(6));
  // The neighbouring readout keeps its first value, so the setter replaced one entry only.
  EXPECT_EQ(1.0, state.integratedPmds[1].getValue(0));
  EXPECT_EQ(60.0, state.radiancePmds[0].getValue(0));
  // With three PMD readouts, 3 is the first index past the end.
  expectAssertion(PATH + "202: failed assertion `_idx < integratedPmds.size()'", [&] { state.getIntegratedPmd(3); });

  // Base 10 + channel 1 + 100 for readout 1; the next line is 20 + 7 + 100.
  EXPECT_EQ(111.0, state.getNoiseError(1)[1][5]);
  EXPECT_EQ(127.0, state.getDarkSignalSubtractionError(1)[7][5]);
  // Any channel count is taken.
  const ChannelVector<double> oneChannel(1);
  state.setNoiseError(1, oneChannel);
  EXPECT_EQ(1u, state.getNoiseError(1).size());
  state.setDarkSignalSubtractionError(0, oneChannel);
  EXPECT_EQ(1u, state.getDarkSignalSubtractionError(0).size());
  expectAssertion(PATH + "372: failed assertion `_idx < getNoOfMeasurements()'", [&] { state.getNoiseError(2); });
}

TEST(GenericLevel1bState, ErrorListsOutOfStepWithTheMeasurementsAreRefused) {
  FilledState filled;
  filled.state.noiseError.pop_back();
  // Readout 1 still has a measurement but no noise error. The refusal carries the same text as an
  // index beyond the measurements.
  expectAssertion(PATH + "372: failed assertion `_idx < getNoOfMeasurements()'",
                  [&] { filled.state.getNoiseError(1); });
}

TEST(GenericLevel1bState, ExtractChannelCopiesStateDataAndOneChannelOfTheErrors) {
  FilledState filled;
  Level1bNadirState target;
  filled.state.extractChannel(target, 3);

  // Addresses are compared: the target refers to the same objects as the source, which must
  // therefore outlive it.
  EXPECT_EQ(&filled.corners, target.corners);
  EXPECT_EQ(&filled.stateInfo, target.stateInfo);
  ASSERT_EQ(3u, target.integratedPmds.size());
  // 1 + 6, then 2 + 6 and 3 + 6: the three PMD lists must not be mixed up.
  EXPECT_EQ(7.0, target.integratedPmds[2].getValue(6));
  EXPECT_EQ(8.0, target.radiancePmds[2].getValue(6));
  EXPECT_EQ(9.0, target.reservedPmds[2].getValue(6));
  ASSERT_EQ(2u, target.polarisation.values.size());
  EXPECT_EQ(0u, target.polarisation.values[0].size());
  EXPECT_EQ(-0.25, target.polarisation.get(1, 1).q[4]);

  ASSERT_EQ(2u, target.noiseError.size());
  ASSERT_EQ(2u, target.darkSignalSubtractionError.size());
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    // The chosen channel becomes channel 0 of a vector of one, so its number in the source is no
    // longer valid in the target.
    ASSERT_EQ(1u, target.noiseError[i].size());
    ASSERT_EQ(1u, target.darkSignalSubtractionError[i].size());
    EXPECT_EQ(1024u, target.noiseError[i][0].size());
    // Channel 3 gives 10 + 3 = 13 for readout 0 and 113 for readout 1; the dark errors give 23 and
    // 123.
    EXPECT_EQ(13.0 + 100.0 * i, target.noiseError[i][0][5]);
    EXPECT_EQ(23.0 + 100.0 * i, target.darkSignalSubtractionError[i][0][5]);
  }
  // The measurements are copyChannelTo's business.
  EXPECT_EQ(0u, target.measurements.size());
}

TEST(GenericLevel1bState, FailedExtractChannelLeavesTheOldErrorVectors) {
  struct Case {
    const char* name;
    bool shortenDarkErrors;
    std::uint16_t channel;
    std::string expected;
  };
  // The lengths are compared before an error vector is touched. Channel 8 is one past the last, as
  // the vectors hold channels 0 to 7.
  const Case cases[] = {
      {"error lists of different lengths", true, 3,
       PATH + "277: failed assertion `n_obs == darkSignalSubtractionError.size()'"},
      {"channel beyond the error vectors", false, 8, CONST_CHANNEL_ACCESS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilledState filled;
    if (c.shortenDarkErrors) filled.state.darkSignalSubtractionError.pop_back();
    Level1bNadirState target;
    // Four old entries against two in the source: a list that was resized or cleared before the
    // failure would show in its count.
    target.noiseError.assign(4, ChannelVector<double>(2));
    expectAssertion(c.expected, [&] { filled.state.extractChannel(target, c.channel); });
    // Steps before the failure are done: PMDs, polarisation and pointers; the error vectors are not.
    EXPECT_EQ(&filled.corners, target.corners);
    EXPECT_EQ(&filled.stateInfo, target.stateInfo);
    EXPECT_EQ(3u, target.integratedPmds.size());
    EXPECT_EQ(2u, target.polarisation.values.size());
    EXPECT_EQ(4u, target.noiseError.size());
    EXPECT_EQ(0u, target.darkSignalSubtractionError.size());
  }
}

// The channel is tested only by indexing an error vector. Without readouts nothing is indexed, and
// even 200 passes.
TEST(GenericLevel1bState, ExtractChannelOfAnEmptyStateChecksNoChannel) {
  Level1bNadirState empty;
  Level1bNadirState target;
  target.noiseError.assign(2, ChannelVector<double>(8));
  empty.extractChannel(target, 200);
  // The two old entries are gone: a successful call replaces the target's list even with an empty
  // one.
  EXPECT_EQ(0u, target.noiseError.size());
  EXPECT_EQ(0u, target.darkSignalSubtractionError.size());
  EXPECT_EQ(nullptr, target.corners);
}
