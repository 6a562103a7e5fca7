#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "classes/Generic/GenericException.h"
#include "classes/Level1b/L1Product/Level1bProduct.h"
#include "support/ExpectThrown.h"
#include "support/InMemoryState.h"
#include "support/LogRecords.h"
#include "support/TestFiles.h"

using Level1b::LeakageVariable;
using Level1b::Level1bProduct;
using Level1b::PassMode;
using PelvaneTest::cluster;
using PelvaneTest::InMemoryState;
using PelvaneTest::LogCapture;
using PelvaneTest::LogRecord;
using PelvaneTest::logRecords;
using PelvaneTest::stateDescription;

namespace {

const char* const PRODUCT = "Level1b.L1Product.Level1bProduct";
const std::string PRODUCT_ERRNUM = "$Revision: 8165 $_src/classes/Level1b/L1Product/Level1bProduct_";
const LogRecord NEW_TABLE{PRODUCT, PRODUCT_ERRNUM + "2790", "INFO",
                          "Software version 6+ or Init version 4+ detected, applying new memory-effect", ""};
const LogRecord OLD_TABLE{PRODUCT, PRODUCT_ERRNUM + "2800", "INFO",
                          "Init version < 4 detected, applying old memory-effect", ""};
const LogRecord MEMORY_DONE{",", ",", "SUCCESS", "Memory effect applied for current state.", ""};
const LogRecord LEAKAGE_DONE{",", ",", "SUCCESS", "Leakage applied for current state.", ""};

// Every step on in every channel.
void allSteps(Level1bProduct& product) {
  for (std::uint16_t c = 0; c < 8; ++c) product.channelFlagWords[c] = 0xC0FF;
}

// The builder's INSTRUMENT_PARAMS record with leakage modes and noise divisors of the test.
void instrumentParams(Level1bProduct& product, const char* variableMode, const char* strayMode) {
  product.instrumentParam.read(PelvaneTest::keyDataRecords("INSTRUMENT_PARAMS"));
  product.instrumentParam.variableLeakageMode.assign(3, variableMode);
  product.instrumentParam.strayLeakageMode.assign(8, strayMode);
  product.instrumentParam.noiseDivisor.assign(8, 2.0);
  product.instrumentParam.do_use_limb_dark = false;
}

// A variable record at the phase whose arrays hold value everywhere.
LeakageVariable variableRecord(double phase, double leakage, double error, double stray, double strayError) {
  LeakageVariable record;
  record.orbitPhase = phase;
  for (std::uint16_t k = 0; k < 3; ++k) {
    record.variableLeakage[k].assign(1024, leakage);
    record.variableLeakageError[k].assign(1024, error);
  }
  for (std::uint16_t c = 0; c < 8; ++c) {
    record.strayLeakage[c].assign(1024, stray);
    record.strayLeakageError[c].assign(1024, strayError);
  }
  return record;
}

void constantLeakage(Level1bProduct& product, double offset, double offsetError, double rate, double rateError,
                     double noise) {
  for (std::uint16_t c = 0; c < 8; ++c) {
    product.leakageCurrent.darkOffset[c].assign(1024, offset);
    product.leakageCurrent.darkOffsetError[c].assign(1024, offsetError);
    product.leakageCurrent.darkRate[c].assign(1024, rate);
    product.leakageCurrent.darkRateError[c].assign(1024, rateError);
    product.leakageCurrent.noise[c].assign(1024, noise);
  }
}

}  // namespace

TEST(Level1bProductMemoryEffect, ChoosesTheTableByVersions) {
  struct Case {
    const char* name;
    const char* softwareVersion;
    std::int32_t initVersion;
    bool newTable;
  };
  const Case cases[] = {
      {"version 8.02", "OMYR/8.02     ", 300, true},
      {"init version 400", "OMYR/5.04     ", 400, true},
      {"init version 399, version 5.04", "OMYR/5.04     ", 399, false},
      {"no white space after the number", "OMYR/5.04", 300, false},
      {"no white space after 8.02 either", "OMYR/8.02", 300, false},
      {"no digit", "OMYR/ABC      ", 300, false},
      {"version 6.0 exactly", "V6.0 ", 0, true},
      {"version 5.99", "V5.99 ", 0, false},
      {"a version beyond the float range", "V1e300 ", 0, true},
      // The rule reads INIT_VERSION as an integer, whether or not its text parsed cleanly.
      {"init version 400 not marked as parsed", "OMYR/5.04     ", -1, true},
  };
  // Channels 1, 6 and 7 (c = 0, 5, 6), pixels 0 to 3, read out in every measurement (co-adding 2, PET 1/8:
  // period floor(2 x 0.125 x 16 + 0.5) = 4 = minIT).
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log(0);
    Level1bProduct product;
    allSteps(product);
    product.productInformation.mph.softwareVersion = c.softwareVersion;
    // -1 stands for an INIT_VERSION that did not parse (its value then is meaningless: 400 here).
    product.productInformation.sph.initVersion = c.initVersion < 0 ? 400 : c.initVersion;
    product.productInformation.sph.initVersionValid = c.initVersion >= 0;
    InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {4},
                                         {cluster(1, 0, 4, 0.125f, 4, 2), cluster(6, 0, 4, 0.125f, 4, 2),
                                          cluster(7, 0, 4, 0.125f, 4, 2)}),
                        2);
    for (std::uint16_t ch : {0, 5, 6}) {
      state.fillSignal(ch, 0, 4, 1000.0);
      for (std::uint16_t i = 0; i < 2; ++i) state.setMemoryEffect(i, ch, 2, 100);
    }
    product.applyMemoryEffect(state.state(), false, 0, 0);
    for (std::uint16_t i = 0; i < 2; ++i) {
      if (c.newTable) {
        EXPECT_EQ(1000.0 - (100 + 37) * 1.25 * 2, state.signal(i, 0, 2));
        EXPECT_EQ(1000.0 - (100 + 102) * 1.25 * 2, state.signal(i, 5, 2));
        EXPECT_EQ(1000.0 + 78, state.signal(i, 6, 2));  // (100 - 126) x 1.5 x 2 = -78
        EXPECT_EQ(1000.0 - (0 + 37) * 1.25 * 2, state.signal(i, 0, 1));
        EXPECT_EQ(1000.0 - (0 - 126) * 1.5 * 2, state.signal(i, 6, 3));
      } else {
        EXPECT_EQ(1000.0 - 100 * 2 * 2, state.signal(i, 0, 2));
        EXPECT_EQ(1000.0, state.signal(i, 5, 2));  // gain 0: unchanged
        EXPECT_EQ(1000.0, state.signal(i, 6, 2));
        EXPECT_EQ(1000.0, state.signal(i, 0, 1));
      }
      EXPECT_EQ(0.0, state.signal(i, 0, 4));  // outside the cluster
    }
    EXPECT_EQ(std::vector<LogRecord>({c.newTable ? NEW_TABLE : OLD_TABLE, MEMORY_DONE}), logRecords(log.text()));
  }
}

TEST(Level1bProductMemoryEffect, FollowsReadoutsFlagWordsAndTheLimit) {
  LogCapture log(0);
  // Integration times 16 and 4; cluster 0 (channel 1) has period 16 and is read out in measurements 3 and 7
  // only; cluster 1 (channel 7) is read out always; cluster 2 (channel 2) has no memory-effect bit.
  InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {16, 4},
                                       {cluster(1, 10, 2, 0.25f, 16, 4), cluster(7, 10, 2, 0.125f, 4, 2),
                                        cluster(2, 10, 2, 0.125f, 4, 2)}),
                      8);
  for (std::uint16_t i = 0; i < 8; ++i) {
    for (std::uint16_t ch : {0, 1, 6}) state.setMemoryEffect(i, ch, 10, -3);
  }
  struct Case {
    const char* name;
    unsigned char limit;
    std::vector<double> channel1;  // pixel 10 of channel 1 in measurements 0 to 7
    double channel7;
  };
  // New table: channel 1 loses (-3 + 37) x 1.25 x 4 = 170 per readout; channel 7 loses (-3 - 126) x 1.5 x 2.
  const Case cases[] = {
      {"limit 0", 0, {0, 0, 0, -170, 0, 0, 0, -170}, (3 + 126) * 1.5 * 2},
      {"limit 1: channels 1 to 5 only", 1, {0, 0, 0, -170, 0, 0, 0, -170}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Level1bProduct product;
    product.productInformation.mph.softwareVersion = "OMYR/8.01     ";
    product.channelFlagWords[0] = 0x0080;
    product.channelFlagWords[1] = 0x0040;
    product.channelFlagWords[6] = 0x0080;
    for (std::uint16_t i = 0; i < 8; ++i) {
      for (std::uint16_t ch : {0, 1, 6}) state.setSignal(i, ch, 10, 0.0);
    }
    product.applyMemoryEffect(state.state(), false, 0, c.limit);
    for (std::uint16_t i = 0; i < 8; ++i) {
      EXPECT_EQ(c.channel1[i], state.signal(i, 0, 10)) << "measurement " << i;
      EXPECT_EQ(c.channel7, state.signal(i, 6, 10));
      EXPECT_EQ(0.0, state.signal(i, 1, 10));
    }
  }
}

TEST(Level1bProductMemoryEffect, EveryChannelTakesItsOwnGainAndOffset) {
  struct Case {
    std::uint8_t channel;
    double newTable;  // limit byte 0
    double limited;   // limit byte 1: channels 1 to 5 only
    double oldTable;
  };
  // Signal 1000, memory-effect byte 100, co-adding 2: the signal loses (100 - B) x A x 2.
  // New table: channels 1 to 5 (100 + 37) x 1.25 x 2 = 342.5, channel 6 (100 + 102) x 1.25 x 2 = 505,
  // channel 7 (100 - 126) x 1.5 x 2 = -78, channel 8 (100 - 126) x 1.25 x 2 = -65.
  // Old table: channels 1 to 5 (100 - 0) x 2 x 2 = 400, channels 6 to 8 gain 0.
  const Case cases[] = {
      {1, 657.5, 657.5, 600.0}, {2, 657.5, 657.5, 600.0}, {3, 657.5, 657.5, 600.0}, {4, 657.5, 657.5, 600.0},
      {5, 657.5, 657.5, 600.0},     // the last channel the limit byte lets through
      {6, 495.0, 1000.0, 1000.0},   // the first it keeps out
      {7, 1078.0, 1000.0, 1000.0},  // gain 1.5
      {8, 1065.0, 1000.0, 1000.0},  // gain 1.25 with channel 7's offset
  };
  // One cluster per channel, pixels 7 and 8, read out in every measurement (co-adding 2, PET 1/8: period 4).
  std::vector<PelvaneSample::Cluster> clusters;
  for (const Case& c : cases) clusters.push_back(cluster(c.channel, 7, 2, 0.125f, 4, 2));
  struct Run {
    const char* name;
    const char* softwareVersion;
    unsigned char limit;
    double Case::*expected;
  };
  const Run runs[] = {
      {"new table", "OMYR/8.01     ", 0, &Case::newTable},
      {"new table, limit byte set", "OMYR/8.01     ", 1, &Case::limited},
      {"old table", "OMYR/5.04     ", 0, &Case::oldTable},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.name);
    LogCapture log;
    Level1bProduct product;
    allSteps(product);
    product.productInformation.mph.softwareVersion = run.softwareVersion;
    product.productInformation.sph.initVersion = 300;
    InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {4}, clusters), 1);
    for (const Case& c : cases) {
      const std::uint16_t ch = static_cast<std::uint16_t>(c.channel - 1);
      state.fillSignal(ch, 7, 2, 1000.0);
      state.setMemoryEffect(0, ch, 7, 100);
      state.setMemoryEffect(0, ch, 8, 100);
    }
    product.applyMemoryEffect(state.state(), false, 0, run.limit);
    for (const Case& c : cases) {
      SCOPED_TRACE("channel " + std::to_string(c.channel));
      const std::uint16_t ch = static_cast<std::uint16_t>(c.channel - 1);
      EXPECT_EQ(c.*run.expected, state.signal(0, ch, 7));
      EXPECT_EQ(c.*run.expected, state.signal(0, ch, 8));
    }
  }
}

TEST(Level1bProductMemoryEffect, PerChannelCopyUsesSignalChannelZero) {
  LogCapture log(0);
  Level1bProduct product;
  product.productInformation.mph.softwareVersion = "OMYR/8.01     ";
  InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {4},
                                       {cluster(3, 0, 2, 0.125f, 4, 2), cluster(4, 0, 2, 0.125f, 4, 2)}),
                      1);
  state.setMemoryEffect(0, 3, 1, 3);
  Level1b::Level1bNadirState copy;
  state.nadir()->copyChannelTo(copy, 3);
  // Channel 3 (0-based) of the copy is its channel 0; no flag word is consulted.
  product.applyMemoryEffect(copy, true, 3, 0);
  EXPECT_EQ(-(3 + 37) * 1.25 * 2, copy.getGenericMeasurement(0).getSignal(0, 1));
  EXPECT_TRUE(product.channelFlagWords.empty());
  EXPECT_EQ(MEMORY_DONE.description, "Memory effect applied for current state.");
  EXPECT_EQ("Memory effect applied for channel 3.", logRecords(log.text()).back().description);
}

TEST(Level1bProductMemoryEffect, HostileStatesFailOrSkip) {
  LogCapture log;
  Level1bProduct product;
  allSteps(product);
  // Co-adding 0, an exposure time of 1e30 and a shortest integration time of 0 are skipped or read out,
  // never a division by zero.
  InMemoryState state(
      stateDescription(PelvaneSample::NADIR, 1, 0.5f, {0},
                       {cluster(1, 0, 2, 0.125f, 0, 0), cluster(2, 0, 2, 1e30f, 0, 1), cluster(3, 0, 2, 0.125f, 0, 2)}),
      2);
  for (std::uint16_t ch : {0, 1, 2}) state.setMemoryEffect(1, ch, 0, 1);
  product.productInformation.mph.softwareVersion = "OMYR/8.01     ";
  product.applyMemoryEffect(state.state(), false, 0, 0);
  EXPECT_EQ(0.0, state.signal(1, 0, 0));
  EXPECT_EQ(0.0, state.signal(1, 1, 0));
  // minIT 0: the counter stays 0, which every period divides.
  EXPECT_EQ(-(1 + 37) * 1.25 * 2, state.signal(1, 2, 0));

  // No measurements: nothing happens, even without integration times.
  InMemoryState empty(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {}, {cluster(1, 1000, 100, 0.125f, 4, 1)}), 0);
  product.applyMemoryEffect(empty.state(), false, 0, 0);
}

TEST(Level1bProductLeakage, ModelDarkNoiseAndDarkError) {
  LogCapture log(0);
  Level1bProduct product;
  allSteps(product);
  instrumentParams(product, "ALL ", "NONE");
  product.leakageCurrent.variable = {variableRecord(0.25, 0, 0, 0, 0)};
  // Dark offset 100 (error 1), rate 10 (error 0.5), noise 2, divisor 2.
  constantLeakage(product, 100, 1, 10, 0.5, 2);
  // Channel 1: co-adding 4, PET 0.5 (period 32 = minIT). Effective exposure 2; model 2 x 10 + 4 x 100 = 420.
  InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.25f, {32}, {cluster(1, 5, 3, 0.5f, 32, 4)}), 2);
  state.fillSignal(0, 5, 3, 1000.0);
  state.setSignal(1, 0, 6, 400.0);  // s = n x darkOffset: variance 16 only
  product.applyLeakage(state.state(), false, 0);

  EXPECT_EQ(580.0, state.signal(0, 0, 5));
  EXPECT_EQ(-20.0, state.signal(1, 0, 6));
  EXPECT_EQ(0.0, state.signal(0, 0, 4));
  // variance = 2 x 2 x 4 + |1000 - 4 x 100| / 2 = 316
  EXPECT_DOUBLE_EQ(std::sqrt(316.0), state.noiseError(0, 0, 5));
  EXPECT_DOUBLE_EQ(4.0, state.noiseError(1, 0, 6));
  // 4 x 0.5 x darkRateError + 2 x darkOffsetError
  EXPECT_DOUBLE_EQ(3.0, state.darkError(0, 0, 5));
  EXPECT_DOUBLE_EQ(3.0, state.darkError(1, 0, 6));
  EXPECT_EQ(0.0, state.noiseError(0, 0, 8));
  EXPECT_EQ(LEAKAGE_DONE, logRecords(log.text()).back());
}

TEST(Level1bProductLeakage, LaterClusterOwnsSharedPixelsOfTheMaps) {
  LogCapture log;
  Level1bProduct product;
  allSteps(product);
  instrumentParams(product, "NONE", "NONE");
  product.leakageCurrent.variable = {variableRecord(0.5, 0, 0, 0, 0)};
  constantLeakage(product, 100, 1, 10, 0.5, 0);
  // Channel 1: cluster 0 on pixels 0 to 3 (co-adding 1, PET 0.5), cluster 1 on pixels 2 to 5 (co-adding 2,
  // PET 0.25); both have period 8 = minIT. Pixels 2 and 3 take cluster 1's co-adding and exposure in every
  // cluster that covers them, and end corrected once, from the signal before correction.
  InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {8},
                                       {cluster(1, 0, 4, 0.5f, 8, 1), cluster(1, 2, 4, 0.25f, 8, 2)}),
                      1);
  state.fillSignal(0, 0, 6, 1000.0);
  product.applyLeakage(state.state(), false, 0);
  struct Case {
    std::uint16_t pixel;
    double signal;     // 1000 - (t x darkRate + co-adding x darkOffset)
    double darkError;  // co-adding x PET x darkRateError + sqrt(co-adding) x darkOffsetError
  };
  const Case cases[] = {
      {0, 1000 - (0.5 * 10 + 1 * 100), 1 * 0.5 * 0.5 + 1 * 1},
      {2, 1000 - (0.5 * 10 + 2 * 100), 2 * 0.25 * 0.5 + std::sqrt(2.0) * 1},
      {5, 1000 - (0.5 * 10 + 2 * 100), 2 * 0.25 * 0.5 + std::sqrt(2.0) * 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pixel);
    EXPECT_EQ(c.signal, state.signal(0, 0, c.pixel));
    EXPECT_DOUBLE_EQ(c.darkError, state.darkError(0, 0, c.pixel));
  }
}

TEST(Level1bProductLeakage, VarianceBelowTheLimitGivesNoNoise) {
  LogCapture log;
  Level1bProduct product;
  allSteps(product);
  instrumentParams(product, "NONE", "NONE");
  product.leakageCurrent.variable = {variableRecord(0.25, 0, 0, 0, 0)};
  constantLeakage(product, 100, 0, 0, 0, 0);
  InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.25f, {16}, {cluster(2, 0, 1, 1.0f, 16, 1)}), 1);
  state.setSignal(0, 1, 0, 100.0);
  product.applyLeakage(state.state(), false, 0);
  EXPECT_EQ(0.0, state.noiseError(0, 1, 0));
  EXPECT_EQ(0.0, state.signal(0, 1, 0));
}

TEST(Level1bProductLeakage, VariableLeakageBracketsTheOrbitPhase) {
  struct Case {
    const char* name;
    float phase;
    double leakage;  // interpolated variable leakage of channel 6
  };
  // Records at 0.1, 0.4, 0.7 holding 10, 20, 30: B = {-0.15, 0.25, 0.55, 0.85, 1.25}, R = {2, 0, 1, 2, 0}.
  const Case cases[] = {
      {"0.9: [0.85, 1.25), records 2 and 0, w 0.125", 0.9f, 30 + (10 - 30) * ((0.9 - 0.85) / 0.4)},
      {"0.05: [-0.15, 0.25), records 2 and 0, w 0.5", 0.05f, 20},
      {"0.3: [0.25, 0.55), records 0 and 1", 0.3f, 10 + (20 - 10) * ((0.3 - 0.25) / 0.3)},
      {"1.5: clamped to the last bound, record 0", 1.5f, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    Level1bProduct product;
    allSteps(product);
    instrumentParams(product, "ALL ", "NONE");
    constantLeakage(product, 0, 0, 0, 0, 0);
    product.leakageCurrent.variable = {variableRecord(0.1, 10, 1, 0, 0), variableRecord(0.4, 20, 2, 0, 0),
                                       variableRecord(0.7, 30, 3, 0, 0)};
    // Channel 6, co-adding 1, PET 0.5: effective exposure 0.5 - 0.00118125.
    InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, c.phase, {8}, {cluster(6, 0, 1, 0.5f, 8, 1)}), 1);
    state.setSignal(0, 5, 0, 1000.0);
    product.applyLeakage(state.state(), false, 0);
    // The phase of the record is a float: the bracketing works with its double value.
    const double t = 0.5 - 0.00118125;
    EXPECT_NEAR(1000.0 - t * c.leakage, state.signal(0, 5, 0), 1e-5);
  }
}

TEST(Level1bProductLeakage, LeakageErrorsAreInterpolatedBetweenTheBracketingRecords) {
  struct Case {
    const char* name;
    int mdsType;
    std::uint16_t category;
    bool limbDark;
    float phase;
    double darkError;  // of channel 6, pixel 0
  };
  // Records at 0.25 (variable error 1, stray error 0.5) and 0.75 (3 and 2.5): B = {-0.125, 0.5, 0.875, 1.5},
  // R = {1, 0, 1, 0}. Phase 0.59375 lies in [0.5, 0.875): records 0 and 1, w = 0.09375 / 0.375 = 0.25, so
  // Verr = 1 + 2 x 0.25 = 1.5, Serr = 0.5 + 2 x 0.25 = 1. Phase 0.125 lies in [-0.125, 0.5): records 1 and 0,
  // w = 0.25 / 0.625 = 0.4, so Verr = 3 - 2 x 0.4 = 2.2, Serr = 2.5 - 2 x 0.4 = 1.7.
  // Without the limb dark: co-adding 2 x PET 0.5 x (Verr + darkRateError 0.5 + Serr) + sqrt(2) x 1.
  // With it: 2 x noise + Serr, the noise 0 for a zero signal without noise and dark offset.
  const Case cases[] = {
      {"variable error, phase 0.59375", PelvaneSample::NADIR, 1, false, 0.59375f,
       2 * 0.5 * (1.5 + 0.5) + std::sqrt(2.0)},
      {"variable error, phase 0.125", PelvaneSample::NADIR, 1, false, 0.125f, 2 * 0.5 * (2.2 + 0.5) + std::sqrt(2.0)},
      {"variable and stray error", PelvaneSample::LIMB, 2, false, 0.59375f,
       2 * 0.5 * (1.5 + 0.5 + 1.0) + std::sqrt(2.0)},
      {"limb dark: stray error", PelvaneSample::LIMB, 2, true, 0.125f, 1.7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    Level1bProduct product;
    allSteps(product);
    instrumentParams(product, "LIMB", "LIMB");
    product.instrumentParam.variableLeakageMode[0] = "ALL ";
    product.instrumentParam.do_use_limb_dark = c.limbDark;
    constantLeakage(product, 0, 1, 0, 0.5, 0);
    product.leakageCurrent.variable = {variableRecord(0.25, 0, 1, 0, 0.5), variableRecord(0.75, 0, 3, 0, 2.5)};
    // Channel 6, co-adding 2, PET 0.5: period 16.
    InMemoryState state(stateDescription(c.mdsType, c.category, c.phase, {16}, {cluster(6, 0, 1, 0.5f, 16, 2)}), 1);
    product.applyLeakage(state.state(), false, 0);
    EXPECT_DOUBLE_EQ(c.darkError, state.darkError(0, 5, 0));
  }
}

TEST(Level1bProductLeakage, ModesChooseVariableAndStrayChannels) {
  struct Case {
    const char* name;
    int mdsType;
    std::uint16_t category;
    const char* variableMode;
    const char* strayMode;
    double expected;  // signal of channel 6 after correction: 1000 - t x (variable + stray)
  };
  const double t = 0.5 - 0.00118125;
  const Case cases[] = {
      {"category 1, ALL: variable only", PelvaneSample::NADIR, 1, "ALL ", "LIMB", 1000 - t * 8},
      {"category 1, LIMB: nothing", PelvaneSample::NADIR, 1, "LIMB", "LIMB", 1000},
      {"category 2, LIMB: variable and stray", PelvaneSample::LIMB, 2, "LIMB", "LIMB", 1000 - t * (8 + 3)},
      {"category 2, ALL without blank: stray only", PelvaneSample::LIMB, 2, "ALL", "LIMB", 1000 - t * 3},
      {"category 2, stray ALL: not a stray mode", PelvaneSample::LIMB, 2, "NONE", "ALL ", 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    Level1bProduct product;
    allSteps(product);
    instrumentParams(product, c.variableMode, c.strayMode);
    constantLeakage(product, 0, 0, 0, 0, 0);
    product.leakageCurrent.variable = {variableRecord(0.5, 8, 0, 3, 0)};
    InMemoryState state(stateDescription(c.mdsType, c.category, 0.5f, {8}, {cluster(6, 0, 1, 0.5f, 8, 1)}), 1);
    state.setSignal(0, 5, 0, 1000.0);
    product.applyLeakage(state.state(), false, 0);
    EXPECT_DOUBLE_EQ(c.expected, state.signal(0, 5, 0));
  }
}

TEST(Level1bProductLeakage, EqualRegionBoundsAreWarnedAndWidened) {
  LogCapture log;
  Level1bProduct product;
  allSteps(product);
  instrumentParams(product, "ALL ", "NONE");
  constantLeakage(product, 0, 0, 0, 0, 0);
  // Records at -1 and 0.5: B = {-0.25, -0.25, 0.75, 0.75}, R = {1, 0, 1, 0}. Phase -0.5 lies below every
  // bound, so idx = 0 with lo = hi = -0.25: the upper bound moves to -0.249 and w = -0.25 / 0.001 = -250.
  product.leakageCurrent.variable = {variableRecord(-1.0, 10, 0, 0, 0), variableRecord(0.5, 20, 0, 0, 0)};
  InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, -0.5f, {8}, {cluster(6, 0, 1, 0.5f, 8, 1)}), 1);
  product.applyLeakage(state.state(), false, 0);
  const std::vector<LogRecord> expected = {
      {PRODUCT, PRODUCT_ERRNUM + "1925", "WARNING", "Equal orbit phases -0.25 found for regions 1 and 0", ""}};
  EXPECT_EQ(expected, logRecords(log.text()));
  const double w = (-0.5 - -0.25) / (-0.249 - -0.25);
  EXPECT_NEAR(-(0.5 - 0.00118125) * (20 + (10 - 20) * w), state.signal(0, 5, 0), 1e-6);
}

TEST(Level1bProductLeakage, NoVariableRecordsWarnsAndSkipsVariableAndStray) {
  LogCapture log;
  Level1bProduct product;
  allSteps(product);
  instrumentParams(product, "ALL ", "LIMB");
  constantLeakage(product, 100, 0, 0, 0, 0);
  InMemoryState state(stateDescription(PelvaneSample::LIMB, 2, 0.5f, {8}, {cluster(6, 0, 1, 0.5f, 8, 1)}), 1);
  state.setSignal(0, 5, 0, 1000.0);
  product.applyLeakage(state.state(), false, 0);
  EXPECT_EQ(900.0, state.signal(0, 5, 0));
  const std::vector<LogRecord> expected = {{PRODUCT, PRODUCT_ERRNUM + "1905", "WARNING",
                                            "No LEAKAGE_VARIABLE records: no variable or stray leakage applied",
                                            "Check input file."}};
  EXPECT_EQ(expected, logRecords(log.text()));
}

TEST(Level1bProductLeakage, WithoutInstrumentParamsTheStateFails) {
  LogCapture log;
  Level1bProduct product;
  allSteps(product);
  InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {8}, {cluster(1, 0, 1, 0.5f, 8, 1)}), 1);
  state.setSignal(0, 0, 0, 5.0);
  const Generic::GenericException e = PelvaneTest::expectThrown<Generic::InvalidL1FileException>(
      [&] { product.applyLeakage(state.state(), false, 0); }, "No INSTRUMENT_PARAMS data set read from the product");
  EXPECT_EQ(PRODUCT_ERRNUM + "1510", e.getErrNum());
  EXPECT_EQ(5.0, state.signal(0, 0, 0));
  // A state without measurements needs nothing.
  InMemoryState empty(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {}, {}), 0);
  product.applyLeakage(empty.state(), false, 0);
}

TEST(Level1bProductLeakage, NeedsTheInstrumentListsItIndexesNotTheirReading) {
  struct Case {
    const char* name;
    std::size_t variableModes;
    std::size_t strayModes;
    std::size_t divisors;
    bool refused;
  };
  const Case cases[] = {
      {"every list filled in code", 3, 8, 8, false},
      {"two variable modes", 2, 8, 8, true},
      {"seven stray modes", 3, 7, 8, true},
      {"no noise divisors", 3, 8, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    Level1bProduct product;
    allSteps(product);
    product.instrumentParam.variableLeakageMode.assign(c.variableModes, "ALL ");
    product.instrumentParam.strayLeakageMode.assign(c.strayModes, "NONE");
    product.instrumentParam.noiseDivisor.assign(c.divisors, 2.0);
    product.leakageCurrent.variable = {variableRecord(0.5, 0, 0, 0, 0)};
    constantLeakage(product, 100, 0, 0, 0, 0);
    InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {8}, {cluster(1, 0, 1, 0.5f, 8, 1)}), 1);
    state.setSignal(0, 0, 0, 1000.0);
    if (c.refused) {
      const Generic::GenericException e = PelvaneTest::expectThrown<Generic::InvalidL1FileException>(
          [&] { product.applyLeakage(state.state(), false, 0); },
          "No INSTRUMENT_PARAMS data set read from the product");
      EXPECT_EQ(PRODUCT_ERRNUM + "1510", e.getErrNum());
      EXPECT_EQ(1000.0, state.signal(0, 0, 0));
    } else {
      product.applyLeakage(state.state(), false, 0);
      // Model dark: co-adding 1 x dark offset 100.
      EXPECT_EQ(900.0, state.signal(0, 0, 0));
    }
  }
}

TEST(Level1bProductLimbDark, AveragesTheDarkestReadoutsOfTheWindow) {
  LogCapture log;
  Level1bProduct product;
  allSteps(product);
  instrumentParams(product, "NONE", "NONE");
  product.instrumentParam.do_use_limb_dark = true;
  product.leakageCurrent.variable = {variableRecord(0.5, 0, 0, 0, 0)};
  constantLeakage(product, 50, 0, 0, 0, 1);
  product.ppgEtalon.pixelFlags[0][1] = 1;
  // minIT 8: window 24 / 8 = 3 readouts, all three here. Channel 1 pixels 0 to 2 read out every time
  // (co-adding 1, PET 0.5: period 8); channel 2 pixel 0 only at counter 24 (co-adding 3: period 24).
  InMemoryState state(stateDescription(PelvaneSample::LIMB, 2, 0.5f, {24, 8},
                                       {cluster(1, 0, 3, 0.5f, 8, 1), cluster(2, 0, 1, 0.5f, 24, 3)}),
                      3);
  const double pixel0[] = {100, 900, 300};
  for (std::uint16_t i = 0; i < 3; ++i) {
    state.setSignal(i, 0, 0, pixel0[i]);
    state.setSignal(i, 0, 1, 1000);
    state.setSignal(i, 0, 2, 600);
  }
  state.setSignal(2, 1, 0, 400);
  product.applyLeakage(state.state(), false, 0);
  // Pixel 0: sorted 100, 300, 900, threshold 800: 100 and 300 average to 200.
  EXPECT_EQ(-100.0, state.signal(0, 0, 0));
  EXPECT_EQ(700.0, state.signal(1, 0, 0));
  EXPECT_EQ(100.0, state.signal(2, 0, 0));
  // Pixel 1 is flagged: model dark 1 x 50.
  EXPECT_EQ(950.0, state.signal(0, 0, 1));
  // Pixel 2: all 600.
  EXPECT_EQ(0.0, state.signal(1, 0, 2));
  // One value: threshold 900, estimate 400.
  EXPECT_EQ(0.0, state.signal(2, 1, 0));
  // Dark error of the limb dark: 2 x noise; noise^2 = 1 x 1 x 1 + |100 - 50| / 2.
  EXPECT_DOUBLE_EQ(2 * std::sqrt(26.0), state.darkError(0, 0, 0));
}

TEST(Level1bProductLimbDark, ThresholdIs500AboveTheSecondSmallestValue) {
  struct Case {
    const char* name;
    double values[3];  // the pixel's signal in readouts 0, 1, 2
    double dark;       // mean of the values at most 500 above the second smallest
  };
  // A threshold 500 above the smallest value would give another mean in every case but the one whose
  // smallest value comes twice; there the second distinct value would.
  const Case cases[] = {
      {"100 400 700, smallest first: threshold 900, all", {100, 700, 400}, (100 + 700 + 400) / 3.0},
      {"100 400 700, smallest last: threshold 900, all", {700, 400, 100}, (700 + 400 + 100) / 3.0},
      {"100 400 700, smallest in the middle: threshold 900, all", {400, 100, 700}, (400 + 100 + 700) / 3.0},
      {"100 100 650: threshold 600, 650 out", {100, 100, 650}, (100 + 100) / 2.0},
      {"300 850 1000: threshold 1350, all", {300, 1000, 850}, (300 + 1000 + 850) / 3.0},
      {"200 650 900, largest first: threshold 1150, all", {900, 200, 650}, (900 + 200 + 650) / 3.0},
  };
  constexpr std::uint16_t PIXELS = sizeof(cases) / sizeof(cases[0]);
  LogCapture log;
  Level1bProduct product;
  allSteps(product);
  instrumentParams(product, "NONE", "NONE");
  product.instrumentParam.do_use_limb_dark = true;
  product.leakageCurrent.variable = {variableRecord(0.5, 0, 0, 0, 0)};
  constantLeakage(product, 50, 0, 0, 0, 0);
  // minIT 8: a window of 24 / 8 = 3 readouts, all three here; pixel p of channel 1 holds case p, read out in
  // every readout (co-adding 1, PET 0.5: period 8).
  InMemoryState state(stateDescription(PelvaneSample::LIMB, 2, 0.5f, {8}, {cluster(1, 0, PIXELS, 0.5f, 8, 1)}), 3);
  for (std::uint16_t p = 0; p < PIXELS; ++p) {
    for (std::uint16_t i = 0; i < 3; ++i) state.setSignal(i, 0, p, cases[p].values[i]);
  }
  product.applyLeakage(state.state(), false, 0);
  for (std::uint16_t p = 0; p < PIXELS; ++p) {
    SCOPED_TRACE(cases[p].name);
    for (std::uint16_t i = 0; i < 3; ++i) {
      EXPECT_DOUBLE_EQ(cases[p].values[i] - cases[p].dark, state.signal(i, 0, p)) << "readout " << i;
    }
  }
}

TEST(Level1bProductLimbDark, CollectsAtTheReadoutPeriodAndAveragesAtMultiplesOf24) {
  struct Case {
    const char* name;
    std::uint16_t readouts;
    double dark;  // the limb dark of pixel 0
  };
  // minIT 8: window 3. The cluster (integration time 32, co-adding 4, PET 0.5: period floor(4 x 0.5 x 16 +
  // 0.5) = 32) is collected at counters divisible by 32 and averaged at counters divisible by min(32, 24).
  // Model dark: co-adding 4 x dark offset 50 = 200.
  const Case cases[] = {
      // Window counters 16, 24, 32: collected at 32, averaged at 24 only, where nothing was collected.
      {"4 readouts: never averaged, model dark", 4, 200.0},
      // Window counters 80, 88, 96: collected and averaged at 96 (readout 11, signal 700).
      {"12 readouts: averaged at counter 96", 12, 700.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    Level1bProduct product;
    allSteps(product);
    instrumentParams(product, "NONE", "NONE");
    product.instrumentParam.do_use_limb_dark = true;
    product.leakageCurrent.variable = {variableRecord(0.5, 0, 0, 0, 0)};
    constantLeakage(product, 50, 0, 0, 0, 0);
    InMemoryState state(stateDescription(PelvaneSample::LIMB, 2, 0.5f, {32, 8}, {cluster(1, 0, 1, 0.5f, 32, 4)}),
                        c.readouts);
    state.fillSignal(0, 0, 1, 1000.0);
    state.setSignal(static_cast<std::uint16_t>(c.readouts - 1), 0, 0, 700.0);
    product.applyLeakage(state.state(), false, 0);
    for (std::uint16_t i = 0; i < c.readouts; ++i) {
      SCOPED_TRACE(i);
      const double before = i + 1 == c.readouts ? 700.0 : 1000.0;
      // Corrected in the readouts of counter 32, 64, 96 only (i = 3, 7, 11).
      EXPECT_EQ((i + 1) % 4 == 0 ? before - c.dark : before, state.signal(i, 0, 0));
    }
  }
}

TEST(Level1bProductLimbDark, PerChannelCopyCollectsItsOwnChannelAtIndexZero) {
  LogCapture log(0);
  Level1bProduct product;
  instrumentParams(product, "NONE", "NONE");
  product.instrumentParam.do_use_limb_dark = true;
  product.leakageCurrent.variable = {variableRecord(0.5, 0, 0, 0, 0)};
  constantLeakage(product, 50, 0, 0, 0, 0);
  // Neither the channel mask nor a flag word is consulted for the copy's channel (0-based 1).
  product.channelMask[1] = false;
  product.channelFlagWords[1] = 0;
  // minIT 8: window 3; both clusters read out in every readout (co-adding 1, PET 0.5: period 8).
  InMemoryState state(
      stateDescription(PelvaneSample::LIMB, 2, 0.5f, {8}, {cluster(1, 0, 1, 0.5f, 8, 1), cluster(2, 0, 1, 0.5f, 8, 1)}),
      3);
  const double pixel0[] = {100, 900, 300};
  for (std::uint16_t i = 0; i < 3; ++i) {
    state.setSignal(i, 0, 0, 5000.0);
    state.setSignal(i, 1, 0, pixel0[i]);
  }
  std::unique_ptr<Level1b::Level1bLimbState> copy(state.limb()->newChannelState(1));
  product.applyLeakage(*copy, true, 1);
  // Sorted 100, 300, 900: threshold 800, limb dark (100 + 300) / 2 = 200.
  const double expected[] = {-100.0, 700.0, 100.0};
  for (std::uint16_t i = 0; i < 3; ++i) {
    EXPECT_EQ(expected[i], copy->getGenericMeasurement(i).getSignal(0, 0)) << "readout " << i;
  }
  EXPECT_EQ("Leakage applied for channel 1.", logRecords(log.text()).back().description);
}

TEST(Level1bProductLimbDark, EmptyWindowTakesTheModelDark) {
  struct Case {
    const char* name;
    std::uint16_t minIT;
    std::uint16_t readouts;
  };
  const Case cases[] = {
      {"minIT 32: window 0", 32, 3},
      {"minIT 0: no window, no division", 0, 3},
      {"fewer readouts than the window", 8, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    Level1bProduct product;
    allSteps(product);
    instrumentParams(product, "NONE", "NONE");
    product.instrumentParam.do_use_limb_dark = true;
    product.leakageCurrent.variable = {variableRecord(0.5, 0, 0, 0, 0)};
    constantLeakage(product, 50, 0, 0, 0, 0);
    // The cluster's integration time 0 is never averaged either.
    InMemoryState state(stateDescription(PelvaneSample::LIMB, 2, 0.5f, {c.minIT}, {cluster(1, 0, 1, 0.5f, 0, 1)}),
                        c.readouts);
    state.fillSignal(0, 0, 1, 100.0);
    product.applyLeakage(state.state(), false, 0);
    for (std::uint16_t i = 0; i < c.readouts; ++i) {
      const bool readOut = c.minIT == 0 || ((i + 1) * c.minIT) % 8 == 0;
      EXPECT_EQ(readOut ? 50.0 : 100.0, state.signal(i, 0, 0));
    }
  }
}

TEST(Level1bProductLeakage, ModelDarkFollowsTheChannelMaskOrTheCopysChannel) {
  struct Case {
    const char* name;
    bool perChannel;
    bool channelSelected;
    double signal;  // pixel 5 of channel 1, from 1000
  };
  // Model dark 420 as in ModelDarkNoiseAndDarkError; without a selected channel it stays 0.
  const Case cases[] = {
      {"selected", false, true, 580.0},
      {"channel mask clear", false, false, 1000.0},
      {"per channel, mask clear", true, false, 580.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log(0);
    Level1bProduct product;
    allSteps(product);
    instrumentParams(product, "NONE", "NONE");
    product.leakageCurrent.variable = {variableRecord(0.25, 0, 0, 0, 0)};
    constantLeakage(product, 100, 1, 10, 0.5, 2);
    product.channelMask[0] = c.channelSelected;
    InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.25f, {32},
                                         {cluster(1, 5, 1, 0.5f, 32, 4), cluster(2, 5, 1, 0.5f, 32, 4)}),
                        1);
    state.fillSignal(0, 5, 1, 1000.0);
    Level1b::Level1bNadirState copy;
    state.nadir()->copyChannelTo(copy, 0);
    Level1b::GenericLevel1bState& target =
        c.perChannel ? static_cast<Level1b::GenericLevel1bState&>(copy) : state.state();
    product.applyLeakage(target, c.perChannel, 0);
    EXPECT_EQ(c.signal, target.getGenericMeasurement(0).getSignal(0, 5));
    // The noise does not depend on the model dark: sqrt(2 x 2 x 4 + |1000 - 400| / 2).
    EXPECT_DOUBLE_EQ(std::sqrt(316.0), target.getNoiseError(0)(0, 5));
    EXPECT_DOUBLE_EQ(3.0, target.getDarkSignalSubtractionError(0)(0, 5));
    EXPECT_EQ(c.perChannel ? 1 : 8, target.getNoiseError(0).getNoOfChannels());
    EXPECT_EQ(c.perChannel ? "Leakage applied for channel 0." : "Leakage applied for current state.",
              logRecords(log.text()).back().description);
  }
}

namespace {
const LogRecord PPG_DONE{",", ",", "SUCCESS", "PPG applied for current state.", ""};
const LogRecord STRAYLIGHT_DONE{",", ",", "SUCCESS", "Straylight correction applied for current state.", ""};
const LogRecord ERRORS_DONE{",", ",", "SUCCESS", "Errors calculated for current state.", ""};

// Key data for the five steps of the chain on channel 1: old memory-effect table (gain 2, offset 0), PPG
// factor 0.5 with relative error 0.004, straylight relative error 0.5.
void chainKeyData(Level1bProduct& product) {
  allSteps(product);
  instrumentParams(product, "NONE", "NONE");
  product.instrumentParam.ppgRelativeError = 0.004;
  product.instrumentParam.straylightRelativeError = 0.5;
  product.ppgEtalon.ppgFactor[0].assign(1024, 0.5);
  product.leakageCurrent.variable = {variableRecord(0.5, 0, 0, 0, 0)};
}
}  // namespace

// The memory effect, the leakage, the PPG step, the straylight step and the error estimate in a row, as one
// sweep or one after the other, by hand.
TEST(Level1bProductDarkAndErrorChain, NadirStateByHand) {
  struct Case {
    const char* name;
    bool readoutErrorsOnly;
    double noise;  // the state's noise error afterwards
  };
  const Case cases[] = {
      {"one sweep: the state's noise errors stay", true, 0.0},
      {"one step after the other", false, std::sqrt(316.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log(0);
    Level1bProduct product;
    chainKeyData(product);
    product.passMode = c.readoutErrorsOnly ? PassMode::READ_OUT_CLUSTERS : PassMode::WHOLE_READOUTS;
    // Dark offset 100 (error 1), rate 10 (error 0.5), noise 2, divisor 2.
    constantLeakage(product, 100, 1, 10, 0.5, 2);
    // Channel 1 pixels 5 to 7: co-adding 4, PET 0.5, period 32 = minIT, read out in both readouts.
    InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.25f, {32}, {cluster(1, 5, 3, 0.5f, 32, 4)}), 2);
    for (std::uint16_t i = 0; i < 2; ++i) {
      state.setSignal(i, 0, 5, 1040.0);
      state.setMemoryEffect(i, 0, 5, 5);
      state.setStraylightScale(i, 0, 6);
      state.setStraylight(i, 0, 5, 10);
    }
    product.applyDarkAndErrorChain(state.state());
    // Memory effect 1040 - 5 x 2 x 4 = 1000; model dark 2 x 10 + 4 x 100 = 420: 580; noise^2 = 2 x 2 x 4 +
    // |1000 - 400| / 2 = 316, dark error 4 x 0.5 x 0.5 + 2 x 1 = 3. PPG: 1160, error^2 9 + (1160 x 0.004)^2 =
    // 30.5296. Straylight 6 x 10 / 10 = 6: 1154, error^2 0.25 x 36 + 30.5296. Relative error
    // sqrt(316 + 39.5296 + 0.25) / 1154.
    for (std::uint16_t i = 0; i < 2; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(1154.0, state.signal(i, 0, 5));
      EXPECT_DOUBLE_EQ(std::sqrt(355.7796) / 1154.0, state.darkError(i, 0, 5));
      if (c.noise == 0.0) {
        EXPECT_EQ(0.0, state.noiseError(i, 0, 5));
      } else {
        EXPECT_DOUBLE_EQ(c.noise, state.noiseError(i, 0, 5));
      }
      // A pixel of the cluster without signal: -420 - 0 after the dark, then -840 - 0 and relative error
      // sqrt(noise^2 + e^2 + 0.25) / -840.
      EXPECT_EQ(-840.0, state.signal(i, 0, 6));
    }
    EXPECT_EQ((std::vector<LogRecord>{OLD_TABLE, MEMORY_DONE, LEAKAGE_DONE, PPG_DONE, STRAYLIGHT_DONE, ERRORS_DONE}),
              logRecords(log.text()));
  }
}

// With the limb dark the window's readouts are averaged after their memory effect: channel 1 pixel 0, minIT
// 8, window 24 / 8 = 3 of the 4 readouts.
TEST(Level1bProductDarkAndErrorChain, LimbDarkSeesTheMemoryEffect) {
  for (bool sweep : {true, false}) {
    SCOPED_TRACE(sweep ? "one sweep" : "one step after the other");
    LogCapture log(0);
    Level1bProduct product;
    chainKeyData(product);
    product.passMode = sweep ? PassMode::READ_OUT_CLUSTERS : PassMode::WHOLE_READOUTS;
    product.instrumentParam.do_use_limb_dark = true;
    constantLeakage(product, 50, 0, 0, 0, 1);
    InMemoryState state(stateDescription(PelvaneSample::LIMB, 2, 0.5f, {8}, {cluster(1, 0, 1, 0.5f, 8, 1)}), 4);
    // After the memory effect (10 x 2 x 1 = 20 less): 1000, then the window 100, 900, 300.
    const double signal[] = {1020, 120, 920, 320};
    for (std::uint16_t i = 0; i < 4; ++i) {
      state.setSignal(i, 0, 0, signal[i]);
      state.setMemoryEffect(i, 0, 0, 10);
    }
    product.applyDarkAndErrorChain(state.state());
    // Sorted 100, 300, 900: threshold 800, limb dark (100 + 300) / 2 = 200. Readout 0: 800, PPG 1600, no
    // straylight. noise^2 = 1 + |1000 - 50| / 2 = 476, dark error 2 x noise; PPG error^2 4 x 476 + 6.4^2.
    const double expected[] = {1600, -200, 1400, 200};
    for (std::uint16_t i = 0; i < 4; ++i) EXPECT_EQ(expected[i], state.signal(i, 0, 0)) << i;
    EXPECT_DOUBLE_EQ(std::sqrt(476 + 1904 + 40.96 + 0.25) / 1600, state.darkError(0, 0, 0));
    EXPECT_EQ((std::vector<LogRecord>{OLD_TABLE, MEMORY_DONE, LEAKAGE_DONE, PPG_DONE, STRAYLIGHT_DONE, ERRORS_DONE}),
              logRecords(log.text()));
  }
}

// In one sweep every check of the five runs first, step by step, each step's end record after its checks: a
// failure is the one of the steps one after the other, after the same records.
TEST(Level1bProductDarkAndErrorChain, FailsAsTheStepsInARow) {
  const std::string pixelAssertion =
      "src/classes/Generic/Container/ChannelVector_179: failed assertion `_pixIdx < getNoOfPixels(_chIdx)'";
  struct Case {
    const char* name;
    void (*spoil)(Level1bProduct&, InMemoryState&);
    std::vector<LogRecord> records;
  };
  const Case cases[] = {
      {"leakage noise key data too short",
       [](Level1bProduct& product, InMemoryState&) { product.leakageCurrent.noise[0].resize(6); },
       {OLD_TABLE, MEMORY_DONE}},
      {"straylight values of readout 1 too short",
       [](Level1bProduct&, InMemoryState& state) {
         state.state().getGenericMeasurement(1).straylightValues[0].resize(6);
       },
       {OLD_TABLE, MEMORY_DONE, LEAKAGE_DONE, PPG_DONE}},
  };
  for (const Case& c : cases) {
    for (bool sweep : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (sweep ? ", one sweep" : ", one step after the other"));
      LogCapture log(0);
      Level1bProduct product;
      chainKeyData(product);
      product.passMode = sweep ? PassMode::READ_OUT_CLUSTERS : PassMode::WHOLE_READOUTS;
      constantLeakage(product, 100, 1, 10, 0.5, 2);
      InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.25f, {32}, {cluster(1, 5, 3, 0.5f, 32, 4)}),
                          2);
      c.spoil(product, state);
      PelvaneTest::expectAssertion(pixelAssertion, [&] { product.applyDarkAndErrorChain(state.state()); });
      EXPECT_EQ(c.records, logRecords(log.text()));
    }
  }
}
