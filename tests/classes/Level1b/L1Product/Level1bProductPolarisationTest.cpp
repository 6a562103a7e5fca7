#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "classes/Generic/GenericException.h"
#include "classes/Level1b/L1Product/Level1bProduct.h"
#include "support/ExpectThrown.h"
#include "support/InMemoryState.h"
#include "support/LogRecords.h"
#include "support/TestFiles.h"

using Level1b::ChannelCalibrationInfo;
using Level1b::Level1bProduct;
using Level1b::PolarisationPoint;
using Level1b::PolarisationPoints;
using Level1b::PolarisationValues;
using PelvaneTest::cluster;
using PelvaneTest::InMemoryState;
using PelvaneTest::LogCapture;
using PelvaneTest::LogRecord;
using PelvaneTest::logRecords;
using PelvaneTest::stateDescription;

namespace {

constexpr std::uint16_t POLARISATION_WORD = 0x0002;

// A record with every point invalid and the model absent.
PolarisationValues emptyRecord() {
  PolarisationValues pv;
  pv.qError.fill(-1.0);
  pv.uError.fill(-1.0);
  pv.curveParameters.fill(-99.0);
  for (std::size_t r = 0; r < pv.wavelength.size(); ++r) pv.wavelength[r] = 400.0 + 20.0 * r;
  return pv;
}

// Point 1 alone is valid, for Q with value q and for U with value u: padded to five points of one value, the
// Akima curve is that value at every pixel.
PolarisationValues pointRecord(double q, double u) {
  PolarisationValues pv = emptyRecord();
  pv.q[1] = q;
  pv.qError[1] = 0.01;
  pv.u[1] = u;
  pv.uError[1] = 0.01;
  return pv;
}

// Sensitivities mu2 = 0.5 and mu3 = 0.25 at every angle and pixel on a nadir grid of ESM 0 and 10; key data
// and pixels on the same wavelengths 300 + p; ESM terms 0.5 x reading; one entry per channel; the
// polarisation bit for every channel.
struct Fixture {
  Fixture() {
    Level1b::InstrumentParam& param = product.instrumentParam;
    param.read(PelvaneTest::keyDataRecords("INSTRUMENT_PARAMS"));
    param.esmOffset = 360.0;
    param.asmOffset = 360.0;
    param.polarisationModelSpan = 300.0;
    param.excludedPolarisationPoints.assign(12, false);
    param.skipWavelengthInterpolation.assign(8, false);
    param.sunReferenceIndex.assign(8, 0);
    Level1b::SunReferenceSpectrum spectrum;
    for (std::uint16_t c = 0; c < 8; ++c) {
      for (std::uint16_t p = 0; p < 1024; ++p) {
        spectrum.wavelength[c][p] = 300.0 + p;
        product.currentWavelength[c][p] = 300.0 + p;
      }
      product.calibrationInfos.emplace(c, ChannelCalibrationInfo(c, c, &flags, nullptr));
      product.channelFlagWords[c] = POLARISATION_WORD;
    }
    product.sunReferenceSpectra.push_back(spectrum);
    product.polSensNadirGrid.esmAngles = {0.0, 10.0};
    product.polSensNadirGrid.esmOrder = {0, 1};
    product.polSensNadir.resize(2);
    setMu(0.5, 0.5, 0.25);
  }
  // mu2 at ESM 0 and 10, mu3 everywhere.
  void setMu(double mu2At0, double mu2At10, double mu3) {
    for (std::uint16_t c = 0; c < 8; ++c) {
      product.polSensNadir[0].mu2[c].assign(1024, mu2At0);
      product.polSensNadir[1].mu2[c].assign(1024, mu2At10);
      product.polSensNadir[0].mu3[c].assign(1024, mu3);
      product.polSensNadir[1].mu3[c].assign(1024, mu3);
    }
  }
  CalibrationFlags flags;
  Level1bProduct product;
};

// The same record in every slot of every readout.
void fillRecords(InMemoryState& state, std::uint16_t readouts, std::uint16_t slots,
                 const std::function<PolarisationValues(std::uint16_t, std::uint16_t)>& record) {
  for (std::uint16_t i = 0; i < readouts; ++i) {
    for (std::uint16_t slot = 0; slot < slots; ++slot) state.setPolarisation(i, slot, record(i, slot));
  }
}

// The points of a list, in order.
void expectPoints(const PolarisationPoints& expected, const PolarisationPoints& actual) {
  ASSERT_EQ(expected.size(), actual.size());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(expected[k].wavelength, actual[k].wavelength) << k;
    EXPECT_EQ(expected[k].value, actual[k].value) << k;
  }
}

}  // namespace

TEST(Level1bProductPolarisation, EachPassCorrectsTheReadoutsOfItsIntegrationTime) {
  LogCapture log(0);
  Fixture f;
  // Clusters of integration times 16, 4 and 1 on channel 1, pixels 0, 1 and 2.
  InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {16, 4, 1},
                                       {cluster(1, 0, 1, 0.0625f, 16, 16), cluster(1, 1, 1, 0.0625f, 4, 4),
                                        cluster(1, 2, 1, 0.0625f, 1, 1)}),
                      16);
  state.fillSignal(0, 0, 3, 1.0);
  // Q of the record of readout i and slot s: 0.1 (s + 1) + 0.001 i; U 0.
  auto q = [](std::uint32_t i, std::uint32_t slot) { return 0.1 * (slot + 1) + 0.001 * i; };
  fillRecords(state, 16, 3, [&](std::uint16_t i, std::uint16_t slot) { return pointRecord(q(i, slot), 0.0); });
  f.product.applyPolarisation(state.state(), false, 0);
  for (std::uint16_t i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    // Integration time 16: slot 2, the group's first readout 0, at readout 15 only.
    EXPECT_EQ(i == 15 ? 1.0 / (1.0 + 0.5 * q(0, 2)) : 1.0, state.signal(i, 0, 0));
    // Integration time 4: slot 1, the record of readout i - 3, at readouts 3, 7, 11, 15.
    EXPECT_EQ(i % 4 == 3 ? 1.0 / (1.0 + 0.5 * q(i - 3, 1)) : 1.0, state.signal(i, 0, 1));
    // Integration time 1: slot 0, its own record, at every readout.
    EXPECT_EQ(1.0 / (1.0 + 0.5 * q(i, 0)), state.signal(i, 0, 2));
  }
  EXPECT_EQ(std::vector<LogRecord>({{",", ",", "SUCCESS", "Polarisation applied for current state.", ""}}),
            logRecords(log.text()));
}

TEST(Level1bProductPolarisation, PointsAndModelMakeTheCurves) {
  struct Case {
    const char* name;
    std::function<void(PolarisationValues&, Level1b::InstrumentParam&)> edit;
    double expected;  // signal of 1.0 after the correction, mu2 = 0.5, mu3 = 0.25
  };
  // The model with P1 = 0 is flat: e = 1, y = P2 / 4 + P0; its U is y x u[0] / q[0].
  auto model = [](double p0, double p2) {
    return [p0, p2](PolarisationValues& pv, Level1b::InstrumentParam&) {
      pv.curveParameters = {p0, 0.0, p2};
      pv.q[0] = 2.0;
      pv.u[0] = 1.0;
    };
  };
  const Case cases[] = {
      {"all points invalid, no model: unchanged", [](PolarisationValues&, Level1b::InstrumentParam&) {}, 1.0},
      {"Q = U = 0 leaves the signal", [](PolarisationValues& pv, Level1b::InstrumentParam&) { pv = pointRecord(0, 0); },
       1.0},
      {"Q 0.4 and U 0.8: 1 / (1 + 0.2 + 0.2)",
       [](PolarisationValues& pv, Level1b::InstrumentParam&) { pv = pointRecord(0.4, 0.8); }, 1.0 / 1.4},
      {"U point invalid: Q alone",
       [](PolarisationValues& pv, Level1b::InstrumentParam&) {
         pv = pointRecord(0.4, 0.8);
         pv.uError[1] = -1.0;
       },
       1.0 / 1.2},
      {"an excluded point never enters",
       [](PolarisationValues& pv, Level1b::InstrumentParam& param) {
         pv = pointRecord(0.4, 0.8);
         param.excludedPolarisationPoints[1] = true;
       },
       1.0},
      {"model P0 1, P2 2: y 1.5, U 0.75", model(1.0, 2.0), 1.0 / (1.0 + 0.5 * 1.5 + 0.25 * 0.75)},
      {"P2 -98.5 truncates to -98: present, y = 26 - 24.625", model(26.0, -98.5),
       1.0 / (1.0 + 0.5 * 1.375 + 0.25 * 0.6875)},
      {"P2 -100.0 truncates to -100: present, y = 26 - 25", model(26.0, -100.0), 1.0 / (1.0 + 0.5 * 1.0 + 0.25 * 0.5)},
      {"P2 -99.0 marks the model absent", model(26.0, -99.0), 1.0},
      {"P2 -99.5 marks the model absent", model(26.0, -99.5), 1.0},
      {"P0 -99.0 marks the model absent", model(-99.0, 1.0), 1.0},
      // The 0.01 taken off first: -98.995 - 0.01 truncates to -99, -98.985 - 0.01 to -98.
      {"P2 -98.995 marks the model absent", model(26.0, -98.995), 1.0},
      {"P2 -98.985 is present, y = 26 - 24.74625", model(26.0, -98.985), 1.0 / (1.0 + 0.5 * 1.25375 + 0.25 * 0.626875)},
      // Closer to the margin: -98.992 - 0.01 = -99.002 truncates to -99, -98.988 - 0.01 = -98.998 to -98. A margin
      // of 0.005 would keep -98.992 (-98.997 truncates to -98).
      {"P2 -98.992 marks the model absent", model(26.0, -98.992), 1.0},
      {"P2 -98.988 is present, y = 26 - 24.747", model(26.0, -98.988), 1.0 / (1.0 + 0.5 * 1.253 + 0.25 * 0.6265)},
      {"q[0] = 0: no model",
       [&](PolarisationValues& pv, Level1b::InstrumentParam& param) {
         model(1.0, 2.0)(pv, param);
         pv.q[0] = 0.0;
       },
       1.0},
      {"point 0 excluded still starts the model",
       [&](PolarisationValues& pv, Level1b::InstrumentParam& param) {
         model(1.0, 2.0)(pv, param);
         param.excludedPolarisationPoints[0] = true;
       },
       1.0 / (1.0 + 0.5 * 1.5 + 0.25 * 0.75)},
  };
  LogCapture log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {1}, {cluster(2, 500, 2, 0.0625f, 1, 1)}), 1);
    state.fillSignal(1, 500, 2, 1.0);
    PolarisationValues pv = emptyRecord();
    c.edit(pv, f.product.instrumentParam);
    state.setPolarisation(0, 0, pv);
    f.product.applyPolarisation(state.state(), false, 0);
    EXPECT_DOUBLE_EQ(c.expected, state.signal(0, 1, 500));
    EXPECT_DOUBLE_EQ(c.expected, state.signal(0, 1, 501));
  }
}

TEST(Level1bProductPolarisation, ModelCurveRunsFromOneStepAboveItsOriginToTheSpan) {
  LogCapture log;
  Fixture f;
  // Model alone: E0 400, W 300, so step 10 and points at 410, 420, ..., 700; padded, the Q list starts at
  // 310 with y(410) and ends at 800 with y(700). U = (u[0] / q[0]) y = 0.5 y. Pixels lie at 300 + p.
  PolarisationValues pv = emptyRecord();
  pv.curveParameters = {0.1, 0.01, 0.4};
  pv.q[0] = 2.0;
  pv.u[0] = 1.0;
  auto y = [](double x) {
    const double e = std::exp(-(x - 400.0) * 0.01);
    return e * 0.4 / ((e + 1) * (e + 1)) + 0.1;
  };
  struct Case {
    const char* name;
    std::uint16_t pixel;
    double x;  // the model point whose value the curve takes there
  };
  const Case cases[] = {
      {"first padding point 310 carries the first model point 410", 10, 410.0},
      {"model point 450", 150, 450.0},
      {"last padding point 800 carries the last model point 700", 500, 700.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {1}, {cluster(1, c.pixel, 1, 0.0625f, 1, 1)}),
                        1);
    state.setSignal(0, 0, c.pixel, 1.0);
    state.setPolarisation(0, 0, pv);
    f.product.applyPolarisation(state.state(), false, 0);
    // mu2 0.5 x Q + mu3 0.25 x U = 0.625 y
    EXPECT_DOUBLE_EQ(1.0 / (1.0 + 0.625 * y(c.x)), state.signal(0, 0, c.pixel));
  }
}

TEST(Level1bProductPolarisation, SignalIsMultipliedByTheFactor) {
  LogCapture log;
  Fixture f;
  // Q = 96, U = 0, mu2 = 0.5: denominator 49. Signal 49 times f = 1 / 49 (rounded down) is 1 - 2^-53; a
  // division by 49 would give exactly 1.
  InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {1}, {cluster(2, 500, 1, 0.0625f, 1, 1)}), 1);
  state.setSignal(0, 1, 500, 49.0);
  state.setPolarisation(0, 0, pointRecord(96.0, 0.0));
  f.product.applyPolarisation(state.state(), false, 0);
  EXPECT_EQ(1.0 - 0x1p-53, state.signal(0, 1, 500));
}

TEST(Level1bProductPolarisation, PaddingSortsStablyAndExtendsBothEnds) {
  struct Case {
    const char* name;
    PolarisationPoints q;
    PolarisationPoints u;
    PolarisationPoints expectedQ;
    PolarisationPoints expectedU;
  };
  const Case cases[] = {
      {"one point becomes five",
       {{400.0, 0.3}},
       {},
       {{300.0, 0.3}, {350.0, 0.3}, {400.0, 0.3}, {450.0, 0.3}, {500.0, 0.3}},
       {}},
      {"equal wavelengths keep their order",
       {{500.0, 1.0}, {400.0, 2.0}, {500.0, 3.0}},
       {{450.0, -1.0}, {420.0, -2.0}},
       {{300.0, 2.0}, {350.0, 2.0}, {400.0, 2.0}, {500.0, 1.0}, {500.0, 3.0}, {550.0, 3.0}, {600.0, 3.0}},
       {{320.0, -2.0}, {370.0, -2.0}, {420.0, -2.0}, {450.0, -1.0}, {500.0, -1.0}, {550.0, -1.0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PolarisationPoints q = c.q;
    PolarisationPoints u = c.u;
    Level1b::padPolarisationPoints(u, q);
    expectPoints(c.expectedQ, q);
    expectPoints(c.expectedU, u);
    std::list<PolarisationPoint> qList(c.q.begin(), c.q.end());
    std::list<PolarisationPoint> uList(c.u.begin(), c.u.end());
    Level1b::padPolarisationPoints(uList, qList);
    expectPoints(c.expectedQ, PolarisationPoints(qList.begin(), qList.end()));
    expectPoints(c.expectedU, PolarisationPoints(uList.begin(), uList.end()));
  }
}

TEST(Level1bProductPolarisation, PointsAreBuiltFromWavelengthAndValueAndCompareByWavelength) {
  EXPECT_TRUE(PolarisationPoint(400.0, 1.0) == PolarisationPoint(400.0, 2.0));
  EXPECT_FALSE(PolarisationPoint(400.0, 1.0) < PolarisationPoint(400.0, 2.0));
  EXPECT_TRUE(PolarisationPoint(399.0, 5.0) < PolarisationPoint(400.0, 1.0));
  // A list filled in place pads like any other: 500 (1.0) and 400 (2.0) sort to 400, 500.
  std::list<PolarisationPoint> q;
  q.emplace_back(500.0, 1.0);
  q.emplace_back(400.0, 2.0);
  std::list<PolarisationPoint> u;
  Level1b::padPolarisationPoints(u, q);
  expectPoints({{300.0, 2.0}, {350.0, 2.0}, {400.0, 2.0}, {500.0, 1.0}, {550.0, 1.0}, {600.0, 1.0}},
               PolarisationPoints(q.begin(), q.end()));
  EXPECT_TRUE(u.empty());
}

TEST(Level1bProductPolarisation, SensitivitiesAtTheGroupsMeanAngleOnThePixelWavelengths) {
  struct Case {
    const char* name;
    double esmOffset;
    bool skip;
    double mu2;  // at pixel 10
  };
  // mu2 = mean ESM / 10 + p / 1024 on the key-data grid 300 + p; pixels at 300.5 + p. ESM readings 2, 4, 6,
  // 8: terms 1 to 4 with offset 360, mean 2.5; with offset 362, mean 4.5.
  const Case cases[] = {
      {"mean 2.5, interpolated half a pixel on", 360.0, false, 0.25 + 10.5 / 1024},
      {"mean 4.5 with the ESM offset", 362.0, false, 0.45 + 10.5 / 1024},
      {"pixel by pixel without interpolation", 360.0, true, 0.25 + 10.0 / 1024},
  };
  LogCapture log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.product.instrumentParam.esmOffset = c.esmOffset;
    f.product.instrumentParam.skipWavelengthInterpolation[0] = c.skip;
    for (std::uint16_t p = 0; p < 1024; ++p) {
      f.product.polSensNadir[0].mu2[0][p] = p / 1024.0;
      f.product.polSensNadir[1].mu2[0][p] = 1.0 + p / 1024.0;
      f.product.currentWavelength[0][p] = 300.5 + p;
    }
    InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {4, 1}, {cluster(1, 10, 1, 0.0625f, 4, 4)}), 4);
    state.fillSignal(0, 10, 1, 1.0);
    for (std::uint16_t i = 0; i < 4; ++i) state.setMirrors(i, 2.0 * (i + 1), 0.0);
    fillRecords(state, 4, 2, [](std::uint16_t, std::uint16_t) { return pointRecord(1.0, 0.0); });
    f.product.applyPolarisation(state.state(), false, 0);
    EXPECT_DOUBLE_EQ(1.0 / (1.0 + c.mu2), state.signal(3, 0, 10));
  }
}

TEST(Level1bProductPolarisation, EachStateKindUsesItsTablesAndAngles) {
  struct Case {
    const char* name;
    int mdsType;
    double signal;  // of 1.0 with Q = 1, U = 0: 1 / (1 + mu2)
  };
  // Nadir mu2 0.5 at ESM 0 and 1.5 at ESM 10: 1.0 at ESM 5. Limb mu2 0.1, 0.3 (ESM 0; ASM 0, 20) and 0.5,
  // 0.7 (ESM 10): at ESM 5, ASM 10 first along ASM 0.2 and 0.6, then 0.4. Occultation the limb values + 1.
  const Case cases[] = {
      {"NADIR", PelvaneSample::NADIR, 1.0 / 2.0},
      {"LIMB", PelvaneSample::LIMB, 1.0 / 1.4},
      {"OCCULTATION", PelvaneSample::OCCULTATION, 1.0 / 2.4},
      {"MONITORING is skipped", PelvaneSample::MONITORING, 1.0},
  };
  LogCapture log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.setMu(0.5, 1.5, 0.0);
    for (Level1b::EsmAsmAngleGrid* grid : {&f.product.polSensLimbGrid, &f.product.polSensOccultationGrid}) {
      grid->esmAngles = {0.0, 10.0};
      grid->esmOrder = {0, 1};
      grid->asmAngles = {0.0, 20.0};
      grid->asmOrder = {0, 1};
    }
    const double corner[2][2] = {{0.1, 0.3}, {0.5, 0.7}};
    f.product.polSensLimb.assign(2, std::vector<Level1b::PolSensParamLimb>(2));
    f.product.polSensOccultation.assign(2, std::vector<Level1b::PolSensParamLimb>(2));
    for (int e = 0; e < 2; ++e) {
      for (int a = 0; a < 2; ++a) {
        for (std::uint16_t ch = 0; ch < 8; ++ch) {
          f.product.polSensLimb[e][a].mu2[ch].assign(1024, corner[e][a]);
          f.product.polSensLimb[e][a].mu3[ch].assign(1024, 0.0);
          f.product.polSensOccultation[e][a].mu2[ch].assign(1024, corner[e][a] + 1.0);
          f.product.polSensOccultation[e][a].mu3[ch].assign(1024, 0.0);
        }
      }
    }
    // One group of integration time 2 (period floor(2 x 0.0625 x 16 + 0.5) = 2), closed by readout 1: ESM
    // readings 6 and 14 give terms 3 and 7, ASM readings 16 and 24 terms 8 and 12.
    InMemoryState state(stateDescription(c.mdsType, 1, 0.5f, {2, 1}, {cluster(1, 0, 1, 0.0625f, 2, 2)}), 2);
    state.fillSignal(0, 0, 1, 1.0);
    state.setMirrors(0, 6.0, 16.0);
    state.setMirrors(1, 14.0, 24.0);
    fillRecords(state, 2, 2, [](std::uint16_t, std::uint16_t) { return pointRecord(1.0, 0.0); });
    f.product.applyPolarisation(state.state(), false, 0);
    EXPECT_EQ(1.0, state.signal(0, 0, 0));
    EXPECT_DOUBLE_EQ(c.signal, state.signal(1, 0, 0));
  }
}

TEST(Level1bProductPolarisation, ChannelSelectionDecidesWhatIsCorrected) {
  LogCapture log;
  Fixture f;
  // Channel 1 without its bit, channel 2 without calibration entry (Q and U stay 0), channel 3 deselected
  // in channelMask (sensitivities stay 0), channel 4 corrected.
  f.product.channelFlagWords[0] = 0x0008;
  f.product.calibrationInfos.erase(1);
  f.product.channelMask[2] = false;
  InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {1},
                                       {cluster(1, 0, 1, 0.0625f, 1, 1), cluster(2, 0, 1, 0.0625f, 1, 1),
                                        cluster(3, 0, 1, 0.0625f, 1, 1), cluster(4, 0, 1, 0.0625f, 1, 1)}),
                      1);
  for (std::uint16_t c = 0; c < 4; ++c) state.fillSignal(c, 0, 1, 1.0);
  state.setPolarisation(0, 0, pointRecord(0.4, 0.8));
  f.product.applyPolarisation(state.state(), false, 0);
  EXPECT_EQ(1.0, state.signal(0, 0, 0));
  EXPECT_EQ(1.0, state.signal(0, 1, 0));
  EXPECT_EQ(1.0, state.signal(0, 2, 0));
  EXPECT_DOUBLE_EQ(1.0 / 1.4, state.signal(0, 3, 0));
}

TEST(Level1bProductPolarisation, PerChannelCopyCorrectsItsChannelZero) {
  LogCapture log(0);
  Fixture f;
  f.product.channelFlagWords.clear();  // no word is looked at
  InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {1},
                                       {cluster(4, 5, 1, 0.0625f, 1, 1), cluster(5, 5, 1, 0.0625f, 1, 1)}),
                      1);
  state.fillSignal(3, 5, 1, 1.0);
  state.setPolarisation(0, 0, pointRecord(0.4, 0.8));
  Level1b::Level1bNadirState copy;
  state.nadir()->copyChannelTo(copy, 3);
  f.product.applyPolarisation(copy, true, 3);
  EXPECT_DOUBLE_EQ(1.0 / 1.4, copy.getGenericMeasurement(0).getSignal(0, 5));
  EXPECT_TRUE(f.product.channelFlagWords.empty());
  EXPECT_EQ("Polarisation applied for channel 3.", logRecords(log.text()).back().description);
}

TEST(Level1bProductPolarisation, MonitoringStateIsSkipped) {
  LogCapture log(0);
  Fixture f;
  InMemoryState state(stateDescription(PelvaneSample::MONITORING, 1, 0.5f, {0}, {cluster(1, 0, 1, 0.25f, 4, 0)}), 2);
  state.fillSignal(0, 0, 1, 1.0);
  f.product.applyPolarisation(state.state(), false, 0);
  EXPECT_EQ(1.0, state.signal(1, 0, 0));
  const std::vector<LogRecord> expected = {{"Level1b.L1Product.Level1bProduct",
                                            "$Revision: 8165 $_src/classes/Level1b/L1Product/Level1bProduct_3204",
                                            "INFO", "Skipping polarisation correction for MONITORING", ""}};
  EXPECT_EQ(expected, logRecords(log.text()));
}

TEST(Level1bProductPolarisation, RefusesAStateBeforeChangingIt) {
  LogCapture log;
  struct Refusal {
    const char* name;
    std::vector<std::uint16_t> times;
    std::uint16_t coAdding;
    std::function<void(Level1bProduct&)> edit;
    std::string description;
    bool outOfRange;
  };
  const Refusal refusals[] = {
      {"shortest integration time 0",
       {0},
       1,
       [](Level1bProduct&) {},
       "Shortest integration time of the state is 0",
       false},
      {"co-adding 0",
       {1},
       0,
       [](Level1bProduct&) {},
       "Readout period 0 of cluster 0 (from 0): co-adding 0, exposure time 0.062500 s",
       false},
      {"sun reference index 5 with one spectrum",
       {1},
       1,
       [](Level1bProduct& p) { p.instrumentParam.sunReferenceIndex[3] = 5; },
       "No sun reference spectrum for channel 3 (from 0): index 5, 1 spectra held",
       true},
      {"excluded-point flags missing",
       {1},
       1,
       [](Level1bProduct& p) { p.instrumentParam.excludedPolarisationPoints.resize(11); },
       "No INSTRUMENT_PARAMS data set read from the product",
       false},
      {"no INSTRUMENT_PARAMS",
       {1},
       1,
       [](Level1bProduct& p) { p.instrumentParam = Level1b::InstrumentParam(); },
       "No INSTRUMENT_PARAMS data set read from the product",
       false},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    Fixture f;
    r.edit(f.product);
    InMemoryState state(
        stateDescription(PelvaneSample::NADIR, 1, 0.5f, r.times, {cluster(1, 0, 1, 0.0625f, 1, r.coAdding)}), 1);
    state.fillSignal(0, 0, 1, 1.0);
    state.setPolarisation(0, 0, pointRecord(0.4, 0.8));
    if (r.outOfRange) {
      PelvaneTest::expectThrown<Generic::OutOfRangeException>(
          [&] { f.product.applyPolarisation(state.state(), false, 0); }, r.description);
    } else {
      PelvaneTest::expectThrown<Generic::InvalidL1FileException>(
          [&] { f.product.applyPolarisation(state.state(), false, 0); }, r.description);
    }
    EXPECT_EQ(1.0, state.signal(0, 0, 0));
  }
}

// A nadir state of integration times 4 and 2 with a cluster of 0.5 s and co-adding 1, period
// floor(1 x 0.5 x 16 + 0.5) = 8: no pass reads it out. Where the step would use it the state is refused before
// anything changes; where not, the other cluster is corrected and the one of period 8 keeps its counts.
TEST(Level1bProductPolarisation, ClusterOfNoIntegrationTimeIsRefusedOnlyWhereUsed) {
  struct Case {
    const char* name;
    std::function<void(Level1bProduct&)> edit;
    bool refused;
  };
  const Case cases[] = {
      {"selected, with the polarisation bit", [](Level1bProduct&) {}, true},
      {"deselected in clusterMask", [](Level1bProduct& p) { p.clusterMask[1] = false; }, false},
      {"its channel without the polarisation bit", [](Level1bProduct& p) { p.channelFlagWords[1] = 0x0008; }, false},
  };
  LogCapture log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    c.edit(f.product);
    // Cluster 0: channel 1, co-adding 1 of 1/8 s, period 2 (the shortest).
    InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {4, 2},
                                         {cluster(1, 0, 1, 0.125f, 2, 1), cluster(2, 0, 1, 0.5f, 8, 1)}),
                        2);
    state.fillSignal(0, 0, 1, 1.0);
    state.fillSignal(1, 0, 1, 1.0);
    fillRecords(state, 2, 2, [](std::uint16_t, std::uint16_t) { return pointRecord(0.4, 0.8); });
    // stateDescription gives the state id 8.
    if (c.refused) {
      const Generic::GenericException e = PelvaneTest::expectThrown<Generic::InvalidL1FileException>(
          [&] { f.product.applyPolarisation(state.state(), false, 0); },
          "Readout period 8 of cluster 1 (from 0) is none of the integration times of state id 8: 4, 2 (1/16 s)");
      EXPECT_EQ("Level1b.L1Product.Level1bProduct", e.getSubsystem());
      EXPECT_EQ("$Revision: 8165 $_src/classes/Level1b/L1Product/Level1bProduct_3160", e.getErrNum());
      EXPECT_EQ("Check input file.", e.getAction());
      EXPECT_EQ(Generic::SEVERITY_ERROR, e.getSeverity());
    } else {
      f.product.applyPolarisation(state.state(), false, 0);
    }
    // Q 0.4, U 0.8: 1 / (1 + 0.5 x 0.4 + 0.25 x 0.8) in each readout.
    for (std::uint16_t i = 0; i < 2; ++i) {
      SCOPED_TRACE(i);
      if (c.refused) {
        EXPECT_EQ(1.0, state.signal(i, 0, 0));
      } else {
        EXPECT_DOUBLE_EQ(1.0 / 1.4, state.signal(i, 0, 0));
      }
      EXPECT_EQ(1.0, state.signal(i, 1, 0));
    }
  }
}

TEST(Level1bProductPolarisation, ShortListsGetTheirValuesAtClusterEdges) {
  struct Case {
    const char* name;
    PolarisationPoints first;
    PolarisationPoints second;
    PolarisationPoints expectedFirst;
    PolarisationPoints expectedSecond;
  };
  // Pixel wavelengths 300 + p. Cluster 0: pixels 10 to 19, edges 310 and 320 (the pixel after it). Cluster
  // 1: pixels 1000 to 1023, edges 1300 and 1323 (its last pixel, as it ends the channel).
  const Case cases[] = {
      {"points inside both clusters",
       {{315.0, 0.5}},
       {{1310.0, 0.7}, {1320.0, 0.8}},
       {{315.0, 0.5}, {310.0, 0.5}, {320.0, 0.5}},
       {{1310.0, 0.7}, {1320.0, 0.8}, {1300.0, 0.7}, {1323.0, 0.7}}},
      {"a list of three is left alone",
       {{315.0, 0.5}, {316.0, 0.6}, {317.0, 0.7}},
       {{320.0, 0.9}},
       {{315.0, 0.5}, {316.0, 0.6}, {317.0, 0.7}},
       {{320.0, 0.9}, {310.0, 0.9}, {320.0, 0.9}}},
      {"a point outside every cluster adds nothing", {{500.0, 0.5}}, {}, {{500.0, 0.5}}, {}},
  };
  Fixture f;
  InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {1},
                                       {cluster(2, 10, 10, 0.0625f, 1, 1), cluster(2, 1000, 24, 0.0625f, 1, 1)}),
                      1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PolarisationPoints first = c.first;
    PolarisationPoints second = c.second;
    f.product.addClusterEdgePoints(first, second, state.state());
    expectPoints(c.expectedFirst, first);
    expectPoints(c.expectedSecond, second);
    std::list<PolarisationPoint> firstList(c.first.begin(), c.first.end());
    std::list<PolarisationPoint> secondList(c.second.begin(), c.second.end());
    f.product.addClusterEdgePoints(firstList, secondList, state.state(), 7);
    expectPoints(c.expectedFirst, PolarisationPoints(firstList.begin(), firstList.end()));
    expectPoints(c.expectedSecond, PolarisationPoints(secondList.begin(), secondList.end()));
  }
}

TEST(Level1bProductPolarisation, ClusterEdgesComeFromTheListAsItWasBefore) {
  Fixture f;
  // Cluster 0 spans 310 to 320, cluster 1 320 to 330. The edge point 320 added for cluster 0 lies in cluster
  // 1 but is not looked at: the search runs over the list as it was before the first addition.
  InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {1},
                                       {cluster(2, 10, 10, 0.0625f, 1, 1), cluster(2, 20, 10, 0.0625f, 1, 1)}),
                      1);
  PolarisationPoints first = {{315.0, 0.5}, {400.0, 0.6}};
  PolarisationPoints second = {{315.0, 0.2}};
  f.product.addClusterEdgePoints(first, second, state.state());
  expectPoints({{315.0, 0.5}, {400.0, 0.6}, {310.0, 0.5}, {320.0, 0.5}}, first);
  expectPoints({{315.0, 0.2}, {310.0, 0.2}, {320.0, 0.2}}, second);
}

TEST(Level1bProductPolarisation, AkimaForTheCurvesLinearForTheSensitivities) {
  LogCapture log;
  Fixture f;
  // mu2 on the key-data grid: 0.5 at pixel 11 (311 nm), 0 elsewhere. Pixel 10 of the state lies at 310.5:
  // linear, mu2 = 0.25.
  for (Level1b::PolSensParamNadir& record : f.product.polSensNadir) {
    record.mu2[0].assign(1024, 0.0);
    record.mu2[0][11] = 0.5;
    record.mu3[0].assign(1024, 0.0);
  }
  for (std::uint16_t p = 0; p < 1024; ++p) f.product.currentWavelength[0][p] = 300.5 + p;
  // Q points 0 at 400 and 0.8 at 480, flat beyond after padding: Akima gives zero slopes at both points, so
  // at 420.5 (pixel 120, t = 20.5 / 80) Q = 0.8 (3 t^2 - 2 t^3); linear would give 0.8 t.
  InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {1},
                                       {cluster(1, 10, 1, 0.0625f, 1, 1), cluster(1, 120, 1, 0.0625f, 1, 1)}),
                      1);
  state.setSignal(0, 0, 10, 1.0);
  state.setSignal(0, 0, 120, 1.0);
  PolarisationValues pv = emptyRecord();
  pv.wavelength[0] = 400.0;
  pv.q[0] = 0.0;
  pv.qError[0] = 0.01;
  pv.wavelength[4] = 480.0;
  pv.q[4] = 0.8;
  pv.qError[4] = 0.01;
  state.setPolarisation(0, 0, pv);
  // Q is 0 at pixel 10 (below 400) and mu2 is 0 at pixel 120: nothing changes yet.
  f.product.applyPolarisation(state.state(), false, 0);
  EXPECT_EQ(1.0, state.signal(0, 0, 10));
  const double t = 20.5 / 80.0;
  const double q = 0.8 * (3 * t * t - 2 * t * t * t);
  EXPECT_DOUBLE_EQ(1.0, state.signal(0, 0, 120));
  // The same with Q = 1 everywhere shows mu2 at pixel 10, and mu2 = 0.5 everywhere shows Q at pixel 120.
  state.setPolarisation(0, 0, pointRecord(1.0, 0.0));
  f.product.applyPolarisation(state.state(), false, 0);
  EXPECT_DOUBLE_EQ(1.0 / 1.25, state.signal(0, 0, 10));
  f.setMu(0.5, 0.5, 0.0);
  state.setPolarisation(0, 0, pv);
  f.product.applyPolarisation(state.state(), false, 0);
  EXPECT_DOUBLE_EQ(1.0 / (1.0 + 0.5 * q), state.signal(0, 0, 120));
}
