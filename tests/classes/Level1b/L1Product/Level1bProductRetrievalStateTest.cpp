#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "SampleProduct/SampleProduct.h"
#include "classes/Generic/GenericException.h"
#include "classes/InputData/Orbit/LimbState.h"
#include "classes/InputData/Orbit/NadirState.h"
#include "classes/Level1b/L1Product/Level1bMonitoringState.h"
#include "classes/Level1b/L1Product/Level1bNadirState.h"
#include "classes/Level1b/L1Product/Level1bProduct.h"
#include "support/CalibratedSample.h"
#include "support/ExpectThrown.h"
#include "support/InMemoryState.h"
#include "support/LogRecords.h"

using Level1b::Level1bProduct;
using PelvaneTest::CalibratedSample;
using PelvaneTest::LogRecord;
using PelvaneTest::wavelength;
using PelvaneTest::window;

namespace {

const std::string AUX_PREFIX = "src/classes/Level1b/L1Product/Level1bProductAux_";

// The one shared item a request list holds when no entry exists.
const Level1bProduct::CalibrationRequests SHARED_ONLY = {
    {nullptr, Level1bProduct::CalibrationRequest{false, false, Level1bProduct::ALL_CHANNELS}}};

// Nadir state 0 read, its wavelengths set and the given clusters selected; no calibration.
void prepareNadir(CalibratedSample& sample, const std::vector<std::uint32_t>& selected) {
  sample.readNadir();
  Level1bProduct& product = sample.product;
  product.currentWavelength = product.getWavelength(0.5);
  product.clearSelections();
  for (std::uint32_t k : selected) product.selectCluster(k, true);
}

// Cluster k of the STATES record the current nadir state points to, changed after the state was read.
void changeCluster(CalibratedSample& sample, std::uint16_t k,
                   const std::function<void(Level1b::ClusterConfiguration&)>& change) {
  Level1b::L1bStateInfo& info = sample.product.state_summary[0];
  Level1b::ClusterConfiguration cluster = info.getClusterConfiguration(k);
  change(cluster);
  info.setClusterConfiguration(k, cluster);
}

}  // namespace

TEST(Level1bProductRetrievalState, RetrievalStateMustBeNadirOrLimbOfTheCurrentKind) {
  CalibratedSample sample;
  Level1bProduct& product = sample.product;
  PelvaneTest::expectAssertion(AUX_PREFIX + "2610: failed assertion `nadir || limb'",
                               [&] { product.fillInputState(SHARED_ONLY, nullptr); });
  prepareNadir(sample, {0});
  InputData::LimbState limb;
  PelvaneTest::expectAssertion(AUX_PREFIX + "2622: failed assertion `l1bLimbState'",
                               [&] { product.fillInputState(SHARED_ONLY, &limb); });
  // An occultation state is sized, then refused: it has no fit windows of its own.
  sample.readOccultation();
  PelvaneTest::expectAssertion(AUX_PREFIX + "2648: failed assertion `0'",
                               [&] { product.fillInputState(SHARED_ONLY, &limb); });
  EXPECT_EQ(4u, limb.getNoOfObservations());
  EXPECT_NE(nullptr, product.l1bLimbState);
  EXPECT_NE(nullptr, product.l1bNadirState);
}

// What the readout rule cannot serve is refused before the retrieval state is touched or a state released.
TEST(Level1bProductRetrievalState, RefusesClustersTheReadoutRuleCannotServe) {
  struct Case {
    const char* name;
    std::function<void(CalibratedSample&)> change;
    std::string description;
    int line;
  };
  const Case cases[] = {
      {"co-adding 0",
       [](CalibratedSample& s) { changeCluster(s, 1, [](Level1b::ClusterConfiguration& c) { c.coAdding = 0; }); },
       "Cluster integration time of 0: cluster 1 (from 0), co-adding 0, pixel exposure time 0.250000 s", 2634},
      {"past the detector",
       [](CalibratedSample& s) {
         changeCluster(s, 0, [](Level1b::ClusterConfiguration& c) {
           c.startPixel = 1000;
           c.length = 100;
         });
       },
       "Cluster ends past pixel 1023: cluster 0 (from 0), start pixel 1000, length 100", 2636},
      {"no integration times",
       [](CalibratedSample& s) {
         const PelvaneTest::InMemoryState empty(
             PelvaneTest::stateDescription(PelvaneSample::NADIR, 1, 0.5f, {}, {PelvaneTest::cluster(1, 0, 10, 0.0625f, 1, 1)}),
             0);
         s.product.state_summary[0] = empty.info();
       },
       "State without integration times: state ID 8", 2630},
      // Nadir state 0 has ID 10. 4 x 16385 = 65540 divisions of a readout's arc would wrap to 4 in 16 bits,
      // while its 2 x 16385 PMD readouts would take the centres of sub-arcs 1, 3, ..., 65539 of them.
      {"a shortest integration time beyond 16383",
       [](CalibratedSample& s) { s.product.state_summary[0].setIntegrationTime(2, 16385); },
       "Shortest integration time too long for the PMD geolocations: state ID 10, integration time 16385", 2638},
      // 32 readouts of IT 1025 take 2 x 1025 PMD geolocations each, 65600 in all: past 16 bits the numbers
      // would wrap onto those of the first readouts.
      {"PMD geolocations past 16 bits",
       [](CalibratedSample& s) { s.product.state_summary[0].setIntegrationTime(2, 1025); },
       "Too many PMD geolocations for 16 bits: state ID 10, 32 readouts x 2 x integration time 1025", 2639},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CalibratedSample sample;
    prepareNadir(sample, {0, 1});
    c.change(sample);
    InputData::NadirState nadir;
    const Generic::GenericException e = PelvaneTest::expectThrown<Generic::InvalidL1FileException>(
        [&] { sample.product.fillInputState(SHARED_ONLY, &nadir); }, c.description);
    EXPECT_EQ("Level1b.L1Product.Level1bProductAux", e.getSubsystem());
    EXPECT_EQ("$Revision: 8100 $_" + AUX_PREFIX + std::to_string(c.line), e.getErrNum());
    EXPECT_EQ("Check input file.", e.getAction());
    EXPECT_EQ(0u, nadir.getNoOfObservations());
    EXPECT_NE(nullptr, sample.product.l1bNadirState);
  }
}

// The STATES record's PMD count gives each readout count / readouts PMD readouts from the lists read, 2 x
// longest IT x records long. Limb state 1 (ID 11): 12 readouts, 2 x 8 x 3 = 48 PMD readouts read; 59 PMDs
// give 4 a readout (48), 60 give 5 (60), more than were read. 32 nadir readouts of IT 1024 take exactly the
// 65536 PMD geolocation numbers of 16 bits.
TEST(Level1bProductRetrievalState, PmdCountsMustFitWhatWasRead) {
  for (const std::uint16_t numPmd : {59, 60}) {
    SCOPED_TRACE("limb PMD count " + std::to_string(numPmd));
    PelvaneSample::ProductDescription description = PelvaneSample::calibratedProduct();
    description.states[1].numPmd = numPmd;
    CalibratedSample sample(description);
    sample.readLimb();
    sample.product.currentWavelength = sample.product.getWavelength(0.5);
    InputData::LimbState limb;
    if (numPmd == 59) {
      sample.product.fillInputState(SHARED_ONLY, &limb);
      ASSERT_EQ(12u, limb.getNoOfObservations());
      EXPECT_EQ(4u, limb.observations[11].pmdRadiance.size());
      continue;
    }
    const Generic::GenericException e = PelvaneTest::expectThrown<Generic::InvalidL1FileException>(
        [&] { sample.product.fillInputState(SHARED_ONLY, &limb); },
        "Number of PMDs beyond the PMD readouts read: state ID 11, 60 PMDs, 48 read");
    EXPECT_EQ("$Revision: 8100 $_" + AUX_PREFIX + "2642", e.getErrNum());
    EXPECT_EQ("Check input file.", e.getAction());
    EXPECT_EQ(0u, limb.getNoOfObservations());
    EXPECT_NE(nullptr, sample.product.l1bLimbState);
  }

  CalibratedSample sample;
  prepareNadir(sample, {0});
  sample.product.state_summary[0].setIntegrationTime(2, 1024);
  InputData::NadirState nadir;
  sample.product.fillInputState(SHARED_ONLY, &nadir);
  ASSERT_EQ(65536u, nadir.stateGeolocation.pmdGeoloc.size());
  // The last PMD readout of readout 31: the centre of the last of its 4096 sub-arcs, 1/8192 of the arc (about
  // 0.6 degrees) short of the edge sun zenith 10 + 31 + 0.5.
  EXPECT_NEAR(41.5, nadir.stateGeolocation.pmdGeoloc[65535].sunZenith, 1e-3);
}

// A window that starts in cluster 0 and ends past it makes the cluster wait; no cluster of its period
// follows, so it is dropped at every readout, and one record says so.
TEST(Level1bProductRetrievalState, DroppedWaitingClusterIsLogged) {
  CalibratedSample sample;
  Level1bProduct& product = sample.product;
  prepareNadir(sample, {0, 1});
  product.nadirWindows = {window<InputData::NadirWindow>(240.1, 241.0, nullptr)};
  sample.log.clear();
  InputData::NadirState nadir;
  product.fillInputState(SHARED_ONLY, &nadir);
  ASSERT_EQ(32u, nadir.getNoOfObservations());
  // Readout 3 still holds cluster 1, numbered 0 since the waiting cluster took no number.
  EXPECT_TRUE(nadir.getObservation(0).clusters.empty());
  ASSERT_EQ(1u, nadir.getObservation(3).clusters.size());
  EXPECT_EQ(1024 + 100, nadir.getObservation(3).clusters.at(0).pixelId);
  const LogRecord dropped{"Level1b.L1Product.Level1bProductAux", "$Revision: 8100 $_" + AUX_PREFIX + "2790",
                          "WARNING",
                          "32 cluster(s) waiting for a fit window dropped, the first in readout 0 (from 0), channel 0 "
                          "(from 0), window end 241.000000",
                          "Check the fit windows against the clusters of the state."};
  EXPECT_EQ(std::vector<LogRecord>({dropped}), PelvaneTest::logRecords(sample.log.text()));
}

// Cluster 1 moved next to cluster 0 (channel 1, pixels 10 to 14, period 1): the waiting cluster 0 is joined
// with it into one stored cluster, and nothing is logged.
TEST(Level1bProductRetrievalState, WaitingClusterJoinsTheNextOne) {
  CalibratedSample sample;
  Level1bProduct& product = sample.product;
  prepareNadir(sample, {0, 1});
  changeCluster(sample, 1, [](Level1b::ClusterConfiguration& c) {
    c.channel = 1;
    c.startPixel = 10;
    c.length = 5;
    c.pixelExposureTime = 0.0625;
  });
  product.nadirWindows = {window<InputData::NadirWindow>(240.1, wavelength(0, 12), nullptr)};
  sample.log.clear();
  InputData::NadirState nadir;
  product.fillInputState(SHARED_ONLY, &nadir);
  const InputData::NadirObservation& obs = nadir.getObservation(0);
  ASSERT_EQ(1u, obs.clusters.size());
  const InputData::Cluster<InputData::EarthDetectorPixel>& joined = obs.clusters.at(0);
  EXPECT_EQ(0, joined.pixelId);
  EXPECT_EQ(wavelength(0, 0), joined.wavelengthStart);
  EXPECT_EQ(wavelength(0, 14), joined.wavelengthEnd);
  ASSERT_EQ(15u, joined.pixels.size());
  for (int p = 0; p < 15; ++p) EXPECT_EQ(wavelength(0, p), joined.pixels[p].wavelength);
  EXPECT_EQ(0, PelvaneTest::logRecords(sample.log.text()).size());
}

// Clusters 1 and 3 get the same sort key (period 4, start wavelength): both are kept, in configuration order.
TEST(Level1bProductRetrievalState, EqualSortKeysKeepBothClusters) {
  CalibratedSample sample;
  Level1bProduct& product = sample.product;
  prepareNadir(sample, {1, 3});
  product.currentWavelength[4][0] = wavelength(1, 100);
  product.currentWavelength[4][1] = wavelength(1, 101);
  product.currentWavelength[4][2] = wavelength(1, 102);
  product.nadirWindows = {window<InputData::NadirWindow>(wavelength(1, 100) + 0.01, wavelength(1, 101), nullptr)};
  InputData::NadirState nadir;
  product.fillInputState(SHARED_ONLY, &nadir);
  const InputData::NadirObservation& obs = nadir.getObservation(3);
  ASSERT_EQ(2u, obs.clusters.size());
  EXPECT_EQ(1024 + 100, obs.clusters.at(0).pixelId);
  EXPECT_EQ(5u, obs.clusters.at(0).pixels.size());
  EXPECT_EQ(4 * 1024, obs.clusters.at(1).pixelId);
  EXPECT_EQ(3u, obs.clusters.at(1).pixels.size());
}

// IT 250: (250 r mod 80) + 250 no longer fits 8 bits and wraps, as the retrieval reads it.
TEST(Level1bProductRetrievalState, ScanPositionWrapsAtEightBits) {
  CalibratedSample sample;
  prepareNadir(sample, {0});
  sample.product.state_summary[0].setIntegrationTime(2, 250);
  InputData::NadirState nadir;
  sample.product.fillInputState(SHARED_ONLY, &nadir);
  const int expected[4] = {250, 260 - 256, 270 - 256, 280 - 256};
  for (int r = 0; r < 4; ++r) EXPECT_EQ(expected[r], nadir.getObservation(static_cast<std::uint16_t>(r)).scanPosition);
}

TEST(Level1bProductRetrievalState, DeleteStateLeavesOtherKindsAlone) {
  CalibratedSample sample;
  Level1bProduct& product = sample.product;
  product.deleteState(nullptr);
  // Not on the heap: deleting it would be caught by the sanitizers.
  Level1b::Level1bMonitoringState monitoring;
  product.calibrationInfos.emplace(3, Level1b::ChannelCalibrationInfo(3, 3, nullptr, &monitoring));
  product.deleteState(&monitoring);
  EXPECT_EQ(&monitoring, product.calibrationInfos.at(3).state);

  sample.readNadir();
  product.calibrationInfos.at(3).state = product.l1bNadirState;
  product.deleteState(product.l1bNadirState);
  EXPECT_EQ(nullptr, product.l1bNadirState);
  EXPECT_EQ(nullptr, product.calibrationInfos.at(3).state);
}

// The window scan reads only the bounds: a window given another channel still fills the cluster it starts in,
// as the retrieval expects.
TEST(Level1bProductRetrievalState, WindowsOfOtherChannelsAreScanned) {
  CalibratedSample sample;
  Level1bProduct& product = sample.product;
  prepareNadir(sample, {0});
  product.nadirWindows = {window<InputData::NadirWindow>(240.1, 240.4, nullptr)};
  product.nadirWindows[0].channel = 5;
  InputData::NadirState nadir;
  product.fillInputState(SHARED_ONLY, &nadir);
  const InputData::Cluster<InputData::EarthDetectorPixel>& cluster = nadir.getObservation(0).clusters.at(0);
  EXPECT_EQ(10u, cluster.pixels.size());
  EXPECT_EQ(wavelength(0, 9), cluster.wavelengthEnd);
  // Without a window the cluster is kept as its start alone.
  InputData::NadirState bare;
  product.nadirWindows.clear();
  sample.readNadir();
  product.fillInputState(SHARED_ONLY, &bare);
  const InputData::Cluster<InputData::EarthDetectorPixel>& empty = bare.getObservation(0).clusters.at(0);
  EXPECT_TRUE(empty.pixels.empty());
  EXPECT_EQ(empty.wavelengthStart, empty.wavelengthEnd);
}

// The window (240.1 nm to windowEnd) starts in cluster 0 (channel 1, pixels 0 to 9) and ends past it, so
// cluster 0 waits for cluster 1, moved into channel 1 with period 1. Cluster 1 ending after the window closes
// the joined cluster; ending exactly at the window's end leaves it waiting, for cluster 3 (moved to pixels 15
// to 19) or, when nothing follows, to be dropped.
TEST(Level1bProductRetrievalState, JoiningWaitingClusters) {
  struct Case {
    const char* name;
    std::uint16_t start;  // cluster 1's start pixel and length
    std::uint16_t length;
    bool third;          // cluster 3 follows on pixels 15 to 19
    int windowEndPixel;  // the window ends at this pixel's wavelength of channel 1
    int pixels;          // the joined cluster holds pixels 0 to pixels - 1; 0: nothing stored
    bool dropped;
  };
  const Case cases[] = {
      // Cluster 1 starts below cluster 0's end: its pixels go in after pixel 4, the last one below its start.
      {"overlapping by five pixels", 5, 10, false, 12, 15, false},
      {"overlapping by one pixel", 9, 6, false, 12, 15, false},
      {"adjoining", 10, 5, false, 12, 15, false},
      {"ending at the window end, nothing follows", 10, 5, false, 14, 0, true},
      {"ending at the window end, joined with the next", 10, 5, true, 14, 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CalibratedSample sample;
    Level1bProduct& product = sample.product;
    prepareNadir(sample, c.third ? std::vector<std::uint32_t>{0, 1, 3} : std::vector<std::uint32_t>{0, 1});
    changeCluster(sample, 1, [&c](Level1b::ClusterConfiguration& cl) {
      cl.channel = 1;
      cl.startPixel = c.start;
      cl.length = c.length;
      cl.pixelExposureTime = 0.0625;
    });
    if (c.third) {
      changeCluster(sample, 3, [](Level1b::ClusterConfiguration& cl) {
        cl.channel = 1;
        cl.startPixel = 15;
        cl.length = 5;
        cl.pixelExposureTime = 0.0625;
      });
    }
    product.nadirWindows = {window<InputData::NadirWindow>(240.1, wavelength(0, c.windowEndPixel), nullptr)};
    sample.log.clear();
    InputData::NadirState nadir;
    product.fillInputState(SHARED_ONLY, &nadir);
    const InputData::NadirObservation& obs = nadir.getObservation(0);
    if (c.pixels == 0) {
      EXPECT_TRUE(obs.clusters.empty());
    } else {
      ASSERT_EQ(1u, obs.clusters.size());
      const InputData::Cluster<InputData::EarthDetectorPixel>& joined = obs.clusters.at(0);
      EXPECT_EQ(0, joined.pixelId);
      EXPECT_EQ(wavelength(0, 0), joined.wavelengthStart);
      EXPECT_EQ(wavelength(0, c.pixels - 1), joined.wavelengthEnd);
      ASSERT_EQ(static_cast<std::size_t>(c.pixels), joined.pixels.size());
      for (int p = 0; p < c.pixels; ++p) EXPECT_EQ(wavelength(0, p), joined.pixels[p].wavelength) << p;
    }
    std::vector<LogRecord> expected;
    if (c.dropped) {
      // One waiting cluster in each of the 32 readouts; wavelength(0, 14) = 240.906417 to six places.
      expected.push_back({"Level1b.L1Product.Level1bProductAux", "$Revision: 8100 $_" + AUX_PREFIX + "2790", "WARNING",
                          "32 cluster(s) waiting for a fit window dropped, the first in readout 0 (from 0), channel 0 "
                          "(from 0), window end 240.906417",
                          "Check the fit windows against the clusters of the state."});
    }
    EXPECT_EQ(expected, PelvaneTest::logRecords(sample.log.text()));
  }
}

// A window starts in a cluster from the cluster's first wavelength, here channel 1's first, up to but not
// including its last; a window starting on the last wavelength leaves the cluster as its start alone.
TEST(Level1bProductRetrievalState, WindowStartsInAClusterFromItsFirstWavelength) {
  struct Case {
    const char* name;
    double start;
    double end;
    std::size_t pixels;  // of cluster 0 in readout 0
  };
  const Case cases[] = {
      {"on the cluster's and the channel's first wavelength", wavelength(0, 0), 240.4, 10},
      {"on the cluster's last wavelength", wavelength(0, 9), 241.0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CalibratedSample sample;
    Level1bProduct& product = sample.product;
    prepareNadir(sample, {0});
    product.nadirWindows = {window<InputData::NadirWindow>(c.start, c.end, nullptr)};
    InputData::NadirState nadir;
    product.fillInputState(SHARED_ONLY, &nadir);
    const InputData::NadirObservation& obs = nadir.getObservation(0);
    ASSERT_EQ(1u, obs.clusters.size());
    const InputData::Cluster<InputData::EarthDetectorPixel>& cluster = obs.clusters.at(0);
    EXPECT_EQ(c.pixels, cluster.pixels.size());
    EXPECT_EQ(wavelength(0, 0), cluster.wavelengthStart);
    EXPECT_EQ(wavelength(0, c.pixels == 0 ? 0 : 9), cluster.wavelengthEnd);
  }
}
