#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "classes/Generic/GenericException.h"
#include "classes/Level1b/L1Product/ClusterConfiguration.h"
#include "classes/Level1b/L1Product/IntegrationTimeGroups.h"
#include "classes/Level1b/L1Product/Level1bProduct.h"
#include "support/ExpectThrown.h"
#include "support/InMemoryState.h"
#include "support/TestFiles.h"

using Level1b::IntegrationTimeGroups;
using Level1b::Level1bProduct;
using PelvaneTest::cluster;
using PelvaneTest::InMemoryState;
using PelvaneTest::stateDescription;

namespace {

// What a closed group tells, without the means: IT, itIndex, n, last readout, counter.
std::vector<std::vector<std::uint32_t>> closedGroups(const IntegrationTimeGroups& groups, std::vector<double>* esm,
                                                     std::vector<double>* asmMeans = nullptr) {
  std::vector<std::vector<std::uint32_t>> result;
  groups.forEachGroup([&](const IntegrationTimeGroups::Group& g) {
    result.push_back({g.integrationTime, g.itIndex, g.size, g.last, g.counter});
    if (esm != nullptr) esm->push_back(g.meanEsm);
    if (asmMeans != nullptr) asmMeans->push_back(g.meanAsm);
  });
  return result;
}

}  // namespace

TEST(IntegrationTimeGroups, PassesGroupByTheirIntegrationTime) {
  // Integration times 16, 4 and 1, 16 readouts with ESM readings 2i: with offset 362 the term of readout i is
  // (362 - 360) + i.
  InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {16, 4, 1}, {cluster(1, 0, 1, 0.0625f, 1, 1)}),
                      16);
  for (std::uint16_t i = 0; i < 16; ++i) state.setMirrors(i, 2.0 * i, 99.0);
  const IntegrationTimeGroups groups(state.state(), 362.0, 0.0);
  EXPECT_FALSE(groups.usesAsm());
  std::vector<double> means;
  const std::vector<std::vector<std::uint32_t>> result = closedGroups(groups, &means);
  ASSERT_EQ(1u + 4u + 16u, result.size());
  // Pass 0: one group of 16 at readout 15, polarisation slot 2; mean 2 + 7.5.
  EXPECT_EQ(std::vector<std::uint32_t>({16, 2, 16, 15, 16}), result[0]);
  EXPECT_EQ(9.5, means[0]);
  // Pass 1: groups of 4 closing at 3, 7, 11, 15, slot 1; the group of readouts 4 to 7 has mean 2 + 5.5.
  for (std::uint32_t g = 0; g < 4; ++g) {
    SCOPED_TRACE(g);
    EXPECT_EQ(std::vector<std::uint32_t>({4, 1, 4, 4 * g + 3, 4 * (g + 1)}), result[1 + g]);
  }
  EXPECT_EQ(7.5, means[2]);
  // Pass 2: every readout closes a group, slot 0, its own term.
  for (std::uint32_t i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(std::vector<std::uint32_t>({1, 0, 1, i, i + 1}), result[5 + i]);
    EXPECT_EQ(2.0 + i, means[5 + i]);
  }
}

TEST(IntegrationTimeGroups, IncompleteGroupLeavesNothingForTheNextPass) {
  // 6 readouts with integration times 4 and 1: readouts 4 and 5 make no group in pass 0.
  InMemoryState state(stateDescription(PelvaneSample::LIMB, 1, 0.5f, {4, 1}, {cluster(1, 0, 1, 0.0625f, 1, 1)}), 6);
  for (std::uint16_t i = 0; i < 6; ++i) state.setMirrors(i, 10.0 * (i + 1), 100.0 * (i + 1));
  const IntegrationTimeGroups groups(state.state(), 360.0, 350.0);
  EXPECT_TRUE(groups.usesAsm());
  std::vector<double> esm;
  std::vector<double> asmMeans;
  const std::vector<std::vector<std::uint32_t>> result = closedGroups(groups, &esm, &asmMeans);
  ASSERT_EQ(7u, result.size());
  // ESM terms 5 (i + 1), ASM terms -10 + 50 (i + 1).
  EXPECT_EQ(12.5, esm[0]);
  EXPECT_EQ(-10.0 + 125.0, asmMeans[0]);
  // Readout 0 of pass 1 alone, without the terms of readouts 4 and 5 of pass 0.
  EXPECT_EQ(std::vector<std::uint32_t>({1, 0, 1, 0, 1}), result[1]);
  EXPECT_EQ(5.0, esm[1]);
  EXPECT_EQ(40.0, asmMeans[1]);
  EXPECT_EQ(30.0, esm[6]);
  EXPECT_EQ(290.0, asmMeans[6]);
}

TEST(IntegrationTimeGroups, EachStateKindReadsItsOwnGeolocation) {
  struct Case {
    const char* name;
    int mdsType;
    bool usesAsm;
  };
  const Case cases[] = {
      {"NADIR: ESM only", PelvaneSample::NADIR, false},
      {"OCCULTATION: ESM and ASM", PelvaneSample::OCCULTATION, true},
      {"MONITORING: the ESM of its calibration geolocation", PelvaneSample::MONITORING, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InMemoryState state(stateDescription(c.mdsType, 1, 0.5f, {2, 1}, {cluster(1, 0, 1, 0.0625f, 1, 1)}), 2);
    state.setMirrors(0, 4.0, 40.0);
    state.setMirrors(1, 8.0, 80.0);
    const IntegrationTimeGroups groups(state.state(), 360.0, 360.0);
    EXPECT_EQ(c.usesAsm, groups.usesAsm());
    std::vector<double> esm;
    std::vector<double> asmMeans;
    closedGroups(groups, &esm, &asmMeans);
    EXPECT_EQ(std::vector<double>({3.0, 2.0, 4.0}), esm);
    EXPECT_EQ(c.usesAsm ? std::vector<double>({30.0, 20.0, 40.0}) : std::vector<double>({0.0, 0.0, 0.0}), asmMeans);
  }
}

TEST(IntegrationTimeGroups, RefusesGroupsItCannotForm) {
  struct Case {
    const char* name;
    std::vector<std::uint16_t> times;
    PelvaneSample::Cluster second;
    std::string description;
    std::string errorNumber;
  };
  const Case cases[] = {
      {"shortest integration time 0",
       {4, 0},
       cluster(2, 0, 1, 0.25f, 4, 1),
       "Shortest integration time of the state is 0",
       "$Revision: 8165 $_src/classes/Level1b/L1Product/Level1bProduct_3150"},
      {"an integration time below the shortest",
       {2, 4},
       cluster(2, 0, 1, 0.25f, 4, 1),
       "Integration time 2 of entry 0 (from 0) is shorter than the shortest, 4",
       "$Revision: 8165 $_src/classes/Level1b/L1Product/Level1bProduct_3152"},
  };
  PelvaneTest::LogCapture log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InMemoryState state(
        stateDescription(PelvaneSample::NADIR, 1, 0.5f, c.times, {cluster(1, 0, 1, 0.0625f, 1, 1), c.second}), 2);
    const Generic::GenericException e = PelvaneTest::expectThrown<Generic::InvalidL1FileException>(
        [&] { IntegrationTimeGroups(state.state(), 360.0, 360.0); }, c.description);
    EXPECT_EQ("Level1b.L1Product.Level1bProduct", e.getSubsystem());
    EXPECT_EQ(c.errorNumber, e.getErrNum());
    EXPECT_EQ("Check input file.", e.getAction());
    EXPECT_EQ(Generic::SEVERITY_ERROR, e.getSeverity());
    // A state without measurements is not looked at.
    InMemoryState empty(stateDescription(PelvaneSample::NADIR, 1, 0.5f, c.times, {c.second}), 0);
    EXPECT_TRUE(closedGroups(IntegrationTimeGroups(empty.state(), 360.0, 360.0), nullptr).empty());
  }
}

// A cluster the step cannot calibrate, of readout period 0 (co-adding 0) or of a period that is none of the
// state's integration times, is refused only where the step would use it: selected in clusterMask and of a
// chosen channel. Elsewhere it is never calibrated, and no flag word is added for it.
TEST(IntegrationTimeGroups, UnusableReadoutPeriodIsRefusedOnlyWhereTheStepUsesIt) {
  using Word = std::map<std::uint16_t, std::uint16_t>;
  struct Unusable {
    const char* name;
    PelvaneSample::Cluster cluster;
    std::string description;
    std::string errorNumber;
  };
  // The state of stateDescription has id 8 and here the one integration time 4.
  const Unusable unusables[] = {
      {"period 0", cluster(2, 0, 1, 0.25f, 4, 0),
       "Readout period 0 of cluster 1 (from 0): co-adding 0, exposure time 0.250000 s",
       "$Revision: 8165 $_src/classes/Level1b/L1Product/Level1bProduct_3154"},
      // floor(1 x 0.5 x 16 + 0.5) = 8
      {"period 8, no integration time", cluster(2, 0, 1, 0.5f, 8, 1),
       "Readout period 8 of cluster 1 (from 0) is none of the integration times of state id 8: 4 (1/16 s)",
       "$Revision: 8165 $_src/classes/Level1b/L1Product/Level1bProduct_3160"},
  };
  struct Case {
    const char* name;
    bool selected;
    Word words;
    bool perChannel;
    std::uint16_t channel;
    bool refused;
  };
  // 0x0002: the polarisation bit.
  const Case cases[] = {
      {"selected, its channel's word has the bit", true, {{0, 0x0002}, {1, 0x0002}}, false, 0, true},
      {"deselected", false, {{0, 0x0002}, {1, 0x0002}}, false, 0, false},
      {"its channel has no word", true, {{0, 0x0002}}, false, 0, false},
      {"its channel's word lacks the bit", true, {{0, 0x0002}, {1, 0x8000}}, false, 0, false},
      {"per channel, its channel", true, {}, true, 1, true},
      {"per channel, another channel", true, {}, true, 0, false},
  };
  PelvaneTest::LogCapture log;
  for (const Unusable& u : unusables) {
    SCOPED_TRACE(u.name);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      InMemoryState state(
          stateDescription(PelvaneSample::NADIR, 1, 0.5f, {4}, {cluster(1, 0, 1, 0.25f, 4, 1), u.cluster}), 2);
      Level1bProduct product;
      product.clusterMask[1] = c.selected;
      product.channelFlagWords = c.words;
      const IntegrationTimeGroups groups(state.state(), 360.0, 360.0);
      const auto check = [&] {
        groups.checkReadoutPeriods(product, c.perChannel, c.channel, Level1bProduct::POLARISATION_BIT);
      };
      if (c.refused) {
        const Generic::GenericException e =
            PelvaneTest::expectThrown<Generic::InvalidL1FileException>(check, u.description);
        EXPECT_EQ("Level1b.L1Product.Level1bProduct", e.getSubsystem());
        EXPECT_EQ(u.errorNumber, e.getErrNum());
        EXPECT_EQ("Check input file.", e.getAction());
        EXPECT_EQ(Generic::SEVERITY_ERROR, e.getSeverity());
        continue;
      }
      check();
      EXPECT_EQ(c.words, product.channelFlagWords);
      std::vector<int> calibrated;
      groups.forEachGroup([&](const IntegrationTimeGroups::Group& g) {
        for (std::uint16_t j = 0; j < 2; ++j) {
          std::uint16_t channel = 0;
          std::uint16_t m = 0;
          if (groups.calibrates(product, j, g, c.perChannel, c.channel, Level1bProduct::POLARISATION_BIT, channel,
                                m)) {
            calibrated.push_back(j);
          }
        }
      });
      // Cluster 0 (period 4) at both readouts where its channel is chosen; cluster 1 never.
      const bool firstChosen = c.perChannel ? c.channel == 0 : true;
      EXPECT_EQ(firstChosen ? std::vector<int>({0, 0}) : std::vector<int>(), calibrated);
    }
  }
}

TEST(IntegrationTimeGroups, LimbStateNeedsItsAsmReadings) {
  InMemoryState limb(stateDescription(PelvaneSample::LIMB, 1, 0.5f, {1}, {cluster(1, 0, 1, 0.0625f, 1, 1)}), 1);
  Level1b::Level1bNadirState nadir;
  nadir.measurements.resize(1);
  nadir.stateInfo = &limb.info();
  PelvaneTest::expectAssertion(
      "src/classes/Level1b/L1Product/Level1bProduct_3156: failed assertion `limbState != nullptr'",
      [&] { IntegrationTimeGroups(nadir, 360.0, 360.0); });
}

TEST(IntegrationTimeGroups, ChannelIsLookedUpOnlyAfterTheClusterTests) {
  // Cluster 0: period 4 = IT, selected. Cluster 1: period 4, deselected. Cluster 2: period 2, not an IT.
  // Cluster 3: period 4 from co-adding 2 x 1/8 s, on channel 4, which has no flag word.
  InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {4},
                                       {cluster(1, 0, 1, 0.25f, 4, 1), cluster(2, 0, 1, 0.25f, 4, 1),
                                        cluster(3, 0, 1, 0.125f, 2, 1), cluster(4, 0, 1, 0.125f, 4, 2)}),
                      1);
  Level1bProduct product;
  product.clusterMask[1] = false;
  product.channelFlagWords[0] = 0x0002;
  const IntegrationTimeGroups groups(state.state(), 360.0, 360.0);
  std::vector<std::vector<int>> calibrated;
  groups.forEachGroup([&](const IntegrationTimeGroups::Group& g) {
    for (std::uint16_t j = 0; j < 4; ++j) {
      std::uint16_t c = 99;
      std::uint16_t m = 99;
      if (groups.calibrates(product, j, g, false, 0, Level1bProduct::POLARISATION_BIT, c, m)) {
        calibrated.push_back({j, c, m});
      }
    }
  });
  // Cluster 3 (channel 4) passes the three tests but its channel has no word: added with 0.
  EXPECT_EQ(std::vector<std::vector<int>>({{0, 0, 0}}), calibrated);
  EXPECT_EQ((std::map<std::uint16_t, std::uint16_t>{{0, 0x0002}, {3, 0}}), product.channelFlagWords);
  // Per channel: no word is looked at, the signal channel is 0.
  calibrated.clear();
  groups.forEachGroup([&](const IntegrationTimeGroups::Group& g) {
    std::uint16_t c = 99;
    std::uint16_t m = 99;
    if (groups.calibrates(product, 3, g, true, 3, Level1bProduct::POLARISATION_BIT, c, m)) {
      calibrated.push_back({3, c, m});
    }
  });
  EXPECT_EQ(std::vector<std::vector<int>>({{3, 3, 0}}), calibrated);
}

// The key data a pass can use: every cluster of its readout period, on its own pixels or, where the pixel
// wavelengths are bracketed on a key-data grid, on the grid points around them.
TEST(IntegrationTimeGroups, KeyDataPixelsCoverTheClustersOfAPass) {
  // Channel 1: pixels 10-19 and 100-104, period 4 (1/4 s); channel 2: pixels 0-7, period 2 (1/8 s); channel 3:
  // pixels 1020-1023, period 4.
  InMemoryState state(stateDescription(PelvaneSample::NADIR, 1, 0.5f, {4, 2},
                                       {cluster(1, 10, 10, 0.25f, 4, 1), cluster(2, 0, 8, 0.125f, 2, 1),
                                        cluster(1, 100, 5, 0.25f, 4, 1), cluster(3, 1020, 4, 0.25f, 4, 1)}),
                      2);
  const IntegrationTimeGroups groups(state.state(), 360.0, 360.0);
  typedef IntegrationTimeGroups::Interval Interval;
  typedef std::vector<std::pair<std::uint16_t, std::uint16_t>> Ranges;
  // Pixel p between grid points p / 2 and p / 2 + 1; the same going down the grid from 1022; only the first
  // 15 pixels bracketed.
  std::vector<Interval> halves(1024);
  std::vector<Interval> downwards(1024);
  for (std::uint32_t p = 0; p < 1024; ++p) {
    halves[p] = Interval(p / 2, p / 2 + 1);
    downwards[p] = Interval(1022 - p, 1023 - p);
  }
  const std::vector<Interval> first15(halves.begin(), halves.begin() + 15);
  struct Case {
    const char* name;
    std::uint16_t time;
    const std::vector<Interval>* channel1;
    Ranges expected1;
    Ranges expected2;
    Ranges expected3;
  };
  const Case cases[] = {
      {"own pixels, period 4", 4, nullptr, {{10, 20}, {100, 105}}, {}, {{1020, 1024}}},
      {"own pixels, period 2", 2, nullptr, {}, {{0, 8}}, {}},
      {"no cluster of the period", 3, nullptr, {}, {}, {}},
      // Pixels 10-19: lower points 5-9, upper 6-10; pixels 100-104: 50-52 and 51-53.
      {"bracketed", 4, &halves, {{5, 11}, {50, 54}}, {}, {{1020, 1024}}},
      // Pixels 10-19: lower points 1012 down to 1003, upper up to 1013; pixels 100-104: 922 down to 918, 923.
      {"bracketed going down", 4, &downwards, {{1003, 1014}, {918, 924}}, {}, {{1020, 1024}}},
      // Pixels 10-14 only: points 5-7 and 6-8; the second cluster lies beyond the intervals.
      {"fewer intervals than pixels", 4, &first15, {{5, 9}}, {}, {{1020, 1024}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Interval>* intervals[Generic::NR_OF_CHANNELS] = {c.channel1};
    Level1b::KeyDataPixels pixels;
    pixels.ranges[7] = {{1, 2}};  // stale ranges go
    groups.keyDataPixels(c.time, intervals, pixels);
    EXPECT_EQ(c.expected1, pixels.ranges[0]);
    EXPECT_EQ(c.expected2, pixels.ranges[1]);
    EXPECT_EQ(c.expected3, pixels.ranges[2]);
    for (std::uint16_t k = 3; k < Generic::NR_OF_CHANNELS; ++k) EXPECT_TRUE(pixels.ranges[k].empty());
  }
}
