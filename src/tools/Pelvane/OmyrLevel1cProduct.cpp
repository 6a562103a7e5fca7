#include "tools/Pelvane/OmyrLevel1cProduct.h"

#include <unistd.h>

#include <cstdio>
#include <limits>
#include <random>
#include <set>

#include "classes/Generic/FileIO/InFile.h"
#include "classes/Generic/FileIO/OutFile.h"
#include "classes/Generic/FileIO/ProductInfo/Level1cSphWriter.h"
#include "classes/Generic/FileIO/ProductInfo/MainProductHeader.h"
#include "classes/Generic/GenericException.h"
#include "classes/Generic/Log/Logger.h"
#include "classes/Level1b/L1Product/GenericLevel1bState.h"
#include "classes/Level1b/L1Product/L1bStateInfo.h"
#include "classes/Level1b/L1Product/Level1bLimbState.h"
#include "classes/Level1b/L1Product/Level1bMonitoringState.h"
#include "classes/Level1b/L1Product/Level1bNadirState.h"
#include "tools/Pelvane/L1cMds.h"
#include "tools/Pelvane/OmyrLevel1cProductUnit.h"
#include "tools/Pelvane/OutputFileSetup.h"
#include "tools/Pelvane/RunSignals.h"
#include "tools/Pelvane/ToolConfig.h"
#include "utilities/General/Util.h"

using Generic::DataSetDescriptor;
using Generic::ErrorSite;
using Generic::GenericException;
using Generic::Level1bDSD;

namespace {
const Generic::UnitName UNIT = OmyrLevel1cProductUnit::UNIT;
const char* const LOGGER_NAME = UNIT.loggerName;
const char* const REVISION = UNIT.revision;
const char* const SOURCE_PATH = UNIT.sourcePath;

const ErrorSite UNKNOWN_STAGE{0, 1766, Generic::SEVERITY_ERROR, "Unknown stage in writeStage detected.",
                              "Review code or report to developers."};
// The quoted label of the stage follows both descriptions.
const ErrorSite STAGE_FAILED{0, 1790, Generic::SEVERITY_ERROR, "Generic Exception caught in writeStage during ", ""};
const ErrorSite STAGE_UNKNOWN_FAILURE{1797, 0, Generic::SEVERITY_ERROR,
                                      "Unknown Exception caught in writeStage during ", ""};

// Our own checks of the level-1b product, raised as Generic::InvalidL1FileException; the data set name and
// the numbers follow the description.
const ErrorSite DUPLICATE_DATA_SET{
    0, 1290, Generic::SEVERITY_ERROR,
    "Data set named more than once in the level-1b descriptors: ", "Check the level-1b product."};
const ErrorSite PASS_DATA_SET_NOT_MDS{
    0, 1296, Generic::SEVERITY_ERROR,
    "Measurement data set without type M in the level-1b descriptors: ", "Check the level-1b product."};
const ErrorSite RECORD_SIZE_INVALID{0, 1418, Generic::SEVERITY_ERROR, "Invalid record size in level-1b data set ",
                                    "Check the level-1b product."};
const ErrorSite RECORD_OUTSIDE{0, 1422, Generic::SEVERITY_ERROR, "State record outside level-1b data set ",
                               "Check the level-1b product."};
const ErrorSite SHORT_READ{0, 1440, Generic::SEVERITY_ERROR, "Short read of level-1b data set ",
                           "Check the level-1b product."};
// Our own: a corner that the SPH cannot hold in 10^-6 degree (raised as Generic::OutOfRangeException).
const ErrorSite CORNER_OUT_OF_RANGE{
    0, 1580, Generic::SEVERITY_ERROR,
    "Corner coordinate beyond the SPH range of 10^-6 degree: ", "Check the -topleft and -bottomright values."};
// Our own: the records of the passes are not where the descriptors would place them.
const ErrorSite LAYOUT_MISMATCH{
    0, 1690, Generic::SEVERITY_ERROR,
    "Level-1c data sets were not written in the order of the passes: ", "Review code or report to developers."};
// Our own: the complete file cannot take its final name (raised as Generic::FileAccessException).
const ErrorSite RENAME_FAILED{0, 1720, Generic::SEVERITY_ERROR, "Cannot rename the level-1c file ",
                              "Check the output directory and its permissions."};
// Lines 1706 and 1708: the output's set-up (OutputFileSetup).


const Generic::AssertSite CURRENT_STATE_CHECK{2371, "pState != 0"};
const Generic::AssertSite MONITORING_DSD_CHECK{2512, "dsd.getDsnType() == L1DSN_MONITORING"};
const Generic::AssertSite PMD_SIZE_CHECK{1964, "offset == mdsrSize"};
const Generic::AssertSite FRAC_POL_SIZE_CHECK{2107, "offset == mdsrSize"};
// Our own: the integration-time arrays of the fractional polarisation record hold 64 entries.
const Generic::AssertSite INTEGRATION_TIMES_CHECK{2052, "nIT <= MAX_INTEGRATION_TIMES"};

// The failed read of a MONITORING state; the numbers follow the description.
const ErrorSite MONITORING_READ_FAILED{0, 2548, Generic::SEVERITY_ERROR, "Failed to read MDS for MONITORING state ", ""};
// Our own refusals of a state whose PMD or fractional polarisation record the format cannot hold, raised as
// Generic::InvalidL1FileException before anything is written; the state and numbers follow.
const ErrorSite NO_READOUTS{0, 1931, Generic::SEVERITY_ERROR,
                            "No readouts for the PMD or fractional polarisation record of state id ", "Check input file."};
const ErrorSite BAD_INTEGRATION_TIME{0, 2041, Generic::SEVERITY_ERROR,
                                     "Integration time shorter than the shortest or 0 in state id ",
                                     "Check input file."};
// The record counts its polarisation records in 16 bits.
const ErrorSite TOO_MANY_POLARISATION_RECORDS{0, 2044, Generic::SEVERITY_ERROR,
                                              "More polarisation records than the fractional polarisation record "
                                              "can count in state id ",
                                              "Check input file."};
const Generic::AssertSite SPH_SIZE_CHECK{
    1748, "dwSphSize == (SPH_SIZE_ + m_vectorDsdNew.size() * Generic::DataSetDescriptor::DSD_SIZE__)"};
const Generic::AssertSite L1C_INDEX_CHECK{1402, "l1cIndex < m_vectorDsdNew.size()"};
const Generic::AssertSite MDS_DSDS_CHECK{1681, "mdsDsds->size() == MDS_DSD_COUNT"};
const Generic::AssertSite PRODUCT_NAME_CHECK{1122, "strL1bProductName.size() == L1B_PRODUCT_NAME_"};
const Generic::AssertSite CAL_OPTIONS_END_CHECK{1201, "dwCurrentPos == GADS_CALIBRATION_OPTIONS_SIZE_"};

const char* const LABEL_NO_STAGE = "No Stage";
const char* const LABEL_RECURSIVE = "Recursive Call";
// Per stage; stage 1 has no work and keeps the label it finds.
const char* const STAGE_LABELS[] = {"PreProcessing", nullptr, "FracPol Processed", "Mds Processed", "PostProcessing"};

const char* const PRODUCT_TYPE = "OMY_NLC_1C";
const char* const SOFTWARE_VERSION = "Pelvane/3.2   ";
const std::size_t PRODUCT_TYPE_LENGTH = 10;
// Measurement category of the limb states whose dark signal may come from the state itself.
const std::uint16_t LIMB_DARK_CATEGORY = 2;
const double MICRODEGREES = 1000000.0;

// Main's mdsDsds: entry k counts the records of one data set, entry 0 is not used. The groups are the data
// sets of one pass, each written in MDS type order.
const std::size_t MDS_DSD_COUNT = 11;
const std::size_t MAIN_FIRST = 1;      // NADIR, LIMB, OCCULTATION, MONITORING
const std::size_t PMD_FIRST = 5;       // NADIR_PMD, LIMB_PMD, OCCULTATION_PMD
const std::size_t FRAC_POL_FIRST = 8;  // NADIR_FRAC_POL, LIMB_FRAC_POL, OCCULTATION_FRAC_POL

// The data sets that only a level-1c file has, inserted after STATES in this order.
struct NewDataSet {
  Generic::L1DataSetId id;
  std::int32_t type;
};
const NewDataSet NEW_DATA_SETS[] = {
    {Generic::L1DSN_CAL_OPTIONS, DataSetDescriptor::TYPE_GADS},
    {Generic::L1DSN_NADIR_PMD, DataSetDescriptor::TYPE_MDS},
    {Generic::L1DSN_LIMB_PMD, DataSetDescriptor::TYPE_MDS},
    {Generic::L1DSN_OCCULTATION_PMD, DataSetDescriptor::TYPE_MDS},
    {Generic::L1DSN_NADIR_FRAC_POL, DataSetDescriptor::TYPE_MDS},
    {Generic::L1DSN_LIMB_FRAC_POL, DataSetDescriptor::TYPE_MDS},
    {Generic::L1DSN_OCCULTATION_FRAC_POL, DataSetDescriptor::TYPE_MDS},
};

std::string errNum(int line) { return Generic::errorNumber(REVISION, SOURCE_PATH, line); }

std::string quoted(const char* label) { return std::string("\"") + label + "\""; }

// Logging in the stage handler: a log that can no longer be written must not take the place of the failure
// being reported. The logger has said why on standard error.
template <typename Log>
void logInHandler(Log log) {
  try {
    log();
  } catch (const Generic::LoggingException&) {
  }
}

const std::string& dataSetName(Generic::L1DataSetId id) { return Level1bDSD::getDataSetName(id); }

// A data set name without its padding, for our own messages.
std::string trimmed(const std::string& name) { return name.substr(0, name.find_last_not_of(' ') + 1); }

// The entry k of mdsDsds that counts a data set of this name, 0 for none: NADIR is id 39 and entry 1, and
// the ten data sets have consecutive ids.
std::size_t mdsDsdEntryOf(const std::string& name) {
  for (std::size_t k = 1; k < MDS_DSD_COUNT; ++k) {
    if (name == dataSetName(static_cast<Generic::L1DataSetId>(Generic::L1DSN_NADIR + k - 1))) return k;
  }
  return 0;
}

// Bytes a record writer put into the file for entry k.
std::uint64_t writtenSize(const Generic::Level1bDSD& dsd) { return dsd.getNumDsr() != 0 ? dsd.getSize() : 0; }

std::uint64_t groupSize(const std::vector<Generic::Level1bDSD>* mdsDsds, std::size_t first, std::size_t end) {
  std::uint64_t sum = 0;
  if (mdsDsds == nullptr) return 0;
  for (std::size_t k = first; k < end; ++k) sum += writtenSize((*mdsDsds)[k]);
  return sum;
}

// Exactly count bytes of the level-1b file at position; a file that ends earlier fails the run.
std::unique_ptr<ByteBuffer> readExactly(Generic::InFile& in, std::uint64_t position, std::uint64_t count,
                                        const std::string& name) {
  std::unique_ptr<ByteBuffer> buffer;
  std::uint64_t delivered = 0;
  if (position + count <= in.getSize()) {
    buffer.reset(in.read(static_cast<std::streamoff>(position), static_cast<std::uint32_t>(count)));
    delivered = buffer->size();
  }
  if (delivered != count) {
    Generic::raiseInvalidL1File(UNIT, SHORT_READ,
                                name + ": " + std::to_string(delivered) + " bytes at offset " +
                                    std::to_string(position) + ", expected " + std::to_string(count) + " (file size " +
                                    std::to_string(in.getSize()) + ")");
  }
  return buffer;
}

// The corner in 10^-6 degree, truncated toward zero; a value the SPH cannot hold is refused.
std::int32_t microdegrees(float degrees) {
  const double value = static_cast<double>(degrees) * MICRODEGREES;
  if (!(value > -2147483649.0 && value < 2147483648.0)) {
    throw Generic::OutOfRangeException(LOGGER_NAME, errNum(CORNER_OUT_OF_RANGE.raiseLine),
                                       CORNER_OUT_OF_RANGE.description + std::to_string(degrees),
                                       CORNER_OUT_OF_RANGE.action);
  }
  return static_cast<std::int32_t>(value);
}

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
const std::uint8_t RADIANCE_PMD_SUN = 0x01;
const std::uint8_t RADIANCE_D0_CORRECTED = 0x02;
const std::uint8_t RADIANCE_LIMB_DARK = 0x04;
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
  for (std::size_t i = 0; i < ToolConfig::CLUSTER_COUNT; ++i) {
    Generic::writeValue(&buffer, offset, i < mask.size() ? mask[i] : NO);
  }
}
}  // namespace

void ToolConfig::writeCalOptionsGads(Generic::OutFile& out) const {
  Generic::check(strL1bProductName.size() == L1B_PRODUCT_NAME_, SOURCE_PATH, PRODUCT_NAME_CHECK);
  ByteBuffer buffer(GADS_CALIBRATION_OPTIONS_SIZE_, 0);
  std::uint32_t offset = OFF_PRODUCT_NAME;
  for (char c : strL1bProductName) Generic::writeValue(&buffer, offset, static_cast<std::uint8_t>(c));

  const bool corners = vecFlags[FLAG_TOP_LEFT] || vecFlags[FLAG_BOTTOM_RIGHT];
  writeFlag(buffer, offset, corners);
  if (corners) {
    for (float value : {fTopLeftLat, fTopLeftLon, fBottomRightLat, fBottomRightLon}) {
      Generic::writeValue(&buffer, offset, value);
    }
  } else {
    offset = OFF_TIME_FLAG;
  }

  writeFlag(buffer, offset, vecFlags[FLAG_START_TIME] || vecFlags[FLAG_STOP_TIME]);
  if (vecFlags[FLAG_START_TIME]) dtStart.encode(&buffer, offset);
  offset = OFF_STOP_TIME;
  if (vecFlags[FLAG_STOP_TIME]) dtStop.encode(&buffer, offset);
  offset = OFF_CATEGORY_FLAG;

  std::vector<std::uint16_t> categories;
  for (std::size_t i = 0; i < vecCategory.size() && categories.size() < CATEGORY_SLOTS; ++i) {
    if (vecCategory[i] == -1) categories.push_back(static_cast<std::uint16_t>(i + 1));
  }
  const bool categoryFilter = vecFlags[FLAG_CATEGORY] && !categories.empty();
  writeFlag(buffer, offset, categoryFilter);
  if (categoryFilter)
    categories.resize(CATEGORY_SLOTS, 0);
  else
    categories.assign(CATEGORY_SLOTS, 0);
  Generic::writeValues(&buffer, offset, categories);

  for (std::int32_t type : {Level1b::NADIR, Level1b::LIMB, Level1b::OCCULTATION, Level1b::MONITORING}) {
    bool present = false;
    for (std::int32_t t : vecTypes) present = present || t == type;
    writeFlag(buffer, offset, present);
  }
  writeFlag(buffer, offset, vecFlags[FLAG_PMD]);
  writeFlag(buffer, offset, vecFlags[FLAG_FRAC_POL]);
  for (Generic::L1DataSetId id : CAL_OPTIONS_DATA_SETS) {
    writeFlag(buffer, offset, vecFlags[FLAG_DATA_SET] && dataSetSelection.isSelected(dataSetName(id)));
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
  if (vecCalibrations[CAL_ETALON]) etalon = d0Corrected ? ETALON_D0_CORRECTED : flag(vecCompat[COMPAT_ETALON]);
  Generic::writeValue(&buffer, offset, etalon);
  writeFlag(buffer, offset, vecCalibrations[CAL_WAVELENGTH]);
  writeFlag(buffer, offset, vecCalibrations[CAL_POLARISATION]);
  std::uint8_t radiance = flag(vecCalibrations[CAL_RADIANCE]);
  if (vecCalibrations[CAL_PMD_SUN]) radiance ^= RADIANCE_PMD_SUN;
  if (d0Corrected) radiance ^= RADIANCE_D0_CORRECTED;
  if (bDarkflagLimb) radiance ^= RADIANCE_LIMB_DARK;
  Generic::writeValue(&buffer, offset, radiance);

  Generic::check(offset == GADS_CALIBRATION_OPTIONS_SIZE_, SOURCE_PATH, CAL_OPTIONS_END_CHECK);
  out.write(buffer);
}

MyLevel1bProduct::MyLevel1bProduct(ToolConfig* config, const std::string& mFactorFile)
    : Level1b::Level1bProduct(mFactorFile),
      m_objSphNew(),
      m_vectorDsdNew(),
      m_pMonitoringState(nullptr),
      m_pConfig(config),
      leadingEnd(0),
      stage2Start(0),
      stage2End(0),
      stage3Start(0),
      stage3End(0),
      temporaryOutput(nullptr),
      outputComplete(false) {}

MyLevel1bProduct::~MyLevel1bProduct() {
  // A run that did not reach the end of stage 4 leaves no level-1c file behind. Only the file this product
  // created goes; the handler forgets it after, so that a signal in between cannot leave it.
  if (!temporaryName.empty() && !outputComplete) {
    unlink(temporaryName.c_str());
    RunSignals::forgetTemporaryFile();
  }
}

bool MyLevel1bProduct::useLimbDark(const Level1b::GenericLevel1bState& state) const {
  if (state.stateInfo == nullptr || state.stateInfo->getCategory() != LIMB_DARK_CATEGORY) return false;
  if (m_pConfig->bDarkflagOverride) return m_pConfig->bDarkflagLimb;
  return instrumentParam.do_use_limb_dark;
}

Level1b::GenericLevel1bState* MyLevel1bProduct::currentState(int type) const {
  switch (type) {
    case Level1b::NADIR:
      return l1bNadirState;
    case Level1b::LIMB:
    case Level1b::OCCULTATION:
      return l1bLimbState;
    case Level1b::MONITORING:
      return m_pMonitoringState;
    default:
      return nullptr;
  }
}

Level1b::GenericLevel1bState* MyLevel1bProduct::stateToCalibrate(int type) const {
  Level1b::GenericLevel1bState* state = currentState(type);
  if (type >= Level1b::NADIR && type <= Level1b::MONITORING) {
    Generic::check(state != nullptr, SOURCE_PATH, CURRENT_STATE_CHECK);
  }
  return state;
}

void MyLevel1bProduct::prepareStateCalibration(std::uint16_t stateIndex) {
  const ToolConfig& config = *m_pConfig;
  // Entries made for an earlier state start the new one with every step to do.
  const CalibrationFlags steps;
  for (auto& entry : calibrationInfos) {
    for (const auto& step : steps.getFlagsByName()) entry.second.stepsDone[step.first] = false;
  }
  // A channel that no earlier state selected gets its entry now: without one it would be written
  // uncalibrated while CAL_OPTIONS says it was calibrated.
  const bool etalon = config.vecCalibrations[ToolConfig::CAL_ETALON] &&
                      !config.vecFlags[ToolConfig::FLAG_D0_MFACTOR_APPLIED] && config.vecCompat[COMPAT_ETALON];
  const bool mFactors = useMFactors(false);
  for (std::uint16_t channel = 0; channel < channelMask.size(); ++channel) {
    if (!channelMask[channel]) continue;
    bool present = false;
    for (const auto& entry : calibrationInfos) present = present || entry.second.channel == channel;
    if (present) continue;
    ownedCalibrationFlags.emplace_back(new CalibrationFlags());
    CalibrationFlags* flags = ownedCalibrationFlags.back().get();
    flags->mFactors = mFactors;
    flags->etalon = etalon;
    const std::uint16_t word = flags->getMask();
    const std::uint32_t channelId = channel | static_cast<std::uint32_t>(word) << 16;
    calibrationInfos.emplace(channelId, Level1b::ChannelCalibrationInfo(channel, channelId, flags, nullptr));
    // A word already there for a channel without entry is a step's lookup placeholder (0): binding would keep
    // it, and the channel would be written uncalibrated.
    channelFlagWords[channel] = word;
  }

  const int type = getStateInfo(stateIndex).getMdsType();
  if (type < Level1b::NADIR || type > Level1b::MONITORING) return;
  currentWavelength = getWavelength(getStateInfo(stateIndex).getOrbitPhase());
  assignStatesToCalibrations(currentState(type));
}

void MyLevel1bProduct::runMemoryEffect(int type) {
  // Limit 0: all eight channels.
  if (Level1b::GenericLevel1bState* state = stateToCalibrate(type)) applyMemoryEffect(*state, false, 0, 0);
}

void MyLevel1bProduct::runLeakage(int type) {
  if (Level1b::GenericLevel1bState* state = stateToCalibrate(type)) applyLeakage(*state, false, 0);
}

void MyLevel1bProduct::runPpgEtalon(int type, bool isPpg) {
  if (Level1b::GenericLevel1bState* state = stateToCalibrate(type)) applyPpgEtalon(*state, false, 0, isPpg ? 1 : 0);
}

void MyLevel1bProduct::runStraylight(int type) {
  if (Level1b::GenericLevel1bState* state = stateToCalibrate(type)) applyStraylight(*state, false, 0);
}

void MyLevel1bProduct::runErrorCalculation(int type) {
  if (Level1b::GenericLevel1bState* state = stateToCalibrate(type)) calculateErrors(*state, false, 0);
}

void MyLevel1bProduct::runPpgStraylightErrors(int type) {
  if (Level1b::GenericLevel1bState* state = stateToCalibrate(type)) applyPpgStraylightErrors(*state);
}

void MyLevel1bProduct::runDarkAndErrorChain(int type) {
  if (Level1b::GenericLevel1bState* state = stateToCalibrate(type)) applyDarkAndErrorChain(*state);
}

void MyLevel1bProduct::runPolarisation(int type) {
  if (Level1b::GenericLevel1bState* state = stateToCalibrate(type)) applyPolarisation(*state, false, 0);
}

void MyLevel1bProduct::runRadiometric(int type) {
  if (Level1b::GenericLevel1bState* state = stateToCalibrate(type)) applyRadiometric(*state, false, 0);
}

void MyLevel1bProduct::runRadiometricPmd(int type) {
  if (Level1b::GenericLevel1bState* state = stateToCalibrate(type)) applyRadiometricPmd(*state, false, 0);
}

std::unique_ptr<Generic::OutFile> MyLevel1bProduct::createOutputFile() {
  const std::string& finalName = m_pConfig->strOutputFile;
  OutputFileSetup::removeOldProduct(finalName);
  std::random_device entropy;
  const OutputFileSetup::TemporaryOutput made =
      OutputFileSetup::createTemporaryOutput(finalName, [&entropy] { return static_cast<std::uint32_t>(entropy()); });
  temporaryName = made.name;
  outputComplete = false;
  // Written through the descriptor it was made with: the name is never opened again, so nothing put there
  // in between (a link) can take the bytes.
  std::unique_ptr<Generic::OutFile> out(new Generic::OutFile(temporaryName, made.descriptor));
  temporaryOutput = out.get();
  return out;
}

void MyLevel1bProduct::updateMph(Generic::MainProductHeader& mph, Generic::OutFile& out, std::uint32_t numDataSets) {
  // Taken before the headers are written again, which the output counts as bytes written once more.
  mph.totSize = out.getSize();
  mph.productFileName.replace(0, PRODUCT_TYPE_LENGTH, PRODUCT_TYPE);
  mph.numDsd = static_cast<std::uint32_t>(m_vectorDsdNew.size());
  mph.sphSize = mph.numDsd * mph.dsdSize + Generic::Level1bSPH::SPH_SIZE_;
  mph.softwareVersion = SOFTWARE_VERSION;
  mph.numDataSets = numDataSets;
}

void MyLevel1bProduct::writeStage(Generic::InFile& in, Generic::OutFile* out, unsigned int stage,
                                  std::vector<Generic::Level1bDSD>* mdsDsds) {
  const char* label = LABEL_NO_STAGE;
  try {
    // Refused before the recursion, which would otherwise run stage 4 and end the file.
    if (stage > LAST_STAGE) {
      throw GenericException(LOGGER_NAME, errNum(UNKNOWN_STAGE.raiseLine), UNKNOWN_STAGE.severity,
                             UNKNOWN_STAGE.description, UNKNOWN_STAGE.action);
    }
    if (stage > 0 && !m_pConfig->vecStagesDone[stage - 1]) {
      label = LABEL_RECURSIVE;
      writeStage(in, out, stage - 1, mdsDsds);
    }
    // Set before the work, so that a failed stage is not repeated by a later recursion.
    m_pConfig->vecStagesDone[stage] = true;
    if (out == nullptr || m_pConfig->vecFlags[ToolConfig::FLAG_LIST]) return;
    if (STAGE_LABELS[stage] != nullptr) label = STAGE_LABELS[stage];
    runStage(in, *out, stage, mdsDsds);
  } catch (const GenericException& e) {
    logInHandler([&] { Generic::globalLogger.logException(e); });
    const std::string description = STAGE_FAILED.description + quoted(label);
    // A failed close or rename of the finished file keeps its kind, so that the caller's handler of file
    // access failures reports it as such.
    if (dynamic_cast<const Generic::FileAccessException*>(&e) != nullptr) {
      throw Generic::FileAccessException(LOGGER_NAME, errNum(STAGE_FAILED.raiseLine), STAGE_FAILED.severity,
                                         description, STAGE_FAILED.action);
    }
    throw GenericException(LOGGER_NAME, errNum(STAGE_FAILED.raiseLine), STAGE_FAILED.severity, description,
                           STAGE_FAILED.action);
  } catch (...) {
    logInHandler([&] {
      Generic::globalLogger.log(LOGGER_NAME, errNum(STAGE_UNKNOWN_FAILURE.logLine), STAGE_UNKNOWN_FAILURE.severity,
                                STAGE_UNKNOWN_FAILURE.description + quoted(label), STAGE_UNKNOWN_FAILURE.action);
    });
    throw;
  }
}

void MyLevel1bProduct::runStage(Generic::InFile& in, Generic::OutFile& out, unsigned int stage,
                                std::vector<Generic::Level1bDSD>* mdsDsds) {
  switch (stage) {
    case 0:
      writeHeadersAndLeadingDataSets(in, out);
      leadingEnd = out.getSize();
      break;
    case 2:
      stage2Start = out.getSize();
      copyDataSets(in, out, dataSetName(Generic::L1DSN_PMD_PACKETS), dataSetName(Generic::L1DSN_NEW_SUN_REFERENCE));
      stage2End = out.getSize();
      break;
    case 3:
      stage3Start = out.getSize();
      copyDataSets(in, out, dataSetName(Generic::L1DSN_LEVEL_0_PRODUCT), dataSetName(Generic::L1DSN_ATTITUDE_FILE));
      stage3End = out.getSize();
      break;
    case 4:
      writeFinalHeaders(out, mdsDsds);
      break;
    default:
      break;
  }
}

void MyLevel1bProduct::writeHeadersAndLeadingDataSets(Generic::InFile& in, Generic::OutFile& out) {
  // The list is built and checked first: a refused product has nothing written for it.
  buildDescriptorList();

  ByteBuffer mph(Generic::MainProductHeader::MPH_SIZE__);
  productInformation.mph.write(&mph);
  out.write(mph);
  prepareSph();
  ByteBuffer sph(Generic::Level1bSPH::SPH_SIZE_);
  writeSph(&sph);
  out.write(sph);
  writeDescriptors(out);

  copyDataSets(in, out, dataSetName(Generic::L1DSN_SUMMARY_QUALITY), dataSetName(Generic::L1DSN_CAL_OPTIONS));
}

void MyLevel1bProduct::buildDescriptorList() {
  DataSetSelection& selection = m_pConfig->dataSetSelection;
  const bool mFactors = useMFactors(false);
  m_vectorDsdNew.clear();
  // A name met twice would leave one descriptor with level-1b sizes and no data behind it.
  std::set<std::string> selectedNames;
  const std::uint16_t count = getNoOfDsds();
  for (std::uint16_t i = 0; i < count; ++i) {
    Level1bDSD dsd = getDsd(i);
    const std::string& name = dsd.getName();
    if (selection.isSelected(name)) {
      if (!selectedNames.insert(name).second) Generic::raiseInvalidL1File(UNIT, DUPLICATE_DATA_SET, trimmed(name));
      // The passes write these as records; stage 4 sizes only descriptors of type M from them.
      if (mdsDsdEntryOf(name) != 0 && dsd.getType() != DataSetDescriptor::TYPE_MDS) {
        Generic::raiseInvalidL1File(UNIT, PASS_DATA_SET_NOT_MDS, trimmed(name));
      }
      selection.setL1bIndex(name, i);
      selection.setL1cIndex(name, static_cast<std::int32_t>(m_vectorDsdNew.size()));
    } else {
      dsd.setOffset(0);
      dsd.setSize(0);
      dsd.setNumDsr(0);
      dsd.setDsrSize(0);
    }
    if (dsd.getType() == DataSetDescriptor::TYPE_REFERENCE && name == dataSetName(Generic::L1DSN_M_FACTOR_FILE) &&
        mFactors) {
      const std::string::size_type slash = mFactorFileName.find_last_of("/\\");
      dsd.setFileName(slash == std::string::npos ? mFactorFileName : mFactorFileName.substr(slash + 1));
    }
    m_vectorDsdNew.push_back(dsd);

    if (name == dataSetName(Generic::L1DSN_STATES)) {
      m_pConfig->strL1bProductName = productInformation.mph.productFileName;
      for (const NewDataSet& added : NEW_DATA_SETS) {
        const std::string& addedName = dataSetName(added.id);
        if (!selectedNames.insert(addedName).second)
          Generic::raiseInvalidL1File(UNIT, DUPLICATE_DATA_SET, trimmed(addedName));
        Level1bDSD newDsd;
        newDsd.setName(addedName);
        newDsd.setType(added.type);
        newDsd.setFileName(DataSetDescriptor::NOT_USED_FILENAME);
        selection.setL1cIndex(addedName, static_cast<std::int32_t>(m_vectorDsdNew.size()));
        m_vectorDsdNew.push_back(newDsd);
      }
    }
  }
  writtenAt.assign(m_vectorDsdNew.size(), -1);
}

void MyLevel1bProduct::writeDescriptors(Generic::OutFile& out) const {
  ByteBuffer buffer(DataSetDescriptor::DSD_SIZE__);
  for (const Level1bDSD& dsd : m_vectorDsdNew) {
    dsd.write(&buffer);
    out.write(buffer);
  }
}

void MyLevel1bProduct::prepareSph() {
  const ToolConfig& config = *m_pConfig;
  m_objSphNew = productInformation.sph;
  bool anyCalibration = false;
  for (bool requested : config.vecCalibrations) anyCalibration = anyCalibration || requested;
  if (anyCalibration) {
    m_objSphNew.noOfNadirStates = config.nCalibratedStates[0];
    m_objSphNew.noOfLimbStates = config.nCalibratedStates[1];
    m_objSphNew.noOfOccultationStates = config.nCalibratedStates[2];
    m_objSphNew.noOfMoniStates = config.nCalibratedStates[3];
  }
  if (config.vecFlags[ToolConfig::FLAG_SENSING_RANGE_SET]) {
    m_objSphNew.startTime = config.dtStart.getUtcDateString() + " " + config.dtStart.getTimeString();
    m_objSphNew.stopTime = config.dtStop.getUtcDateString() + " " + config.dtStop.getTimeString();
  }
  if (config.vecFlags[ToolConfig::FLAG_TOP_LEFT]) {
    m_objSphNew.startLat = microdegrees(config.fTopLeftLat);
    m_objSphNew.startLong = microdegrees(config.fTopLeftLon);
  }
  if (config.vecFlags[ToolConfig::FLAG_BOTTOM_RIGHT]) {
    m_objSphNew.stopLat = microdegrees(config.fBottomRightLat);
    m_objSphNew.stopLong = microdegrees(config.fBottomRightLon);
  }
}

void MyLevel1bProduct::writeSph(ByteBuffer* pFileBuffer) const {
  Generic::writeLevel1cSph(m_objSphNew, pFileBuffer);
}

void MyLevel1bProduct::copyDataSets(Generic::InFile& in, Generic::OutFile& out, const std::string& first,
                                    const std::string& last) {
  DataSetSelection& selection = m_pConfig->dataSetSelection;
  const DataSetSelection::Iterator begin = selection.findByNameViaId(first);
  if (begin == selection.end()) return;
  DataSetSelection::Iterator end = selection.findByNameViaId(last);
  end = (end == selection.end() || end < begin) ? selection.end() : end + 1;

  const std::string& sunReference = dataSetName(Generic::L1DSN_SUN_REFERENCE);
  for (DataSetSelection::Iterator entry = begin; entry != end; ++entry) {
    if (!entry->selected || !entry->hasL1cIndex) continue;
    Generic::check(entry->l1cIndex >= 0 && static_cast<std::size_t>(entry->l1cIndex) < m_vectorDsdNew.size(),
                   SOURCE_PATH, L1C_INDEX_CHECK);
    Level1bDSD& target = m_vectorDsdNew[entry->l1cIndex];
    const std::uint64_t start = out.getSize();
    const std::string& name = entry->dsdName;

    if (!entry->hasL1bIndex && name != dataSetName(Generic::L1DSN_CAL_OPTIONS)) {
      target.setSize(0);
      target.setNumDsr(0);
      target.setDsrSize(0);
    } else if (name == dataSetName(Generic::L1DSN_STATES) || name == dataSetName(Generic::L1DSN_SUMMARY_QUALITY) ||
               name == dataSetName(Generic::L1DSN_GEOLOCATION)) {
      copyStateRecords(in, out, getDsd(static_cast<std::uint16_t>(entry->l1bIndex)), target);
    } else if (name == sunReference && !sunReferenceSpectra.empty() && useMFactors(false)) {
      // The spectra as they are in memory: a D0 corrected with m-factors goes into the file.
      std::uint64_t size = 0;
      for (const Level1b::SunReferenceSpectrum& spectrum : sunReferenceSpectra) size += spectrum.write(out);
      const std::uint32_t records = static_cast<std::uint32_t>(sunReferenceSpectra.size());
      target.setSize(size);
      target.setNumDsr(records);
      target.setDsrSize(static_cast<std::int32_t>(size / records));
    } else if (name == dataSetName(Generic::L1DSN_CAL_OPTIONS)) {
      m_pConfig->writeCalOptionsGads(out);
      target.setSize(ToolConfig::GADS_CALIBRATION_OPTIONS_SIZE_);
      target.setNumDsr(1);
      target.setDsrSize(static_cast<std::int32_t>(ToolConfig::GADS_CALIBRATION_OPTIONS_SIZE_));
    } else {
      copyWholeDataSet(in, out, getDsd(static_cast<std::uint16_t>(entry->l1bIndex)), target);
    }
    if (target.getSize() != 0) writtenAt[entry->l1cIndex] = static_cast<std::int64_t>(start);
  }
}

void MyLevel1bProduct::copyStateRecords(Generic::InFile& in, Generic::OutFile& out, const Generic::Level1bDSD& source,
                                        Generic::Level1bDSD& target) {
  const std::vector<std::uint32_t>& states = m_pConfig->vecStates;
  const std::int32_t recordSize = target.getDsrSize();
  const std::string name = trimmed(source.getName());
  if (recordSize <= 0 && !states.empty()) {
    Generic::raiseInvalidL1File(UNIT, RECORD_SIZE_INVALID, name + ": DSR_SIZE " + std::to_string(recordSize));
  }
  // Every record is checked before the first is copied: a neighbouring data set is never taken for one.
  const std::uint64_t size = recordSize > 0 ? static_cast<std::uint64_t>(recordSize) : 0;
  for (std::uint32_t state : states) {
    if (state >= source.getNumDsr() || (static_cast<std::uint64_t>(state) + 1) * size > source.getSize()) {
      Generic::raiseInvalidL1File(UNIT, RECORD_OUTSIDE,
                                  name + ": record " + std::to_string(state) + ", NUM_DSR " +
                                      std::to_string(source.getNumDsr()) + ", DSR_SIZE " + std::to_string(recordSize) +
                                      ", DS_SIZE " + std::to_string(source.getSize()));
    }
  }
  for (std::uint32_t state : states) {
    std::unique_ptr<ByteBuffer> record = readExactly(in, source.getOffset() + size * state, size, name);
    out.write(*record);
  }
  target.setSize(size * states.size());
  target.setNumDsr(static_cast<std::uint32_t>(states.size()));
}

void MyLevel1bProduct::copyWholeDataSet(Generic::InFile& in, Generic::OutFile& out, const Generic::Level1bDSD& source,
                                        Generic::Level1bDSD& target) {
  if (target.getSize() == 0 || target.getNumDsr() == 0 || target.getDsrSize() == 0) {
    target.setSize(0);
    return;
  }
  std::unique_ptr<ByteBuffer> data = readExactly(in, source.getOffset(), target.getSize(), trimmed(source.getName()));
  out.write(*data);
}

void MyLevel1bProduct::writeFinalHeaders(Generic::OutFile& out, std::vector<Generic::Level1bDSD>* mdsDsds) {
  if (mdsDsds != nullptr) Generic::check(mdsDsds->size() == MDS_DSD_COUNT, SOURCE_PATH, MDS_DSDS_CHECK);
  std::uint32_t numDataSets = 0;
  assignOffsets(out, mdsDsds, numDataSets);

  out.seek(0);
  Generic::MainProductHeader mph = productInformation.mph;
  updateMph(mph, out, numDataSets);
  ByteBuffer mphBuffer(Generic::MainProductHeader::MPH_SIZE__);
  mph.write(&mphBuffer);
  out.write(mphBuffer);
  prepareSph();
  ByteBuffer sph(Generic::Level1bSPH::SPH_SIZE_);
  writeSph(&sph);
  out.write(sph);
  const std::uint64_t dwSphSize = mph.sphSize;
  Generic::check(dwSphSize == Generic::Level1bSPH::SPH_SIZE_ +
                                  static_cast<std::uint64_t>(m_vectorDsdNew.size()) * DataSetDescriptor::DSD_SIZE__,
                 SOURCE_PATH, SPH_SIZE_CHECK);
  writeDescriptors(out);
  finishOutputFile(out);
}

void MyLevel1bProduct::assignOffsets(const Generic::OutFile& out, const std::vector<Generic::Level1bDSD>* mdsDsds,
                                     std::uint32_t& numDataSets) {
  // The records of the passes lie in groups between the copied data sets: PMD, then fractional polarisation
  // after the leading data sets, the main records after those of stage 2; inside a group in type order.
  const std::uint64_t pmdSize = groupSize(mdsDsds, PMD_FIRST, FRAC_POL_FIRST);
  const std::uint64_t fracPolSize = groupSize(mdsDsds, FRAC_POL_FIRST, MDS_DSD_COUNT);
  const std::uint64_t mainSize = groupSize(mdsDsds, MAIN_FIRST, PMD_FIRST);
  // A stage that copied nothing puts no bytes between the records of the passes, whenever it ran.
  const bool stage2Empty = stage2Start == stage2End;
  const bool stage3Empty = stage3Start == stage3End;
  const std::uint64_t mainStart = stage2Empty ? leadingEnd + pmdSize + fracPolSize : stage2End;
  const std::uint64_t mainEnd = mainStart + mainSize;
  if ((!stage2Empty && leadingEnd + pmdSize + fracPolSize != stage2Start) ||
      (stage3Empty ? mainEnd != out.getSize() : (mainEnd != stage3Start || stage3End != out.getSize()))) {
    throw GenericException(LOGGER_NAME, errNum(LAYOUT_MISMATCH.raiseLine), LAYOUT_MISMATCH.severity,
                           std::string(LAYOUT_MISMATCH.description) + "stage 2 at byte " + std::to_string(stage2Start) +
                               " after " + std::to_string(pmdSize + fracPolSize) + " bytes of records from byte " +
                               std::to_string(leadingEnd) + ", stage 3 at byte " + std::to_string(stage3Start) +
                               " after " + std::to_string(mainSize) + " bytes from byte " + std::to_string(stage2End) +
                               ", file end " + std::to_string(out.getSize()) + " against " + std::to_string(stage3End),
                           LAYOUT_MISMATCH.action);
  }

  for (std::size_t i = 0; i < m_vectorDsdNew.size(); ++i) {
    Level1bDSD& dsd = m_vectorDsdNew[i];
    const std::size_t k = mdsDsdEntryOf(dsd.getName());
    // A data set the writer copied keeps its sizes, whatever its type.
    if (dsd.getType() == DataSetDescriptor::TYPE_MDS && writtenAt[i] < 0) {
      if (mdsDsds != nullptr && k != 0 && (*mdsDsds)[k].getNumDsr() != 0) {
        const Level1bDSD& records = (*mdsDsds)[k];
        dsd.setFileName(DataSetDescriptor::BLANK_FILENAME);
        dsd.setSize(records.getSize());
        dsd.setNumDsr(records.getNumDsr());
        dsd.setDsrSize(records.getDsrSize());
      } else {
        // Without records, or without main's counters at all.
        dsd.setFileName(DataSetDescriptor::NOT_USED_FILENAME);
        dsd.setSize(0);
        dsd.setNumDsr(0);
        dsd.setDsrSize(0);
      }
    }
    if (dsd.getSize() == 0) {
      dsd.setOffset(0);
      continue;
    }
    std::uint64_t offset = 0;
    if (writtenAt[i] >= 0) {
      offset = static_cast<std::uint64_t>(writtenAt[i]);
    } else if (k != 0 && dsd.getType() == DataSetDescriptor::TYPE_MDS) {
      std::size_t first = MAIN_FIRST;
      offset = mainStart;
      if (k >= FRAC_POL_FIRST) {
        first = FRAC_POL_FIRST;
        offset = leadingEnd + pmdSize;
      } else if (k >= PMD_FIRST) {
        first = PMD_FIRST;
        offset = leadingEnd;
      }
      offset += groupSize(mdsDsds, first, k);
    } else {
      throw GenericException(LOGGER_NAME, errNum(LAYOUT_MISMATCH.raiseLine), LAYOUT_MISMATCH.severity,
                             std::string(LAYOUT_MISMATCH.description) + "no data written for " + trimmed(dsd.getName()),
                             LAYOUT_MISMATCH.action);
    }
    dsd.setOffset(offset);
    ++numDataSets;
  }
}

void MyLevel1bProduct::finishOutputFile(Generic::OutFile& out) {
  if (&out != temporaryOutput || temporaryName.empty()) return;
  // Closed first: a full disk shows at the close, and the final name is only given to a complete file.
  out.close();
  const std::string& finalName = m_pConfig->strOutputFile;
  if (std::rename(temporaryName.c_str(), finalName.c_str()) != 0) {
    throw Generic::FileAccessException(LOGGER_NAME, errNum(RENAME_FAILED.raiseLine), RENAME_FAILED.severity,
                                       RENAME_FAILED.description + temporaryName + " to " + finalName,
                                       RENAME_FAILED.action);
  }
  RunSignals::forgetTemporaryFile();
  outputComplete = true;
}

void MyLevel1bProduct::writeStateMds(Generic::InFile& in, Generic::OutFile& out, std::uint16_t stateIndex,
                                     Generic::Level1bDSD& dsd) {
  const int type = getStateInfo(stateIndex).getMdsType();
  if (type < Level1b::NADIR || type > Level1b::MONITORING) return;
  // NADIR, LIMB, OCCULTATION and MONITORING have consecutive ids in type order.
  if (!m_pConfig->dataSetSelection.isSelected(dataSetName(static_cast<Generic::L1DataSetId>(Generic::L1DSN_NADIR + type - 1)))) {
    return;
  }
  L1cMds records;
  records.build(*this, *m_pConfig, in, out, stateIndex, dsd);
}

void MyLevel1bProduct::writePmdMds(const Level1b::GenericLevel1bState* state, Generic::OutFile& out,
                                   Generic::Level1bDSD& dsd) {
  writeStateRecord(state, false, out, dsd);
}

void MyLevel1bProduct::writeFracPolMds(const Level1b::GenericLevel1bState* state, Generic::OutFile& out,
                                       Generic::Level1bDSD& dsd) {
  writeStateRecord(state, true, out, dsd);
}

namespace {
// PMD and fractional polarisation records: a common head, then their own fields, then one geolocation
// record per readout.
constexpr std::uint32_t OFF_RECORD_TIME = 0;     // MJD2000   state start time
constexpr std::uint32_t OFF_RECORD_SIZE = 12;    // uint32    mdsrSize
constexpr std::uint32_t OFF_RECORD_ZERO = 16;    // uint8     0
constexpr std::uint32_t OFF_RECORD_PHASE = 17;   // float32   orbit phase
constexpr std::uint32_t OFF_RECORD_CAT = 21;     // uint16    category
constexpr std::uint32_t OFF_RECORD_ID = 23;      // uint16    state id
constexpr std::uint32_t OFF_RECORD_DUR = 25;     // uint16    duration, 1/16 s
constexpr std::uint32_t OFF_PMD_COUNT = 27;      // uint16    nPmd = 7 x numPmd
constexpr std::uint32_t OFF_PMD_OBS = 29;        // uint16    nObs
constexpr std::uint32_t OFF_PMD_VALUES = 31;     // float32[nPmd], then the geolocations
constexpr std::uint32_t OFF_POL_OBS = 27;        // uint16    nObs
constexpr std::uint32_t OFF_POL_COUNT = 29;      // uint16    nPol
constexpr std::uint32_t OFF_POL_ITS = 31;        // uint16    nIT
constexpr std::uint32_t OFF_POL_IT_LIST = 33;    // uint16[64] integration times, then zeros
constexpr std::uint32_t OFF_POL_RATIOS = 161;    // uint16[64] records per integration time, then zeros
constexpr std::uint32_t OFF_POL_RECORDS = 289;   // 256 x nPol, then the geolocations
constexpr std::uint32_t MAX_INTEGRATION_TIMES = 64;
static_assert(OFF_RECORD_SIZE == OFF_RECORD_TIME + 12 && OFF_RECORD_ZERO == OFF_RECORD_SIZE + 4 &&
                  OFF_RECORD_PHASE == OFF_RECORD_ZERO + 1 && OFF_RECORD_CAT == OFF_RECORD_PHASE + 4 &&
                  OFF_RECORD_ID == OFF_RECORD_CAT + 2 && OFF_RECORD_DUR == OFF_RECORD_ID + 2 &&
                  OFF_PMD_COUNT == OFF_RECORD_DUR + 2 && OFF_POL_OBS == OFF_PMD_COUNT,
              "the common head");
static_assert(OFF_PMD_OBS == OFF_PMD_COUNT + 2 && OFF_PMD_VALUES == OFF_PMD_OBS + 2, "the PMD record's counts");
static_assert(OFF_POL_COUNT == OFF_POL_OBS + 2 && OFF_POL_ITS == OFF_POL_COUNT + 2 &&
                  OFF_POL_IT_LIST == OFF_POL_ITS + 2 && OFF_POL_RATIOS == OFF_POL_IT_LIST + 2 * MAX_INTEGRATION_TIMES &&
                  OFF_POL_RECORDS == OFF_POL_RATIOS + 2 * MAX_INTEGRATION_TIMES,
              "the fractional polarisation record's counts and lists");

template <typename Geo>
const Level1b::Level1bState<Geo>& typedState(const Level1b::GenericLevel1bState* state) {
  const Level1b::Level1bState<Geo>* typed = dynamic_cast<const Level1b::Level1bState<Geo>*>(state);
  const void* pState = typed;
  Generic::check(pState != nullptr, SOURCE_PATH, CURRENT_STATE_CHECK);
  return *typed;
}

void writeGeolocations(const Level1b::GenericLevel1bState* state, int type, std::uint32_t nObs, ByteBuffer& buffer,
                       std::uint32_t& offset) {
  if (type == Level1b::NADIR) {
    const Level1b::Level1bState<Level1b::L1GeolocationNadir>& nadir = typedState<Level1b::L1GeolocationNadir>(state);
    for (std::uint32_t m = 0; m < nObs; ++m) {
      L1cMds::writeNadirGeolocation(nadir.getMeasurement(static_cast<std::uint16_t>(m)).geolocation, buffer, offset);
    }
  } else {
    const Level1b::Level1bState<Level1b::L1GeolocationLimb>& limb = typedState<Level1b::L1GeolocationLimb>(state);
    for (std::uint32_t m = 0; m < nObs; ++m) {
      L1cMds::writeLimbGeolocation(limb.getMeasurement(static_cast<std::uint16_t>(m)).geolocation, buffer, offset);
    }
  }
}
}  // namespace

void MyLevel1bProduct::writeStateRecord(const Level1b::GenericLevel1bState* state, bool fractionalPolarisation,
                                        Generic::OutFile& out, Generic::Level1bDSD& dsd) {
  Generic::check(state != nullptr && state->stateInfo != nullptr, SOURCE_PATH, CURRENT_STATE_CHECK);
  const Level1b::L1bStateInfo& info = *state->stateInfo;
  const int type = info.getMdsType();
  if (type < Level1b::NADIR || type > Level1b::OCCULTATION) return;
  const Generic::L1DataSetId first = fractionalPolarisation ? Generic::L1DSN_NADIR_FRAC_POL : Generic::L1DSN_NADIR_PMD;
  if (!m_pConfig->dataSetSelection.isSelected(dataSetName(static_cast<Generic::L1DataSetId>(first + type - 1)))) return;

  const std::uint32_t nObs = state->getNoOfMeasurements();
  // The state brings its STATES record along, not its index.
  const std::string where = std::to_string(info.getStateId());
  if (nObs == 0) Generic::raiseInvalidL1File(UNIT, NO_READOUTS, where);
  const std::uint32_t geolocationSize =
      type == Level1b::NADIR ? L1cMds::L1CNADIR_GEOLOCATION_SIZE__ : L1cMds::L1CLIMB_GEOLOCATION_SIZE__;

  std::uint64_t mdsrSize = 0;
  std::uint16_t nPmd = 0;
  // The sum of up to 64 counts of up to 65535 readouts each.
  std::uint32_t nPol = 0;
  std::uint16_t minIT = 0;
  const std::vector<std::uint16_t>& its = info.getIntegrationTimes();
  if (fractionalPolarisation) {
    minIT = info.getIntegrationTime(static_cast<std::uint16_t>(its.size() - 1));
    Generic::check(its.size() <= MAX_INTEGRATION_TIMES, SOURCE_PATH, INTEGRATION_TIMES_CHECK);
    for (std::uint16_t it : its) {
      if (minIT == 0 || it < minIT) {
        Generic::raiseInvalidL1File(UNIT, BAD_INTEGRATION_TIME,
                                    where + ": integration time " + std::to_string(it) + ", shortest " +
                                        std::to_string(minIT));
      }
      nPol += nObs / (it / minIT);
    }
    if (nPol > std::numeric_limits<std::uint16_t>::max()) {
      Generic::raiseInvalidL1File(UNIT, TOO_MANY_POLARISATION_RECORDS,
                                  where + ": " + std::to_string(nPol) + ", at most 65535");
    }
    mdsrSize = OFF_POL_RECORDS + static_cast<std::uint64_t>(Level1b::PolarisationValues::RECORD_SIZE) * nPol +
               static_cast<std::uint64_t>(geolocationSize) * nObs;
  } else {
    nPmd = static_cast<std::uint16_t>(Level1b::NR_OF_PMDS * info.getNumPmd());
    mdsrSize = OFF_PMD_VALUES + 4 * static_cast<std::uint64_t>(nPmd) + static_cast<std::uint64_t>(geolocationSize) * nObs;
  }

  ByteBuffer buffer(mdsrSize, 0);
  std::uint32_t offset = OFF_RECORD_TIME;
  info.getStartTime().encode(&buffer, offset);
  Generic::writeValue(&buffer, offset, static_cast<std::uint32_t>(mdsrSize));
  Generic::writeValue(&buffer, offset, std::uint8_t{0});
  Generic::writeValue(&buffer, offset, static_cast<float>(info.getOrbitPhase()));
  Generic::writeValue(&buffer, offset, info.getCategory());
  Generic::writeValue(&buffer, offset, info.getStateId());
  Generic::writeValue(&buffer, offset, info.getDuration());
  if (fractionalPolarisation) {
    Generic::writeValue(&buffer, offset, static_cast<std::uint16_t>(nObs));
    Generic::writeValue(&buffer, offset, static_cast<std::uint16_t>(nPol));
    Generic::writeValue(&buffer, offset, static_cast<std::uint16_t>(its.size()));
    for (std::uint16_t it : its) Generic::writeValue(&buffer, offset, it);
    offset = OFF_POL_RATIOS;
    for (std::uint16_t it : its) Generic::writeValue(&buffer, offset, static_cast<std::uint16_t>(nObs / (it / minIT)));
    offset = OFF_POL_RECORDS;
    // Longest integration time first; the reader keeps integration time i in slot nIT - 1 - i.
    const bool negateU = type != Level1b::NADIR;
    const std::uint16_t nIT = static_cast<std::uint16_t>(its.size());
    for (std::uint16_t i = 0; i < nIT; ++i) {
      const std::uint32_t q = its[i] / minIT;
      // r[i] = nObs / q records, as the header counts them: a readout past the last complete window has none.
      const std::uint32_t r = nObs / q;
      for (std::uint32_t n = 0; n < r; ++n) {
        state->polarisation.get(static_cast<std::uint16_t>(n * q), static_cast<std::uint16_t>(nIT - 1 - i))
            .write(&buffer, offset, negateU);
      }
    }
  } else {
    Generic::writeValue(&buffer, offset, nPmd);
    Generic::writeValue(&buffer, offset, static_cast<std::uint16_t>(nObs));
    // PMD readouts per readout; a count that is no multiple of the readouts leaves the record short.
    const std::uint32_t k = info.getNumPmd() / nObs;
    for (std::uint32_t m = 0; m < nObs; ++m) {
      for (std::uint32_t j = 0; j < k; ++j) {
        const Level1b::PmdValues& values = state->getIntegratedPmd(static_cast<std::uint16_t>(m * k + j));
        for (int pmd = 0; pmd < Level1b::NR_OF_PMDS; ++pmd) {
          Generic::writeValue(&buffer, offset, Generic::floatOrZero(values.getValue(pmd)));
        }
      }
    }
  }
  writeGeolocations(state, type, nObs, buffer, offset);
  Generic::check(offset == mdsrSize, SOURCE_PATH, fractionalPolarisation ? FRAC_POL_SIZE_CHECK : PMD_SIZE_CHECK);
  out.write(buffer);
  // A small record waits in the file's buffer: handed over now, a failed write is this state's.
  out.flush();
  dsd.setSize(dsd.getSize() + mdsrSize);
  dsd.setNumDsr(dsd.getNumDsr() + 1);
  dsd.setDsrSize(-1);
}

void MyLevel1bProduct::readMonitoringState(Generic::InFile& in, std::uint16_t stateIndex) {
  const Level1b::L1bStateInfo& info = getStateInfo(stateIndex);
  // Readability and the descriptor are tested before the descriptor is taken: a state without records
  // may have no descriptor at all.
  const bool readable = info.isReadable(0);
  const std::uint16_t dsdIndex = info.getMdsDsdIndex();
  const bool hasDsd = dsdIndex < getNoOfDsds();
  if ((hasDsd && getDsd(dsdIndex).getDsnType() != Generic::L1DSN_MONITORING) || (readable && !hasDsd)) {
    Generic::raiseAssertion(SOURCE_PATH, MONITORING_DSD_CHECK);
  }
  const InputData::GroundCorners* corners = nullptr;
  if (readable) {
    corners = &getStateCorners(stateIndex);
  } else if (stateIndex < groundCorners.size()) {
    corners = &groundCorners[stateIndex];
  }
  std::unique_ptr<Level1b::Level1bMonitoringState> made(new Level1b::Level1bMonitoringState());
  made->stateInfo = &info;
  made->corners = corners;
  // owning: main deletes it after the state is written.
  m_pMonitoringState = made.release();
  if (!readable) return;

  const MdsPosition position = getMdsPosition(stateIndex, Level1b::MONITORING, getDsd(dsdIndex));
  try {
    m_pMonitoringState->readMds(in, position.offset, pixelReading());
  } catch (const GenericException& e) {
    Generic::globalLogger.logException(e);
    throw GenericException(LOGGER_NAME, errNum(MONITORING_READ_FAILED.raiseLine), MONITORING_READ_FAILED.severity,
                           MONITORING_READ_FAILED.description + std::to_string(stateIndex + 1) +
                               " (from 1). MDSRs for this state start at " + std::to_string(position.recordsBefore) +
                               " (from 0). Number of MDSRs in the state: " + std::to_string(info.getNumDsr()),
                           MONITORING_READ_FAILED.action);
  }
}
