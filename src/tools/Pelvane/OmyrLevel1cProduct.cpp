#include "tools/Pelvane/OmyrLevel1cProduct.h"

#include <unistd.h>

#include <cstdio>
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
#include "tools/Pelvane/L1cPassRecords.h"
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
// Lines 1706 and 1708: the output's set-up (OutputFileSetup); 1122 and 1201: the CAL_OPTIONS record
// (ToolConfig); 1931 to 2107: the PMD and fractional polarisation records (L1cPassRecords).

using OmyrLevel1cProductUnit::CURRENT_STATE_CHECK;
const Generic::AssertSite MONITORING_DSD_CHECK{2512, "dsd.getDsnType() == L1DSN_MONITORING"};

// The failed read of a MONITORING state; the numbers follow the description.
const ErrorSite MONITORING_READ_FAILED{0, 2548, Generic::SEVERITY_ERROR, "Failed to read MDS for MONITORING state ", ""};
const Generic::AssertSite SPH_SIZE_CHECK{
    1748, "dwSphSize == (SPH_SIZE_ + m_vectorDsdNew.size() * Generic::DataSetDescriptor::DSD_SIZE__)"};
const Generic::AssertSite L1C_INDEX_CHECK{1402, "l1cIndex < m_vectorDsdNew.size()"};
const Generic::AssertSite MDS_DSDS_CHECK{1681, "mdsDsds->size() == MDS_DSD_COUNT"};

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

// Compatibility id 2 (the etalon step runs) is entry 1.
const std::size_t COMPAT_ETALON = 1;

// Whether the state gets a record of a pass: a NADIR, LIMB or OCCULTATION state whose data set is selected; the
// data sets of a pass have consecutive ids in type order, from first.
bool passRecordWanted(const Level1b::GenericLevel1bState* state, Generic::L1DataSetId first,
                      const DataSetSelection& selection) {
  Generic::check(state != nullptr && state->stateInfo != nullptr, SOURCE_PATH, CURRENT_STATE_CHECK);
  const int type = state->stateInfo->getMdsType();
  if (type < Level1b::NADIR || type > Level1b::OCCULTATION) return false;
  return selection.isSelected(dataSetName(static_cast<Generic::L1DataSetId>(first + type - 1)));
}
}  // namespace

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
  if (passRecordWanted(state, Generic::L1DSN_NADIR_PMD, m_pConfig->dataSetSelection)) {
    L1cPassRecords::writePmdRecord(*state, out, dsd);
  }
}

void MyLevel1bProduct::writeFracPolMds(const Level1b::GenericLevel1bState* state, Generic::OutFile& out,
                                       Generic::Level1bDSD& dsd) {
  if (passRecordWanted(state, Generic::L1DSN_NADIR_FRAC_POL, m_pConfig->dataSetSelection)) {
    L1cPassRecords::writeFracPolRecord(*state, out, dsd);
  }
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
