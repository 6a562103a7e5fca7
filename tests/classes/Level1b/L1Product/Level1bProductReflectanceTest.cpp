/*
 * Checks that computeReflectance turns signals into reflectances in place, as pi times the signal
 * over the sun value interpolated to the pixel's wavelength. Each test builds a Fixture whose sun
 * spectrum, indices and calibration entries agree, breaks or varies one of them, and puts known
 * signals into an in-memory state. Channels count from 1 in cluster() but from 0 in the masks,
 * maps and signal calls, so cluster channel 4 is index 3 elsewhere.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "classes/Generic/GenericException.h"
#include "classes/Level1b/L1Product/Level1bProduct.h"
#include "support/ExpectThrown.h"
#include "support/InMemoryState.h"
#include "support/TestFiles.h"

using Level1b::ChannelCalibrationInfo;
using Level1b::Level1bProduct;
using PelvaneTest::cluster;
using PelvaneTest::InMemoryState;
using PelvaneTest::stateDescription;

namespace {

constexpr double PI = 3.141592653589793;

// One entry per channel, one sun spectrum of 2000 on wavelengths 300 + p, the state's pixels at 300.5 + p.
struct Fixture {
  Fixture() {
    product.instrumentParam.read(PelvaneTest::keyDataRecords("INSTRUMENT_PARAMS"));
    // Must follow the read: it points all eight channels at spectrum 0, the only one held.
    product.instrumentParam.sunReferenceIndex.assign(8, 0);
    Level1b::SunReferenceSpectrum spectrum;
    for (std::uint16_t c = 0; c < 8; ++c) {
      for (std::uint16_t p = 0; p < 1024; ++p) {
        spectrum.wavelength[c][p] = 300.0 + p;
        spectrum.meanSunSpectrum[c][p] = 2000.0;
        // Half a step off the sun grid, so pixels up to 1022 fall between two sun wavelengths;
        // with a flat spectrum the interpolated value is still 2000.
        product.currentWavelength[c][p] = 300.5 + p;
      }
      product.calibrationInfos.emplace(c, ChannelCalibrationInfo(c, c, &flags, nullptr));
    }
    product.sunReferenceSpectra.push_back(spectrum);
  }
  // Declared before product, so it is destroyed after it: the calibration entries are built with
  // its address.
  CalibrationFlags flags;
  Level1bProduct product;
};

}  // namespace

TEST(Level1bProductReflectance, DividesByTheInterpolatedSunSpectrum) {
  PelvaneTest::LogCapture log(0);
  Fixture f;
  // Index 1 is cluster channel 2, and the entry erased below is cluster channel 3; only channel 1
  // stays convertible.
  f.product.channelMask[1] = false;
  f.product.calibrationInfos.erase(2);
  InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {4},
                                       {cluster(1, 10, 2, 0.25f, 4, 1), cluster(2, 10, 2, 0.25f, 4, 1),
                                        cluster(3, 10, 2, 0.25f, 4, 1)}),
                      1);
  for (std::uint16_t c = 0; c < 3; ++c) state.fillSignal(c, 10, 2, 2000.0);
  // Half the sun value at one pixel: 1000 * pi / 2000 gives pi / 2, while its neighbour at 2000
  // gives pi.
  state.setSignal(0, 0, 11, 1000.0);
  f.product.computeReflectance(state.state(), false, 0);
  EXPECT_DOUBLE_EQ(PI, state.signal(0, 0, 10));  // the sun value itself becomes pi
  EXPECT_DOUBLE_EQ(PI / 2, state.signal(0, 0, 11));
  EXPECT_EQ(2000.0, state.signal(0, 1, 10));  // channel mask clear
  EXPECT_EQ(2000.0, state.signal(0, 2, 10));  // no calibration entry
  EXPECT_EQ(0, log.count());                  // the one step without an end record
}

TEST(Level1bProductReflectance, PerChannelConvertsTheGivenChannelOnly) {
  Fixture f;
  // Only channel 3 gets 500, so 1000 * pi / 500 = 2 pi proves its own row was used; another row
  // would give pi / 2.
  f.product.sunReferenceSpectra[0].meanSunSpectrum[3].assign(1024, 500.0);
  InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {4},
                                       {cluster(4, 0, 1, 0.25f, 4, 1), cluster(5, 0, 1, 0.25f, 4, 1)}),
                      1);
  state.fillSignal(3, 0, 1, 1000.0);
  Level1b::Level1bNadirState copy;
  state.nadir()->copyChannelTo(copy, 3);
  // With true, the last argument names the channel to convert; the other tests pass false and 0 to
  // cover the whole state.
  f.product.computeReflectance(copy, true, 3);
  EXPECT_DOUBLE_EQ(2 * PI, copy.getGenericMeasurement(0).getSignal(0, 0));
}

TEST(Level1bProductReflectance, SunReferenceIndicesFilledInCodeServeAsRead) {
  Fixture f;
  f.product.instrumentParam = Level1b::InstrumentParam();
  // These indices alone make the default parameters usable; without them the same call throws, as
  // the last test shows.
  f.product.instrumentParam.sunReferenceIndex.assign(8, 0);
  InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {4}, {cluster(1, 0, 1, 0.25f, 4, 1)}), 1);
  state.setSignal(0, 0, 0, 2000.0);
  f.product.computeReflectance(state.state(), false, 0);
  EXPECT_DOUBLE_EQ(PI, state.signal(0, 0, 0));
}

TEST(Level1bProductReflectance, RefusesAChannelWithoutItsSunSpectrum) {
  struct Case {
    const char* name;
    bool readParams;
    std::string expected;
  };
  const Case cases[] = {
      {"index 5 with one spectrum", true, "No sun reference spectrum for channel 3 (from 0): index 5, 1 spectra held"},
      {"no INSTRUMENT_PARAMS", false,
       "No sun reference spectrum for channel 0 (from 0): no INSTRUMENT_PARAMS record read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    if (c.readParams) {
      // The state only has channel 0, whose index is valid, yet channel 3 is still refused.
      f.product.instrumentParam.sunReferenceIndex[3] = 5;
    } else {
      f.product.instrumentParam = Level1b::InstrumentParam();
    }
    InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {4}, {cluster(1, 0, 1, 0.25f, 4, 1)}), 1);
    state.setSignal(0, 0, 0, 2000.0);
    const Generic::GenericException e = PelvaneTest::expectThrown<Generic::OutOfRangeException>(
        [&] { f.product.computeReflectance(state.state(), false, 0); }, c.expected);
    EXPECT_EQ("Level1b.L1Product.Level1bProduct", e.getSubsystem());
    EXPECT_EQ("$Revision: 8165 $_src/classes/Level1b/L1Product/Level1bProduct_3020", e.getErrNum());
    EXPECT_EQ(Generic::SEVERITY_ERROR, e.getSeverity());
    EXPECT_EQ("Check input file.", e.getAction());
    // The refusal comes before any signal is converted, so even channel 0 keeps its raw value.
    EXPECT_EQ(2000.0, state.signal(0, 0, 0));
    // A state without measurements needs no sun spectrum.
    InMemoryState empty(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {}, {}), 0);
    f.product.computeReflectance(empty.state(), false, 0);
  }
}
