#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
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

// PPG factor 0.8 and etalon factor 1.25 everywhere, relative PPG error 0.004.
void keyData(Level1bProduct& product) {
  product.instrumentParam.read(PelvaneTest::keyDataRecords("INSTRUMENT_PARAMS"));
  product.instrumentParam.ppgRelativeError = 0.004;
  for (std::uint16_t c = 0; c < 8; ++c) {
    product.ppgEtalon.ppgFactor[c].assign(1024, 0.8);
    product.ppgEtalon.etalonFactor[c].assign(1024, 1.25);
  }
}

}  // namespace

TEST(Level1bProductPpgEtalon, DividesByTheFactorAndPropagatesThePpgError) {
  struct Case {
    const char* name;
    unsigned char kind;
    std::uint16_t word;
    double signal;
    double error;
    const char* record;
  };
  const Case cases[] = {
      {"PPG", 1, 0x0020, 1250.0, std::sqrt(9.0 + 25.0), "PPG applied for current state."},
      {"kind 2 is PPG", 2, 0x0020, 1250.0, std::sqrt(34.0), "PPG applied for current state."},
      {"etalon", 0, 0x0010, 800.0, 3.0, "Etalon applied for current state."},
      {"PPG without its bit", 1, 0x0010, 1000.0, 0.0, "PPG applied for current state."},
      {"etalon without its bit", 0, 0x0020, 1000.0, 0.0, "Etalon applied for current state."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log(0);
    Level1bProduct product;
    keyData(product);
    product.channelFlagWords[2] = c.word;
    InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {4}, {cluster(3, 7, 2, 0.25f, 4, 1)}), 2);
    state.fillSignal(2, 7, 2, 1000.0);
    state.setDarkError(1, 2, 8, 3.0);
    state.setDarkError(1, 2, 9, 3.0);
    product.applyPpgEtalon(state.state(), false, 0, c.kind);
    EXPECT_DOUBLE_EQ(c.signal, state.signal(1, 2, 8));
    EXPECT_DOUBLE_EQ(c.error, state.darkError(1, 2, 8));
    // Pixel 9 lies outside the cluster: its stored error becomes the buffer's 0.
    EXPECT_EQ(0.0, state.darkError(1, 2, 9));
    EXPECT_EQ(0.0, state.signal(1, 2, 9));
    EXPECT_EQ(std::vector<LogRecord>({{",", ",", "SUCCESS", c.record, ""}}), logRecords(log.text()));
  }
}

TEST(Level1bProductPpgEtalon, ErrorBufferCarriesOverReadoutsNotProcessed) {
  LogCapture log;
  Level1bProduct product;
  keyData(product);
  product.channelFlagWords[0] = 0x0020;
  // Period 8 with minIT 4: measurements 1 and 3 are processed, 0 and 2 are not.
  InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {8, 4}, {cluster(1, 0, 1, 0.5f, 8, 1)}), 4);
  state.fillSignal(0, 0, 1, 1000.0);
  for (std::uint16_t i = 0; i < 4; ++i) state.setDarkError(i, 0, 0, 3.0);
  product.applyPpgEtalon(state.state(), false, 0, 1);
  const double expected[] = {0.0, std::sqrt(34.0), std::sqrt(34.0), std::sqrt(34.0)};
  const double signal[] = {1000.0, 1250.0, 1000.0, 1250.0};
  for (std::uint16_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(expected[i], state.darkError(i, 0, 0));
    EXPECT_DOUBLE_EQ(signal[i], state.signal(i, 0, 0));
  }
}

TEST(Level1bProductPpgEtalon, PerChannelCopyUsesChannelZeroEverywhere) {
  LogCapture log(0);
  Level1bProduct product;
  keyData(product);
  product.ppgEtalon.ppgFactor[3][5] = 0.5;
  InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {4},
                                       {cluster(4, 5, 1, 0.25f, 4, 1), cluster(5, 5, 1, 0.25f, 4, 1)}),
                      1);
  state.fillSignal(3, 5, 1, 1000.0);
  state.setDarkError(0, 3, 5, 3.0);
  Level1b::Level1bNadirState copy;
  state.nadir()->copyChannelTo(copy, 3);
  product.applyPpgEtalon(copy, true, 3, 1);
  EXPECT_EQ(2000.0, copy.getGenericMeasurement(0).getSignal(0, 5));
  // sqrt(3^2 + (2000 x 0.004)^2) = sqrt(73)
  EXPECT_DOUBLE_EQ(std::sqrt(73.0), copy.getDarkSignalSubtractionError(0)(0, 5));
  EXPECT_EQ("PPG applied for channel 3.", logRecords(log.text()).back().description);
}

TEST(Level1bProductPpgEtalon, ProductWithoutInstrumentParamsHasNoPpgRelativeError) {
  LogCapture log;
  Level1bProduct product;
  product.channelFlagWords[0] = 0x0030;
  for (std::uint16_t c = 0; c < 8; ++c) product.ppgEtalon.ppgFactor[c].assign(1024, 0.8);
  InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {4}, {cluster(1, 0, 1, 0.25f, 4, 1)}), 1);
  state.setSignal(0, 0, 0, 1000.0);
  state.setDarkError(0, 0, 0, 3.0);
  // The default record's relative error is 0: sqrt(3 x 3 + (1250 x 0)^2) = 3.
  product.applyPpgEtalon(state.state(), false, 0, 1);
  EXPECT_EQ(1250.0, state.signal(0, 0, 0));
  EXPECT_EQ(3.0, state.darkError(0, 0, 0));
  // The etalon factor of a product without PPG_ETALON is 0: an infinite signal, no trap.
  product.applyPpgEtalon(state.state(), false, 0, 0);
  EXPECT_TRUE(std::isinf(state.signal(0, 0, 0)));
}

TEST(Level1bProductPpgEtalon, ErrorVectorsLeftEmptyByTheReaderReadAsZeros) {
  LogCapture log;
  Level1bProduct product;
  keyData(product);
  product.channelFlagWords[0] = 0x0020;
  InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {4}, {cluster(1, 0, 1, 0.25f, 4, 1)}), 1);
  state.state().darkSignalSubtractionError.assign(1, Generic::ChannelVector<double>(0));
  state.setSignal(0, 0, 0, 1000.0);
  product.applyPpgEtalon(state.state(), false, 0, 1);
  EXPECT_EQ(8, state.state().getDarkSignalSubtractionError(0).getNoOfChannels());
  // sqrt(0 + (1250 x 0.004)^2)
  EXPECT_DOUBLE_EQ(5.0, state.darkError(0, 0, 0));
}

TEST(Level1bProductPpgEtalon, StoredErrorsAreTheSharedBufferWhateverTheRuns) {
  // Channel 1, minIT 4: cluster A (period 8) is processed in measurements 1 and 3, cluster B (period 4) in
  // every one; pixel 8 lies in no cluster. Signals 1000, PPG factor 0.8, relative error 0.004.
  const double s74 = std::sqrt(49.0 + 25.0);       // stale error 7, signal 1250
  const double s88 = std::sqrt(49.0 + 39.0625);    // stale error 7, signal 1562.5 (divided by A and B)
  struct Case {
    const char* name;
    std::uint16_t lengthA;  // from pixel 0
    bool withoutStorage;    // every vector as the reader leaves it, after a state with other errors
    bool readoutErrorsOnly;
    double expected[4][9];  // measurement, pixel
  };
  const Case cases[] = {
      {"runs apart", 4, false, false,
       {{0, 0, 0, 0, s74, s74, s74, s74, 0},
        {s74, s74, s74, s74, s74, s74, s74, s74, 0},
        {s74, s74, s74, s74, s74, s74, s74, s74, 0},
        {s74, s74, s74, s74, s74, s74, s74, s74, 0}}},
      // Where A and B meet, B reads the error the measurement held before the step, not A's.
      {"runs overlap", 6, false, false,
       {{0, 0, 0, 0, s74, s74, s74, s74, 0},
        {s74, s74, s74, s74, s88, s88, s74, s74, 0},
        {s74, s74, s74, s74, s74, s74, s74, s74, 0},
        {s74, s74, s74, s74, s88, s88, s74, s74, 0}}},
      // Without storage a vector reads as zeros: sqrt(0 + 25).
      {"vectors without storage", 4, true, false,
       {{0, 0, 0, 0, 5, 5, 5, 5, 0}, {5, 5, 5, 5, 5, 5, 5, 5, 0}, {5, 5, 5, 5, 5, 5, 5, 5, 0},
        {5, 5, 5, 5, 5, 5, 5, 5, 0}}},
      // A's pixels keep the error 7 where A is not read out; a pixel of no cluster still gets the buffer's 0.
      {"errors read at readouts only", 4, false, true,
       {{7, 7, 7, 7, s74, s74, s74, s74, 0},
        {s74, s74, s74, s74, s74, s74, s74, s74, 0},
        {7, 7, 7, 7, s74, s74, s74, s74, 0},
        {s74, s74, s74, s74, s74, s74, s74, s74, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    Level1bProduct product;
    keyData(product);
    product.channelFlagWords[0] = 0x0020;
    product.passMode = c.readoutErrorsOnly ? PassMode::READ_OUT_CLUSTERS : PassMode::WHOLE_READOUTS;
    const PelvaneSample::State description = stateDescription(
        PelvaneSample::NADIR, 1, 0.5f, {8, 4}, {cluster(1, 0, c.lengthA, 0.5f, 8, 1), cluster(1, 4, 4, 0.25f, 4, 1)});
    if (c.withoutStorage) {
      // A destroyed state's vectors serve the next state with their values.
      InMemoryState earlier(description, 4);
      for (std::uint16_t i = 0; i < 4; ++i) {
        for (std::uint16_t p = 0; p < 9; ++p) earlier.setDarkError(i, 0, p, 99.0);
      }
    }
    InMemoryState state(description, 4);
    state.fillSignal(0, 0, 9, 1000.0);
    if (c.withoutStorage) {
      state.state().darkSignalSubtractionError.assign(4, Generic::ChannelVector<double>(0));
    } else {
      for (std::uint16_t i = 0; i < 4; ++i) {
        for (std::uint16_t p = 0; p < 9; ++p) state.setDarkError(i, 0, p, 7.0);
      }
    }
    product.applyPpgEtalon(state.state(), false, 0, 1);
    for (std::uint16_t i = 0; i < 4; ++i) {
      for (std::uint16_t p = 0; p < 9; ++p) {
        SCOPED_TRACE("measurement " + std::to_string(i) + ", pixel " + std::to_string(p));
        EXPECT_DOUBLE_EQ(c.expected[i][p], state.darkError(i, 0, p));
      }
    }
  }
}
