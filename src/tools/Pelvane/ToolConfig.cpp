#include "tools/Pelvane/ToolConfig.h"

#include "classes/Level1b/L1Product/L1bStateInfo.h"  // MdsType

ToolConfig::ToolConfig()
    : vecCategory(CATEGORY_COUNT, -1),
      vecClusters(CLUSTER_COUNT, CLUSTER_ON),
      vecNadirClusters(CLUSTER_COUNT, CLUSTER_ON),
      vecLimbClusters(CLUSTER_COUNT, CLUSTER_ON),
      vecOccultationClusters(CLUSTER_COUNT, CLUSTER_ON),
      vecMonitoringClusters(CLUSTER_COUNT, CLUSTER_ON),
      listMdsKinds(1, MDS_KIND_MAIN),
      fTopLeftLat(-90.0f),
      fTopLeftLon(-180.0f),
      fBottomRightLat(90.0f),
      fBottomRightLon(180.0f),
      nCalibratedStates{0, 0, 0, 0},
      wClusterCount{CLUSTER_COUNT, CLUSTER_COUNT, CLUSTER_COUNT, CLUSTER_COUNT},
      vecCalibrations(CAL_COUNT, false),
      vecFlags(FLAG_COUNT, false),
      vecStagesDone(STAGE_COUNT, false),
      bDarkflagOverride(false),
      bDarkflagLimb(false),
      vecCompat(COMPAT_COUNT, false) {}

const std::vector<std::uint8_t>& ToolConfig::getClusterMask(int mdsType) const {
  switch (mdsType) {
    case Level1b::NADIR:
      return vecNadirClusters;
    case Level1b::LIMB:
      return vecLimbClusters;
    case Level1b::OCCULTATION:
      return vecOccultationClusters;
    default:
      return vecMonitoringClusters;
  }
}

bool ToolConfig::isClusterSelected(const std::vector<std::uint8_t>& mask, std::uint8_t clusterId) {
  return clusterId >= 1 && clusterId <= mask.size() && mask[clusterId - 1] == CLUSTER_ON;
}
