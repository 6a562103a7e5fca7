#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "classes/Generic/DateTime/DateTime.h"
#include "tools/Pelvane/DataSetSelection.h"

namespace Generic {
class OutFile;
}  // namespace Generic

// The kind of a pass over the states and of the level-1c data sets it writes.
enum MdsKind : std::uint8_t { MDS_KIND_MAIN = 0, MDS_KIND_PMD = 1, MDS_KIND_FRAC_POL = 2 };

// Everything one run is told: main fills it from the command line, the level-1c writer reads it.
class ToolConfig {
 public:
  // Bits of vecFlags.
  enum Flag {
    FLAG_TOP_LEFT = 0,
    FLAG_BOTTOM_RIGHT = 1,
    FLAG_CATEGORY = 2,
    FLAG_ALL_TYPES = 3,
    FLAG_TYPE = 4,
    FLAG_START_TIME = 5,
    FLAG_STOP_TIME = 6,
    FLAG_STATE = 7,
    FLAG_OUT_DIR = 8,
    FLAG_DATA_SET = 9,
    FLAG_NO_CLUSTER = 10,
    FLAG_CLEAR_LOG = 11,
    FLAG_LIST = 12,
    FLAG_SENSING_RANGE_SET = 13,
    FLAG_PMD = 14,
    FLAG_FRAC_POL = 15,
    FLAG_D0_MFACTOR_APPLIED = 16,
    FLAG_NO_MATCH = 17,
    FLAG_COUNT = 18
  };
  // Ids of vecCalibrations, in the order of the help.
  enum Calibration {
    CAL_MEMORY_EFFECT = 0,
    CAL_LEAKAGE = 1,
    CAL_PPG = 2,
    CAL_ETALON = 3,
    CAL_STRAYLIGHT = 4,
    CAL_WAVELENGTH = 5,
    CAL_POLARISATION = 6,
    CAL_RADIANCE = 7,
    CAL_PMD_SUN = 8,
    CAL_COUNT = 9
  };
  static constexpr std::size_t CATEGORY_COUNT = 50;
  static constexpr std::size_t CLUSTER_COUNT = 64;
  static constexpr std::size_t COMPAT_COUNT = 6;
  static constexpr std::size_t STAGE_COUNT = 5;
  // Cluster mask values.
  static constexpr std::uint8_t CLUSTER_ON = 255;
  static constexpr std::uint8_t CLUSTER_OFF = 0;
  // The level-1b PRODUCT value and the CAL_OPTIONS record, in bytes.
  static constexpr std::size_t L1B_PRODUCT_NAME_ = 62;
  static constexpr std::uint32_t GADS_CALIBRATION_OPTIONS_SIZE_ = 400;

  ToolConfig();

  // Appends the CAL_OPTIONS record of this run to out; needs strL1bProductName, set by writer stage 0.
  void writeCalOptionsGads(Generic::OutFile& out) const;
  // The cluster mask of an MDS type: 1 nadir, 2 limb, 3 occultation, any other the monitoring mask.
  const std::vector<std::uint8_t>& getClusterMask(int mdsType) const;
  // The cluster options name cluster ids: a cluster of a state's table is selected when entry id - 1 of its
  // type's mask is on, wherever it stands in the table. An id outside the mask is never selected.
  static bool isClusterSelected(const std::vector<std::uint8_t>& mask, std::uint8_t clusterId);

  std::string strInputFile;
  std::string strOutputFile;
  std::string strAsciiPrefix;
  std::string strSmrAsciiFile;
  std::string strL1bProductName;
  std::string strOutputDir;
  // MDS types in processing order: 0 none or corrupt, 1 nadir, 2 limb, 3 occultation, 4 monitoring.
  std::vector<std::int32_t> vecTypes;
  // Entry n - 1 is -1 when category n is selected, else 0.
  std::vector<std::int16_t> vecCategory;
  // The -clus mask; nothing reads it.
  std::vector<std::uint8_t> vecClusters;
  std::vector<std::uint8_t> vecNadirClusters;
  std::vector<std::uint8_t> vecLimbClusters;
  std::vector<std::uint8_t> vecOccultationClusters;
  std::vector<std::uint8_t> vecMonitoringClusters;
  std::list<MdsKind> listMdsKinds;
  DataSetSelection dataSetSelection;
  // State indices from 0, in the order given.
  std::vector<std::uint32_t> vecStates;
  Generic::DateTime dtStart;
  Generic::DateTime dtStop;
  float fTopLeftLat;
  float fTopLeftLon;
  float fBottomRightLat;
  float fBottomRightLon;
  // Per type 1 to 4.
  std::array<std::int32_t, 4> nCalibratedStates;
  // Per type nadir, limb, occultation, monitoring: cluster numbers accepted by the cluster options.
  std::array<std::uint16_t, 4> wClusterCount;
  std::vector<bool> vecCalibrations;
  std::vector<bool> vecFlags;
  std::vector<bool> vecStagesDone;
  bool bDarkflagOverride;
  bool bDarkflagLimb;
  std::vector<std::string> vecMfactorFiles;
  // Entry n - 1: compatibility id n.
  std::vector<bool> vecCompat;
};
