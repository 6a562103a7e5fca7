#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "classes/InputData/Orbit/LimbState.h"
#include "classes/InputData/Orbit/NadirState.h"
#include "classes/InputData/Retrieval/CalibrationFlags.h"
#include "classes/Level1b/L1Product/Level1bLimbState.h"
#include "classes/Level1b/L1Product/Level1bNadirState.h"
#include "classes/Level1b/L1Product/Level1bProduct.h"
#include "support/CalibratedSample.h"
#include "support/ExpectThrown.h"
#include "support/TestFiles.h"

using Level1b::Level1bProduct;

namespace {

typedef InputData::Cluster<InputData::EarthDetectorPixel> EarthCluster;

typedef PelvaneTest::CalibratedSample SampleRun;
using PelvaneTest::flagsWith;
using PelvaneTest::wavelength;
using PelvaneTest::window;

// PPG factor of the sample at channel c, pixel p; the PPG relative error is 1/256.
double ppgFactor(int c, int p) { return 0.96875 + c / 256.0 + p / 16384.0; }

// MJD2000 days of the sample's state starts: state s starts at 05-MAR-2004 07:08:09.25 + s minutes.
double startDays(int s) { return 1525 + (25689.25 + 60 * s) / 86400; }
// One microsecond in days, the resolution of a time.
constexpr double MICROSECOND = 1e-6 / 86400;

// The expected pixels of a cluster: wavelength of channel c from pixel first on, value and precision.
struct PixelRun {
  int c;
  int first;
  std::vector<double> values;
  std::vector<double> precisions;
};

void expectCluster(const std::map<std::uint32_t, EarthCluster>& clusters, std::uint32_t id, std::uint16_t it,
                   const PixelRun& run) {
  SCOPED_TRACE("cluster id " + std::to_string(id));
  const std::map<std::uint32_t, EarthCluster>::const_iterator found = clusters.find(id);
  ASSERT_NE(clusters.end(), found);
  const EarthCluster& cluster = found->second;
  const int length = static_cast<int>(run.values.size());
  EXPECT_EQ(id, cluster.id);
  EXPECT_EQ(run.c * 1024 + run.first, cluster.pixelId);
  EXPECT_EQ(wavelength(run.c, run.first), cluster.wavelengthStart);
  EXPECT_EQ(wavelength(run.c, run.first + length - 1), cluster.wavelengthEnd);
  EXPECT_EQ(it, cluster.integrationTime);
  ASSERT_EQ(run.values.size(), cluster.pixels.size());
  for (int u = 0; u < length; ++u) {
    const InputData::EarthDetectorPixel& pixel = cluster.pixels[u];
    EXPECT_EQ(wavelength(run.c, run.first + u), pixel.wavelength);
    EXPECT_DOUBLE_EQ(run.values[u], pixel.value);
    EXPECT_DOUBLE_EQ(run.precisions[u], pixel.precision);
    EXPECT_DOUBLE_EQ(run.values[u] * run.precisions[u], pixel.error);
    // PPG/etalon flags are set only where p mod 100 = 99.
    EXPECT_EQ(0, pixel.flag);
  }
}

// The PPG step on raw signals s: s / factor, and the error it leaves, (s / factor) / 256, from zero.
PixelRun ppgRun(int c, int first, const std::vector<double>& raw) {
  PixelRun run{c, first, {}, {}};
  for (std::size_t u = 0; u < raw.size(); ++u) {
    const double value = raw[u] / ppgFactor(c, first + static_cast<int>(u));
    run.values.push_back(value);
    run.precisions.push_back(value / 256);
  }
  return run;
}

PixelRun rawRun(int c, int first, const std::vector<double>& raw) {
  return PixelRun{c, first, raw, std::vector<double>(raw.size(), 0.0)};
}

// The PMD vectors of observation r with per PMD readouts each: the sample's PMD j of state-wide PMD readout k
// is 10 k + j + 0.5 (k = 2L d + i and per x r + q coincide).
std::vector<std::vector<double>> pmdVectors(int r, int per) {
  std::vector<std::vector<double>> vectors;
  for (int q = 0; q < per; ++q) {
    std::vector<double> values;
    for (int j = 0; j < 7; ++j) values.push_back(10.0 * (per * r + q) + j + 0.5);
    vectors.push_back(values);
  }
  return vectors;
}

// The sample's sub-satellite point of readout g: latitude (g mod 80) - 40, longitude 355 - g/1000.
void expectPoint(double latitude, double longitude, const InputData::Coordinate& point) {
  EXPECT_NEAR(latitude, point.getLatitude(), 1e-6);
  EXPECT_NEAR(longitude, point.getLongitude(), 1e-6);
}

void expectCorners(int s, const InputData::GroundCorners& corners) {
  const double low = 2 * s - 6;
  expectPoint(low, 10, corners.coordinates[0]);
  expectPoint(low + 1, 10, corners.coordinates[1]);
  expectPoint(low, 12, corners.coordinates[2]);
  expectPoint(low + 1, 12, corners.coordinates[3]);
}

// The point at fraction t of the great-circle arc from a to b (slerp of the unit vectors), as latitude.
double slerpLatitude(double latA, double lonA, double latB, double lonB, double t) {
  const double rad = M_PI / 180;
  const double a[3] = {std::cos(latA * rad) * std::cos(lonA * rad), std::cos(latA * rad) * std::sin(lonA * rad),
                       std::sin(latA * rad)};
  const double b[3] = {std::cos(latB * rad) * std::cos(lonB * rad), std::cos(latB * rad) * std::sin(lonB * rad),
                       std::sin(latB * rad)};
  const double theta = std::acos(a[0] * b[0] + a[1] * b[1] + a[2] * b[2]);
  const double wa = std::sin((1 - t) * theta) / std::sin(theta);
  const double wb = std::sin(t * theta) / std::sin(theta);
  const double z = wa * a[2] + wb * b[2];
  const double x = wa * a[0] + wb * b[0];
  const double y = wa * a[1] + wb * b[1];
  return std::atan2(z, std::sqrt(x * x + y * y)) / rad;
}

// Nadir state 0: IT 1, 32 readouts in 2 records of 16; cluster 0 (channel 1, pixels 0 to 9, period 1, type
// 3) read at every readout, cluster 1 (channel 2, pixels 100 to 104, period 4, type 1) at readouts 3, 7, ...
// Windows: channel 0 with PPG, channel 1 without steps and channel 1 with PPG, so channel 1 calibrates on a
// copy of its own for PPG; clusters 2 and 3 lie in no window and are not selected.
void expectNadirState(const InputData::NadirState& state) {
  EXPECT_EQ(Generic::DateTime(1525, 25689, 250000), state.startTime);
  EXPECT_NEAR(startDays(0) + 32 / 16.0 / 86400, state.endTime.getMjd(), MICROSECOND);
  EXPECT_EQ(10, state.stateId);
  EXPECT_EQ(16, state.longestIntegrationTime);
  EXPECT_EQ(1, state.shortestIntegrationTime);
  EXPECT_EQ(32u, state.duration);
  ASSERT_EQ(32u, state.getNoOfObservations());
  expectCorners(0, state.stateGeolocation.corners);
  for (int r = 0; r < 32; ++r) {
    SCOPED_TRACE("readout " + std::to_string(r));
    const InputData::NadirObservation& obs = state.getObservation(static_cast<std::uint16_t>(r));
    EXPECT_EQ(r + 1, obs.scanPosition);  // (IT r mod 80) + IT
    EXPECT_NEAR(startDays(0) + (r + 1) / 16.0 / 86400, obs.time.getMjd(), MICROSECOND);
    EXPECT_EQ(pmdVectors(r, 2), obs.pmdReflectance);
    EXPECT_EQ(pmdVectors(r, 2), obs.pmdRadiance);

    // Pattern signal of cluster c, readout k of record d, pixel i: 4096 d + 256 c + 16 k + i.
    const int d = r / 16;
    std::vector<double> raw0;
    for (int i = 0; i < 10; ++i) raw0.push_back(4096 * d + 16 * (r % 16) + i);
    expectCluster(obs.clusters, 0x00200000, 1, ppgRun(0, 0, raw0));
    if ((r + 1) % 4 != 0) {
      EXPECT_EQ(1u, obs.clusters.size());
    } else {
      std::vector<double> raw1;
      for (int i = 0; i < 5; ++i) raw1.push_back(4096 * d + 256 + 16 * ((r % 16 + 1) / 4 - 1) + i);
      EXPECT_EQ(3u, obs.clusters.size());
      // The current state leaves channel 1 (word 0) alone; its copy (word 0x0020) takes the PPG step.
      expectCluster(obs.clusters, 0x00000001, 4, rawRun(1, 100, raw1));
      expectCluster(obs.clusters, 0x00200002, 4, ppgRun(1, 100, raw1));
    }

    const InputData::NadirGeolocation& g = state.stateGeolocation.nadirGeolocations[r];
    EXPECT_EQ(800.0 + r, g.getSatelliteHeight());
    EXPECT_EQ(6371.0 + r, g.getEarthRadius());
    EXPECT_NEAR(startDays(0) + r / 16.0 / 86400, g.getTime().getMjd(), MICROSECOND);
    EXPECT_EQ(10 + r + 0.5, g.getAngles().sunZenith[2]);
    EXPECT_EQ(40 + r + 0.25, g.getAngles().losAzimuth[1]);
    const double latitude = r % 80 - 40;
    const double longitude = 355 - r / 1000.0;
    expectPoint(latitude, longitude, g.position.subSatellitePoint);
    expectPoint(latitude - 1, longitude - 1, g.position.coordinates[0]);
    expectPoint(latitude + 1, longitude + 1, g.position.coordinates[3]);
    expectPoint(latitude + 0.5, longitude + 0.5, g.position.getCenter());
    // PMD readouts 2r and 2r + 1 take the points 1/4 and 3/4 of the arcs between the edge sun directions
    // (latitude 90 - zenith, longitude the azimuth).
    for (int q = 0; q < 2; ++q) {
      const double t = (2 * q + 1) / 4.0;
      EXPECT_NEAR(90 - slerpLatitude(80.0 - r, 20.0 + r, 79.5 - r, 20.5 + r, t),
                  state.stateGeolocation.pmdGeoloc[2 * r + q].sunZenith, 1e-9);
      EXPECT_NEAR(90 - slerpLatitude(60.0 - r, 40.0 + r, 59.5 - r, 40.5 + r, t),
                  state.stateGeolocation.pmdGeoloc[2 * r + q].losZenith, 1e-9);
    }
  }
}

// Limb state 1: IT 2, 12 readouts in 3 records of 4; cluster 0 (channel 3, pixels 0 to 5, period 2, type 2)
// at every readout, cluster 1 (channel 4, pixels 1018 to 1023, period 8, type 4) at readouts 3, 7, 11. The
// entries are those of the nadir windows: channel 2 (0-based) has word 0x0020 and takes PPG, channel 3 none.
// Every request item reads the current limb state, so the shared item and channel 1's copy item give the same
// clusters twice, numbered on.
void expectLimbState(const InputData::LimbState& state) {
  EXPECT_EQ(Generic::DateTime(1525, 25749, 250000), state.startTime);
  EXPECT_NEAR(startDays(1) + 24 / 16.0 / 86400, state.endTime.getMjd(), MICROSECOND);
  EXPECT_EQ(11, state.stateId);
  EXPECT_EQ(8, state.longestIntegrationTime);
  EXPECT_EQ(2, state.shortestIntegrationTime);
  EXPECT_EQ(24u, state.duration);
  ASSERT_EQ(12u, state.getNoOfObservations());
  expectCorners(1, state.stateGeolocation.corners);
  for (int r = 0; r < 12; ++r) {
    SCOPED_TRACE("readout " + std::to_string(r));
    const InputData::LimbObservation& obs = state.observations[r];
    EXPECT_NEAR(startDays(1) + 2 * (r + 1) / 16.0 / 86400, obs.time.getMjd(), MICROSECOND);
    EXPECT_EQ(pmdVectors(r, 4), obs.pmdReflectance);
    EXPECT_EQ(pmdVectors(r, 4), obs.pmdRadiance);
    const int d = r / 4;
    // Type 2 adds 65536 (c + 1), type 4 likewise, c the cluster's place in the table.
    std::vector<double> raw0;
    for (int i = 0; i < 6; ++i) raw0.push_back(4096 * d + 16 * (r % 4) + i + 65536);
    const PixelRun run0 = ppgRun(2, 0, raw0);
    if (r % 4 != 3) {
      EXPECT_EQ(2u, obs.clusters.size());
      expectCluster(obs.clusters, 0x00200000, 2, run0);
      expectCluster(obs.clusters, 0x00200001, 2, run0);
    } else {
      std::vector<double> raw1;
      for (int i = 0; i < 6; ++i) raw1.push_back(4096 * d + 256 + i + 131072);
      EXPECT_EQ(4u, obs.clusters.size());
      expectCluster(obs.clusters, 0x00200000, 2, run0);
      expectCluster(obs.clusters, 0x00000001, 8, rawRun(3, 1018, raw1));
      expectCluster(obs.clusters, 0x00200002, 2, run0);
      expectCluster(obs.clusters, 0x00000003, 8, rawRun(3, 1018, raw1));
    }
    const InputData::LimbGeolocation& g = state.stateGeolocation.limbGeolocations[r];
    EXPECT_EQ(800.0 + r, g.getSatelliteHeight());
    EXPECT_EQ(6371.0 + r, g.getEarthRadius());
    EXPECT_NEAR(startDays(1) + 2 * r / 16.0 / 86400, g.getTime().getMjd(), MICROSECOND);
    EXPECT_EQ(20 + r + 0.25, g.getAngles().sunAzimuth[1]);
    const double latitude = r % 80 - 40;
    const double longitude = 355 - r / 1000.0;
    expectPoint(latitude, longitude, g.position.position);
    expectPoint(latitude + 2, longitude, g.position.groundPoints[2]);
    EXPECT_EQ(300.0 + r, g.position.heights[2]);
  }
}

// Nothing of the product points to a released state.
void expectReleased(const Level1bProduct& product) {
  EXPECT_EQ(nullptr, product.l1bNadirState);
  EXPECT_EQ(nullptr, product.l1bLimbState);
  EXPECT_TRUE(product.stateCopies.empty());
  EXPECT_TRUE(product.ownedStateCopies.empty());
  for (const auto& entry : product.calibrationInfos) {
    EXPECT_EQ(nullptr, entry.second.state);
    EXPECT_FALSE(entry.second.ownsState);
  }
}

}  // namespace

// Both drivers twice in a row on one product, each on a freshly read state: the entries of the first call
// serve every later one, and no call touches a state an earlier one released.
TEST(Level1bProductRetrievalDrivers, FillNadirAndLimbStatesTwiceOnOneProduct) {
  SampleRun run;
  Level1bProduct& product = run.product;
  CalibrationFlags none = flagsWith(false);
  CalibrationFlags ppg = flagsWith(true);
  // Channel 0 inside cluster 0 (240.03 to 240.66 nm), channel 1 twice inside cluster 1 (313.47 to 313.94 nm),
  // channel 2 inside the limb state's cluster 0 (400.16 to 401.28 nm).
  product.nadirWindows = {window<InputData::NadirWindow>(240.1, 240.4, &ppg),
                          window<InputData::NadirWindow>(313.5, 313.8, &none),
                          window<InputData::NadirWindow>(313.6, 313.7, &ppg),
                          window<InputData::NadirWindow>(400.5, 400.9, &ppg)};
  // Inside the limb clusters: channel 2 from 400.16 nm, channel 3 from 782.86 nm.
  product.limbWindows = {window<InputData::LimbWindow>(400.5, 400.9, &ppg),
                         window<InputData::LimbWindow>(783.0, 783.5, &ppg)};

  for (int call = 0; call < 2; ++call) {
    SCOPED_TRACE("call " + std::to_string(call));
    run.readNadir();
    InputData::NadirState nadir;
    product.prepareNadirInput(&nadir, 0);
    expectNadirState(nadir);
    expectReleased(product);
    EXPECT_EQ(4u, product.calibrationInfos.size());
    EXPECT_EQ(0, product.nadirWindows[0].channel);
    EXPECT_EQ(1, product.nadirWindows[2].channel);
    EXPECT_EQ(2, product.nadirWindows[3].channel);

    run.readLimb();
    InputData::LimbState limb;
    product.prepareLimbInput(&limb, 0);
    expectLimbState(limb);
    expectReleased(product);
    // The limb windows came after the entries: they get no channel.
    EXPECT_EQ(0, product.limbWindows[1].channel);
  }
}

TEST(Level1bProductRetrievalDrivers, DriverWithoutCurrentStateOfItsKindRaises) {
  SampleRun run;
  run.readLimb();  // a state of the other kind does not serve
  InputData::NadirState nadir;
  const std::string noNadir =
      "src/classes/Level1b/L1Product/Level1bProduct_1520: failed assertion `l1bNadirState && "
      "l1bNadirState->stateInfo'";
  PelvaneTest::expectAssertion(noNadir, [&] { run.product.prepareNadirInput(&nadir, 0); });
  PelvaneTest::expectAssertion(noNadir, [&] { run.product.calibrateNadirState(); });
  run.product.deleteState(run.product.l1bLimbState);
  run.readNadir();
  InputData::LimbState limb;
  const std::string noLimb =
      "src/classes/Level1b/L1Product/Level1bProduct_1540: failed assertion `l1bLimbState && l1bLimbState->stateInfo'";
  PelvaneTest::expectAssertion(noLimb, [&] { run.product.prepareLimbInput(&limb, 0); });
  PelvaneTest::expectAssertion(noLimb, [&] { run.product.calibrateLimbState(); });
  EXPECT_EQ(0u, nadir.getNoOfObservations());
  EXPECT_EQ(0u, limb.getNoOfObservations());
}

// With no step switched on, no entry asks for anything, yet the shared item names the current state, which
// is released all the same.
TEST(Level1bProductRetrievalDrivers, SharedSourceIsTheCurrentStateWhateverTheSwitches) {
  SampleRun run;
  Level1bProduct& product = run.product;
  CalibrationFlags none = flagsWith(false);
  product.nadirWindows = {window<InputData::NadirWindow>(240.1, 240.4, &none)};
  run.readNadir();
  product.currentWavelength = product.getWavelength(0.5);
  const Level1bProduct::CalibrationRequests requests = product.calibrateNadirState();
  ASSERT_EQ(1u, requests.size());
  EXPECT_EQ(product.l1bNadirState, requests.begin()->first);
  EXPECT_FALSE(requests.begin()->second.requested);
  EXPECT_EQ(Level1bProduct::ALL_CHANNELS, requests.begin()->second.channel);

  InputData::NadirState nadir;
  product.prepareNadirInput(&nadir, 0);
  expectReleased(product);
  ASSERT_EQ(32u, nadir.getNoOfObservations());
  std::vector<double> raw;
  for (int i = 0; i < 10; ++i) raw.push_back(16 * 5 + i);
  expectCluster(nadir.getObservation(5).clusters, 0, 1, rawRun(0, 0, raw));
}

// The selection reads the clusters of the state it is given, not the product's nadir state.
TEST(Level1bProductRetrievalDrivers, SelectionWorksOnTheGivenState) {
  SampleRun run;
  Level1bProduct& product = run.product;
  run.readNadir();
  run.readLimb();
  product.currentWavelength = product.getWavelength(0.5);
  CalibrationFlags none = flagsWith(false);
  InputData::LimbWindow inLimbCluster1 = window<InputData::LimbWindow>(783.0, 783.5, &none);
  product.selectClustersForFitWindows(*product.l1bLimbState, {&inLimbCluster1});
  // Limb cluster 1 lies in channel 4; nadir cluster 1 would have selected channel 2.
  EXPECT_EQ(std::vector<bool>({false, false, false, true, false, false, false, false}), product.channelMask);
  EXPECT_FALSE(product.clusterMask[0]);
  EXPECT_TRUE(product.clusterMask[1]);
}

TEST(Level1bProductRetrievalDrivers, SelectionNeedsAWindowStrictlyInsideTheSpan) {
  SampleRun run;
  Level1bProduct& product = run.product;
  run.readNadir();
  product.currentWavelength = product.getWavelength(0.5);
  CalibrationFlags none = flagsWith(false);
  // Nadir cluster 0 spans w1 = wavelength(0, 0) to w2 = wavelength(0, 10).
  const double w1 = wavelength(0, 0);
  const double w2 = wavelength(0, 10);
  struct Case {
    const char* name;
    double start;
    double end;
    bool selected;
  };
  const Case cases[] = {
      {"start inside", w1 + 0.1, w2 + 1, true},
      {"end inside", w1 - 1, w2 - 0.1, true},
      {"both inside", w1 + 0.1, w2 - 0.1, true},
      {"bounds equal to the span", w1, w2, false},
      {"covering the span", w1 - 1, w2 + 1, false},
      {"below the span", w1 - 2, w1 - 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InputData::NadirWindow w = window<InputData::NadirWindow>(c.start, c.end, &none);
    product.selectClustersForFitWindows(*product.l1bNadirState, {&w});
    EXPECT_EQ(c.selected, product.clusterMask[0]);
    EXPECT_EQ(c.selected, product.channelMask[0]);
  }
  // No windows: nothing selected.
  product.selectClustersForFitWindows(*product.l1bNadirState, {});
  EXPECT_EQ(std::vector<bool>(64, false), product.clusterMask);
}

TEST(Level1bProductRetrievalDrivers, ChannelAssignmentTakesTheHighestChannelAndOneEntryPerWord) {
  Level1bProduct product;
  // Rows overlap: channel c spans 100 c to 100 c + 150.
  for (std::uint16_t c = 0; c < 8; ++c) {
    for (std::uint16_t p = 0; p < 1024; ++p) product.currentWavelength[c][p] = 100 * c + p * 150.0 / 1023;
  }
  CalibrationFlags none = flagsWith(false);
  CalibrationFlags ppg = flagsWith(true);
  InputData::NadirWindow inThreeAndFour = window<InputData::NadirWindow>(410, 440, &none);
  InputData::NadirWindow sameWord = window<InputData::NadirWindow>(405, 445, &none);
  InputData::NadirWindow otherWord = window<InputData::NadirWindow>(420, 430, &ppg);
  InputData::NadirWindow nowhere = window<InputData::NadirWindow>(-5, 20, &ppg);
  nowhere.channel = 6;
  product.assignFitWindowsToChannels({&inThreeAndFour, &sameWord, &otherWord, &nowhere});
  EXPECT_EQ(4, inThreeAndFour.channel);
  EXPECT_EQ(4, otherWord.channel);
  EXPECT_EQ(6, nowhere.channel);
  ASSERT_EQ(2u, product.calibrationInfos.size());
  EXPECT_EQ(1u, product.calibrationInfos.count(4));
  EXPECT_EQ(1u, product.calibrationInfos.count(4 | 0x0020u << 16));

  // Entries exist: only their done flags are reset, the windows keep their channels.
  product.calibrationInfos.at(4).stepsDone["ppg"] = true;
  InputData::NadirWindow later = window<InputData::NadirWindow>(710, 720, &ppg);
  product.assignFitWindowsToChannels({&later});
  EXPECT_EQ(0, later.channel);
  EXPECT_EQ(2u, product.calibrationInfos.size());
  EXPECT_FALSE(product.calibrationInfos.at(4).stepsDone.at("ppg"));
  EXPECT_EQ(10u, product.calibrationInfos.at(4).stepsDone.size());
}

// Channel c's row spans 100 c to 100 c + 150 exactly; a window must lie strictly inside a row.
TEST(Level1bProductRetrievalDrivers, ChannelAssignmentNeedsTheWindowStrictlyInsideTheRow) {
  struct Case {
    const char* name;
    double start;
    double end;
    std::uint16_t channel;  // 7: none, the window keeps the channel it had
    std::size_t entries;
  };
  const Case cases[] = {
      {"starting on channel 4's first wavelength: channel 3", 400, 440, 3, 1},
      {"starting just above it: channel 4", 400.5, 440, 4, 1},
      {"ending on channel 3's last wavelength: none", 310, 450, 7, 0},
      {"ending just below it: channel 3", 310, 449.5, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Level1bProduct product;
    for (std::uint16_t ch = 0; ch < 8; ++ch) {
      for (std::uint16_t p = 0; p < 1024; ++p) product.currentWavelength[ch][p] = 100 * ch + p * 150.0 / 1023;
    }
    CalibrationFlags none = flagsWith(false);
    InputData::NadirWindow w = window<InputData::NadirWindow>(c.start, c.end, &none);
    w.channel = 7;
    product.assignFitWindowsToChannels({&w});
    EXPECT_EQ(c.channel, w.channel);
    ASSERT_EQ(c.entries, product.calibrationInfos.size());
    if (c.entries != 0) {
      EXPECT_EQ(c.channel, product.calibrationInfos.begin()->second.channel);
    }
  }
}

// A window asking for the PMD sun normalisation alone: the observations' PMD reflectances carry the integrated
// PMD values the step normalised, their PMD radiances the values as read.
TEST(Level1bProductRetrievalDrivers, PmdNormalisationReachesTheReflectancesOnly) {
  SampleRun run;
  Level1bProduct& product = run.product;
  CalibrationFlags pmd = flagsWith(false);
  pmd.radiometricPmd = true;
  product.nadirWindows = {window<InputData::NadirWindow>(240.1, 240.4, &pmd)};
  run.readNadir();
  InputData::NadirState nadir;
  product.prepareNadirInput(&nadir, 0);
  ASSERT_EQ(32u, nadir.getNoOfObservations());
  for (int r = 0; r < 32; ++r) {
    SCOPED_TRACE("readout " + std::to_string(r));
    const InputData::NadirObservation& obs = nadir.getObservation(static_cast<std::uint16_t>(r));
    const std::vector<std::vector<double>> read = pmdVectors(r, 2);
    EXPECT_EQ(read, obs.pmdRadiance);
    ASSERT_EQ(2u, obs.pmdReflectance.size());
    for (int q = 0; q < 2; ++q) {
      ASSERT_EQ(7u, obs.pmdReflectance[q].size());
      for (int j = 0; j < 7; ++j) {
        // Divided by (0.03125 x mean PMD j of sun spectrum 0, 1000 + 100 j) x 40, once.
        EXPECT_DOUBLE_EQ(read[q][j] / ((0.03125 * (1000 + 100 * j)) * 40.0), obs.pmdReflectance[q][j]) << q << j;
      }
    }
  }
}

TEST(Level1bProductRetrievalDrivers, RetrievalFilesOnlyWhenAsked) {
  PelvaneTest::InTempDir here;
  SampleRun run;
  Level1bProduct& product = run.product;
  run.readNadir();
  product.currentWavelength = product.getWavelength(0.5);
  testing::internal::CaptureStdout();
  product.calibrateNadirState();
  EXPECT_EQ("", testing::internal::GetCapturedStdout());
  EXPECT_FALSE(PelvaneTest::fileExists("level_1c.slit"));

  product.writeRetrievalFiles = true;
  testing::internal::CaptureStdout();
  product.calibrateNadirState();
  EXPECT_EQ("writeLevel1cSlit\nwriteLevel1cSun\nwriteLevel1cEarth\n", testing::internal::GetCapturedStdout());
  EXPECT_TRUE(PelvaneTest::fileExists("level_1c.slit"));
  EXPECT_TRUE(PelvaneTest::fileExists("level_1c.sun"));
  EXPECT_TRUE(PelvaneTest::fileExists("level_1c.nadir_00"));
}
