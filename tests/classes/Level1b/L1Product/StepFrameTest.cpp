/*
 * Checks how a readout plan is built from the clusters of a state and the settings of a product,
 * and how the calibration steps behave on ordinary, empty and malformed states. Co-adding and
 * exposure time give a cluster its readout period, the StepFrame constructor keeps the clusters
 * that pass the selection, and readOutAt picks from those the ones whose period divides a counter.
 * The states are built in memory and the steps change them in place, so signals are read back
 * after a call, also after a refused one. Refusals are compared by their full assertion text.
 */
#include "classes/Level1b/L1Product/StepFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "classes/Level1b/L1Product/ClusterConfiguration.h"
#include "classes/Level1b/L1Product/Level1bProduct.h"
#include "support/ExpectThrown.h"
#include "support/InMemoryState.h"
#include "support/LogRecords.h"
#include "support/TestFiles.h"

using Level1b::ClusterConfiguration;
using Level1b::Level1bProduct;
using Level1b::StepFrame;
using PelvaneTest::cluster;
using PelvaneTest::expectAssertion;
using PelvaneTest::InMemoryState;
using PelvaneTest::stateDescription;

namespace {

// Common start of the assertion messages expected from the product; a case appends the number and
// the failed condition, so both are part of what is compared.
const std::string PRODUCT = "src/classes/Level1b/L1Product/Level1bProduct_";

// The indices of the planned clusters with their channels c and m.
std::vector<std::vector<int>> plan(const StepFrame& frame) {
  std::vector<std::vector<int>> result;
  for (const StepFrame::Cluster& c : frame.getClusters()) {
    // The order must match the expected rows of the planning test. The end is exclusive: start 100
    // with length 20 gives 120.
    result.push_back({c.index, c.keyChannel, c.signalChannel, c.start, c.end, c.period});
  }
  return result;
}

// Clusters 0 to 5: channel 1; channel 2; channel 3 with co-adding 0; channel 1 again; channel 4 with an
// absurd exposure time; channel 7.
PelvaneSample::State sixClusters() {
  // The periods come out as 16, 1, 0, 1, 0 and 8, so clusters 2 and 4 can never be planned. They
  // follow from exposure time and co-adding alone: the last cluster has integration time 16 but 1
  // x 0.5 x 16 = 8. Clusters 3 and 5 end exactly at pixel 1024, the highest end that is still
  // accepted.
  return stateDescription(PelvaneSample::NADIR, 1, 0.5f, {16, 4},
                          {cluster(1, 0, 10, 0.25f, 16, 4), cluster(2, 100, 20, 0.01f, 4, 1),
                           cluster(3, 0, 10, 0.25f, 4, 0), cluster(1, 1000, 24, 0.0625f, 4, 1),
                           cluster(4, 5, 5, 1e30f, 4, 1), cluster(7, 1014, 10, 0.5f, 16, 1)});
}

}  // namespace

TEST(StepFrame, ReadoutPeriodRoundsTheCoAddedExposure) {
  struct Case {
    std::uint16_t coAdding;
    double pet;
    // 0 stands for a cluster that is never read out, which covers both a product that rounds to
    // nothing and one that does not fit 16 bits. 65535 is the largest period that can be returned.
    std::uint16_t expected;
  };
  const Case cases[] = {
      {4, 0.25, 16},    // floor(4 x 0.25 x 16 + 0.5)
      {1, 0.01, 1},     // exposure below 1/16 s counts as 1/16 s: floor(1 + 0.5)
      {2, 0.03125, 2},  // floor(2 x 0.0625 x 16 + 0.5)
      {3, 0.1, 5},      // floor(4.8 + 0.5)
      {1, 0.40625, 7},  // floor(6.5 + 0.5)
      {65535, 0.0625, 65535},
      {4096, 1.0, 0},  // 65536: beyond 16 bits, never read out
      {0, 0.25, 0},    // co-adding 0: floor(0.5) = 0
      {1, 1e30, 0},    // an absurd exposure time
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.coAdding) + " x " + std::to_string(c.pet));
    ClusterConfiguration cluster;
    cluster.coAdding = c.coAdding;
    cluster.pixelExposureTime = c.pet;
    EXPECT_EQ(c.expected, cluster.getReadoutPeriod());
  }
}

// A readout happens where the period divides the counter, and a period of 0 has to be ruled out
// before any division.
TEST(StepFrame, ReadOutAtMultiplesOfThePeriodOnly) {
  ClusterConfiguration cluster;
  cluster.coAdding = 4;
  cluster.pixelExposureTime = 0.25;  // period 16
  // With a shortest integration time of 4 the counters are 4, 8, 12, 16, ...: measurements 3, 7, 11.
  std::vector<std::uint32_t> readOut;
  // Measurements count from 0 but counters from one integration time, hence i + 1: measurement 3
  // has counter 16, measurement 7 has 32 and measurement 11 has 48. Without the + 1 measurement 0
  // would have counter 0, a multiple of every period.
  for (std::uint32_t i = 0; i < 12; ++i) {
    if (cluster.isReadOutAt((i + 1) * 4)) readOut.push_back(i);
  }
  EXPECT_EQ(std::vector<std::uint32_t>({3, 7, 11}), readOut);
  cluster.coAdding = 0;
  // Counter 0 is the tempting case, since 0 is a multiple of anything; period 0 must still win and
  // give no readout.
  EXPECT_FALSE(cluster.isReadOutAt(0));
  EXPECT_FALSE(cluster.isReadOutAt(16));
}

// A cluster is planned if its mask entry is set, its period is not 0 and its channel qualifies: by
// the step's bit in the channel's flag word, by being the one requested channel, or without a test
// for EVERY_CLUSTER. The plan keeps the order of the clusters in the state.
TEST(StepFrame, PlansTheClustersTheStepCalibrates) {
  InMemoryState state(sixClusters(), 3);
  struct Case {
    const char* name;
    bool perChannel;
    std::uint16_t channel;
    int stepBit;
    std::vector<bool> clusterMask;
    std::vector<std::vector<int>> expected;  // index, c, m, start, end, period
  };
  const std::vector<bool> all(64, true);
  std::vector<bool> noSecond = all;
  // The mask is indexed by cluster, not by channel: entry 3 is the second cluster of channel 1, so
  // the first one, cluster 0, stays in the plan.
  noSecond[3] = false;
  const Case cases[] = {
      {"leakage bit: channels 1 and 2 have it",
       false,
       0,
       Level1bProduct::LEAKAGE_BIT,
       all,
       {{0, 0, 0, 0, 10, 16}, {1, 1, 1, 100, 120, 1}, {3, 0, 0, 1000, 1024, 1}}},
      {"memory-effect bit: channel 7 only",
       false,
       0,
       Level1bProduct::MEMORY_EFFECT_BIT,
       all,
       {{5, 6, 6, 1014, 1024, 8}}},
      {"cluster 3 deselected",
       false,
       0,
       Level1bProduct::LEAKAGE_BIT,
       noSecond,
       {{0, 0, 0, 0, 10, 16}, {1, 1, 1, 100, 120, 1}}},
      {"per channel 0: no flag word, signal channel 0",
       true,
       0,
       Level1bProduct::LEAKAGE_BIT,
       all,
       {{0, 0, 0, 0, 10, 16}, {3, 0, 0, 1000, 1024, 1}}},
      {"every cluster",
       false,
       0,
       StepFrame::EVERY_CLUSTER,
       all,
       {{0, 0, 0, 0, 10, 16}, {1, 1, 1, 100, 120, 1}, {3, 0, 0, 1000, 1024, 1}, {5, 6, 6, 1014, 1024, 8}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new product for each case, because planning can add flag words to it and these would
    // otherwise carry over into the next case.
    Level1bProduct product;
    product.channelFlagWords[0] = 0x0040;  // leakage
    product.channelFlagWords[1] = 0x0040;  // leakage
    product.channelFlagWords[6] = 0x0080;  // memory effect
    product.clusterMask = c.clusterMask;
    const StepFrame frame(product, state.state(), c.perChannel, c.channel, c.stepBit);
    EXPECT_EQ(c.expected, plan(frame));
    // The smaller of the state's times 16 and 4, although the larger one is listed first. This and
    // the next two values do not depend on which clusters were selected.
    EXPECT_EQ(4, frame.getShortestIntegrationTime());
    EXPECT_EQ(3u, frame.getNoOfMeasurements());
    EXPECT_EQ(8, frame.getErrorChannels());
    // Only a plan that selects by flag word looks the words up. Channels 3 and 4 get theirs
    // although their clusters have period 0 and are not planned; at() would throw if the entry
    // were absent.
    if (!c.perChannel && c.stepBit != StepFrame::EVERY_CLUSTER) {
      // Channels without a word are added with word 0.
      EXPECT_EQ(0, product.channelFlagWords.at(2));
      EXPECT_EQ(0, product.channelFlagWords.at(3));
    }
  }
}

TEST(StepFrame, ReadOutAtPicksThePlannedClustersOfACounter) {
  // Planned with every cluster: 0 (channel 1, period 16), 1 (channel 2, period 1), 3 (channel 1, period 1)
  // and 5 (channel 7, period 8).
  InMemoryState state(sixClusters(), 3);
  Level1bProduct product;
  product.clusterMask.assign(64, true);
  // The frame has to outlive the lists filled below, which hold pointers to its planned clusters
  // rather than copies.
  const StepFrame frame(product, state.state(), false, 0, StepFrame::EVERY_CLUSTER);
  struct Case {
    std::uint32_t counter;
    bool channel1Only;  // a step's own test: key-data channel 0
    std::vector<int> expected;
  };
  const Case cases[] = {
      {4, false, {1, 3}},  {8, false, {1, 3, 5}}, {16, false, {0, 1, 3, 5}},
      {4, true, {3}},      {8, true, {3}},        {16, true, {0, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.counter) + (c.channel1Only ? " channel 1" : ""));
    // Whatever readOut held before is replaced.
    std::vector<const StepFrame::Cluster*> readOut(2, &frame.getClusters()[0]);
    if (c.channel1Only) {
      // The extra test narrows the choice made by the period. At counter 8 the periods admit
      // clusters 1, 3 and 5, but 1 and 5 have key channels 1 and 6, so only 3 remains.
      frame.readOutAt(c.counter, readOut, [](const StepFrame::Cluster& cluster) { return cluster.keyChannel == 0; });
    } else {
      frame.readOutAt(c.counter, readOut);
    }
    std::vector<int> indices;
    // The index is the cluster's place in the state, not in the plan: cluster 5 is the fourth
    // planned entry.
    for (const StepFrame::Cluster* cluster : readOut) indices.push_back(cluster->index);
    EXPECT_EQ(c.expected, indices);
  }
}

// One malformed cluster makes the whole state unusable, even if the clusters before it are in
// order. The pixel bound is exact: 1023 + 2 = 1025 is refused, while an end of 1024 is accepted in
// the planning test.
TEST(StepFrame, RefusesAStateBeforeAnyStepTouchesIt) {
  struct Case {
    const char* name;
    std::vector<std::uint16_t> times;
    PelvaneSample::Cluster bad;
    bool channelZero;  // the bad cluster's channel set to 0 after reading
    std::string expected;
  };
  const Case cases[] = {
      {"start + length beyond the detector",
       {4},
       cluster(3, 1000, 100, 0.25f, 4, 1),
       false,
       PRODUCT + "2746: failed assertion `cluster.startPixel + cluster.length <= DETECTOR_PIXELS'"},
      {"start 1023, length 2",
       {4},
       cluster(8, 1023, 2, 0.25f, 4, 1),
       false,
       PRODUCT + "2746: failed assertion `cluster.startPixel + cluster.length <= DETECTOR_PIXELS'"},
      {"channel 0 (set after reading)",
       {4},
       cluster(3, 0, 10, 0.25f, 4, 1),
       true,
       PRODUCT + "2744: failed assertion `cluster.channel >= 1 && cluster.channel <= NR_OF_CHANNELS'"},
      {"no integration times",
       {},
       cluster(3, 0, 10, 0.25f, 4, 1),
       false,
       "src/classes/Level1b/L1Product/L1bStateInfo_118: failed assertion `_idx < integrationTimes.size()'"},
  };
  PelvaneTest::LogCapture log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The sound cluster comes first, so a step that checked clusters only while processing them
    // could already have worked on it before reaching the bad one.
    InMemoryState state(
        stateDescription(PelvaneSample::NADIR, 1, 0.5f, c.times, {cluster(1, 0, 10, 0.25f, 4, 1), c.bad}), 2);
    if (c.channelZero) {
      ClusterConfiguration changed = state.info().getClusterConfiguration(1);
      changed.channel = 0;
      state.info().setClusterConfiguration(1, changed);
    }
    // This product has no flag words, so no channel has the leakage bit. The refusal still has to
    // come: clusters are checked whether or not they would be selected.
    Level1bProduct product;
    expectAssertion(c.expected, [&] { StepFrame(product, state.state(), false, 0, Level1bProduct::LEAKAGE_BIT); });
    // The whole chain refuses it before the first pixel changes.
    state.setSignal(1, 0, 3, 7.0);
    state.setMemoryEffect(1, 0, 3, 10);
    expectAssertion(c.expected, [&] { product.applyMemoryEffect(state.state(), false, 0, 0); });
    // Measurement 1, channel index 0, pixel 3 lies in the sound cluster and must keep the value
    // set above.
    EXPECT_EQ(7.0, state.signal(1, 0, 3));
  }
}

// With 0 measurements planning ends before the clusters are checked: 1000 + 100 would otherwise be
// refused as beyond the detector. No flag word is added to the product either.
TEST(StepFrame, StateWithoutMeasurementsIsPlannedEmpty) {
  // No integration times either: nothing is asked of the state.
  InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {}, {cluster(1, 1000, 100, 0.25f, 4, 1)}), 0);
  Level1bProduct product;
  const StepFrame frame(product, state.state(), false, 0, Level1bProduct::LEAKAGE_BIT);
  EXPECT_TRUE(frame.getClusters().empty());
  EXPECT_EQ(0u, frame.getNoOfMeasurements());
  EXPECT_TRUE(product.channelFlagWords.empty());
}

TEST(StepFrame, ClusterOfLengthZeroIsSkipped) {
  InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {4}, {cluster(1, 5, 10, 0.25f, 4, 1)}), 1);
  ClusterConfiguration empty = state.info().getClusterConfiguration(0);
  // The length is changed after the state is built. Mask, channel and period (1 x 0.25 x 16 = 4)
  // would all admit this cluster, so the length alone keeps it out of the plan.
  empty.length = 0;
  state.info().setClusterConfiguration(0, empty);
  Level1bProduct product;
  const StepFrame frame(product, state.state(), true, 0, Level1bProduct::LEAKAGE_BIT);
  EXPECT_TRUE(frame.getClusters().empty());
}

TEST(StepFrame, EndRecordNamesTheCallsTarget) {
  PelvaneTest::LogCapture log(0);
  // For a whole state the channel argument is ignored. For a single channel it is printed as
  // passed, counted from 0, without adding 1.
  StepFrame::logEnd("Memory effect applied for ", false, 0);
  StepFrame::logEnd("PPG applied for ", true, 3);
  const std::vector<PelvaneTest::LogRecord> expected = {
      {",", ",", "SUCCESS", "Memory effect applied for current state.", ""},
      {",", ",", "SUCCESS", "PPG applied for channel 3.", ""},
  };
  EXPECT_EQ(expected, PelvaneTest::logRecords(log.text()));
}

// Planning accepts this state, since its clusters are valid; the mismatch shows only against the
// width of the measurement. It has to be found before channel 0, which comes first in the plan, is
// corrected.
TEST(StepFrame, MeasurementTooNarrowForTheStepStaysAsItWas) {
  PelvaneTest::LogCapture log;
  // A one-channel copy calibrated as a whole state: cluster 1 (channel 2) is signal channel 1 of a copy that
  // has only channel 0. The copy's channel 0 (cluster 0) is not changed either.
  InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {4},
                                       {cluster(1, 0, 2, 0.125f, 4, 2), cluster(2, 0, 2, 0.125f, 4, 2)}),
                      2);
  // A non-zero memory effect on channel index 0, so that a correction applied before the failure
  // could show in the signal. It is set before the copy is made.
  state.setMemoryEffect(0, 0, 0, 10);
  Level1b::Level1bNadirState copy;
  state.nadir()->copyChannelTo(copy, 0);
  Level1bProduct product;
  product.productInformation.mph.softwareVersion = "OMYR/8.01     ";
  // Both channels need the bit. Without it on channel index 1 that cluster would not be planned
  // and nothing would reach beyond the copy's single channel.
  product.channelFlagWords[0] = 0x0080;
  product.channelFlagWords[1] = 0x0080;
  expectAssertion(
      "src/classes/Level1b/Measurement/GenericMeasurement_309: failed assertion `_channel < "
      "signal.getNoOfChannels() && _pixel < signal.getNoOfPixels()'",
      [&] { product.applyMemoryEffect(copy, false, 0, 0); });
  EXPECT_EQ(0.0, copy.getGenericMeasurement(0).getSignal(0, 0));
}

TEST(StepFrame, OnlyErrorStepsNeedErrorVectors) {
  PelvaneTest::LogCapture log;
  InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {4}, {cluster(1, 0, 1, 0.125f, 4, 2)}), 1);
  // Both error vectors are emptied while the state keeps its one measurement, so a step that asks
  // for the errors of measurement 0 fails on the index.
  state.state().noiseError.clear();
  state.state().darkSignalSubtractionError.clear();
  state.setMemoryEffect(0, 0, 0, 3);
  Level1bProduct product;
  product.productInformation.mph.softwareVersion = "OMYR/8.01     ";
  product.channelFlagWords[0] = 0x00B0;  // memory effect, PPG, etalon
  product.applyMemoryEffect(state.state(), false, 0, 0);
  // The memory-effect step runs to its end without error vectors and leaves -(3 + 37) x 1.25 x 2 =
  // -100.
  EXPECT_EQ(-(3 + 37) * 1.25 * 2, state.signal(0, 0, 0));
  expectAssertion(
      "src/classes/Level1b/L1Product/GenericLevel1bState_402: failed assertion `_idx < "
      "getNoOfMeasurements()'",
      [&] { product.applyPpgEtalon(state.state(), false, 0, 0); });
  // Still -100: the refused call must not leave a signal that is corrected without its errors.
  EXPECT_EQ(-(3 + 37) * 1.25 * 2, state.signal(0, 0, 0));
}

namespace {

// Every step of this family on one state, with key data good enough for each.
struct StepCall {
  const char* name;
  std::function<void(Level1bProduct&, Level1b::GenericLevel1bState&)> run;
};

// The calls all treat a whole state (false, with channel 0 unused as a selection). PPG and etalon
// share one method and differ only in the last argument, 1 or 0. A step added here is run by both
// tests below.
const StepCall STEPS[] = {
    {"memory effect", [](Level1bProduct& p, Level1b::GenericLevel1bState& s) { p.applyMemoryEffect(s, false, 0, 0); }},
    {"leakage", [](Level1bProduct& p, Level1b::GenericLevel1bState& s) { p.applyLeakage(s, false, 0); }},
    {"PPG", [](Level1bProduct& p, Level1b::GenericLevel1bState& s) { p.applyPpgEtalon(s, false, 0, 1); }},
    {"etalon", [](Level1bProduct& p, Level1b::GenericLevel1bState& s) { p.applyPpgEtalon(s, false, 0, 0); }},
    {"reflectance", [](Level1bProduct& p, Level1b::GenericLevel1bState& s) { p.computeReflectance(s, false, 0); }},
};

}  // namespace

TEST(StepFrame, EveryStepLeavesAStateWithoutMeasurementsAlone) {
  PelvaneTest::LogCapture log;
  // No INSTRUMENT_PARAMS, no integration times, a cluster beyond the detector: nothing is looked at.
  InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {}, {cluster(1, 1000, 100, 0.25f, 4, 1)}), 0);
  for (const StepCall& step : STEPS) {
    SCOPED_TRACE(step.name);
    Level1bProduct product;
    // The word includes the leakage and memory-effect bits, so it is not a missing flag that keeps
    // those steps from working on the state.
    product.channelFlagWords[0] = 0xC0FF;
    CalibrationFlags flags;
    product.calibrationInfos.emplace(0u, Level1b::ChannelCalibrationInfo(0, 0, &flags, nullptr));
    step.run(product, state.state());
    EXPECT_EQ(0u, state.state().getNoOfMeasurements());
  }
}

// Clusters 0 and 1 get period 0, from co-adding 0 and from the huge exposure time, and drop out.
// Only the cluster of channel 8 remains, with period 1 x 0.25 x 16 = 4.
TEST(StepFrame, EveryStepSurvivesHostileClusters) {
  PelvaneTest::LogCapture log;
  // Shortest integration time 0, co-adding 0, an exposure time of 1e30 and orbit phase 1.5, on the builder's
  // key data.
  InMemoryState state(stateDescription(PelvaneSample::LIMB, 2, 1.5f, {0},
                                       {cluster(1, 0, 4, 0.25f, 0, 0), cluster(2, 0, 4, 1e30f, 0, 1),
                                        cluster(8, 1020, 4, 0.25f, 0, 1)}),
                      3);
  for (const StepCall& step : STEPS) {
    SCOPED_TRACE(step.name);
    Level1bProduct product;
    product.instrumentParam.read(PelvaneTest::keyDataRecords("INSTRUMENT_PARAMS"));
    product.leakageCurrent.readConstant(PelvaneTest::keyDataRecords("LEAKAGE_CONSTANT"));
    product.leakageCurrent.readVariable(PelvaneTest::keyDataRecords("LEAKAGE_VARIABLE"), 3);
    product.ppgEtalon.read(PelvaneTest::keyDataRecords("PPG_ETALON"));
    const ByteBuffer sun = PelvaneTest::keyDataRecords("SUN_REFERENCE");
    std::uint32_t offset = 0;
    for (int s = 0; s < 3; ++s) {
      product.sunReferenceSpectra.emplace_back();
      product.sunReferenceSpectra.back().read(sun, offset);
    }
    product.currentWavelength = product.sunReferenceSpectra[0].wavelength;
    // The infos receive the address of this object, so it is declared in the same scope as the
    // step's call and is still alive when the step runs.
    CalibrationFlags flags;
    for (std::uint16_t c = 0; c < 8; ++c) {
      product.channelFlagWords[c] = 0xC0FF;
      product.calibrationInfos.emplace(c, Level1b::ChannelCalibrationInfo(c, c, &flags, nullptr));
    }
    // The steps share one state and change its signals, so the four pixels are set back to 1000
    // before each step; otherwise a result would depend on the order of STEPS.
    state.fillSignal(7, 1020, 4, 1000.0);
    step.run(product, state.state());
    // minIT 0: the counter stays 0 and channel 8's cluster is processed in every readout.
    EXPECT_TRUE(std::isfinite(state.signal(2, 7, 1023)));
  }
}
