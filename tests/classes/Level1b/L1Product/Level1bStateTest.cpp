#include <gtest/gtest.h>

#include <functional>
#include <ios>
#include <memory>
#include <string>
#include <vector>

#include "SampleProduct/SampleProduct.h"
#include "classes/Generic/FileIO/InFile.h"
#include "classes/Generic/GenericException.h"
#include "classes/InputData/Geolocation/Coordinate.h"
#include "classes/InputData/Geolocation/GroundCorners.h"
#include "classes/Level1b/L1Product/ClusterConfiguration.h"
#include "classes/Level1b/L1Product/L1bStateInfo.h"
#include "classes/Level1b/L1Product/Level1bLimbState.h"
#include "classes/Level1b/L1Product/Level1bMonitoringState.h"
#include "classes/Level1b/L1Product/Level1bNadirState.h"
#include "classes/Level1b/L1Product/Level1bProductBase.h"
#include "classes/Level1b/L1Product/Level1bState.h"
#include "support/AllocationProbe.h"
#include "support/ExpectThrown.h"
#include "support/LogRecords.h"
#include "support/TestFiles.h"

using Generic::ChannelVector;
using Level1b::GenericLevel1bState;
using Level1b::GenericMeasurement;
using Level1b::L1GeolocationCalibration;
using Level1b::L1GeolocationLimb;
using Level1b::L1GeolocationNadir;
using Level1b::Level1bLimbState;
using Level1b::Level1bMonitoringState;
using Level1b::Level1bNadirState;
using Level1b::Measurement;
using Level1b::PolarisationValues;
using PelvaneSample::Bytes;
using PelvaneSample::Patch;
using PelvaneTest::LogRecord;
using PelvaneTest::expectAssertion;

namespace {

const std::string PATH = "src/classes/Level1b/L1Product/Level1bState_";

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
  expectAssertion(
      "src/classes/Level1b/Measurement/GenericMeasurement_208: failed assertion "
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

namespace {

const std::string STATE_ERRNUM = "$Revision: 8184 $_src/classes/Level1b/L1Product/Level1bState_";
const char* const STATE_SUBSYSTEM = "Level1b.L1Product.Level1bState";

std::string timeOf(const GenericMeasurement& m) { return m.time.getUtcDateString() + " " + m.time.getTimeString(); }

// The measurement sample product on disk, opened with its headers and STATES records read, as the state
// readers find it.
class ReadMds : public ::testing::Test {
 protected:
  ReadMds() : description(PelvaneSample::measurementProduct()), layout(PelvaneSample::layoutOf(description)) {}

  void open(const std::vector<Patch>& patches = {}) {
    const std::string path = PelvaneTest::tempPath("product");
    PelvaneSample::writeBytes(path, PelvaneSample::applyPatches(PelvaneSample::buildProduct(description), patches));
    file.reset(new Generic::InFile(path, std::ios::binary));
    product.readHeaders(*file);
    product.readStateInfo(*file);
    log.clear();
  }

  // Nadir state 6 gains a third cluster, channel 3 pixels 0 to 4, of period 4, read 0 times per record.
  void addClusterReadZeroTimes() {
    PelvaneSample::State& nadir = description.states[6];
    nadir.clusters.push_back({3, 3, 0, 5, 0.25f, 4, 1, 0, 1});
    PelvaneSample::withPatternRecords(nadir);
    layout = PelvaneSample::layoutOf(description);
  }

  template <typename State>
  void read(State& state, std::size_t k) {
    state.stateInfo = &product.getStateInfo(static_cast<std::uint16_t>(k));
    state.readMds(*file, layout.measurementRecord(k, 0));
  }

  PelvaneTest::LogCapture log{1};
  PelvaneSample::ProductDescription description;
  PelvaneSample::Layout layout;
  Level1b::Level1bProductBase product;
  std::unique_ptr<Generic::InFile> file;
};

}  // namespace

TEST_F(ReadMds, NadirStateOfThePlacementExample) {
  open();
  Level1bNadirState state;
  read(state, 0);
  EXPECT_EQ(0, log.count());
  // 2 records of R = 16 readouts, 2 x 16 PMD readouts each.
  ASSERT_EQ(32u, state.getNoOfMeasurements());
  ASSERT_EQ(32u, state.noiseError.size());
  ASSERT_EQ(32u, state.darkSignalSubtractionError.size());
  EXPECT_EQ(8u, state.getNoiseError(31).size());
  EXPECT_EQ(1024u, state.getDarkSignalSubtractionError(31)[7].size());
  ASSERT_EQ(64u, state.integratedPmds.size());
  ASSERT_EQ(64u, state.radiancePmds.size());
  ASSERT_EQ(64u, state.reservedPmds.size());
  ASSERT_EQ(32u, state.polarisation.values.size());

  // Readout 17 is readout 1 of record 1: g = 17.
  const Measurement<L1GeolocationNadir>& m = state.getMeasurement(17);
  EXPECT_EQ("05-MAR-2004 07:08:10.312500", timeOf(m));
  EXPECT_EQ(18, m.readoutFlag);
  EXPECT_EQ(67, m.viewFlag);
  EXPECT_EQ((std::vector<unsigned char>{117, 127, 137, 147}), m.redGrassFlag);
  EXPECT_EQ((std::vector<unsigned char>{9, 10, 11, 12, 13, 14, 15, 16}), m.straylightScale);
  EXPECT_EQ(8.5, m.geolocation.esmPosition);
  EXPECT_EQ(-23.0, m.geolocation.subSatellitePoint.getLatitude());
  EXPECT_NEAR(354.983, m.geolocation.subSatellitePoint.getLongitude(), 1e-9);
  const InputData::Coordinate& bottomLeft = m.geolocation.footprint.coordinates[InputData::GroundCorners::BOTTOM_LEFT];
  EXPECT_EQ(-24.0, bottomLeft.getLatitude());
  EXPECT_NEAR(353.983, bottomLeft.getLongitude(), 1e-9);
  EXPECT_EQ(-22.0, m.geolocation.footprint.coordinates[InputData::GroundCorners::TOP_RIGHT].getLatitude());
  EXPECT_EQ(-22.5, m.geolocation.footprint.getCenter().getLatitude());
  EXPECT_EQ(27.5, m.geolocation.angles.sunZenith[2]);
  EXPECT_EQ(57.0, m.geolocation.angles.losAzimuth[0]);
  EXPECT_EQ(817.0, m.geolocation.height);
  EXPECT_EQ(6388.0, m.geolocation.radius);

  // The readouts of a record lie 1/16 s apart, reached by repeated addition.
  EXPECT_EQ("05-MAR-2004 07:08:09.250000", timeOf(state.getMeasurement(0)));
  EXPECT_EQ("05-MAR-2004 07:08:10.187500", timeOf(state.getMeasurement(15)));
  EXPECT_EQ("05-MAR-2004 07:08:10.250000", timeOf(state.getMeasurement(16)));

  // PMD j of PMD readout 33 (readout 1 of record 1): 10 x 33 + j + 0.5, in both lists.
  EXPECT_EQ(330.5, state.getIntegratedPmd(33).getValue(0));
  EXPECT_EQ(336.5, state.getIntegratedPmd(33).getValue(6));
  EXPECT_EQ(336.5, state.getRadiancePmd(33).getValue(6));
  EXPECT_EQ(0.0, state.reservedPmds[33].getValue(6));
}

TEST_F(ReadMds, PolarisationSlotsFillFromTheHighestDown) {
  open();
  Level1bNadirState state;
  read(state, 0);
  // Integration times 16, 4, 1 reach readout 0; 4 and 1 readouts 4, 8, 12; 1 the others.
  const std::size_t slots[16] = {3, 1, 1, 1, 2, 1, 1, 1, 2, 1, 1, 1, 2, 1, 1, 1};
  for (std::size_t k = 0; k < 16; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(slots[k], state.polarisation.values[k].size());
    EXPECT_EQ(slots[k], state.polarisation.values[16 + k].size());
  }
  // Record n of an MDSR, in file order, holds v = 1000 d + 10 n: q = v + i + 0.125 and u = v + i + 0.25 as
  // stored; both come back negated in a state of version 8.01.
  struct Case {
    const char* name;
    std::uint16_t obs;
    std::uint16_t slot;
    double q0;
    double u0;
  };
  const Case cases[] = {
      {"integration time 16 to readout 0, slot 2", 0, 2, -0.125, -0.25},
      {"first record of 4 to readout 0, slot 1", 0, 1, -10.125, -10.25},
      {"second record of 4 to readout 4, slot 1", 4, 1, -20.125, -20.25},
      {"fourth record of 4 to readout 12, slot 1", 12, 1, -40.125, -40.25},
      {"first record of 1 to readout 0, slot 0", 0, 0, -50.125, -50.25},
      {"second record of 1 to readout 1, slot 0", 1, 0, -60.125, -60.25},
      {"fifth record of 1 to readout 4, slot 0", 4, 0, -90.125, -90.25},
      {"last record of 1 to readout 15, slot 0", 15, 0, -200.125, -200.25},
      {"record 1: integration time 16 to readout 16, slot 2", 16, 2, -1000.125, -1000.25},
      {"record 1: last record to readout 31, slot 0", 31, 0, -1200.125, -1200.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PolarisationValues& values = state.polarisation.get(c.obs, c.slot);
    EXPECT_EQ(c.q0, values.q[0]);
    EXPECT_EQ(c.u0, values.u[0]);
  }
  const PolarisationValues& first = state.polarisation.get(0, 2);
  EXPECT_EQ(-11.125, first.q[11]);
  EXPECT_EQ(11.5, first.qError[11]);
  EXPECT_EQ(0.75, first.uError[0]);
  EXPECT_EQ(312.0, first.wavelength[12]);
  EXPECT_EQ(3.0, first.curveParameters[2]);
}

TEST_F(ReadMds, ClusterReadoutsLandOnTheLastReadoutOfTheirGroup) {
  open();
  Level1bNadirState state;
  read(state, 0);
  // Clusters of the table: 0 type 3 (channel 0, pixels 0 to 9, 16 readouts), 1 type 1 (channel 1, pixels 100
  // to 104, 4 readouts), 2 type 2 (channel 7, pixels 1020 to 1023, 1 readout), 3 type 4 (channel 4, pixels 0
  // to 2, 4 readouts). Pixel i of readout r of cluster c in record d: 16-bit signal 4096 d + 256 c + 16 r +
  // i, plus 65536 (c + 1) in the 24-bit types; memory effect -1 - i; straylight 3 c + r + i.
  struct Case {
    const char* name;
    std::uint16_t readout;
    std::uint16_t channel;
    std::uint16_t pixel;
    double signal;
    int straylight;
    int memoryEffect;
  };
  const Case cases[] = {
      {"cluster 0 fills every readout: readout 3", 3, 0, 2, 50, 5, 0},
      {"cluster 0, record 1, readout 3", 19, 0, 9, 4153, 12, 0},
      {"cluster 1, its readout 1 on readout 7", 7, 1, 102, 274, 6, -3},
      {"cluster 1 leaves readout 6 alone", 6, 1, 102, 0, 0, 0},
      {"cluster 2, read once, on readout 15", 15, 7, 1023, 197123, 9, -4},
      {"cluster 2 leaves readout 14 alone", 14, 7, 1023, 0, 0, 0},
      {"cluster 2, record 1, on readout 31", 31, 7, 1020, 201216, 6, -1},
      {"cluster 3, its readout 3 on readout 15", 15, 4, 1, 262961, 13, 0},
      {"cluster 3, its readout 0 on readout 3", 3, 4, 0, 262912, 9, 0},
      {"pixel beside a cluster", 15, 4, 3, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GenericMeasurement& m = state.getGenericMeasurement(c.readout);
    EXPECT_EQ(c.signal, m.getSignal(c.channel, c.pixel));
    EXPECT_EQ(c.straylight, m.getStraylightValue(c.channel, c.pixel));
    EXPECT_EQ(c.memoryEffect, m.getMemoryEffectValue(c.channel, c.pixel));
  }
}

TEST_F(ReadMds, LimbStateReadoutsLieTheShortestIntegrationTimeApart) {
  open();
  Level1bLimbState state;
  read(state, 1);
  EXPECT_EQ(0, log.count());
  ASSERT_EQ(12u, state.getNoOfMeasurements());
  EXPECT_EQ(48u, state.integratedPmds.size());
  // Readout 6: readout 2 of record 1; records 8/16 s apart, readouts 2/16 s.
  const Measurement<L1GeolocationLimb>& m = state.getMeasurement(6);
  EXPECT_EQ("05-MAR-2004 07:09:10.000000", timeOf(m));
  EXPECT_EQ("05-MAR-2004 07:09:09.625000", timeOf(state.getMeasurement(3)));
  EXPECT_EQ(56, m.viewFlag);
  EXPECT_EQ(3.0, m.geolocation.esmPosition);
  EXPECT_EQ(-1.5, m.geolocation.asmPosition);
  EXPECT_EQ(-34.0, m.geolocation.subSatellitePoint.getLatitude());
  EXPECT_EQ(-36.0, m.geolocation.tangentPosition.groundPoints[0].getLatitude());
  EXPECT_EQ(-32.0, m.geolocation.tangentPosition.groundPoints[2].getLatitude());
  EXPECT_NEAR(354.994, m.geolocation.tangentPosition.groundPoints[2].getLongitude(), 1e-9);
  EXPECT_EQ(206.0, m.geolocation.tangentPosition.heights[1]);
  EXPECT_EQ(13.5, m.geolocation.trailingValue);
  EXPECT_EQ(16.0, m.geolocation.angles.sunZenith[0]);
  // Integration times 8 and 2: readout 0 of a record gets two slots, the others one.
  EXPECT_EQ(2u, state.polarisation.values[4].size());
  EXPECT_EQ(1u, state.polarisation.values[5].size());
  EXPECT_EQ(-1010.125, state.polarisation.get(4, 0).q[0]);
  EXPECT_EQ(-1000.25, state.polarisation.get(4, 1).u[0]);
  // Cluster 0 (type 2, channel 2) in every readout, cluster 1 (type 4, channel 3) on the last one.
  EXPECT_EQ(69652.0, state.getMeasurement(5).getSignal(2, 4));
  EXPECT_EQ(-5, state.getMeasurement(5).getMemoryEffectValue(2, 4));
  EXPECT_EQ(135429.0, state.getMeasurement(7).getSignal(3, 1023));
  EXPECT_EQ(8, state.getMeasurement(7).getStraylightValue(3, 1023));
  EXPECT_EQ(0.0, state.getMeasurement(6).getSignal(3, 1023));
}

TEST_F(ReadMds, IntegrationTimeLongerThanTheStateTakesASlotButNoRecord) {
  open();
  Level1bLimbState state;
  read(state, 2);
  // Integration times 8, 4, 2 in a state whose longest is 4: 8 brings no record, yet counts on readout 0.
  ASSERT_EQ(4u, state.getNoOfMeasurements());
  ASSERT_EQ(3u, state.polarisation.values[0].size());
  ASSERT_EQ(1u, state.polarisation.values[1].size());
  EXPECT_EQ(-0.125, state.polarisation.get(0, 2).q[0]);
  EXPECT_EQ(-10.125, state.polarisation.get(0, 1).q[0]);
  EXPECT_EQ(0.0, state.polarisation.get(0, 0).q[0]);
  EXPECT_EQ(0.0, state.polarisation.get(0, 0).wavelength[12]);
  EXPECT_EQ(-20.125, state.polarisation.get(1, 0).q[0]);
  EXPECT_EQ(-1000.125, state.polarisation.get(2, 2).q[0]);
}

TEST_F(ReadMds, MonitoringStateHasNoViewFlagsPmdsOrPolarisation) {
  open();
  Level1bMonitoringState state;
  read(state, 3);
  EXPECT_EQ(0, log.count());
  ASSERT_EQ(4u, state.getNoOfMeasurements());
  // The PMD lists are sized, with zeros; every readout has no polarisation slot.
  ASSERT_EQ(64u, state.integratedPmds.size());
  EXPECT_EQ(0.0, state.getIntegratedPmd(63).getValue(6));
  EXPECT_EQ(0.0, state.getRadiancePmd(0).getValue(0));
  for (const std::vector<PolarisationValues>& slots : state.polarisation.values) EXPECT_EQ(0u, slots.size());

  const Measurement<L1GeolocationCalibration>& m = state.getMeasurement(3);
  EXPECT_EQ("05-MAR-2004 07:11:10.750000", timeOf(m));
  EXPECT_EQ(4, m.readoutFlag);
  EXPECT_EQ(0, m.viewFlag);
  EXPECT_EQ((std::vector<unsigned char>{103, 113}), m.redGrassFlag);
  EXPECT_EQ(1.5, m.geolocation.esmPosition);
  EXPECT_EQ(-0.75, m.geolocation.asmPosition);
  EXPECT_EQ(13.0, m.geolocation.sunZenith);
  EXPECT_EQ(-37.0, m.geolocation.subSatellitePoint.getLatitude());
  EXPECT_NEAR(354.997, m.geolocation.subSatellitePoint.getLongitude(), 1e-9);
  EXPECT_EQ(4112.0, m.getSignal(6, 1000));
  EXPECT_EQ(1, m.getStraylightValue(6, 1000));
  EXPECT_EQ(135425.0, m.getSignal(0, 1));
  EXPECT_EQ(-2, m.getMemoryEffectValue(0, 1));
  EXPECT_EQ(0.0, state.getMeasurement(2).getSignal(0, 1));
}

TEST_F(ReadMds, UIsNegatedBelowVersion8OnlyInLimbAndOccultationStates) {
  description.mph.softwareVersion = "OMYR/7.04";
  open();
  Level1bNadirState nadir;
  read(nadir, 0);
  EXPECT_EQ(-0.125, nadir.polarisation.get(0, 2).q[0]);
  EXPECT_EQ(0.25, nadir.polarisation.get(0, 2).u[0]);
  Level1bLimbState limb;
  read(limb, 1);
  EXPECT_EQ(-0.25, limb.polarisation.get(0, 1).u[0]);
  Level1bLimbState occultation;
  read(occultation, 2);
  EXPECT_EQ(-0.25, occultation.polarisation.get(0, 2).u[0]);
}

TEST_F(ReadMds, FirstRecordTimeAfterTheStartTimeIsOnlyReported) {
  // One microsecond more in record 0 of nadir state 6, two seconds more in its record 1.
  open({Patch::u32(layout.measurementRecord(6, 0) + 8, 250001),
        Patch::u32(layout.measurementRecord(6, 1) + 4, 25689 + 6 * 60 + 2)});
  Level1bNadirState state;
  read(state, 6);
  const std::vector<LogRecord> expected = {
      {STATE_SUBSYSTEM, STATE_ERRNUM + "363", "INFO",
       "start times of ADS and MDS do not match,\nADS: 05.03.2004  07:14:09.250000\nMDS: 05.03.2004  07:14:09.250001",
       ""},
  };
  EXPECT_EQ(expected, PelvaneTest::logRecords(log.text()));
  ASSERT_EQ(6u, state.getNoOfMeasurements());
  EXPECT_EQ("05-MAR-2004 07:14:11.625000", timeOf(state.getMeasurement(3)));
  EXPECT_EQ(6, state.getMeasurement(5).readoutFlag);
}

TEST_F(ReadMds, StateWithoutRecordsStaysEmpty) {
  // Limb state 7 with no records: a NADIR state would fail its PMD count first.
  open({Patch::u16(layout.stateRecord(7) + 1381, 0)});
  Level1bLimbState state;
  read(state, 7);
  EXPECT_EQ(0, log.count());
  EXPECT_EQ(0u, state.getNoOfMeasurements());
  EXPECT_EQ(0u, state.noiseError.size());
  EXPECT_EQ(0u, state.integratedPmds.size());
  EXPECT_EQ(0u, state.polarisation.values.size());
}

namespace {

// What the handler around the whole operation logs for a refused state.
LogRecord refusal(const std::string& description) {
  return {STATE_SUBSYSTEM, STATE_ERRNUM + "572", "ERROR", description, "Check input file."};
}

// The state of kind and index k of the measurement product, made and bound as a reader does.
std::unique_ptr<Level1b::GenericLevel1bState> makeState(std::size_t k) {
  switch (k) {
    case 1:
    case 2:
    case 7:
      return std::unique_ptr<Level1b::GenericLevel1bState>(new Level1bLimbState());
    case 3:
      return std::unique_ptr<Level1b::GenericLevel1bState>(new Level1bMonitoringState());
    default:
      return std::unique_ptr<Level1b::GenericLevel1bState>(new Level1bNadirState());
  }
}

void readMdsOf(Level1b::GenericLevel1bState& state, Generic::InFile& file, std::uint64_t position) {
  if (auto* nadir = dynamic_cast<Level1bNadirState*>(&state)) return nadir->readMds(file, position);
  if (auto* limb = dynamic_cast<Level1bLimbState*>(&state)) return limb->readMds(file, position);
  dynamic_cast<Level1bMonitoringState&>(state).readMds(file, position);
}

enum class Raised { GENERIC, INVALID_PRODUCT, ASSERTION };

}  // namespace

TEST_F(ReadMds, BadStatesFailAloneAndCleanly) {
  const std::uint64_t states = layout.stateRecord(0);
  auto stateField = [&](std::size_t k, std::uint64_t offset) { return states + 1387 * k + offset; };
  auto cluster = [&](std::size_t k, std::uint64_t c, std::uint64_t offset) {
    return stateField(k, 28 + 17 * c + offset);
  };
  const std::string recordFailed = "Failed to read MDSR record ";
  struct Case {
    const char* name;
    std::vector<Patch> patches;
    std::size_t state;
    Raised raised;
    std::string description;
    std::string errnum;  // after the unit's part; empty for assertions
    std::vector<LogRecord> log;
    std::function<void(const Level1b::GenericLevel1bState&)> left;
  };
  const Case cases[] = {
      {"record length field of the third record",
       {Patch::u32(layout.measurementRecord(6, 2) + 12, 1426)},
       6,
       Raised::GENERIC,
       recordFailed + "2 (from 0)",
       "554",
       {{STATE_SUBSYSTEM, STATE_ERRNUM + "379", "ERROR", "Record lengths of ADS and MDS do not match,", ""}},
       [](const Level1b::GenericLevel1bState& s) {
         // Records 0 and 1 are in; record 2 stopped before its readouts.
         ASSERT_EQ(6u, s.getNoOfMeasurements());
         EXPECT_EQ(4, s.getGenericMeasurement(3).readoutFlag);
         EXPECT_EQ(4113.0, s.getGenericMeasurement(3).getSignal(0, 1));  // 4096 d + 16 r + i
         EXPECT_EQ(0, s.getGenericMeasurement(4).readoutFlag);
         EXPECT_EQ(150.5, s.getIntegratedPmd(15).getValue(0));
         EXPECT_EQ(0.0, s.getIntegratedPmd(16).getValue(0));
       }},
      {"nadir PMD count other than 2 x duration",
       {Patch::u16(stateField(6, 1119), 25)},
       6,
       Raised::INVALID_PRODUCT,
       "Number of PMDs, scan duration and longest IT do not match in nadir MDS.",
       "301",
       {{STATE_SUBSYSTEM, STATE_ERRNUM + "572", "ERROR",
         "Number of PMDs, scan duration and longest IT do not match in nadir MDS.", ""}},
       [](const Level1b::GenericLevel1bState& s) {
         EXPECT_EQ(0u, s.getNoOfMeasurements());
         EXPECT_EQ(0u, s.integratedPmds.size());
       }},
      {"monitoring sub-satellite latitude of 91 degrees in readout 1",
       // Readout 1's 20-byte geolocation follows the head (25), 2 readout and 4 red-grass flags and readout 0's.
       {Patch::u32(layout.measurementRecord(3, 0) + 25 + 2 + 4 + 20 + 12, 91000000)},
       3,
       Raised::GENERIC,
       recordFailed + "0 (from 0)",
       "554",
       {{"", "", "FATAL",
         "src/classes/InputData/Geolocation/Coordinate_197: failed assertion `_latitude >= -90.0 && _latitude <= "
         "90.0'",
         ""}},
       [](const Level1b::GenericLevel1bState& s) {
         const auto& state = dynamic_cast<const Level1bMonitoringState&>(s);
         ASSERT_EQ(4u, state.getNoOfMeasurements());
         EXPECT_EQ(-40.0, state.getMeasurement(0).geolocation.subSatellitePoint.getLatitude());
         EXPECT_EQ(0.0, state.getMeasurement(1).geolocation.subSatellitePoint.getLatitude());
         EXPECT_EQ(0.0, state.getMeasurement(1).geolocation.esmPosition);
       }},
      {"file ending inside the PMD readouts of record 1",
       // Refused before sizing: S = 25 + 2 x (182 + 2) + 56 x 4 + 256 x 3 + (2 x 4 x 3 + 4 x 4) = 1425, and the
       // file holds record 0 and 400 bytes of record 1.
       {Patch::truncateAt(layout.measurementRecord(6, 1) + 400)},
       6,
       Raised::INVALID_PRODUCT,
       "MDSRs of the state missing from the file: 3 MDSRs x 1425 bytes need 4275 bytes, the file holds 1825",
       "341",
       {refusal("MDSRs of the state missing from the file: 3 MDSRs x 1425 bytes need 4275 bytes, the file holds "
                "1825")},
       [](const Level1b::GenericLevel1bState& s) {
         EXPECT_EQ(0u, s.getNoOfMeasurements());
         EXPECT_EQ(0u, s.integratedPmds.size());
         EXPECT_EQ(0u, s.noiseError.size());
       }},
      {"pixel data type 7 consumes nothing",
       {Patch::u8(cluster(6, 1, 16), 7)},
       6,
       Raised::GENERIC,
       recordFailed + "0 (from 0)",
       "554",
       {{STATE_SUBSYSTEM, STATE_ERRNUM + "544", "ERROR", "Number of bytes read does not match MDS record length.", ""}},
       [](const Level1b::GenericLevel1bState& s) { EXPECT_EQ(0, s.getGenericMeasurement(2).readoutFlag); }},
      {"nadir scan duration other than half the PMD count",
       // numPmd stays 2 x 4 x 3 = 24; 2 x duration becomes 26.
       {Patch::u16(stateField(6, 22), 13)},
       6,
       Raised::INVALID_PRODUCT,
       "Number of PMDs, scan duration and longest IT do not match in nadir MDS.",
       "301",
       {{STATE_SUBSYSTEM, STATE_ERRNUM + "572", "ERROR",
         "Number of PMDs, scan duration and longest IT do not match in nadir MDS.", ""}},
       [](const Level1b::GenericLevel1bState& s) { EXPECT_EQ(0u, s.getNoOfMeasurements()); }},
      {"no integration times",
       {Patch::u16(stateField(6, 1121), 0)},
       6,
       Raised::ASSERTION,
       "src/classes/Level1b/L1Product/L1bStateInfo_118: failed assertion `_idx < integrationTimes.size()'",
       "",
       {{STATE_SUBSYSTEM, STATE_ERRNUM + "578", "ERROR",
         "src/classes/Level1b/L1Product/L1bStateInfo_118: failed assertion `_idx < integrationTimes.size()'",
         "Correct program code."}},
       [](const Level1b::GenericLevel1bState& s) { EXPECT_EQ(0u, s.getNoOfMeasurements()); }},
      {"limb readouts beyond 16 bits: 4 x 16384",
       {Patch::u16(stateField(1, 1381), 16384)},
       1,
       Raised::INVALID_PRODUCT,
       "Number of readouts does not fit 16 bits: 4 readouts per MDSR x 16384 MDSRs",
       "304",
       {refusal("Number of readouts does not fit 16 bits: 4 readouts per MDSR x 16384 MDSRs")},
       [](const Level1b::GenericLevel1bState& s) { EXPECT_EQ(0u, s.getNoOfMeasurements()); }},
      {"limb PMD readouts beyond 16 bits: 2 x 8 x 4096",
       // 4 x 4096 readouts still fit.
       {Patch::u16(stateField(1, 1381), 4096)},
       1,
       Raised::INVALID_PRODUCT,
       "Number of PMD readouts does not fit 16 bits: 2 x 8 x 4096 MDSRs",
       "306",
       {refusal("Number of PMD readouts does not fit 16 bits: 2 x 8 x 4096 MDSRs")},
       [](const Level1b::GenericLevel1bState& s) { EXPECT_EQ(0u, s.integratedPmds.size()); }},
      // The nadir count check comes before our own limits.
      {"nadir readouts beyond 16 bits: 2 x 16 x 4096 PMD readouts, 0 in 16 bits, against 2 x duration 64",
       {Patch::u16(stateField(0, 1381), 4096)},
       0,
       Raised::INVALID_PRODUCT,
       "Number of PMDs, scan duration and longest IT do not match in nadir MDS.",
       "301",
       {{STATE_SUBSYSTEM, STATE_ERRNUM + "572", "ERROR",
         "Number of PMDs, scan duration and longest IT do not match in nadir MDS.", ""}},
       [](const Level1b::GenericLevel1bState& s) { EXPECT_EQ(0u, s.getNoOfMeasurements()); }},
      {"nadir longest integration time 8, spanning 4 readouts of a 2-readout record",
       // 2 x 8 x 3 = 48 PMD readouts against numPmd 24 and 2 x duration 24.
       {Patch::u16(stateField(6, 24), 8)},
       6,
       Raised::INVALID_PRODUCT,
       "Number of PMDs, scan duration and longest IT do not match in nadir MDS.",
       "301",
       {{STATE_SUBSYSTEM, STATE_ERRNUM + "572", "ERROR",
         "Number of PMDs, scan duration and longest IT do not match in nadir MDS.", ""}},
       [](const Level1b::GenericLevel1bState& s) { EXPECT_EQ(0u, s.polarisation.values.size()); }},
      {"records of 4 GiB and more",
       // One readout per record and no PMD readouts, so that only the size is beyond the limits.
       {Patch::u16(stateField(3, 24), 0), Patch::u16(cluster(3, 0, 14), 1), Patch::u16(cluster(3, 1, 14), 1),
        Patch::u16(stateField(3, 1381), 65535), Patch::u32(stateField(3, 1383), 70000)},
       3,
       Raised::INVALID_PRODUCT,
       "MDSRs of the state exceed 4294967295 bytes: 65535 MDSRs x 70000 bytes",
       "311",
       {refusal("MDSRs of the state exceed 4294967295 bytes: 65535 MDSRs x 70000 bytes")},
       [](const Level1b::GenericLevel1bState& s) { EXPECT_EQ(0u, s.getNoOfMeasurements()); }},
      {"cluster past pixel 1023",
       {Patch::u16(cluster(6, 0, 2), 1021)},
       6,
       Raised::INVALID_PRODUCT,
       "Cluster ends past pixel 1023: cluster 0 (from 0), start pixel 1021, length 4",
       "316",
       {refusal("Cluster ends past pixel 1023: cluster 0 (from 0), start pixel 1021, length 4")},
       [](const Level1b::GenericLevel1bState& s) { EXPECT_EQ(0u, s.getNoOfMeasurements()); }},
      {"shortest integration time 0",
       {Patch::u16(stateField(1, 1123 + 2), 0)},
       1,
       Raised::INVALID_PRODUCT,
       "Integration time of 0: integration time 1 (from 0)",
       "322",
       {refusal("Integration time of 0: integration time 1 (from 0)")},
       [](const Level1b::GenericLevel1bState& s) { EXPECT_EQ(0u, s.getNoOfMeasurements()); }},
      {"longer integration time 0",
       {Patch::u16(stateField(1, 1123), 0)},
       1,
       Raised::INVALID_PRODUCT,
       "Integration time of 0: integration time 0 (from 0)",
       "322",
       {refusal("Integration time of 0: integration time 0 (from 0)")},
       [](const Level1b::GenericLevel1bState& s) { EXPECT_EQ(0u, s.getNoOfMeasurements()); }},
      {"integration time not a multiple of the shortest",
       {Patch::u16(stateField(1, 1123 + 2), 3)},
       1,
       Raised::INVALID_PRODUCT,
       "Integration time is not a multiple of the shortest: integration time 0 (from 0), 8, shortest 3",
       "325",
       {refusal("Integration time is not a multiple of the shortest: integration time 0 (from 0), 8, shortest 3")},
       [](const Level1b::GenericLevel1bState& s) { EXPECT_EQ(0u, s.getNoOfMeasurements()); }},
      {"more integration-time slots than readouts per record",
       {Patch::u16(stateField(1, 1123 + 2), 1)},
       1,
       Raised::INVALID_PRODUCT,
       "Longest integration time spans more readouts than an MDSR holds: 8 spans 8 integration times of 1, an "
       "MDSR holds 4 readouts",
       "330",
       {refusal("Longest integration time spans more readouts than an MDSR holds: 8 spans 8 integration times of "
                "1, an MDSR holds 4 readouts")},
       [](const Level1b::GenericLevel1bState& s) { EXPECT_EQ(0u, s.polarisation.values.size()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(c.patches);
    std::unique_ptr<Level1b::GenericLevel1bState> state = makeState(c.state);
    state->stateInfo = &product.getStateInfo(static_cast<std::uint16_t>(c.state));
    const std::uint64_t position = layout.measurementRecord(c.state, 0);
    const std::function<void()> call = [&] { readMdsOf(*state, *file, position); };
    Generic::GenericException e;
    switch (c.raised) {
      case Raised::GENERIC:
        e = PelvaneTest::expectThrown<Generic::GenericException>(call, c.description);
        break;
      case Raised::INVALID_PRODUCT:
        e = PelvaneTest::expectThrown<Generic::InvalidL1FileException>(call, c.description);
        break;
      case Raised::ASSERTION:
        e = PelvaneTest::expectThrown<Generic::AssertException>(call, c.description);
        break;
    }
    if (c.raised != Raised::ASSERTION) {
      EXPECT_EQ(STATE_SUBSYSTEM, e.getSubsystem());
      EXPECT_EQ(STATE_ERRNUM + c.errnum, e.getErrNum());
      EXPECT_EQ(3, e.getSeverity());
    }
    // The refusal's record carries the exception's own action.
    const std::string action = c.raised == Raised::GENERIC     ? "Check input file."
                               : c.raised == Raised::ASSERTION ? ""
                                                               : c.log.back().action;
    EXPECT_EQ(action, e.getAction());
    EXPECT_EQ(c.log, PelvaneTest::logRecords(log.text()));
    c.left(*state);
  }
}

TEST_F(ReadMds, PositionBeyondTheFileIsAProgramFault) {
  open();
  Level1bLimbState state;
  state.stateInfo = &product.getStateInfo(1);
  const std::string expected =
      "src/classes/Generic/FileIO/InFile_472: failed assertion `_filePos <= (streampos) fileSize'";
  PelvaneTest::expectThrown<Generic::AssertException>([&] { state.readMds(*file, layout.totalSize + 1); }, expected);
  const std::vector<LogRecord> records = {
      {STATE_SUBSYSTEM, STATE_ERRNUM + "578", "ERROR", expected, "Correct program code."}};
  EXPECT_EQ(records, PelvaneTest::logRecords(log.text()));
  EXPECT_EQ(0u, state.getNoOfMeasurements());
}

TEST_F(ReadMds, LimbStateWithTheNumbersThatFailANadirStateReadsNormally) {
  // Limb state 1: numPmd 25 and duration 13, where 2 x 8 x 3 = 48 PMD readouts are read.
  const std::uint64_t record = layout.stateRecord(1);
  open({Patch::u16(record + 1119, 25), Patch::u16(record + 22, 13)});
  Level1bLimbState state;
  read(state, 1);
  EXPECT_EQ(0, log.count());
  ASSERT_EQ(12u, state.getNoOfMeasurements());
  ASSERT_EQ(48u, state.integratedPmds.size());
  // PMD 0 of PMD readout 47: 10 x 47 + 0.5; cluster 1 on readout 11 as in the unpatched product.
  EXPECT_EQ(470.5, state.getIntegratedPmd(47).getValue(0));
  EXPECT_EQ(8, state.getMeasurement(7).getStraylightValue(3, 1023));
}

TEST_F(ReadMds, ClusterReadZeroTimesPerRecordContributesNothing) {
  // The cluster read 0 times per record adds a red-grass flag per readout and no pixel data.
  addClusterReadZeroTimes();
  open();
  Level1bNadirState state;
  read(state, 6);
  EXPECT_EQ(0, log.count());
  ASSERT_EQ(6u, state.getNoOfMeasurements());
  // Readout 3 (g = 3, record 1, k = 1): red-grass flags (g + 10c + 100); the clusters read 2 and 1 times
  // fill their pixels, signal 4096 d + 256 c + 16 r + i.
  const Measurement<L1GeolocationNadir>& m = state.getMeasurement(3);
  EXPECT_EQ((std::vector<unsigned char>{103, 113, 123}), m.redGrassFlag);
  EXPECT_EQ(4096.0 + 16 + 2, m.getSignal(0, 2));
  EXPECT_EQ(4096.0 + 256 + 3, m.getSignal(1, 3));
  for (std::uint16_t k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    for (int pixel = 0; pixel < 5; ++pixel) EXPECT_EQ(0.0, state.getMeasurement(k).getSignal(2, pixel));
  }
  EXPECT_EQ(40.5, state.getIntegratedPmd(4).getValue(0));
}

TEST_F(ReadMds, StatesWhoseRecordsCannotBackTheirSizeAreRefusedBeforeSizing) {
  auto clusterReadouts = [&](std::size_t k, std::uint64_t c) { return layout.stateRecord(k) + 28 + 17 * c + 14; };
  auto stateField = [&](std::size_t k, std::uint64_t offset) { return layout.stateRecord(k) + offset; };
  struct Case {
    const char* name;
    std::function<void(PelvaneSample::ProductDescription&)> change;
    std::function<std::vector<Patch>()> patches;
    std::size_t state;
    std::function<std::string()> description;
    std::string errnum;
  };
  const Case cases[] = {
      {"limb state: 65535 readouts per record, 1 record",
       [](PelvaneSample::ProductDescription&) {},
       [&] { return std::vector<Patch>{Patch::u16(clusterReadouts(1, 0), 65535), Patch::u16(stateField(1, 1381), 1)}; },
       1,
       // S = 25 + 4 x (186 + 2) + 56 x 8 + 256 x 5 + (4 x 6 x 5 + 6 x 4) = 2649; a readout takes
       // 1 + 2 + 1 + 112 + 72 = 188 fixed bytes.
       [] { return std::string("MDSR length too short for its readouts: 65535 readouts of 2 clusters need "
                               "12320605 bytes, the MDSR length is 2649"); },
       "313"},
      {"nadir state: 65535 readouts per record, 1 record, counts made consistent",
       [](PelvaneSample::ProductDescription&) {},
       [&] {
         return std::vector<Patch>{Patch::u16(clusterReadouts(6, 0), 65535), Patch::u16(stateField(6, 1381), 1),
                                   Patch::u16(stateField(6, 22), 4), Patch::u16(stateField(6, 1119), 8)};
       },
       6,
       // S = 1425; 1 + 2 + 1 + 108 + 72 = 184 fixed bytes a readout.
       [] { return std::string("MDSR length too short for its readouts: 65535 readouts of 2 clusters need "
                               "12058465 bytes, the MDSR length is 1425"); },
       "313"},
      {"monitoring state: 65535 readouts per record, 1 record",
       [](PelvaneSample::ProductDescription&) {},
       [&] { return std::vector<Patch>{Patch::u16(clusterReadouts(3, 0), 65535), Patch::u16(stateField(3, 1381), 1)}; },
       3,
       // S = 25 + 2 x (93 + 2) + (2 x 24 x 3 + 2 x 5) = 369; 1 + 2 + 20 + 72 = 95 fixed bytes a readout.
       [] { return std::string("MDSR length too short for its readouts: 65535 readouts of 2 clusters need "
                               "6225850 bytes, the MDSR length is 369"); },
       "313"},
      {"occultation state: 1000 records instead of 2",
       [](PelvaneSample::ProductDescription&) {},
       [&] { return std::vector<Patch>{Patch::u16(stateField(2, 1381), 1000)}; },
       2,
       // S = 25 + 2 x (186 + 1) + 56 x 4 + 256 x 3 + 2 x 8 x 4 = 1455; the file holds what the builder wrote
       // from the state's first record on.
       [&] {
         return "MDSRs of the state missing from the file: 1000 MDSRs x 1455 bytes need 1455000 bytes, the file "
                "holds " +
                std::to_string(layout.totalSize - layout.measurementRecord(2, 0));
       },
       "341"},
      {"monitoring state of 5100 readouts, its records all there",
       [](PelvaneSample::ProductDescription& d) {
         PelvaneSample::State& monitoring = d.states[3];
         monitoring.clusters[0].readoutsPerDsr = 5100;
         monitoring.clusters[0].length = 1;
         monitoring.numDsr = 1;
         PelvaneSample::withPatternRecords(monitoring);
       },
       [] { return std::vector<Patch>{}; },
       3,
       // 5100 x 8 x 1024 x (8 + 1 + 1 + 8 + 8) + 2 x 16 x 3 x 7 x 8 = 1086259200 + 5376.
       [] { return std::string("State too large for memory: state ID 13 would take 1086264576 bytes, more than "
                               "1073741824: 5100 readouts, 32 PMD readouts, 0 polarisation records"); },
       "333"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    description = PelvaneSample::measurementProduct();
    c.change(description);
    layout = PelvaneSample::layoutOf(description);
    open(c.patches());
    std::unique_ptr<Level1b::GenericLevel1bState> state = makeState(c.state);
    state->stateInfo = &product.getStateInfo(static_cast<std::uint16_t>(c.state));
    const std::uint64_t position = layout.measurementRecord(c.state, 0);
    std::uint64_t allocated = 0;
    const std::string expected = c.description();
    const Generic::GenericException e = PelvaneTest::expectThrown<Generic::InvalidL1FileException>(
        [&] {
          PelvaneTest::AllocationProbe probe;
          try {
            readMdsOf(*state, *file, position);
          } catch (...) {
            allocated = probe.bytes();
            throw;
          }
        },
        expected);
    EXPECT_EQ(STATE_ERRNUM + c.errnum, e.getErrNum());
    EXPECT_EQ("Check input file.", e.getAction());
    EXPECT_EQ(std::vector<LogRecord>{refusal(expected)}, PelvaneTest::logRecords(log.text()));
    EXPECT_EQ(0u, state->getNoOfMeasurements());
    EXPECT_EQ(0u, state->integratedPmds.size());
    // At most the records present and some text: far below one readout in memory.
    EXPECT_LT(allocated, layout.totalSize + 65536);
  }
}

TEST_F(ReadMds, RunningOutOfMemoryIsTheProjectsException) {
  open();
  // Every allocation of the read fails in turn, until the read needs none to fail.
  bool outOfMemorySeen = false;
  for (std::int64_t failing = 0;; ++failing) {
    SCOPED_TRACE(failing);
    ASSERT_LT(failing, 100000);
    Level1bLimbState state;
    state.stateInfo = &product.getStateInfo(2);
    bool failed = false;
    std::uint64_t allocations = 0;
    try {
      PelvaneTest::AllocationProbe probe(failing);
      try {
        state.readMds(*file, layout.measurementRecord(2, 0));
      } catch (...) {
        allocations = probe.count();
        throw;
      }
      allocations = probe.count();
    } catch (const Generic::GenericException& e) {
      failed = true;
      if (e.getErrNum() == STATE_ERRNUM + "582") {
        outOfMemorySeen = true;
        EXPECT_EQ("Out of memory while reading the MDSRs of the state: state ID 12, 2 MDSRs", e.getDescription());
        EXPECT_EQ("Check input file.", e.getAction());
        EXPECT_EQ(3, e.getSeverity());
      }
    } catch (...) {
      ADD_FAILURE() << "an exception from outside the project";
      failed = true;
    }
    if (!failed) {
      EXPECT_LE(allocations, static_cast<std::uint64_t>(failing));
      break;
    }
  }
  EXPECT_TRUE(outOfMemorySeen);
}

TEST_F(ReadMds, ErrorVectorsHoldNothingUntilWritten) {
  open();
  Level1bNadirState state;
  read(state, 0);
  ASSERT_EQ(32u, state.noiseError.size());
  ASSERT_EQ(32u, state.darkSignalSubtractionError.size());
  for (std::uint16_t i = 0; i < 32; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(0u, state.noiseError[i].capacity());
    EXPECT_EQ(0u, state.darkSignalSubtractionError[i].capacity());
    EXPECT_EQ(ChannelVector<double>(Generic::NR_OF_CHANNELS), state.getNoiseError(i));
    EXPECT_EQ(ChannelVector<double>(Generic::NR_OF_CHANNELS), state.getDarkSignalSubtractionError(i));
  }
  // A calibration step writes whole vectors; the others still read as zeros.
  ChannelVector<double> noise(Generic::NR_OF_CHANNELS);
  noise[3][9] = 2.5;
  state.setNoiseError(5, noise);
  EXPECT_EQ(2.5, state.getNoiseError(5)[3][9]);
  EXPECT_EQ(0.0, state.getDarkSignalSubtractionError(5)[3][9]);
  EXPECT_EQ(0u, state.noiseError[4].capacity());

  Level1bNadirState copy;
  state.copyChannelTo(copy, 3);
  ASSERT_EQ(32u, copy.noiseError.size());
  EXPECT_EQ(2.5, copy.getNoiseError(5)[0][9]);
  EXPECT_EQ(std::vector<double>(1024, 0.0), copy.getNoiseError(4)[0]);
  EXPECT_EQ(std::vector<double>(1024, 0.0), copy.getDarkSignalSubtractionError(5)[0]);
  expectAssertion("src/classes/Generic/Container/ChannelVector_143: failed assertion `_idx < this->size()'",
                  [&] { state.copyChannelTo(copy, 8); });
}

namespace {

// Overwrites every value of a read state's readouts, as a calibration could leave them.
template <typename Geo>
void scribble(Level1b::Level1bState<Geo>& state) {
  for (Measurement<Geo>& m : state.measurements) {
    for (std::uint16_t c = 0; c < Generic::NR_OF_CHANNELS; ++c) {
      m.signal[c].assign(1024, 7.0);
      m.straylightValues[c].assign(1024, 9);
      m.memoryEffectValues[c].assign(1024, -9);
      m.straylightScale[c] = 99;
    }
    m.redGrassFlag.assign(6, 5);
    m.readoutFlag = 77;
    m.viewFlag = 78;
    m.time.setDate(1, 1, 2010);
    m.geolocation.esmPosition = 123.0;
  }
  for (std::vector<Level1b::PmdValues>* list : {&state.integratedPmds, &state.radiancePmds}) {
    for (Level1b::PmdValues& pmd : *list) pmd.values.assign(Level1b::NR_OF_PMDS, 5.0);
  }
  for (Level1b::PmdValues& pmd : state.reservedPmds) pmd.values.assign(9, 5.0);
  for (std::vector<PolarisationValues>& slots : state.polarisation.values) {
    slots.resize(4);
    for (PolarisationValues& values : slots) values.q[0] = 9.0;
  }
}

}  // namespace

// The state reader hands the readouts of a destroyed state to the next states, the pixel arrays to one of
// any kind: whatever an earlier state left in them, even a one-channel shape, a state reads as a new one.
TEST_F(ReadMds, ReadoutsOfAnEarlierStateServeAsNew) {
  // Record 1 of nadir state 6 has a bad length field: its readouts 2 and 3 and those of record 2 stay new.
  open({Patch::u32(layout.measurementRecord(6, 1) + 12, 1426)});
  {
    Level1bLimbState limb;
    read(limb, 1);
    scribble(limb);
  }
  {
    Level1bNadirState earlier;
    read(earlier, 0);
    scribble(earlier);
    // Destroyed while the earlier state holds the kept readouts, the copy's one-channel readouts, made from
    // the scribbled ones, are the ones kept.
    Level1bNadirState oneChannel;
    earlier.copyChannelTo(oneChannel, 3);
  }
  Level1bNadirState state;
  EXPECT_THROW(read(state, 6), Generic::GenericException);
  ASSERT_EQ(6u, state.getNoOfMeasurements());
  // State 6: cluster 0 (type 3, channel 0, pixels 0 to 3) read twice, cluster 1 (type 1, channel 1, pixels 0
  // to 3) once per record. Readout 1 is readout 1 of record 0: signal 4096 d + 256 c + 16 r + i, straylight
  // 3c + r + i, memory effect -1 - i, red-grass flags g + 10c + 100, scale 8d + c + 1, ESM g / 2, time
  // 1/8 s after the record's.
  const Measurement<L1GeolocationNadir>& m = state.getMeasurement(1);
  EXPECT_EQ(16.0 + 2, m.getSignal(0, 2));
  EXPECT_EQ(3, m.getStraylightValue(0, 2));
  EXPECT_EQ(0, m.getMemoryEffectValue(0, 2));
  EXPECT_EQ(256.0 + 3, m.getSignal(1, 3));
  EXPECT_EQ(6, m.getStraylightValue(1, 3));
  EXPECT_EQ(-4, m.getMemoryEffectValue(1, 3));
  EXPECT_EQ((std::vector<unsigned char>{101, 111}), m.redGrassFlag);
  EXPECT_EQ((std::vector<unsigned char>{1, 2, 3, 4, 5, 6, 7, 8}), m.straylightScale);
  EXPECT_EQ(2, m.readoutFlag);
  EXPECT_EQ(51, m.viewFlag);
  EXPECT_EQ(0.5, m.geolocation.esmPosition);
  EXPECT_EQ("05-MAR-2004 07:14:09.375000", timeOf(m));
  // Readout 0: cluster 1 does not reach it.
  EXPECT_EQ(0.0, state.getMeasurement(0).getSignal(1, 3));
  EXPECT_EQ(0, state.getMeasurement(0).getMemoryEffectValue(1, 3));

  // PMD readouts 0 to 7 of record 0 (10 x i + j + 0.5), the rest zeros; the polarisation records of record 0
  // (integration times 4 and 2: readout 0 two slots, readout 1 one), no slots on the other readouts.
  ASSERT_EQ(24u, state.integratedPmds.size());
  ASSERT_EQ(24u, state.reservedPmds.size());
  for (std::uint16_t i = 0; i < 24; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(7u, state.getIntegratedPmd(i).values.size());
    ASSERT_EQ(7u, state.reservedPmds[i].values.size());
    EXPECT_EQ(i < 8 ? 10.0 * i + 6 + 0.5 : 0.0, state.getIntegratedPmd(i).getValue(6));
    EXPECT_EQ(i < 8 ? 10.0 * i + 0.5 : 0.0, state.getRadiancePmd(i).getValue(0));
    EXPECT_EQ(0.0, state.reservedPmds[i].getValue(3));
  }
  ASSERT_EQ(6u, state.polarisation.values.size());
  EXPECT_EQ(2u, state.polarisation.values[0].size());
  EXPECT_EQ(1u, state.polarisation.values[1].size());
  for (std::size_t k = 2; k < 6; ++k) EXPECT_EQ(0u, state.polarisation.values[k].size());
  EXPECT_EQ(-0.125, state.polarisation.get(0, 1).q[0]);
  EXPECT_EQ(-10.125, state.polarisation.get(0, 0).q[0]);
  EXPECT_EQ(-20.125, state.polarisation.get(1, 0).q[0]);
  EXPECT_EQ(-31.125, state.polarisation.get(1, 0).q[11]);

  // Every pixel outside the clusters is zero, in every readout, and readouts 2 to 5 are new ones.
  const Measurement<L1GeolocationNadir> fresh;
  for (std::uint16_t k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    const Measurement<L1GeolocationNadir>& readout = state.getMeasurement(k);
    ASSERT_EQ(8u, readout.signal.size());
    ASSERT_EQ(8u, readout.straylightValues.size());
    ASSERT_EQ(8u, readout.memoryEffectValues.size());
    for (std::uint16_t c = 0; c < Generic::NR_OF_CHANNELS; ++c) {
      ASSERT_EQ(1024u, readout.signal[c].size());
      ASSERT_EQ(1024u, readout.straylightValues[c].size());
      ASSERT_EQ(1024u, readout.memoryEffectValues[c].size());
      for (std::uint16_t p = c < 2 && k < 2 ? 4 : 0; p < 1024; ++p) {
        ASSERT_EQ(0.0, readout.signal[c][p]) << c << " " << p;
        ASSERT_EQ(0, readout.straylightValues[c][p]) << c << " " << p;
        ASSERT_EQ(0, readout.memoryEffectValues[c][p]) << c << " " << p;
      }
    }
    if (k < 2) continue;
    EXPECT_TRUE(fresh.signal == readout.signal);
    EXPECT_TRUE(fresh.straylightValues == readout.straylightValues);
    EXPECT_TRUE(fresh.memoryEffectValues == readout.memoryEffectValues);
    EXPECT_EQ(fresh.straylightScale, readout.straylightScale);
    EXPECT_TRUE(readout.redGrassFlag.empty());
    EXPECT_EQ(0, readout.readoutFlag);
    EXPECT_EQ(0, readout.viewFlag);
    EXPECT_EQ(0.0, readout.geolocation.esmPosition);
    EXPECT_EQ(fresh.geolocation.footprint.getCenter().getLatitude(),
              readout.geolocation.footprint.getCenter().getLatitude());
    EXPECT_NE(2010, readout.time.getYear());
  }
}

namespace {
// The pixels of every readout of a state.
struct PixelSnapshot {
  std::vector<ChannelVector<double>> signal;
  std::vector<ChannelVector<unsigned char>> straylight;
  std::vector<ChannelVector<signed char>> memory;
};

template <typename Geo>
PixelSnapshot snapshotOf(const Level1b::Level1bState<Geo>& state) {
  PixelSnapshot snapshot;
  for (const Measurement<Geo>& m : state.measurements) {
    snapshot.signal.push_back(m.signal);
    snapshot.straylight.push_back(m.straylightValues);
    snapshot.memory.push_back(m.memoryEffectValues);
  }
  return snapshot;
}
}  // namespace

// Reading only the read-out clusters' pixels gives, at every pixel of every cluster read out in a readout (the
// readout-period rule of the calibration steps and writers), what the whole reading gives, also where the
// records decode nothing (no memory-effect byte in types 3 and 4, a cluster read 0 times per record), whatever
// an earlier state left in the readouts.
TEST_F(ReadMds, ReadOutClustersReadingMatchesTheWholeReadingAtTheReadOutClusters) {
  // The cluster read 0 times per record is read out by the period rule where the counter is a multiple of 4.
  addClusterReadZeroTimes();
  open();
  std::uint64_t undecodedPixels = 0;
  // Readouts failing to failing + 1 belong to a record that fails to decode and are not compared.
  const auto compare = [&](auto made, std::size_t k, std::size_t failing = 65535) {
    using State = decltype(made);
    SCOPED_TRACE(k);
    const bool fails = failing != 65535;
    PixelSnapshot whole;
    {
      // A state of the same kind that reads whole.
      State earlier;
      read(earlier, fails ? 0 : k);
      scribble(earlier);
      State state;
      if (fails) {
        EXPECT_THROW(read(state, k), Generic::GenericException);
      } else {
        read(state, k);
      }
      whole = snapshotOf(state);
      scribble(state);
    }
    State state;
    state.stateInfo = &product.getStateInfo(static_cast<std::uint16_t>(k));
    const auto reading = [&] {
      state.readMds(*file, layout.measurementRecord(k, 0), Level1b::PixelReading::READ_OUT_CLUSTERS);
    };
    if (fails) {
      EXPECT_THROW(reading(), Generic::GenericException);
    } else {
      reading();
    }
    ASSERT_EQ(whole.signal.size(), state.measurements.size());
    const Level1b::L1bStateInfo& info = *state.stateInfo;
    const std::uint32_t shortest = info.getIntegrationTimes().back();
    for (std::size_t g = 0; g < state.measurements.size(); ++g) {
      if (g == failing || g == failing + 1) continue;
      const auto& m = state.measurements[g];
      for (std::uint16_t j = 0; j < info.getNoOfClusters(); ++j) {
        const Level1b::ClusterConfiguration& cluster = info.getClusterConfiguration(j);
        if (!cluster.isReadOutAt(static_cast<std::uint32_t>(g + 1) * shortest)) continue;
        const std::uint16_t c = static_cast<std::uint16_t>(cluster.channel - 1);
        for (std::uint16_t p = cluster.startPixel; p < cluster.startPixel + cluster.length; ++p) {
          ASSERT_EQ(whole.signal[g][c][p], m.signal[c][p]) << g << " " << j << " " << p;
          ASSERT_EQ(whole.straylight[g][c][p], m.straylightValues[c][p]) << g << " " << j << " " << p;
          ASSERT_EQ(whole.memory[g][c][p], m.memoryEffectValues[c][p]) << g << " " << j << " " << p;
          if (whole.signal[g][c][p] == 0.0 || whole.memory[g][c][p] == 0) ++undecodedPixels;
        }
      }
    }
  };
  compare(Level1bNadirState(), 0);
  compare(Level1bLimbState(), 1);
  compare(Level1bMonitoringState(), 3);
  compare(Level1bNadirState(), 6);
  compare(Level1bLimbState(), 7);
  // The cases reach pixels that only the zeroing sets.
  EXPECT_GT(undecodedPixels, 0u);

  // Record 1 (readouts 2 and 3) of state 6 has a bad length field: the readouts of record 2 stay new.
  open({Patch::u32(layout.measurementRecord(6, 1) + 12, 1426)});
  compare(Level1bNadirState(), 6, 2);
}

// A record that fails among its clusters keeps the cluster readouts decoded before the failure; every other
// pixel of its readouts is zero, whatever the readouts held for an earlier state.
TEST_F(ReadMds, ARecordFailingAmongItsClustersKeepsTheClustersBefore) {
  // Limb state 7, one record of R = 4 readouts: cluster 0 (type 2, channel 2 from 0, pixels 0 to 5) on every
  // readout, then cluster 1 (type 4), moved here onto channel 2, pixels 0 to 23, on readout 3. Its 24 x 4 bytes
  // run past the record, which holds 6 x 4 for it: S = 25 + 4 x 3 + 4 + 4 x (112 + 72) + 16 x 28 + 5 x 256 +
  // 4 x 6 x 5 + 6 x 4 = 2649, cluster 1 at 2649 - 24 = 2625.
  const std::uint64_t cluster1 = layout.stateRecord(7) + 28 + 17;
  open({Patch::u8(cluster1 + 1, 3), Patch::u16(cluster1 + 2, 0), Patch::u16(cluster1 + 4, 24)});
  {
    Level1bLimbState earlier;
    read(earlier, 1);
    scribble(earlier);
  }
  log.clear();
  Level1bLimbState state;
  PelvaneTest::expectThrown<Generic::GenericException>([&] { read(state, 7); },
                                                       "Failed to read MDSR record 0 (from 0)");
  const std::vector<LogRecord> records = {
      {"Level1b.Measurement.GenericMeasurement",
       "$Revision: 7245 $_src/classes/Level1b/Measurement/GenericMeasurement_437", "ERROR",
       "Cluster of channel 2 (from 0), pixels 0 to 23, needs 96 bytes at offset 2625 of a 2649-byte buffer",
       "Check input file."}};
  EXPECT_EQ(records, PelvaneTest::logRecords(log.text()));

  // Cluster 0, readout r = k, pixel i: signal 16k + i + 65536 (24-bit), memory effect -1 - i, straylight k + i.
  ASSERT_EQ(4u, state.getNoOfMeasurements());
  for (std::uint16_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const Measurement<L1GeolocationLimb>& m = state.getMeasurement(k);
    for (std::uint16_t c = 0; c < Generic::NR_OF_CHANNELS; ++c) {
      for (std::uint16_t p = 0; p < 1024; ++p) {
        const bool decoded = c == 2 && p < 6;
        ASSERT_EQ(decoded ? 65536.0 + 16 * k + p : 0.0, m.getSignal(c, p)) << c << " " << p;
        ASSERT_EQ(decoded ? k + p : 0, m.getStraylightValue(c, p)) << c << " " << p;
        ASSERT_EQ(decoded ? -1 - p : 0, m.getMemoryEffectValue(c, p)) << c << " " << p;
      }
    }
  }
}

// Reading a state again after the first one is destroyed takes the kept readouts and lists: besides the
// records' bytes, a few scratch blocks, where the first read needed 32 readouts of about 80 KiB each.
TEST_F(ReadMds, StateAfterAStateOfItsSizeAllocatesAlmostNothing) {
  open();
  { Level1bNadirState first; read(first, 0); }
  Level1bNadirState second;
  std::uint64_t allocated = 0;
  std::uint64_t allocations = 0;
  {
    PelvaneTest::AllocationProbe probe;
    read(second, 0);
    allocated = probe.bytes();
    allocations = probe.count();
  }
  const std::uint64_t recordBytes = 2 * (layout.measurementRecord(0, 1) - layout.measurementRecord(0, 0));
  EXPECT_LT(allocated, recordBytes + 65536);
  EXPECT_LT(allocations, 200u);
  EXPECT_EQ(32u, second.getNoOfMeasurements());
  EXPECT_EQ(336.5, second.getIntegratedPmd(33).getValue(6));
}
