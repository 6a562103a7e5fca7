/*
 * Gives a run's options their starting values, answers which clusters are selected, and packs the
 * options into the CAL_OPTIONS record. The record is built in memory front to back: one running
 * offset goes by reference through each write, which moves it past the bytes written. A field left
 * out is jumped over by setting the offset, so every later field keeps its place. The order of the
 * write calls is therefore the layout; the OFF_ constants describe it, the static_asserts tie them
 * together at compile time, and a last check compares the final offset with the record size.
 */
#include "tools/Pelvane/ToolConfig.h"

#include "classes/Generic/FileIO/OutFile.h"
#include "classes/Generic/FileIO/ProductInfo/Level1bDSD.h"
#include "classes/Level1b/L1Product/L1bStateInfo.h"  // MdsType
#include "tools/Pelvane/OmyrLevel1cProductUnit.h"
#include "utilities/General/Util.h"

namespace {
// The CAL_OPTIONS record is written at the level-1c writer's stage 0: its failures keep the writer's texts.
const char* const SOURCE_PATH = OmyrLevel1cProductUnit::UNIT.sourcePath;
const Generic::AssertSite PRODUCT_NAME_CHECK{1122, "strL1bProductName.size() == L1B_PRODUCT_NAME_"};
const Generic::AssertSite CAL_OPTIONS_END_CHECK{1201, "dwCurrentPos == GADS_CALIBRATION_OPTIONS_SIZE_"};

// The CAL_OPTIONS record: 400 bytes, big-endian, flags 0xFF (yes) or 0x00 (no).
constexpr std::uint32_t OFF_PRODUCT_NAME = 0;       // char[62]  level-1b PRODUCT value
constexpr std::uint32_t OFF_GEO_FLAG = 62;          // flag      -topleft or -bottomright given
constexpr std::uint32_t OFF_TOP_LEFT_LAT = 63;      // float32   degrees, only with the flag
constexpr std::uint32_t OFF_TOP_LEFT_LON = 67;      // float32
constexpr std::uint32_t OFF_BOTTOM_RIGHT_LAT = 71;  // float32
constexpr std::uint32_t OFF_BOTTOM_RIGHT_LON = 75;  // float32
constexpr std::uint32_t OFF_TIME_FLAG = 79;         // flag      -starttime or -stoptime given
constexpr std::uint32_t OFF_START_TIME = 80;        // MJD2000   only with -starttime
constexpr std::uint32_t OFF_STOP_TIME = 92;         // MJD2000   only with -stoptime
constexpr std::uint32_t OFF_CATEGORY_FLAG = 104;    // flag      -cat with at least one category
constexpr std::uint32_t OFF_CATEGORIES = 105;       // uint16[5] first five categories, ascending
constexpr std::uint32_t OFF_TYPE_FLAGS = 115;       // flag[4]   NADIR, LIMB, OCCULTATION, MONITORING in vecTypes
constexpr std::uint32_t OFF_PMD_FLAG = 119;         // flag      -pmd
constexpr std::uint32_t OFF_FRAC_POL_FLAG = 120;    // flag      -fracpol
constexpr std::uint32_t OFF_DATA_SET_FLAGS = 121;   // flag[7]   -ds given and the data set selected
constexpr std::uint32_t OFF_CLUSTER_COUNTS = 128;   // uint16[4] wClusterCount
constexpr std::uint32_t OFF_NADIR_CLUSTERS = 136;   // uint8[64] 255 selected, 0 not
constexpr std::uint32_t OFF_LIMB_CLUSTERS = 200;    // uint8[64]
constexpr std::uint32_t OFF_OCC_CLUSTERS = 264;     // uint8[64]
constexpr std::uint32_t OFF_MONI_CLUSTERS = 328;    // uint8[64]
constexpr std::uint32_t OFF_MEMORY_EFFECT = 392;    // flag      calibration 0
constexpr std::uint32_t OFF_LEAKAGE = 393;          // flag      calibration 1
constexpr std::uint32_t OFF_STRAYLIGHT = 394;       // flag      calibration 4, before PPG
constexpr std::uint32_t OFF_PPG = 395;              // flag      calibration 2
constexpr std::uint32_t OFF_ETALON = 396;           // code      calibration 3: 0xFE D0 corrected, 0xFF compat 2
constexpr std::uint32_t OFF_WAVELENGTH = 397;       // flag      calibration 5
constexpr std::uint32_t OFF_POLARISATION = 398;     // flag      calibration 6
constexpr std::uint32_t OFF_RADIANCE = 399;         // bits      calibration 7, low bits inverted by XOR
constexpr std::uint32_t CAL_OPTIONS_END = 400;
// Only four of the offsets are used to position a write: the product name, the time flag, the stop
// time and the category flag. The others describe where the running offset ends up, and these
// asserts catch a constant that drifts from its neighbours: 63 + 4 * 4 = 79 for the corners, 80 +
// 2 * 12 = 104 for the times.
static_assert(OFF_GEO_FLAG == OFF_PRODUCT_NAME + ToolConfig::L1B_PRODUCT_NAME_, "the name fills 62 bytes");
static_assert(OFF_TIME_FLAG == OFF_TOP_LEFT_LAT + 4 * 4, "four corner floats");
static_assert(OFF_CATEGORY_FLAG == OFF_START_TIME + 2 * 12, "two MJD2000 times");
static_assert(OFF_TYPE_FLAGS == OFF_CATEGORIES + 5 * 2, "five categories");
static_assert(OFF_CLUSTER_COUNTS == OFF_DATA_SET_FLAGS + 7, "seven data set flags");
static_assert(OFF_NADIR_CLUSTERS == OFF_CLUSTER_COUNTS + 4 * 2, "four cluster counts");
static_assert(OFF_MEMORY_EFFECT == OFF_MONI_CLUSTERS + ToolConfig::CLUSTER_COUNT, "four cluster masks");
static_assert(CAL_OPTIONS_END == ToolConfig::GADS_CALIBRATION_OPTIONS_SIZE_, "fields must fill the record");
static_assert(OFF_RADIANCE + 1 == CAL_OPTIONS_END, "the radiance byte ends the record");
static_assert(OFF_TOP_LEFT_LON == OFF_TOP_LEFT_LAT + 4 && OFF_BOTTOM_RIGHT_LAT == OFF_TOP_LEFT_LON + 4 &&
                  OFF_BOTTOM_RIGHT_LON == OFF_BOTTOM_RIGHT_LAT + 4,
              "the corners follow each other");
static_assert(OFF_PMD_FLAG == OFF_TYPE_FLAGS + 4 && OFF_FRAC_POL_FLAG == OFF_PMD_FLAG + 1 &&
                  OFF_DATA_SET_FLAGS == OFF_FRAC_POL_FLAG + 1,
              "the pass flags follow the type flags");
static_assert(OFF_LIMB_CLUSTERS == OFF_NADIR_CLUSTERS + ToolConfig::CLUSTER_COUNT &&
                  OFF_OCC_CLUSTERS == OFF_LIMB_CLUSTERS + ToolConfig::CLUSTER_COUNT &&
                  OFF_MONI_CLUSTERS == OFF_OCC_CLUSTERS + ToolConfig::CLUSTER_COUNT,
              "one cluster mask per kind");
static_assert(OFF_LEAKAGE == OFF_MEMORY_EFFECT + 1 && OFF_STRAYLIGHT == OFF_LEAKAGE + 1 &&
                  OFF_PPG == OFF_STRAYLIGHT + 1 && OFF_ETALON == OFF_PPG + 1 && OFF_WAVELENGTH == OFF_ETALON + 1 &&
                  OFF_POLARISATION == OFF_WAVELENGTH + 1 && OFF_RADIANCE == OFF_POLARISATION + 1,
              "one byte per calibration");

const std::uint8_t YES = 0xFF;
const std::uint8_t NO = 0x00;
const std::uint8_t ETALON_D0_CORRECTED = 0xFE;
// Bits that are XORed into the radiance byte, so their meaning depends on whether that byte
// started as 0xFF or 0x00.
const std::uint8_t RADIANCE_PMD_SUN = 0x01;
const std::uint8_t RADIANCE_D0_CORRECTED = 0x02;
const std::uint8_t RADIANCE_LIMB_DARK = 0x04;
// Five uint16 values fill bytes 105 to 114, so this count cannot change without moving the type
// flags at 115.
const std::size_t CATEGORY_SLOTS = 5;
// Compatibility id 2 (the etalon step runs) is entry 1.
const std::size_t COMPAT_ETALON = 1;

// Bytes 121 to 127 in order.
const Generic::L1DataSetId CAL_OPTIONS_DATA_SETS[] = {Generic::L1DSN_SLIT_FUNCTION,    Generic::L1DSN_SUN_REFERENCE,
                                                      Generic::L1DSN_LEAKAGE_CONSTANT, Generic::L1DSN_SPECTRAL_BASE,
                                                      Generic::L1DSN_POL_SENS_NADIR,   Generic::L1DSN_RAD_SENS_NADIR,
                                                      Generic::L1DSN_PPG_ETALON};

std::uint8_t flag(bool value) { return value ? YES : NO; }

void writeFlag(ByteBuffer& buffer, std::uint32_t& offset, bool value) {
  Generic::writeValue(&buffer, offset, flag(value));
}

// 64 bytes of a cluster mask; entries missing from a shorter mask stay 0.
void writeClusterMask(ByteBuffer& buffer, std::uint32_t& offset, const std::vector<std::uint8_t>& mask) {
  // Runs to 64 whatever the mask's size: a longer mask is cut and a shorter one padded, so the
  // next field starts where the layout puts it.
  for (std::size_t i = 0; i < ToolConfig::CLUSTER_COUNT; ++i) {
    Generic::writeValue(&buffer, offset, i < mask.size() ? mask[i] : NO);
  }
}
}  // namespace

// Starts with everything selected: -1 in all 50 categories, all clusters on, corners at the limits
// of latitude and longitude. The flags start off, so a record written from the defaults reports no
// geolocation, time or category filter although those members hold values.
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

// The reference points into this object: it follows later changes to the mask and must not outlive
// the configuration. Type 0 also ends in the default branch.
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

// Ids count from 1, so 0 has to be rejected before the subtraction, which would otherwise index
// far outside the vector. With a 64-entry mask, id 64 reads entry 63 and id 65 is not selected. An
// entry counts as on only when it is exactly 255.
bool ToolConfig::isClusterSelected(const std::vector<std::uint8_t>& mask, std::uint8_t clusterId) {
  return clusterId >= 1 && clusterId <= mask.size() && mask[clusterId - 1] == CLUSTER_ON;
}

void ToolConfig::writeCalOptionsGads(Generic::OutFile& out) const {
  // The name is copied character by character and the geolocation flag follows at once, so any
  // length but 62 would shift the fields after it.
  Generic::check(strL1bProductName.size() == L1B_PRODUCT_NAME_, SOURCE_PATH, PRODUCT_NAME_CHECK);
  // Zero-filled because the jumps below leave bytes unwritten; those must read as 0.
  ByteBuffer buffer(GADS_CALIBRATION_OPTIONS_SIZE_, 0);
  std::uint32_t offset = OFF_PRODUCT_NAME;
  for (char c : strL1bProductName) Generic::writeValue(&buffer, offset, static_cast<std::uint8_t>(c));

  // One given corner is enough to write all four values; the one not given goes in with the value
  // the configuration holds for it.
  const bool corners = vecFlags[FLAG_TOP_LEFT] || vecFlags[FLAG_BOTTOM_RIGHT];
  writeFlag(buffer, offset, corners);
  if (corners) {
    for (float value : {fTopLeftLat, fTopLeftLon, fBottomRightLat, fBottomRightLon}) {
      Generic::writeValue(&buffer, offset, value);
    }
  } else {
    // Skips the 16 corner bytes, 63 to 78. The other branch needs no jump, since its four floats
    // end at 79 too.
    offset = OFF_TIME_FLAG;
  }

  writeFlag(buffer, offset, vecFlags[FLAG_START_TIME] || vecFlags[FLAG_STOP_TIME]);
  if (vecFlags[FLAG_START_TIME]) dtStart.encode(&buffer, offset);
  // Set whether or not a start time was encoded: with only a stop time, bytes 80 to 91 stay 0 and
  // the stop time still lands at 92.
  offset = OFF_STOP_TIME;
  if (vecFlags[FLAG_STOP_TIME]) dtStop.encode(&buffer, offset);
  offset = OFF_CATEGORY_FLAG;

  std::vector<std::uint16_t> categories;
  // Collects category numbers in ascending order and stops at five, so a sixth selected category
  // does not appear in the record. Entries 2 and 6 at -1 give 3 and 7.
  for (std::size_t i = 0; i < vecCategory.size() && categories.size() < CATEGORY_SLOTS; ++i) {
    if (vecCategory[i] == -1) categories.push_back(static_cast<std::uint16_t>(i + 1));
  }
  const bool categoryFilter = vecFlags[FLAG_CATEGORY] && !categories.empty();
  writeFlag(buffer, offset, categoryFilter);
  // Both branches leave exactly five values. A filter on 3 and 7 becomes 3, 7, 0, 0, 0; without
  // the filter, the numbers collected above are replaced by zeros.
  if (categoryFilter)
    categories.resize(CATEGORY_SLOTS, 0);
  else
    categories.assign(CATEGORY_SLOTS, 0);
  Generic::writeValues(&buffer, offset, categories);

  // The record's order is fixed, whatever the processing order in vecTypes, and a type listed
  // twice still sets one flag. Type 0 has no byte here.
  for (std::int32_t type : {Level1b::NADIR, Level1b::LIMB, Level1b::OCCULTATION, Level1b::MONITORING}) {
    bool present = false;
    for (std::int32_t t : vecTypes) present = present || t == type;
    writeFlag(buffer, offset, present);
  }
  writeFlag(buffer, offset, vecFlags[FLAG_PMD]);
  writeFlag(buffer, offset, vecFlags[FLAG_FRAC_POL]);
  for (Generic::L1DataSetId id : CAL_OPTIONS_DATA_SETS) {
    // Without FLAG_DATA_SET all seven bytes are 0, whatever dataSetSelection holds.
    writeFlag(buffer, offset, vecFlags[FLAG_DATA_SET] && dataSetSelection.isSelected(Generic::Level1bDSD::getDataSetName(id)));
  }
  for (std::uint16_t count : wClusterCount) Generic::writeValue(&buffer, offset, count);
  for (const std::vector<std::uint8_t>* mask :
       {&vecNadirClusters, &vecLimbClusters, &vecOccultationClusters, &vecMonitoringClusters}) {
    writeClusterMask(buffer, offset, *mask);
  }

  const bool d0Corrected = vecFlags[FLAG_D0_MFACTOR_APPLIED];
  writeFlag(buffer, offset, vecCalibrations[CAL_MEMORY_EFFECT]);
  writeFlag(buffer, offset, vecCalibrations[CAL_LEAKAGE]);
  writeFlag(buffer, offset, vecCalibrations[CAL_STRAYLIGHT]);
  writeFlag(buffer, offset, vecCalibrations[CAL_PPG]);
  std::uint8_t etalon = NO;
  // A requested etalon step gives 0xFE when the D0 m-factor flag is set, whatever the
  // compatibility setting. Otherwise it gives 0xFF with compatibility id 2 and 0x00 without it,
  // the same byte as when the step was not requested.
  if (vecCalibrations[CAL_ETALON]) etalon = d0Corrected ? ETALON_D0_CORRECTED : flag(vecCompat[COMPAT_ETALON]);
  Generic::writeValue(&buffer, offset, etalon);
  writeFlag(buffer, offset, vecCalibrations[CAL_WAVELENGTH]);
  writeFlag(buffer, offset, vecCalibrations[CAL_POLARISATION]);
  // Each option flips one low bit, so with radiance on a cleared bit means the option is set, and
  // with radiance off a set bit does. Radiance with PMD sun and D0 correction gives 0xFF ^ 0x01 ^
  // 0x02 = 0xFC; PMD sun alone gives 0x01. The top bit tells which reading applies.
  std::uint8_t radiance = flag(vecCalibrations[CAL_RADIANCE]);
  if (vecCalibrations[CAL_PMD_SUN]) radiance ^= RADIANCE_PMD_SUN;
  if (d0Corrected) radiance ^= RADIANCE_D0_CORRECTED;
  if (bDarkflagLimb) radiance ^= RADIANCE_LIMB_DARK;
  Generic::writeValue(&buffer, offset, radiance);

  // Comes before the write, so the position is verified while the record is still only in memory.
  // A field added or dropped above without a matching change to the layout shows up here.
  Generic::check(offset == GADS_CALIBRATION_OPTIONS_SIZE_, SOURCE_PATH, CAL_OPTIONS_END_CHECK);
  out.write(buffer);
}
