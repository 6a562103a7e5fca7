#include <gtest/gtest.h>

#include <ctime>

#include "tools/Pelvane/ToolConfig.h"

namespace {

bool isLocalTime(const Generic::DateTime& time, std::time_t clock) {
  std::tm local{};
  localtime_r(&clock, &local);
  return time.getYear() == local.tm_year + 1900 && time.getMonth() == local.tm_mon + 1 &&
         time.getDay() == local.tm_mday && time.getHour() == local.tm_hour && time.getMinute() == local.tm_min &&
         time.getSecond() == local.tm_sec;
}

TEST(ToolConfig, Defaults) {
  const std::time_t before = std::time(nullptr);
  const ToolConfig config;
  for (const std::string* text : {&config.strInputFile, &config.strOutputFile, &config.strAsciiPrefix,
                                  &config.strSmrAsciiFile, &config.strL1bProductName, &config.strOutputDir}) {
    EXPECT_EQ("", *text);
  }
  EXPECT_TRUE(config.vecTypes.empty());
  EXPECT_EQ(std::vector<std::int16_t>(50, -1), config.vecCategory);
  for (const std::vector<std::uint8_t>* mask : {&config.vecClusters, &config.vecNadirClusters, &config.vecLimbClusters,
                                                &config.vecOccultationClusters, &config.vecMonitoringClusters}) {
    EXPECT_EQ(std::vector<std::uint8_t>(64, 255), *mask);
  }
  EXPECT_EQ(std::list<MdsKind>{MDS_KIND_MAIN}, config.listMdsKinds);
  EXPECT_EQ(47u, config.dataSetSelection.size());
  EXPECT_TRUE(config.dataSetSelection.isSelectedById("1"));
  EXPECT_FALSE(config.dataSetSelection.isSelectedById("3"));
  EXPECT_TRUE(config.vecStates.empty());
  EXPECT_EQ(-90.0f, config.fTopLeftLat);
  EXPECT_EQ(-180.0f, config.fTopLeftLon);
  EXPECT_EQ(90.0f, config.fBottomRightLat);
  EXPECT_EQ(180.0f, config.fBottomRightLon);
  EXPECT_EQ((std::array<std::int32_t, 4>{0, 0, 0, 0}), config.nCalibratedStates);
  EXPECT_EQ((std::array<std::uint16_t, 4>{64, 64, 64, 64}), config.wClusterCount);
  EXPECT_EQ(std::vector<bool>(9, false), config.vecCalibrations);
  EXPECT_EQ(std::vector<bool>(18, false), config.vecFlags);
  EXPECT_EQ(std::vector<bool>(5, false), config.vecStagesDone);
  EXPECT_FALSE(config.bDarkflagOverride);
  EXPECT_FALSE(config.bDarkflagLimb);
  EXPECT_TRUE(config.vecMfactorFiles.empty());
  EXPECT_EQ(std::vector<bool>(6, false), config.vecCompat);

  // Both times are the local time of construction, in whole seconds.
  const std::time_t after = std::time(nullptr);
  for (const Generic::DateTime* time : {&config.dtStart, &config.dtStop}) {
    EXPECT_TRUE(isLocalTime(*time, before) || isLocalTime(*time, after));
  }
}

}  // namespace

TEST(ToolConfig, ClusterMaskOfEachType) {
  ToolConfig config;
  config.vecNadirClusters[0] = 1;
  config.vecLimbClusters[0] = 2;
  config.vecOccultationClusters[0] = 3;
  config.vecMonitoringClusters[0] = 4;
  // Type: the mask's marked first entry; types outside 1 to 3 take the monitoring mask.
  const int expected[][2] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {0, 4}, {5, 4}};
  for (const auto& c : expected) {
    SCOPED_TRACE(c[0]);
    EXPECT_EQ(c[1], config.getClusterMask(c[0])[0]);
  }
}

// Entry id - 1 of the mask selects the cluster of that id; ids beyond the mask, and 0, never.
TEST(ToolConfig, ClusterSelectionByClusterId) {
  std::vector<std::uint8_t> mask(64, ToolConfig::CLUSTER_OFF);
  mask[0] = ToolConfig::CLUSTER_ON;
  mask[63] = ToolConfig::CLUSTER_ON;
  mask[5] = 1;  // only 255 selects
  struct Case {
    std::uint8_t id;
    bool selected;
  };
  const Case cases[] = {{1, true}, {2, false}, {6, false}, {64, true}, {0, false}, {65, false}, {255, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.id));
    EXPECT_EQ(c.selected, ToolConfig::isClusterSelected(mask, c.id));
  }
  EXPECT_FALSE(ToolConfig::isClusterSelected(std::vector<std::uint8_t>(2, ToolConfig::CLUSTER_ON), 3));
}
