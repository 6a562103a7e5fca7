/*
 * Builds small in-memory states, runs the radiometric steps of a Level1bProduct on them and
 * compares the resulting signals, log records and exceptions with values worked out by hand. For
 * detector signals, Fixture supplies tables with round sensitivities; a test edits them, binds the
 * calibration entries to the state it will pass in, and then applies the step. The expected signal
 * is the count divided by the sensitivity, which depends on mirror angles, wavelength and
 * m-factor, and then by co-adding times effective exposure time. PMD tests need only sun reference
 * spectra and use a bare product. The steps change the state in place, so a repeated call works on
 * values already divided.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "classes/Generic/Container/Polynomial.h"
#include "classes/Generic/GenericException.h"
#include "classes/Level1b/L1Product/Level1bProduct.h"
#include "support/ExpectThrown.h"
#include "support/InMemoryState.h"
#include "support/LogRecords.h"
#include "support/TestFiles.h"

using Level1b::ChannelCalibrationInfo;
using Level1b::Level1bProduct;
using PelvaneTest::cluster;
using PelvaneTest::InMemoryState;
using PelvaneTest::LogCapture;
using PelvaneTest::LogRecord;
using PelvaneTest::logRecords;
using PelvaneTest::stateDescription;

namespace {

// Bits of a channel's flag word. A channel without the radiometric bit keeps its counts; one with
// only that bit is calibrated but its sensitivity is not divided by m-factors. The words are
// indexed from 0 while cluster() takes channels from 1, so channelFlagWords[1] governs channel 2.
constexpr std::uint16_t RADIOMETRIC_WORD = 0x8000;
constexpr std::uint16_t M_FACTOR_WORD = 0x0001;

// Radiance sensitivities: nadir 2 at ESM 0 and 4 at ESM 10; limb 1, 3 (ESM 0, ASM 0 and 20) and 5, 7 (ESM
// 10); occultation the limb values + 100. Key data and pixels on the same wavelengths; ESM and ASM terms
// 0.5 x reading; one entry per channel with the m-factor switch on; radiometric and m-factor bits set.
struct Fixture {
  Fixture() {
    Level1b::InstrumentParam& param = product.instrumentParam;
    // The records are read first so that the fields set below are not overwritten by what read()
    // fills in.
    param.read(PelvaneTest::keyDataRecords("INSTRUMENT_PARAMS"));
    param.esmOffset = 360.0;
    param.asmOffset = 360.0;
    // Interpolation stays on for every channel, yet it changes nothing by default: key data and
    // pixels share the grid 300 + p, so pixel p meets key pixel p exactly. Tests that want an
    // effect must shift one of the two grids.
    param.skipWavelengthInterpolation.assign(8, false);
    param.sunReferenceIndex.assign(8, 0);
    Level1b::SunReferenceSpectrum spectrum;
    for (std::uint16_t c = 0; c < 8; ++c) {
      for (std::uint16_t p = 0; p < 1024; ++p) {
        spectrum.wavelength[c][p] = 300.0 + p;
        product.currentWavelength[c][p] = 300.0 + p;
      }
      product.channelFlagWords[c] = RADIOMETRIC_WORD | M_FACTOR_WORD;
    }
    product.sunReferenceSpectra.push_back(spectrum);
    // This only requests m-factors. With the flag set and no call of useMFactors, the sensitivity
    // stays undivided, which is why most tests can ignore m-factors although every channel has the
    // bit.
    flags.mFactors = true;

    product.radSensNadirGrid.esmAngles = {0.0, 10.0};
    product.radSensNadirGrid.esmOrder = {0, 1};
    product.radSensNadir.resize(2);
    fill(product.radSensNadir[0], 2.0);
    fill(product.radSensNadir[1], 4.0);
    for (Level1b::EsmAsmAngleGrid* grid : {&product.radSensLimbGrid, &product.radSensOccultationGrid}) {
      grid->esmAngles = {0.0, 10.0};
      grid->esmOrder = {0, 1};
      grid->asmAngles = {0.0, 20.0};
      grid->asmOrder = {0, 1};
    }
    // Rows follow the ESM angle and columns the ASM angle, matching radSensLimb[e][a]. All four
    // corners differ, so swapped angles show up: ESM 10 with ASM 0 gives 5, ESM 0 with ASM 20
    // gives 3.
    const double corner[2][2] = {{1.0, 3.0}, {5.0, 7.0}};
    product.radSensLimb.assign(2, std::vector<Level1b::RadSensParamLimb>(2));
    product.radSensOccultation.assign(2, std::vector<Level1b::RadSensParamLimb>(2));
    for (int e = 0; e < 2; ++e) {
      for (int a = 0; a < 2; ++a) {
        fill(product.radSensLimb[e][a], corner[e][a]);
        // The added 100 separates the two tables by far more than any interpolation inside one of
        // them could, so a state that picks the wrong table cannot pass by chance.
        fill(product.radSensOccultation[e][a], corner[e][a] + 100.0);
      }
    }
  }
  // Limb and occultation records are passed here too; they bind to the same reference type. Each
  // channel gets the full 1024 pixels, so a cluster at any detector position finds a value.
  static void fill(Level1b::RadSensParamNadir& record, double value) {
    for (std::uint16_t c = 0; c < 8; ++c) record.sensitivity[c].assign(1024, value);
  }
  // One entry per channel calibrated on the state.
  void bind(Level1b::GenericLevel1bState& state) {
    // The entries hold the address of the state, so bind must be given the very object later
    // passed to applyRadiometric: the per-channel copy where one is used, not the state it was
    // copied from. That object has to stay alive while the entries are used.
    for (std::uint16_t c = 0; c < 8; ++c)
      product.calibrationInfos.emplace(c, ChannelCalibrationInfo(c, c, &flags, &state));
  }
  // Complete m-factor vectors of one value each, in use.
  void useMFactors(double nadir, double limb) {
    // Each vector holds 8 channels x 1024 pixels = 8192 values in one flat array; channel 0 starts
    // at index 0, so its pixel 11 is element 11. The nadir and limb values are separate arguments
    // so that a test can tell which vector was used.
    product.mFactorsNadir.assign(8192, nadir);
    product.mFactorsLimb.assign(8192, limb);
    product.mFactorsCal.assign(8192, 1.0);
    product.mFactorsValid = true;
  }
  // Declared before product because the calibration entries inside product point to it: members
  // are destroyed in reverse order, so the flags outlive those pointers.
  CalibrationFlags flags;
  Level1bProduct product;
};

}  // namespace

TEST(Level1bProductRadiometric, DividesBySensitivityAndEffectiveExposure) {
  struct Case {
    const char* name;
    std::uint8_t channel;
    float pet;
    std::uint16_t coAdding;
    std::uint16_t integrationTime;  // the cluster's period
    double exposure;                // co-adding x effective exposure time
  };
  // The reduction is taken from each single exposure before co-adding multiplies it: 2 x (0.5 -
  // 0.00118125) = 0.9976375 s, not 1 - 0.00118125. The last case sits exactly on the 0.031 s
  // limit, where nothing is subtracted yet.
  const Case cases[] = {
      {"channel 1", 1, 0.5f, 2, 16, 1.0},
      {"channel 5 is never reduced", 5, 0.5f, 2, 16, 1.0},
      {"channel 6 above 0.031 s", 6, 0.5f, 2, 16, 2 * (0.5 - 0.00118125)},
      {"channel 8 at 0.031 s", 8, 0.031f, 2, 2, 2 * 0.031f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log(0);
    Fixture f;
    InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {c.integrationTime},
                                         {cluster(c.channel, 100, 2, c.pet, c.integrationTime, c.coAdding)}),
                        2);
    f.bind(state.state());
    const std::uint16_t ch = static_cast<std::uint16_t>(c.channel - 1);
    state.fillSignal(ch, 100, 3, 600.0);
    // The two readouts get different ESM readings so that each must be divided by its own
    // sensitivity. The cluster's period equals the only integration time, so both readouts are
    // processed and neither is averaged with the other.
    state.setMirrors(0, 8.0, 0.0);
    state.setMirrors(1, 12.0, 0.0);
    f.product.applyRadiometric(state.state(), false, 0);
    // Readout 1 alone makes its group: ESM term 6, sensitivity 2 + 2 x 0.6.
    EXPECT_DOUBLE_EQ((600.0 / 3.2) / c.exposure, state.signal(1, ch, 100));
    // Readout 0: ESM term 4, sensitivity 2.8.
    EXPECT_DOUBLE_EQ((600.0 / 2.8) / c.exposure, state.signal(0, ch, 100));
    // Three pixels were filled but the cluster covers only 100 and 101, so pixel 102 shows that
    // the step stops at the cluster's end.
    EXPECT_EQ(600.0, state.signal(1, ch, 102));  // outside the cluster
    EXPECT_EQ(std::vector<LogRecord>({{",", ",", "SUCCESS", "Radiometric calibration applied for current state.", ""}}),
              logRecords(log.text()));
  }
}

// In a copy holding one channel, the position in the signal array and the channel number differ.
// Taking the position for the channel would treat the data as channel 1, which has no reduction,
// and give 300 / 1 instead of 300 / 0.9976375.
TEST(Level1bProductRadiometric, PerChannelCopyReducesTheExposureOfItsKeyChannel) {
  LogCapture log(0);
  Fixture f;
  // Channel 7 (c = 6) in a one-channel copy: the signal sits at m = 0, the reduction follows c.
  InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {16}, {cluster(7, 100, 1, 0.5f, 16, 2)}), 1);
  state.setSignal(0, 6, 100, 600.0);
  Level1b::Level1bNadirState copy;
  state.nadir()->copyChannelTo(copy, 6);
  f.bind(copy);
  f.product.applyRadiometric(copy, true, 6);
  // Every reading 0: sensitivity 2; exposure 2 x (0.5 - 0.00118125).
  EXPECT_DOUBLE_EQ((600.0 / 2.0) / (2 * (0.5 - 0.00118125)), copy.getGenericMeasurement(0).getSignal(0, 100));
  // The copy has its own signals: calibrating it leaves the state it came from at the original
  // counts.
  EXPECT_EQ(600.0, state.signal(0, 6, 100));
  EXPECT_EQ(std::vector<LogRecord>({{",", ",", "SUCCESS", "Radiometric calibration applied for channel 6.", ""}}),
            logRecords(log.text()));
}

TEST(Level1bProductRadiometric, EachStateKindUsesItsTablesAndAngles) {
  struct Case {
    const char* name;
    int mdsType;
    double sensitivity;  // at ESM mean 5, ASM mean 10
  };
  const Case cases[] = {
      {"NADIR: 2 + 2 x 0.5", PelvaneSample::NADIR, 3.0},
      {"LIMB: 2 + (6 - 2) x 0.5", PelvaneSample::LIMB, 4.0},
      {"OCCULTATION: 102 + (106 - 102) x 0.5", PelvaneSample::OCCULTATION, 104.0},
      {"MONITORING: the nadir table at its own ESM reading", PelvaneSample::MONITORING, 3.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    Fixture f;
    // Two readouts in one group of integration time 2: ESM readings 6 and 14, ASM 16 and 24.
    // Co-adding 2 of 1/16 s: period 2, exposure 0.125.
    InMemoryState state(stateDescription(c.mdsType, 1, 0.5f, {2, 1}, {cluster(1, 0, 1, 0.0625f, 2, 2)}), 2);
    f.bind(state.state());
    state.fillSignal(0, 0, 1, 1000.0);
    // The group's means are ESM 10 and ASM 20, which give the angles 5 and 10. Using only the
    // closing readout would give an ESM angle of 7 and a nadir sensitivity of 3.4 instead of 3, so
    // the expected values prove the averaging.
    state.setMirrors(0, 6.0, 16.0);
    state.setMirrors(1, 14.0, 24.0);
    f.product.applyRadiometric(state.state(), false, 0);
    // Readout 0 does not complete the cluster's period of 2, so its signal stays as it was; only
    // the readout that closes the group is divided.
    EXPECT_EQ(1000.0, state.signal(0, 0, 0));
    EXPECT_DOUBLE_EQ((1000.0 / c.sensitivity) / 0.125, state.signal(1, 0, 0));
  }
}

// Both clusters have co-adding 1 and an exposure of 1 s, so the result is the count over the
// sensitivity alone. For the limb case channel 1 gives 120 / (1 / 4) = 480 and channel 2, without
// the bit, 120 / 1 = 120. Dividing the sensitivity therefore raises the signal. The nadir and limb
// factors differ, so taking the wrong vector fails.
TEST(Level1bProductRadiometric, MFactorsDivideTheSensitivityOfTheirChannels) {
  struct Case {
    const char* name;
    int mdsType;
    bool inUse;
    bool requested;
    double nadir;
    double limb;
    double channel1;  // sensitivity divisor of channel 1 (word with the m-factor bit)
  };
  const Case cases[] = {
      {"no m-factors", PelvaneSample::NADIR, false, true, 2.0, 4.0, 1.0},
      {"m-factors 1.0 equal none", PelvaneSample::NADIR, true, true, 1.0, 1.0, 1.0},
      {"NADIR divides by the nadir vector", PelvaneSample::NADIR, true, true, 2.0, 4.0, 2.0},
      {"LIMB divides by the limb vector", PelvaneSample::LIMB, true, true, 2.0, 4.0, 4.0},
      {"OCCULTATION divides by the limb vector", PelvaneSample::OCCULTATION, true, true, 2.0, 4.0, 4.0},
      {"MONITORING never uses m-factors", PelvaneSample::MONITORING, true, true, 2.0, 4.0, 1.0},
      {"not requested", PelvaneSample::NADIR, true, false, 2.0, 4.0, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    Fixture f;
    if (c.inUse) f.useMFactors(c.nadir, c.limb);
    // The switch, the valid vectors and the channel's bit are all needed at once: the cases clear
    // the first two in turn, and channel 2 lacks the third throughout.
    f.flags.mFactors = c.requested;
    f.product.channelFlagWords[1] = RADIOMETRIC_WORD;  // channel 2 without the m-factor bit
    InMemoryState state(
        stateDescription(c.mdsType, 1, 0.5f, {16}, {cluster(1, 0, 1, 1.0f, 16, 1), cluster(2, 0, 1, 1.0f, 16, 1)}), 1);
    f.bind(state.state());
    state.fillSignal(0, 0, 1, 120.0);
    state.fillSignal(1, 0, 1, 120.0);
    f.product.applyRadiometric(state.state(), false, 0);
    // Every reading 0: ESM mean 0, ASM mean 0; nadir sensitivity 2, limb 1, occultation 101.
    const double s = c.mdsType == PelvaneSample::LIMB ? 1.0 : c.mdsType == PelvaneSample::OCCULTATION ? 101.0 : 2.0;
    EXPECT_DOUBLE_EQ(120.0 / (s / c.channel1), state.signal(0, 0, 0));
    EXPECT_DOUBLE_EQ(120.0 / s, state.signal(0, 1, 0));
  }
}

// The record is tied to readout index 3 and says nothing about whether factors were applied: a
// state of one readout has its sensitivities divided too, but logs no such record. With three
// readouts the indices end at 2, hence only the closing record. With eight, neither the later
// readouts nor the second integration time, whose group also closes at readout 3, may add another.
TEST(Level1bProductRadiometric, MFactorRecordOnlyAtTheFourthShortestReadout) {
  struct Case {
    const char* name;
    std::vector<std::uint16_t> times;
    std::uint16_t readouts;
    bool perChannel;
    std::vector<std::string> records;
  };
  const std::string done = "Radiometric calibration applied for ";
  const Case cases[] = {
      {"three readouts: none", {1}, 3, false, {done + "current state."}},
      {"five readouts: one per divided channel",
       {1},
       5,
       false,
       {"M-factors applied for channel 0 of current state.", "M-factors applied for channel 2 of current state.",
        done + "current state."}},
      {"readout 3 closes a group of the longer time too: still once",
       {2, 1},
       8,
       false,
       {"M-factors applied for channel 0 of current state.", "M-factors applied for channel 2 of current state.",
        done + "current state."}},
      {"per channel: the request's channel", {1}, 5, true, {"M-factors applied for channel 8.", done + "channel 2."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log(0);
    Fixture f;
    f.useMFactors(2.0, 2.0);
    // Divided: channels 0 and 2. Channel 1 lacks the m-factor bit, channel 3 is deselected, 4 to 7 lack it.
    for (std::uint16_t ch : {1, 4, 5, 6, 7}) f.product.channelFlagWords[ch] = RADIOMETRIC_WORD;
    f.product.channelMask[3] = false;
    InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.5f, c.times,
                                         {cluster(1, 0, 1, 0.0625f, 1, 1), cluster(3, 0, 1, 0.0625f, 1, 1)}),
                        c.readouts);
    Level1b::Level1bNadirState copy;
    if (c.perChannel) {
      state.nadir()->copyChannelTo(copy, 2);
      f.bind(copy);
      f.product.applyRadiometric(copy, true, 2);
    } else {
      f.bind(state.state());
      f.product.applyRadiometric(state.state(), false, 0);
    }
    // The descriptions are compared as a whole list, so extra records, missing ones and a changed
    // order all fail. The m-factor records must precede the closing one.
    std::vector<std::string> descriptions;
    for (const LogRecord& r : logRecords(log.text())) descriptions.push_back(r.description);
    EXPECT_EQ(c.records, descriptions);
  }
}

TEST(Level1bProductRadiometric, RefusesAStateBeforeChangingIt) {
  struct Refusal {
    const char* name;
    std::vector<std::uint16_t> times;
    std::uint16_t coAdding;
    int sunIndexChannel;  // -1: none changed
    std::string description;
  };
  // The last integration time listed is taken as the shortest, so a list must not rise towards its
  // end: {1, 2} makes 2 the shortest, and entry 0 then falls below it. Co-adding 0 gives the
  // period floor(0 x 0.0625 x 16 + 0.5) = 0. The sun index is checked for channel 6 although the
  // only cluster lies in channel 1.
  const Refusal refusals[] = {
      {"shortest integration time 0", {0}, 1, -1, "Shortest integration time of the state is 0"},
      {"co-adding 0", {1}, 0, -1, "Readout period 0 of cluster 0 (from 0): co-adding 0, exposure time 0.062500 s"},
      {"an integration time below the shortest",
       {1, 2},
       1,
       -1,
       "Integration time 1 of entry 0 (from 0) is shorter than the shortest, 2"},
      {"sun reference index 5 with one spectrum",
       {1},
       1,
       6,
       "No sun reference spectrum for channel 6 (from 0): index 5, 1 spectra held"},
  };
  LogCapture log;
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    Fixture f;
    InMemoryState state(
        stateDescription(PelvaneSample::NADIR, 1, 0.5f, r.times, {cluster(1, 0, 1, 0.0625f, 1, r.coAdding)}), 2);
    f.bind(state.state());
    state.fillSignal(0, 0, 1, 1.0);
    // A bad sun reference index is reported as out of range, the other cases as an invalid input
    // file, so the two branches expect different exception types.
    if (r.sunIndexChannel >= 0) {
      f.product.instrumentParam.sunReferenceIndex[r.sunIndexChannel] = 5;
      const Generic::GenericException e = PelvaneTest::expectThrown<Generic::OutOfRangeException>(
          [&] { f.product.applyRadiometric(state.state(), false, 0); }, r.description);
      EXPECT_EQ("$Revision: 8165 $_src/classes/Level1b/L1Product/Level1bProduct_3420", e.getErrNum());
    } else {
      PelvaneTest::expectThrown<Generic::InvalidL1FileException>(
          [&] { f.product.applyRadiometric(state.state(), false, 0); }, r.description);
    }
    // Both readouts must still hold 1.0. A check made only on reaching the faulty readout or
    // channel could leave the state partly calibrated, and a later attempt would divide those
    // values twice.
    EXPECT_EQ(1.0, state.signal(0, 0, 0));
    EXPECT_EQ(1.0, state.signal(1, 0, 0));
  }
}

// A nadir state of integration times 4 and 2 with a cluster of 0.5 s and co-adding 1, period
// floor(1 x 0.5 x 16 + 0.5) = 8: no pass reads it out. Where the step would use it the state is refused before
// anything changes; where not, the other cluster is calibrated and the one of period 8 keeps its counts.
TEST(Level1bProductRadiometric, ClusterOfNoIntegrationTimeIsRefusedOnlyWhereUsed) {
  struct Case {
    const char* name;
    std::function<void(Level1bProduct&)> edit;
    bool refused;
  };
  // The masks use different indices that happen to agree here: clusterMask[1] is the second
  // cluster in the state, channelFlagWords[1] is channel 2, in which that cluster lies.
  const Case cases[] = {
      {"selected, with the radiometric bit", [](Level1bProduct&) {}, true},
      {"deselected in clusterMask", [](Level1bProduct& p) { p.clusterMask[1] = false; }, false},
      {"its channel without the radiometric bit", [](Level1bProduct& p) { p.channelFlagWords[1] = M_FACTOR_WORD; },
       false},
  };
  LogCapture log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    c.edit(f.product);
    // Cluster 0: channel 1, co-adding 1 of 1/8 s, period 2 (the shortest), exposure 0.125.
    InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {4, 2},
                                         {cluster(1, 0, 1, 0.125f, 2, 1), cluster(2, 0, 1, 0.5f, 8, 1)}),
                        2);
    f.bind(state.state());
    state.fillSignal(0, 0, 1, 1.0);
    state.fillSignal(1, 0, 1, 1.0);
    // stateDescription gives the state id 8.
    if (c.refused) {
      const Generic::GenericException e = PelvaneTest::expectThrown<Generic::InvalidL1FileException>(
          [&] { f.product.applyRadiometric(state.state(), false, 0); },
          "Readout period 8 of cluster 1 (from 0) is none of the integration times of state id 8: 4, 2 (1/16 s)");
      EXPECT_EQ("Level1b.L1Product.Level1bProduct", e.getSubsystem());
      EXPECT_EQ("$Revision: 8165 $_src/classes/Level1b/L1Product/Level1bProduct_3160", e.getErrNum());
      EXPECT_EQ("Check input file.", e.getAction());
      EXPECT_EQ(Generic::SEVERITY_ERROR, e.getSeverity());
    } else {
      f.product.applyRadiometric(state.state(), false, 0);
    }
    // Every reading 0: sensitivity 2, so (1 / 2) / 0.125 = 4 in each readout.
    for (std::uint16_t i = 0; i < 2; ++i) {
      SCOPED_TRACE(i);
      // Cluster 0 is valid and comes before the faulty one. Its unchanged 1.0 after a refusal
      // shows that all used clusters are checked before the first division.
      EXPECT_EQ(c.refused ? 1.0 : 4.0, state.signal(i, 0, 0));
      EXPECT_EQ(1.0, state.signal(i, 1, 0));
    }
  }
}

TEST(Level1bProductRadiometric, PmdValuesAreNormalisedByTheSunsMeanPmd) {
  struct Case {
    const char* name;
    double meanPmd;
    double value;
    double once;
  };
  // The divisor is 0.03125 x mean x 40 = 1.25 x mean, so 25 / 1.25 = 20 and 5 / 0.625 = 8. These
  // results are exact in binary, which allows EXPECT_EQ. A mean of 0 is not refused: the division
  // gives infinity and the step still logs success.
  const Case cases[] = {
      {"mean 1.0 divides by 1.25", 1.0, 25.0, 20.0},
      {"mean 0.5 divides by 0.625", 0.5, 5.0, 8.0},
      {"mean 0 gives an infinite value", 0.0, 1.0, INFINITY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log(0);
    Level1bProduct product;
    product.sunReferenceSpectra.resize(2);
    product.sunReferenceSpectra[0].meanPmd.assign(7, c.meanPmd);
    product.sunReferenceSpectra[1].meanPmd.assign(7, 99.0);  // only spectrum 0 counts
    PelvaneSample::State description = stateDescription(PelvaneSample::NADIR, 1, 0.5f, {1}, {});
    // The state's count of PMD readouts, not the length of integratedPmds, limits the loop: the
    // vector below gets three entries so that the third can show it is left alone.
    description.numPmd = 2;
    InMemoryState state(description, 1);
    state.state().integratedPmds.assign(3, Level1b::PmdValues());
    for (std::size_t j = 0; j < 3; ++j) state.state().integratedPmds[j].values.assign(7, c.value);
    state.state().radiancePmds.assign(2, Level1b::PmdValues());
    state.state().radiancePmds[0].values.assign(7, c.value);
    product.applyRadiometricPmd(state.state(), false, 0);
    for (int k = 0; k < 7; ++k) {
      EXPECT_EQ(c.once, state.state().integratedPmds[0].values[k]);
      EXPECT_EQ(c.once, state.state().integratedPmds[1].values[k]);
      EXPECT_EQ(c.value, state.state().integratedPmds[2].values[k]);  // beyond the state's PMD readouts
      EXPECT_EQ(c.value, state.state().radiancePmds[0].values[k]);
    }
    // Twice normalises twice.
    product.applyRadiometricPmd(state.state(), true, 4);
    EXPECT_EQ(c.once / (0.03125 * c.meanPmd * 40.0), state.state().integratedPmds[1].values[6]);
    const std::vector<LogRecord> expected = {
        {",", ",", "SUCCESS", "Radiometric PMD sun normalise applied for current state.", ""},
        {",", ",", "SUCCESS", "Radiometric PMD sun normalise applied for channel 4.", ""}};
    EXPECT_EQ(expected, logRecords(log.text()));
  }
}

TEST(Level1bProductRadiometric, DivisorsAreEvaluatedInTheirWrittenOrder) {
  LogCapture log;
  // (0.03125 x M) x 40 with M = 1e308 is 1.25e308; 0.03125 x (M x 40) would overflow to infinity.
  Level1bProduct product;
  product.sunReferenceSpectra.resize(1);
  product.sunReferenceSpectra[0].meanPmd.assign(7, 1e308);
  PelvaneSample::State description = stateDescription(PelvaneSample::NADIR, 1, 0.5f, {1}, {});
  description.numPmd = 1;
  InMemoryState pmdState(description, 1);
  pmdState.state().integratedPmds.assign(1, Level1b::PmdValues());
  pmdState.state().integratedPmds[0].values.assign(7, 1.25e308);
  product.applyRadiometricPmd(pmdState.state(), false, 0);
  EXPECT_DOUBLE_EQ(1.0, pmdState.state().integratedPmds[0].values[3]);

  // (signal / P) / f with signal 1e300, P 1e306 and f = 1000 x 1 s is 1e-9; signal / (P x f) would divide by
  // infinity and give 0. Co-adding 1000 of 1 s: period 16000.
  Fixture f;
  // Both ESM records get the same value, so the interpolated sensitivity is 1e306 at whatever
  // mirror angle the state has.
  for (Level1b::RadSensParamNadir& record : f.product.radSensNadir) Fixture::fill(record, 1e306);
  InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {16000}, {cluster(1, 0, 1, 1.0f, 16000, 1000)}),
                      1);
  f.bind(state.state());
  state.setSignal(0, 0, 0, 1e300);
  f.product.applyRadiometric(state.state(), false, 0);
  EXPECT_DOUBLE_EQ(1e-9, state.signal(0, 0, 0));
}

// The cases build on one another through the shared product: first no spectrum at all, then one
// whose mean values are not needed, then seven values, then six. Reordering them would change
// which failure is met first.
TEST(Level1bProductRadiometric, PmdNormalisationEdges) {
  LogCapture log(0);
  Level1bProduct product;
  // No sun spectrum: refused, whatever the state.
  PelvaneSample::State monitoringDescription = stateDescription(PelvaneSample::MONITORING, 1, 0.5f, {0}, {});
  monitoringDescription.numPmd = 0;
  InMemoryState monitoring(monitoringDescription, 1);
  const Generic::GenericException e = PelvaneTest::expectThrown<Generic::InvalidL1FileException>(
      [&] { product.applyRadiometricPmd(monitoring.state(), false, 0); },
      "No sun reference spectrum in the product for the PMD sun normalisation");
  EXPECT_EQ("$Revision: 8165 $_src/classes/Level1b/L1Product/Level1bProduct_3520", e.getErrNum());
  // A refused call must not leave a success record behind; the record is written only once the
  // step has finished.
  EXPECT_EQ(0, log.count());
  // A state without PMD readouts only logs.
  product.sunReferenceSpectra.resize(1);
  product.applyRadiometricPmd(monitoring.state(), false, 0);
  EXPECT_TRUE(monitoring.state().integratedPmds.empty());
  EXPECT_EQ("Radiometric PMD sun normalise applied for current state.", logRecords(log.text()).back().description);
  // More PMD readouts than values: the ones before keep their new values.
  product.sunReferenceSpectra[0].meanPmd.assign(7, 1.0);
  PelvaneSample::State description = stateDescription(PelvaneSample::NADIR, 1, 0.5f, {1}, {});
  description.numPmd = 2;
  InMemoryState state(description, 1);
  state.state().integratedPmds.assign(1, Level1b::PmdValues());
  state.state().integratedPmds[0].values.assign(7, 25.0);
  PelvaneTest::expectAssertion(
      "src/classes/Level1b/L1Product/GenericLevel1bState_202: failed assertion `_idx < integratedPmds.size()'",
      [&] { product.applyRadiometricPmd(state.state(), false, 0); });
  // Entry 0 was divided, 25 / 1.25 = 20, before the missing entry 1 stopped the loop. Unlike the
  // refusals of applyRadiometric, this failure leaves the state partly changed.
  EXPECT_EQ(20.0, state.state().integratedPmds[0].values[0]);
  // A spectrum with fewer than 7 mean PMD values.
  product.sunReferenceSpectra[0].meanPmd.resize(6);
  PelvaneTest::expectAssertion(
      "src/classes/Level1b/Calibration/SunReferenceSpectrum_302: failed assertion `_pmdNo < meanPmd.size()'",
      [&] { product.applyRadiometricPmd(state.state(), false, 0); });
  // The value is still 20 and not 16: the missing seventh mean value is met before any PMD value
  // of the readout is divided.
  EXPECT_EQ(20.0, state.state().integratedPmds[0].values[0]);
}

TEST(Level1bProductRadiometric, SensitivityFollowsTheWavelengthsOfTheStatesPhase) {
  // Spectral calibrations valid from phases 0.1, 0.4 and 0.7 put pixel p at 300 + 0.25 r + p (record r);
  // the sensitivity is 1 + (w - 300) on the key-data grid 300 + p, so pixel 10 of a state calibrated on
  // record r has the sensitivity 11 + 0.25 r, and a signal of 100 times it becomes 100.
  struct Case {
    double phase;
    int record;
  };
  // A record holds from its own phase, inclusive, up to the next one, as 0.4 and 0.69 show for
  // record 1. Phase 0.05 lies before the first record and uses record 0. For 0.69 pixel 10 lies at
  // 310.25, its sensitivity is 11.25, and the signal 1125 becomes 100.
  const Case cases[] = {{0.05, 0}, {0.1, 0}, {0.3, 0}, {0.4, 1}, {0.69, 1}, {0.7, 2}, {0.95, 2}};
  LogCapture log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    Fixture f;
    for (int r = 0; r < 3; ++r) {
      Level1b::SpectralCalibration calibration;
      calibration.orbitPhase = 0.1 + 0.3 * r;
      for (std::uint16_t ch = 0; ch < 8; ++ch) {
        calibration.polynomials[ch] = Generic::Polynomial(2);
        calibration.polynomials[ch].setCoefficient(0, 300.0 + 0.25 * r);
        calibration.polynomials[ch].setCoefficient(1, 1.0);
      }
      f.product.spectralCalibrations.push_back(calibration);
    }
    for (Level1b::RadSensParamNadir& record : f.product.radSensNadir) {
      for (std::uint16_t p = 0; p < 1024; ++p) record.sensitivity[0][p] = 1.0 + p;
    }
    // The step works with currentWavelength, so it has to be set before the call. The phase is
    // passed as the double of the case: as a float, 0.7 is about 0.69999999 and would fall just
    // short of record 2.
    f.product.currentWavelength = f.product.getWavelength(c.phase);
    InMemoryState state(
        stateDescription(PelvaneSample::NADIR, 1, static_cast<float>(c.phase), {16}, {cluster(1, 10, 1, 1.0f, 16, 1)}),
        1);
    f.bind(state.state());
    state.setSignal(0, 0, 10, 100.0 * (11.0 + 0.25 * c.record));
    f.product.applyRadiometric(state.state(), false, 0);
    EXPECT_EQ(100.0, state.signal(0, 0, 10));
  }
}

TEST(Level1bProductRadiometric, SensitivityGoesOntoThePixelWavelengthsAfterTheMFactors) {
  struct Case {
    const char* name;
    bool skip;
    std::uint16_t sunIndex;
    bool mFactors;       // m-factor 1 at key pixel 10, 4 at key pixel 11
    double sensitivity;  // at state pixel 10, wavelength 310.5
  };
  // Sensitivity 1 + p on the key-data grid; spectrum 0 puts key pixel p at 300 + p, spectrum 1 at 299.5 + p.
  const Case cases[] = {
      {"half way between key pixels 10 (11) and 11 (12)", false, 0, false, 11.5},
      {"skipped: key pixel 10 as it is", true, 0, false, 11.0},
      {"sun reference index 1: key pixel 11 lies at 310.5", false, 1, false, 12.0},
      {"m-factors first: 11 / 1 and 12 / 4, then half way", false, 0, true, 7.0},
  };
  LogCapture log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    Level1b::SunReferenceSpectrum shifted;
    for (std::uint16_t p = 0; p < 1024; ++p) {
      shifted.wavelength[0][p] = 299.5 + p;
      f.product.currentWavelength[0][p] = 300.5 + p;
      for (Level1b::RadSensParamNadir& record : f.product.radSensNadir) record.sensitivity[0][p] = 1.0 + p;
    }
    f.product.sunReferenceSpectra.push_back(shifted);
    f.product.instrumentParam.sunReferenceIndex[0] = c.sunIndex;
    f.product.instrumentParam.skipWavelengthInterpolation[0] = c.skip;
    if (c.mFactors) {
      f.useMFactors(1.0, 1.0);
      f.product.mFactorsNadir[11] = 4.0;
    }
    // Co-adding 2 of 0.5 s: period 16, exposure 1.
    InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {16}, {cluster(1, 10, 1, 0.5f, 16, 2)}), 1);
    f.bind(state.state());
    state.setSignal(0, 0, 10, 1000.0);
    f.product.applyRadiometric(state.state(), false, 0);
    EXPECT_DOUBLE_EQ(1000.0 / c.sensitivity, state.signal(0, 0, 10));
  }
}

// With no measurements the steps must return before any check: the empty list has no shortest
// integration time, co-adding is 0, and pixels 1000 to 1099 run past the 1024 of a channel. Both
// steps still log success.
TEST(Level1bProductRadiometric, GroupedStepsLeaveAStateWithoutMeasurementsAlone) {
  LogCapture log(0);
  // No INSTRUMENT_PARAMS, no integration times, a cluster beyond the detector: nothing is looked at.
  Level1bProduct product;
  InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {}, {cluster(1, 1000, 100, 0.25f, 4, 0)}), 0);
  product.applyPolarisation(state.state(), false, 0);
  product.applyRadiometric(state.state(), true, 2);
  const std::vector<LogRecord> expected = {{",", ",", "SUCCESS", "Polarisation applied for current state.", ""},
                                           {",", ",", "SUCCESS", "Radiometric calibration applied for channel 2.", ""}};
  EXPECT_EQ(expected, logRecords(log.text()));
}
