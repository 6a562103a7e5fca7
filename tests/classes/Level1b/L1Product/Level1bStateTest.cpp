#include "classes/Level1b/L1Product/Level1bState.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "classes/Generic/GenericException.h"
#include "classes/InputData/Geolocation/Coordinate.h"
#include "classes/InputData/Geolocation/GroundCorners.h"
#include "classes/Level1b/L1Product/Level1bNadirState.h"

using Generic::ChannelVector;
using Level1b::GenericLevel1bState;
using Level1b::GenericMeasurement;
using Level1b::L1GeolocationNadir;
using Level1b::Level1bNadirState;
using Level1b::Measurement;

namespace {

const std::string PATH = "src/classes/Level1b/L1Product/Level1bState_";

void expectAssertion(const std::string& expected, const std::function<void()>& call) {
  try {
    call();
    ADD_FAILURE() << "expected " << expected;
  } catch (const Generic::AssertException& e) {
    EXPECT_EQ(expected, e.getDescription());
  }
}

// Readout i: signal (c, 7) = 1000 i + c, straylight scale of channel c = 10 + c, red-grass flags {i, 200},
// ESM position 30 + i, footprint centre latitude 40 + i, time 2004-01-02 03:04:(5 + i).
Measurement<L1GeolocationNadir> readout(int i) {
  Measurement<L1GeolocationNadir> m;
  for (std::uint16_t c = 0; c < Generic::NR_OF_CHANNELS; ++c) {
    m.signal[c][7] = 1000.0 * i + c;
    m.straylightValues[c][7] = static_cast<unsigned char>(50 + c);
    m.memoryEffectValues[c][7] = static_cast<signed char>(-c);
    m.setStraylightScale(c, static_cast<unsigned char>(10 + c));
  }
  m.setNoOfRedGrassFlags(2);
  m.setRedGrassFlag(0, static_cast<unsigned char>(i));
  m.setRedGrassFlag(1, 200);
  m.readoutFlag = 3;
  m.viewFlag = 4;
  m.geolocation.esmPosition = 30.0 + i;
  m.geolocation.footprint.setCenter(InputData::Coordinate(40.0 + i, 5.0));
  m.time.setDate(2, 1, 2004);
  m.time.setTime(3, 4, 5.0 + i);
  return m;
}

struct TwoReadoutState {
  TwoReadoutState() {
    state.measurements = {readout(0), readout(1)};
    for (int i = 0; i < 2; ++i) {
      ChannelVector<double> noise(Generic::NR_OF_CHANNELS);
      ChannelVector<double> dark(Generic::NR_OF_CHANNELS);
      for (std::uint16_t c = 0; c < Generic::NR_OF_CHANNELS; ++c) {
        noise[c][9] = 0.5 * c + i;
        dark[c][9] = -0.5 * c - i;
      }
      state.noiseError.push_back(noise);
      state.darkSignalSubtractionError.push_back(dark);
    }
    state.integratedPmds.resize(4);
    state.integratedPmds[3].setValue(6, 77.0);
    state.radiancePmds.resize(4);
    state.reservedPmds.resize(4);
    state.polarisation.setNoOfObservations(2);
    state.polarisation.setNoOfIts(0, 1);
    state.polarisation.values[0][0].u[2] = 0.125;
    state.corners = &corners;
  }
  InputData::GroundCorners corners;
  Level1bNadirState state;
};

}  // namespace

TEST(Level1bState, MeasurementAccessorsBoundTheIndex) {
  TwoReadoutState source;
  const Level1bNadirState& state = source.state;
  EXPECT_EQ(2u, state.getNoOfMeasurements());
  EXPECT_EQ(1005.0, state.getMeasurement(1).signal[5][7]);
  EXPECT_EQ(31.0, state.getMeasurement(1).geolocation.esmPosition);
  EXPECT_EQ(&state.measurements[1], &state.getGenericMeasurement(1));

  Level1bNadirState& writable = source.state;
  struct Case {
    const char* name;
    std::function<void()> call;
    int line;
  };
  const Case cases[] = {
      {"getMeasurement", [&] { state.getMeasurement(2); }, 121},
      {"getGenericMeasurement", [&] { state.getGenericMeasurement(2); }, 138},
      {"setMeasurement with a measurement of the state's kind", [&] { writable.setMeasurement(2, readout(5)); }, 159},
      {"setMeasurement with a generic measurement", [&] { writable.setMeasurement(2, GenericMeasurement()); }, 177},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectAssertion(PATH + std::to_string(c.line) + ": failed assertion `_idx < measurements.size()'", c.call);
  }
  EXPECT_EQ(1000.0, state.getMeasurement(1).signal[0][7]);
}

TEST(Level1bState, GenericSetMeasurementKeepsTheGeolocation) {
  TwoReadoutState source;
  GenericLevel1bState& generic = source.state;
  // As a calibration step does it: copy the generic part, change it, store it back.
  GenericMeasurement calibrated = generic.getGenericMeasurement(1);
  calibrated.signal[2][7] = -1.5;
  calibrated.time.setTime(9, 9, 9.0);
  Measurement<L1GeolocationNadir> elsewhere = readout(7);
  elsewhere.signal[2][7] = -2.5;
  const GenericMeasurement& asGeneric = elsewhere;

  generic.setMeasurement(1, calibrated);
  EXPECT_EQ(-1.5, source.state.measurements[1].signal[2][7]);
  EXPECT_EQ(9, source.state.measurements[1].time.getHour());
  EXPECT_EQ(31.0, source.state.measurements[1].geolocation.esmPosition);

  // A whole measurement passed as a generic one still leaves the geolocation alone.
  generic.setMeasurement(0, asGeneric);
  EXPECT_EQ(-2.5, source.state.measurements[0].signal[2][7]);
  EXPECT_EQ(30.0, source.state.measurements[0].geolocation.esmPosition);

  // The form of the state's own kind replaces the geolocation too.
  source.state.setMeasurement(0, elsewhere);
  EXPECT_EQ(37.0, source.state.measurements[0].geolocation.esmPosition);
  EXPECT_EQ(47.0, source.state.measurements[0].geolocation.footprint.getCenter().getLatitude());
}

TEST(Level1bState, CopyChannelToMakesAOneChannelCopy) {
  TwoReadoutState source;
  Level1bNadirState target;
  source.state.copyChannelTo(target, 3);

  ASSERT_EQ(2u, target.getNoOfMeasurements());
  for (std::uint16_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const Measurement<L1GeolocationNadir>& m = target.getMeasurement(i);
    ASSERT_EQ(1u, m.signal.size());
    EXPECT_EQ(1000.0 * i + 3.0, m.signal[0][7]);
    EXPECT_EQ(53, m.straylightValues[0][7]);
    EXPECT_EQ(-3, m.memoryEffectValues[0][7]);
    ASSERT_EQ(1u, m.straylightScale.size());
    EXPECT_EQ(13, m.straylightScale[0]);
    ASSERT_EQ(2u, m.redGrassFlag.size());
    EXPECT_EQ(i, m.redGrassFlag[0]);
    EXPECT_EQ(200, m.redGrassFlag[1]);
    EXPECT_EQ(3, m.readoutFlag);
    EXPECT_EQ(4, m.viewFlag);
    EXPECT_EQ(5.0 + i, m.time.getSecond());
    EXPECT_EQ(30.0 + i, m.geolocation.esmPosition);
    EXPECT_EQ(40.0 + i, m.geolocation.footprint.getCenter().getLatitude());
    ASSERT_EQ(1u, target.getNoiseError(i).size());
    EXPECT_EQ(1.5 + i, target.getNoiseError(i)[0][9]);
    EXPECT_EQ(-1.5 - i, target.getDarkSignalSubtractionError(i)[0][9]);
  }
  expectAssertion("src/classes/Level1b/Measurement/GenericMeasurement_208: failed assertion "
                  "`_channel < signal.getNoOfChannels() && _pixel < signal.getNoOfPixels()'",
                  [&] { target.getMeasurement(0).getSignal(1, 7); });
  EXPECT_EQ(4u, target.integratedPmds.size());
  EXPECT_EQ(77.0, target.getIntegratedPmd(3).getValue(6));
  EXPECT_EQ(4u, target.reservedPmds.size());
  EXPECT_EQ(0.125, target.polarisation.get(0, 0).u[2]);
  EXPECT_EQ(&source.corners, target.corners);
  // The source is untouched.
  EXPECT_EQ(8u, source.state.measurements[0].signal.size());
}

TEST(Level1bState, CopyChannelToFromAnEmptyStateGivesAnEmptyCopy) {
  Level1bNadirState empty;
  Level1bNadirState target;
  empty.copyChannelTo(target, 3);
  EXPECT_EQ(0u, target.getNoOfMeasurements());
  EXPECT_EQ(0u, target.integratedPmds.size());
  EXPECT_EQ(0u, target.noiseError.size());
  EXPECT_EQ(0u, target.darkSignalSubtractionError.size());
}
