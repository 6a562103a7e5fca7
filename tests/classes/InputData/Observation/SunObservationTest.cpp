#include "classes/InputData/Observation/SunObservation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "classes/Generic/DateTime/DateTime.h"
#include "classes/Generic/GenericException.h"
#include "support/ExpectThrown.h"
#include "support/LogRecords.h"
#include "support/TestFiles.h"

using InputData::Cluster;
using InputData::SunDetectorPixel;
using InputData::SunObservation;
using PelvaneTest::expectAssertion;
using PelvaneTest::LogRecord;

namespace {

const std::string GET_CLUSTER_ASSERT =
    "src/classes/InputData/Observation/SunObservation_54: failed assertion `it != clusters.end()'";

// An observation holding channels 2 and 4 only, each cluster marked by its start pixel.
SunObservation channelsTwoAndFour() {
  SunObservation observation;
  observation.clusters[2].startPixel = 2048;
  observation.clusters[4].startPixel = 4096;
  return observation;
}

}  // namespace

TEST(SunObservation, FreshObservationIsEmptyAndStampedWithTheConstructionTime) {
  const Generic::DateTime before;
  const SunObservation observation;
  const Generic::DateTime after;
  EXPECT_TRUE(observation.clusters.empty());
  EXPECT_TRUE(observation.pmdReflectance.empty());
  // The clock holds whole seconds, so the stamp is one of the two readings around the construction.
  EXPECT_TRUE(observation.time == before || observation.time == after) << observation.time.getUtcDateString() << " "
                                                                        << observation.time.getTimeString();
}

TEST(SunObservation, GetClusterFindsExactlyTheStoredKey) {
  struct Case {
    const char* name;
    bool fresh;
    std::uint32_t key;
    std::uint16_t startPixel;  // 0: the lookup fails
  };
  const Case cases[] = {
      {"fresh observation, channel 0", true, 0, 0},
      {"fresh observation, channel 7", true, 7, 0},
      {"stored key 2", false, 2, 2048},
      {"stored key 4", false, 4, 4096},
      {"between two stored keys", false, 3, 0},
      {"below every stored key", false, 0, 0},
      {"above every stored key", false, 5, 0},
      {"largest key", false, 0xFFFFFFFFu, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SunObservation observation = c.fresh ? SunObservation() : channelsTwoAndFour();
    const std::size_t stored = observation.clusters.size();
    const SunObservation& readOnly = observation;
    try {
      Cluster<SunDetectorPixel>& cluster = observation.getCluster(c.key);
      EXPECT_NE(0u, c.startPixel);
      EXPECT_EQ(c.startPixel, cluster.startPixel);
      EXPECT_EQ(&cluster, &observation.clusters.at(c.key));
    } catch (const Generic::AssertException& e) {
      EXPECT_EQ(0u, c.startPixel);
      EXPECT_EQ(GET_CLUSTER_ASSERT, e.getDescription());
    }
    try {
      const Cluster<SunDetectorPixel>& cluster = readOnly.getCluster(c.key);
      EXPECT_NE(0u, c.startPixel);
      EXPECT_EQ(&cluster, &observation.clusters.at(c.key));
    } catch (const Generic::AssertException& e) {
      EXPECT_EQ(0u, c.startPixel);
      EXPECT_EQ(GET_CLUSTER_ASSERT, e.getDescription());
    }
    EXPECT_EQ(stored, observation.clusters.size());  // a failed lookup inserts nothing
  }
}

namespace {

// A cluster whose pixel i has wavelength first + step x i, its header range that of its pixels unless given.
Cluster<SunDetectorPixel> wavelengthCluster(std::size_t pixels, double first, double step) {
  Cluster<SunDetectorPixel> cluster;
  cluster.pixels.resize(pixels);
  for (std::size_t i = 0; i < pixels; ++i) cluster.pixels[i].wavelength = first + step * i;
  cluster.startWavelength = first;
  cluster.endWavelength = pixels > 0 ? first + step * (pixels - 1) : first;
  return cluster;
}

// Key 1: wavelengths 0 to 20 by 1; key 3: 0 to 9.5 by 0.5; key 5: pixels 0 to 10 by 1 under a header range of 0
// to 100; key 7: one pixel at 0 under a header range of 0 to 50.
SunObservation samplingSpectrum() {
  SunObservation observation;
  observation.clusters[1] = wavelengthCluster(21, 0.0, 1.0);
  observation.clusters[3] = wavelengthCluster(20, 0.0, 0.5);
  observation.clusters[5] = wavelengthCluster(11, 0.0, 1.0);
  observation.clusters[5].endWavelength = 100.0;
  observation.clusters[7] = wavelengthCluster(1, 0.0, 1.0);
  observation.clusters[7].endWavelength = 50.0;
  return observation;
}

const LogRecord WINDOW_NOT_FOUND{"InputData.Observation",
                                 "$Revision: 6710 $_src/classes/InputData/Observation/SunObservation_127", "ERROR",
                                 "Fit window not found in sun spectrum, will be ignored.",
                                 "Check if sun spectrum is corrupted."};

// Every channel 1 to 8 at key channel - 1, pixel i at 300 + 0.125 i: binary fractions, so centres compare exactly.
SunObservation detectorSpectrum() {
  SunObservation observation;
  for (std::uint32_t key = 0; key < 8; ++key) observation.clusters[key] = wavelengthCluster(1024, 300.0, 0.125);
  return observation;
}

}  // namespace

TEST(SunObservation, MeanSamplingInsideAWindow) {
  struct Case { const char* name; double low; double high; double expected; };
  // (w(i) - v) / (i - u + 1), u the pixel at or below low, i the pixel at or above high.
  const Case cases[] = {
      // Key 7 has one pixel; key 5 answers before keys 3 and 1: u = 2 (2.0), i = 4 (4.0): 2 / 3.
      {"the highest key that brackets the window", 2.2, 3.7, 2.0 / 3.0},
      // Keys 7 and 5 are passed over, 3 ends at 9.5, key 1 answers: u = 9, i = 13: 4 / 5.
      {"a lower key when the higher ones end too soon", 9.6, 12.2, 0.8},
      // Key 5's header holds the window, its pixels (to 10) do not: key 1 answers, u = 15, i = 18: 3 / 4.
      {"the next key when a scan finds no step", 15.5, 17.5, 0.75},
      // Bounds on pixels of key 5: low 2.0 is pixel 2, high 4.0 pixel 4: (4 - 2) / 3.
      {"bounds on pixel wavelengths", 2.0, 4.0, 2.0 / 3.0},
      {"bounds between pixels", 2.5, 5.5, 4.0 / 5.0},
  };
  const SunObservation observation = samplingSpectrum();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(c.expected, observation.getMeanSampling(c.low, c.high));
  }

  // Keys 3 and 1 both bracket the window: key 3 answers, u = 4 (2.0), i = 8 (4.0): 2 / 5.
  SunObservation twoKeys = observation;
  twoKeys.clusters.erase(5);
  twoKeys.clusters.erase(7);
  EXPECT_DOUBLE_EQ(0.4, twoKeys.getMeanSampling(2.2, 3.7));

  // Pixels 0, 1, 2, 3 and the window (0.5, 2.5): u = 0, v = 0, found at i = 3: 3 / 4.
  SunObservation small;
  small.clusters[0] = wavelengthCluster(4, 0.0, 1.0);
  EXPECT_DOUBLE_EQ(0.75, small.getMeanSampling(0.5, 2.5));
}

TEST(SunObservation, MeanSamplingOfAMissingWindowIsLoggedAndRaised) {
  struct Case { const char* name; double low; double high; };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"beyond every cluster", 150.0, 160.0},
      // Key 5's header holds it, but its pixels end at 10; no other cluster reaches 40.
      {"held by a header only", 30.5, 40.5},
      {"low equal to high", 3.0, 3.0},
      {"low above high", 3.7, 2.2},
      {"low not a number", nan, 3.0},
  };
  const SunObservation observation = samplingSpectrum();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PelvaneTest::LogCapture log(1);
    const Generic::GenericException e = PelvaneTest::expectThrown<InputData::ObservationException>(
        [&] { observation.getMeanSampling(c.low, c.high); }, WINDOW_NOT_FOUND.description);
    EXPECT_EQ(WINDOW_NOT_FOUND.subsystem, e.getSubsystem());
    EXPECT_EQ(WINDOW_NOT_FOUND.errnum, e.getErrNum());
    EXPECT_EQ(Generic::SEVERITY_ERROR, e.getSeverity());
    EXPECT_EQ(WINDOW_NOT_FOUND.action, e.getAction());
    EXPECT_EQ(std::vector<LogRecord>{WINDOW_NOT_FOUND}, PelvaneTest::logRecords(log.text()));
  }
  PelvaneTest::LogCapture log(1);
  const SunObservation empty;
  PelvaneTest::expectThrown<InputData::ObservationException>([&] { empty.getMeanSampling(1.0, 2.0); },
                                                             WINDOW_NOT_FOUND.description);
}

TEST(SunObservation, MeanSamplingAssertsOnABrokenCluster) {
  struct Case { const char* name; std::function<void(SunObservation&)> patch; double low; const char* expected; };
  const Case cases[] = {
      {"a containing cluster without pixels", [](SunObservation& o) { o.clusters[9].endWavelength = 100.0; }, 2.2,
       "src/classes/InputData/Cluster/Cluster_104: failed assertion `_idx < pixels.size()'"},
      {"a first pixel not below low", [](SunObservation&) {}, 0.0,
       "src/classes/InputData/Observation/SunObservation_112: failed assertion `wl_low < _window.getStart()'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PelvaneTest::LogCapture log(1);
    SunObservation observation = samplingSpectrum();
    c.patch(observation);
    observation.clusters[9].pixels.clear();
    expectAssertion(c.expected, [&] { observation.getMeanSampling(c.low, 3.7); });
    EXPECT_EQ(0, log.count());
  }
}

TEST(SunObservation, PixelTimeOffsetOfTheNearestPixel) {
  struct Case { const char* name; double low; double high; std::uint16_t channel; double expected; };
  // Pixel i lies at 300 + 0.125 i; the result is 0.00045 per pixel index.
  const Case cases[] = {
      {"centre on pixel 100", 312.0, 313.0, 1, 100 * 0.00045},
      {"a quarter of the way to pixel 101", 312.03125, 313.03125, 1, 100 * 0.00045},
      {"three quarters of the way to pixel 101", 312.09375, 313.09375, 4, 101 * 0.00045},
      // Half way between pixels 100 and 101: the tie takes the higher index.
      {"a tie", 312.0625, 313.0625, 5, 101 * 0.00045},
      // Channel 2 counts from pixel 1023: 1023 - 100.
      {"channel 2 counts down", 312.0, 313.0, 2, 923 * 0.00045},
      {"below the first pixel", 200.0, 202.0, 3, 0.0},
      {"above the last pixel", 500.0, 502.0, 1, 1023 * 0.00045},
      {"channel 2 above the last pixel", 500.0, 502.0, 2, 0.0},
      {"channel 6", 312.0, 313.0, 6, 0.0},
      {"channel 8", 312.0, 313.0, 8, 0.0},
  };
  const SunObservation observation = detectorSpectrum();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(c.expected, observation.getPixelTimeOffset(c.low, c.high, c.channel));
  }
  // Channels above 5 need no cluster at all.
  EXPECT_EQ(0.0, SunObservation().getPixelTimeOffset(312.0, 313.0, 7));
}

TEST(SunObservation, PixelTimeOffsetAssertsOnAMissingOrShortCluster) {
  SunObservation observation = detectorSpectrum();
  observation.clusters.erase(2);
  observation.clusters[3].pixels.resize(1023);
  observation.clusters[4].pixels.resize(1025);
  // Channel 0 asks for key 65535.
  expectAssertion(GET_CLUSTER_ASSERT, [&] { observation.getPixelTimeOffset(312.0, 313.0, 0); });
  expectAssertion(GET_CLUSTER_ASSERT, [&] { observation.getPixelTimeOffset(312.0, 313.0, 3); });
  const char* const count =
      "src/classes/InputData/Observation/SunObservation_146: failed assertion `no_wl == DETECTOR_PIXELS'";
  expectAssertion(count, [&] { observation.getPixelTimeOffset(312.0, 313.0, 4); });
  expectAssertion(count, [&] { observation.getPixelTimeOffset(312.0, 313.0, 5); });
}
