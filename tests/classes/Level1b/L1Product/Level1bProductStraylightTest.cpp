#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "classes/Generic/GenericException.h"
#include "classes/Level1b/L1Product/Level1bProduct.h"
#include "support/ExpectThrown.h"
#include "support/InMemoryState.h"
#include "support/LogRecords.h"
#include "support/TestFiles.h"

using Level1b::Level1bProduct;
using Level1b::PassMode;
using PelvaneTest::cluster;
using PelvaneTest::InMemoryState;
using PelvaneTest::LogCapture;
using PelvaneTest::LogRecord;
using PelvaneTest::logRecords;
using PelvaneTest::stateDescription;

namespace {

constexpr std::uint16_t STRAYLIGHT_WORD = 0x0008;
constexpr std::uint16_t ERRORS_WORD = 0x0004;

// The builder's INSTRUMENT_PARAMS with a straylight relative error of 0.5, exact in binary.
void keyData(Level1bProduct& product) {
  product.instrumentParam.read(PelvaneTest::keyDataRecords("INSTRUMENT_PARAMS"));
  product.instrumentParam.straylightRelativeError = 0.5;
}

}  // namespace

TEST(Level1bProductStraylight, SubtractsTheScaledBytesAndAddsTheirError) {
  struct Case {
    const char* name;
    unsigned char scale;
    unsigned char byte;
    double incomingError;
    double signal;  // from 10000
    double error;
  };
  const Case cases[] = {
      // stray = (scale x byte) / 10; error = sqrt(0.5^2 stray^2 + E^2)
      {"scale 0 keeps the signal, error |E|", 0, 200, -3.0, 10000.0, 3.0},
      {"byte 0 keeps the signal, error |E|", 60, 0, 4.0, 10000.0, 4.0},
      {"stray 6 with E 4: sqrt(9 + 16)", 6, 10, 4.0, 9994.0, 5.0},
      {"bytes 255, scale 255: 6502.5", 255, 255, 0.0, 3497.5, 3251.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log(0);
    Level1bProduct product;
    keyData(product);
    product.channelFlagWords[2] = STRAYLIGHT_WORD;
    InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {4}, {cluster(3, 8, 2, 0.25f, 4, 1)}), 2);
    state.fillSignal(2, 8, 3, 10000.0);
    for (std::uint16_t i = 0; i < 2; ++i) {
      state.setStraylightScale(i, 2, c.scale);
      state.setStraylight(i, 2, 8, c.byte);
      state.setDarkError(i, 2, 8, c.incomingError);
      state.setDarkError(i, 2, 9, 7.0);
    }
    product.applyStraylight(state.state(), false, 0);
    EXPECT_EQ(c.signal, state.signal(1, 2, 8));
    EXPECT_EQ(c.error, state.darkError(1, 2, 8));
    // Pixel 9 has byte 0: its error stays, as the root of its square.
    EXPECT_EQ(10000.0, state.signal(1, 2, 9));
    EXPECT_EQ(7.0, state.darkError(1, 2, 9));
    // Pixel 10 lies outside the cluster: its signal stays, its error becomes the buffer's 0.
    EXPECT_EQ(10000.0, state.signal(1, 2, 10));
    EXPECT_EQ(0.0, state.darkError(1, 2, 10));
    EXPECT_EQ(std::vector<LogRecord>({{",", ",", "SUCCESS", "Straylight correction applied for current state.", ""}}),
              logRecords(log.text()));
  }
}

TEST(Level1bProductStraylight, BufferKeepsItsValuesWhereNothingIsReadOut) {
  LogCapture log;
  Level1bProduct product;
  keyData(product);
  product.channelFlagWords[0] = STRAYLIGHT_WORD;
  // Cluster 0 (pixel 0) has period 8 and is read out in measurements 1 and 3; cluster 1 (pixel 1) has period
  // 4 but is deselected.
  InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {8, 4},
                                       {cluster(1, 0, 1, 0.5f, 8, 1), cluster(1, 1, 1, 0.25f, 4, 1)}),
                      4);
  product.clusterMask[1] = false;
  state.fillSignal(0, 0, 2, 100.0);
  for (std::uint16_t i = 0; i < 4; ++i) {
    state.setStraylightScale(i, 0, 6);
    state.setStraylight(i, 0, 0, 10);  // stray 6: error sqrt(9 + E^2)
    state.setStraylight(i, 0, 1, 10);
    state.setDarkError(i, 0, 0, 4.0 * i);
    state.setDarkError(i, 0, 1, 8.0);
  }
  product.applyStraylight(state.state(), false, 0);
  // Measurement 1: sqrt(9 + 16) = 5; measurement 2 keeps it; measurement 3: sqrt(9 + 144) = sqrt(153).
  const double error[] = {0.0, 5.0, 5.0, std::sqrt(153.0)};
  const double signal[] = {100.0, 94.0, 100.0, 94.0};
  for (std::uint16_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(error[i], state.darkError(i, 0, 0));
    EXPECT_EQ(signal[i], state.signal(i, 0, 0));
    // The deselected cluster keeps its signal; the fresh buffer replaces its error by 0.
    EXPECT_EQ(100.0, state.signal(i, 0, 1));
    EXPECT_EQ(0.0, state.darkError(i, 0, 1));
  }
}

TEST(Level1bProductStraylight, ErrorIsTheRelativeTotalError) {
  struct Case {
    const char* name;
    double noise;
    double dark;
    double signal;
    double expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"no noise, no dark error, signal 2: 0.5 / 2", 0.0, 0.0, 2.0, 0.25},
      {"sqrt(1 + 1 + 0.25) / 3", 1.0, 1.0, 3.0, 0.5},
      {"a negative signal gives a negative error", 1.0, -1.0, -3.0, -0.5},
      {"signal 0 is not divided by", 5.0, 5.0, 0.0, 0.0},
      {"a NaN signal counts as not 0", 1.0, 1.0, nan, nan},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log(0);
    Level1bProduct product;
    product.channelFlagWords[4] = ERRORS_WORD;
    InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {4}, {cluster(5, 100, 1, 0.25f, 4, 1)}), 1);
    state.setSignal(0, 4, 100, c.signal);
    state.setNoiseError(0, 4, 100, c.noise);
    state.setDarkError(0, 4, 100, c.dark);
    state.setDarkError(0, 4, 101, 9.0);
    product.calculateErrors(state.state(), false, 0);
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(state.darkError(0, 4, 100)));
    } else {
      EXPECT_EQ(c.expected, state.darkError(0, 4, 100));
    }
    EXPECT_EQ(0.0, state.darkError(0, 4, 101));  // outside the cluster
    // The signal and the noise stay.
    if (!std::isnan(c.signal)) {
      EXPECT_EQ(c.signal, state.signal(0, 4, 100));
    }
    EXPECT_EQ(c.noise, state.noiseError(0, 4, 100));
    EXPECT_EQ(std::vector<LogRecord>({{",", ",", "SUCCESS", "Errors calculated for current state.", ""}}),
              logRecords(log.text()));
  }
}

TEST(Level1bProductStraylight, ChannelWithoutItsBitIsLeftAlone) {
  LogCapture log;
  Level1bProduct product;
  keyData(product);
  product.channelFlagWords[0] = ERRORS_WORD;  // errors but no straylight
  InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {4}, {cluster(1, 0, 1, 0.25f, 4, 1)}), 1);
  state.setSignal(0, 0, 0, 50.0);
  state.setStraylightScale(0, 0, 6);
  state.setStraylight(0, 0, 0, 10);
  state.setDarkError(0, 0, 0, 4.0);
  product.applyStraylight(state.state(), false, 0);
  EXPECT_EQ(50.0, state.signal(0, 0, 0));
  EXPECT_EQ(0.0, state.darkError(0, 0, 0));  // the untouched buffer
  state.setDarkError(0, 0, 0, 1.0);
  state.setNoiseError(0, 0, 0, 1.0);
  state.setSignal(0, 0, 0, 3.0);
  product.calculateErrors(state.state(), false, 0);
  EXPECT_EQ(0.5, state.darkError(0, 0, 0));
}

TEST(Level1bProductStraylight, PerChannelCopyUsesChannelZeroEverywhere) {
  LogCapture log(0);
  Level1bProduct product;
  keyData(product);
  InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {4},
                                       {cluster(4, 5, 1, 0.25f, 4, 1), cluster(5, 5, 1, 0.25f, 4, 1)}),
                      1);
  state.fillSignal(3, 5, 1, 100.0);
  state.fillSignal(4, 5, 1, 100.0);
  state.setStraylightScale(0, 3, 6);
  state.setStraylight(0, 3, 5, 10);
  state.setDarkError(0, 3, 5, 4.0);
  state.setNoiseError(0, 3, 5, 1.0);
  Level1b::Level1bNadirState copy;
  state.nadir()->copyChannelTo(copy, 3);
  product.applyStraylight(copy, true, 3);
  EXPECT_EQ(94.0, copy.getGenericMeasurement(0).getSignal(0, 5));
  EXPECT_EQ(5.0, copy.getDarkSignalSubtractionError(0)(0, 5));
  copy.setDarkSignalSubtractionError(0, Generic::ChannelVector<double>(1));
  product.calculateErrors(copy, true, 3);
  // sqrt(1 + 0 + 0.25) / 94
  EXPECT_EQ(std::sqrt(1.25) / 94.0, copy.getDarkSignalSubtractionError(0)(0, 5));
  // The source state is not touched.
  EXPECT_EQ(100.0, state.signal(0, 3, 5));
  const std::vector<LogRecord> records = logRecords(log.text());
  ASSERT_EQ(2u, records.size());
  EXPECT_EQ("Straylight correction applied for channel 3.", records[0].description);
  EXPECT_EQ("Errors calculated for channel 3.", records[1].description);
}

TEST(Level1bProductStraylight, PerChannelOnAFullStateKeepsSignalAndErrorChannelsApart) {
  LogCapture log;
  Level1bProduct product;
  keyData(product);
  // perChannel on a state with eight error channels: signal, bytes and buffer at m = 0, the state's errors
  // at e = c = 2.
  InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {4}, {cluster(3, 8, 1, 0.25f, 4, 1)}), 1);
  state.setSignal(0, 0, 8, 100.0);
  state.setSignal(0, 2, 8, 500.0);
  state.setStraylightScale(0, 0, 6);
  state.setStraylight(0, 0, 8, 10);  // stray 6
  state.setStraylightScale(0, 2, 0);
  state.setDarkError(0, 2, 8, 4.0);
  state.setDarkError(0, 0, 8, 100.0);
  product.applyStraylight(state.state(), true, 2);
  EXPECT_EQ(94.0, state.signal(0, 0, 8));
  EXPECT_EQ(500.0, state.signal(0, 2, 8));
  EXPECT_EQ(5.0, state.darkError(0, 0, 8));  // sqrt(0.25 x 36 + 4 x 4), written at m
  EXPECT_EQ(0.0, state.darkError(0, 2, 8));  // the fresh buffer at e

  state.setNoiseError(0, 2, 8, 1.2);
  state.setNoiseError(0, 0, 8, 12.0);
  product.calculateErrors(state.state(), true, 2);
  // N[2] 1.2, D[2] 0: sqrt(1.44 + 0 + 0.25) / 94 = 1.3 / 94, written at m = 0.
  EXPECT_DOUBLE_EQ(1.3 / 94.0, state.darkError(0, 0, 8));
  EXPECT_EQ(0.0, state.darkError(0, 2, 8));
}

TEST(Level1bProductStraylight, WithoutInstrumentParametersTheRelativeErrorIsZero) {
  LogCapture log;
  Level1bProduct product;
  product.channelFlagWords[0] = STRAYLIGHT_WORD;
  InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {4}, {cluster(1, 0, 1, 0.25f, 4, 1)}), 1);
  state.setSignal(0, 0, 0, 50.0);
  state.setStraylightScale(0, 0, 6);
  state.setStraylight(0, 0, 0, 10);
  state.setDarkError(0, 0, 0, -4.0);
  product.applyStraylight(state.state(), false, 0);
  EXPECT_EQ(44.0, state.signal(0, 0, 0));
  EXPECT_EQ(4.0, state.darkError(0, 0, 0));
}

TEST(Level1bProductStraylight, StateWithoutMeasurementsFailsAtTheStart) {
  LogCapture log(0);
  Level1bProduct product;
  product.channelFlagWords[0] = STRAYLIGHT_WORD | ERRORS_WORD;
  InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {}, {cluster(1, 1000, 100, 0.25f, 4, 1)}), 0);
  // The error buffer takes its channel count from the dark-signal error of measurement 0.
  const std::string expected =
      "src/classes/Level1b/L1Product/GenericLevel1bState_402: failed assertion `_idx < getNoOfMeasurements()'";
  PelvaneTest::expectAssertion(expected, [&] { product.applyStraylight(state.state(), false, 0); });
  PelvaneTest::expectAssertion(expected, [&] { product.calculateErrors(state.state(), false, 0); });
  EXPECT_EQ(std::vector<LogRecord>{}, logRecords(log.text()));
}

// The PPG step, the straylight step and the error estimate in a row. Channel 2 (c = 1), minIT 4: cluster A
// (pixel 0, period 8) is read out in measurements 1 and 3, cluster B (pixel 1, period 4) in every one.
// Signal 1000, PPG factor 0.8 and relative error 0.004, dark error 3, noise 4, straylight 6 (scale 6, byte
// 10, relative error 0.5): PPG 1250 and sqrt(9 + 25); straylight 1244 and sqrt(9 + 34); relative error
// sqrt(16 + 43 + 0.25) / 1244.
TEST(Level1bProductStraylight, PpgStraylightAndErrorsInARow) {
  const double relative = std::sqrt(59.25) / 1244.0;
  struct Case {
    const char* name;
    bool readoutErrorsOnly;
    double errorA[4];  // pixel 0, not read out in measurements 0 and 2
  };
  const Case cases[] = {
      // The steps one after the other, with the shared buffer's values.
      {"every pixel written", false, {0.0, relative, relative, relative}},
      // One sweep: A's pixel keeps its error where A is not read out.
      {"errors read at readouts only", true, {3.0, relative, 3.0, relative}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log(0);
    Level1bProduct product;
    keyData(product);
    product.passMode = c.readoutErrorsOnly ? PassMode::READ_OUT_CLUSTERS : PassMode::WHOLE_READOUTS;
    product.instrumentParam.ppgRelativeError = 0.004;
    product.ppgEtalon.ppgFactor[1].assign(1024, 0.8);
    product.channelFlagWords[1] = 0x0020 | STRAYLIGHT_WORD | ERRORS_WORD;
    InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {8, 4},
                                         {cluster(2, 0, 1, 0.5f, 8, 1), cluster(2, 1, 1, 0.25f, 4, 1)}),
                        4);
    state.fillSignal(1, 0, 2, 1000.0);
    for (std::uint16_t i = 0; i < 4; ++i) {
      state.setStraylightScale(i, 1, 6);
      for (std::uint16_t p = 0; p < 2; ++p) {
        state.setStraylight(i, 1, p, 10);
        state.setDarkError(i, 1, p, 3.0);
        state.setNoiseError(i, 1, p, 4.0);
      }
    }
    product.applyPpgStraylightErrors(state.state());
    for (std::uint16_t i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(i % 2 == 1 ? 1244.0 : 1000.0, state.signal(i, 1, 0));
      EXPECT_DOUBLE_EQ(c.errorA[i], state.darkError(i, 1, 0));
      EXPECT_EQ(1244.0, state.signal(i, 1, 1));
      EXPECT_DOUBLE_EQ(relative, state.darkError(i, 1, 1));
    }
    EXPECT_EQ((std::vector<LogRecord>{{",", ",", "SUCCESS", "PPG applied for current state.", ""},
                                      {",", ",", "SUCCESS", "Straylight correction applied for current state.", ""},
                                      {",", ",", "SUCCESS", "Errors calculated for current state.", ""}}),
              logRecords(log.text()));
  }
}

// In one sweep every check of the three steps runs first, step by step: a straylight run too short in
// measurement 1 fails before a noise vector without channel 2 in measurement 0, as the straylight step
// fails before the error estimate begins, after the PPG step's record.
TEST(Level1bProductStraylight, PpgStraylightAndErrorsFailAsTheStepsInARow) {
  LogCapture log(0);
  Level1bProduct product;
  keyData(product);
  product.passMode = PassMode::READ_OUT_CLUSTERS;
  product.ppgEtalon.ppgFactor[1].assign(1024, 0.8);
  product.channelFlagWords[1] = 0x0020 | STRAYLIGHT_WORD | ERRORS_WORD;
  InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {4}, {cluster(2, 0, 4, 0.25f, 4, 1)}), 2);
  state.state().noiseError[0] = Generic::ChannelVector<double>(1);
  state.state().getGenericMeasurement(1).straylightValues[1].resize(2);
  PelvaneTest::expectAssertion(
      "src/classes/Generic/Container/ChannelVector_179: failed assertion `_pixIdx < getNoOfPixels(_chIdx)'",
      [&] { product.applyPpgStraylightErrors(state.state()); });
  EXPECT_EQ((std::vector<LogRecord>{{",", ",", "SUCCESS", "PPG applied for current state.", ""}}),
            logRecords(log.text()));
}
