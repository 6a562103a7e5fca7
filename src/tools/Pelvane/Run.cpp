#include "tools/Pelvane/Run.h"

#include <cstdint>
#include <exception>
#include <iostream>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "classes/Generic/FileIO/InFile.h"
#include "classes/Generic/FileIO/OutFile.h"
#include "classes/Generic/FileIO/ProductInfo/Level1bDSD.h"
#include "classes/Generic/GenericException.h"
#include "classes/Generic/Log/Logger.h"
#include "classes/InputData/Geolocation/GroundCorners.h"
#include "classes/InputData/Observation/SunObservation.h"
#include "classes/Level1b/L1Product/L1bStateInfo.h"
#include "classes/Level1b/L1Product/Level1bLimbState.h"
#include "classes/Level1b/L1Product/Level1bMonitoringState.h"
#include "classes/Level1b/L1Product/Level1bNadirState.h"
#include "tools/Pelvane/MfactorSelection.h"
#include "tools/Pelvane/OmyrLevel1cProduct.h"
#include "tools/Pelvane/PelvaneUnit.h"
#include "tools/Pelvane/RunSignals.h"
#include "tools/Pelvane/ToolConfig.h"
#include "utilities/General/Util.h"

using Generic::ErrorSite;
using Generic::GenericException;

namespace {
// The run belongs to the tool's entry: its records keep the entry's identity and line numbers.
const char* const LOGGER_NAME = PelvaneUnit::UNIT.loggerName;
const char* const REVISION = PelvaneUnit::UNIT.revision;
const char* const SOURCE_PATH = PelvaneUnit::UNIT.sourcePath;

// M-factor file choice.
const ErrorSite MFACTOR_CHOICE_FAILED{0, 1142, Generic::SEVERITY_ERROR, "Program failed to pick a correct m-factor file.",
                                      "Review error log."};
const ErrorSite MFACTOR_SKIPPED{
    1161, 0, Generic::SEVERITY_WARNING,
    "The m-factor correction will be skipped, because it has been already included into L1b v8 products during "
    "processing/data generation.",
    "Consider if you still want this calibration or not. If yes, see -compat options."};
// Headers, version and states.
const ErrorSite VERSION_CHECK_SKIPPED{1203, 0, Generic::SEVERITY_INFO, "Skipping MPH software version check.", ""};
const ErrorSite VERSION_MISMATCH{0, 1213, Generic::SEVERITY_ERROR, "MPH software version mismatch.",
                                 "See -compat option help if you want to still allow processing."};
const ErrorSite NO_STATES{1226, 0, Generic::SEVERITY_WARNING, "This product has no states attached.", ""};
// "State number " K and this end.
const ErrorSite STATE_OUT_OF_RANGE{0, 1241, Generic::SEVERITY_ERROR, "State number ", "See -list option.",
                                   " (from 1) out of range."};
// Sun mean reference spectrum block.
const ErrorSite NO_MFACTORS{
    1275, 0, Generic::SEVERITY_WARNING,
    "No m-factor calibration will be done, because none of the files fit requirements or they are corrupt.",
    "Analyze log file and identify if you can ignore this warning or not."};
const ErrorSite NO_D0_FOR_MFACTORS{
    1284, 0, Generic::SEVERITY_ERROR,
    "No SMR m-factor calibration will be done, because application failed to find SMR D0 wavelength vector.",
    "Identify if you can ignore this error or not."};
const ErrorSite D0_CORRECTION_SKIPPED{
    1306, 0, Generic::SEVERITY_INFO,
    "Skipping m-factor D0 SMR correction, because no appropriate -compat option was given.", "See -help compat."};
const ErrorSite NO_D0_FOR_DUMP{1317, 0, Generic::SEVERITY_ERROR,
                               "SMR D0 wavelength vector was not found. ASCII file will not be created.",
                               "Identify if you can ignore this error or not."};
// Filters.
const ErrorSite GEOLOCATION_MISS{1402, 0, Generic::SEVERITY_WARNING,
                                 "Selected latitude and/or longitude are not in the orbit range.", "Check coordinates."};
const ErrorSite START_TIME_MISS{1431, 0, Generic::SEVERITY_WARNING, "Selected start time is not in the orbit range.",
                                "Check start time."};
const ErrorSite STOP_TIME_MISS{1437, 0, Generic::SEVERITY_WARNING, "Selected stop time is not in the orbit range.",
                               "Check stop time."};
// Per state; K and the end follow each description.
const ErrorSite STATE_NOT_READABLE{1522, 0, Generic::SEVERITY_INFO, "State ", "",
                                   " (from 1) has no MDSes attached or they are corrupt. Skipping it."};
const ErrorSite STATE_TYPE_NONE{1549, 0, Generic::SEVERITY_ERROR, "Skipping state ", "", " (from 1)"};
const ErrorSite ETALON_WITH_MFACTORS{0, 1593, Generic::SEVERITY_ERROR,
                                     "Either m-factors or etalon, but not both. Use -allcal or exclude etalon.",
                                     "Options -allcal (-cal all) exclude etalon correction automatically."};
const ErrorSite ETALON_SKIPPED{
    1603, 0, Generic::SEVERITY_WARNING,
    "It has been decided to include etalon correction into L1b v8 products. The calibration is SKIPPED!",
    "Consider if you still want this calibration type or not. If yes, see -compat option."};
const ErrorSite STATE_FAILED{1688, 0, Generic::SEVERITY_ERROR, "Exception caught while processing state ", "",
                             " (from 1)"};
// The outer handlers, in the order they are tried.
const ErrorSite FILE_OPEN_FAILED{1741, 0, Generic::SEVERITY_ERROR, "File open operation failed", ""};
const ErrorSite FILE_READ_FAILED{1752, 0, Generic::SEVERITY_ERROR, "File read operation failed", ""};
const ErrorSite FILE_ACCESS_FAILED{1763, 0, Generic::SEVERITY_ERROR, "File access operation failed", ""};
const ErrorSite FILE_FAILED{1774, 0, Generic::SEVERITY_ERROR, "Generic file operation failed", ""};
const ErrorSite ASSERTION_CAUGHT{1785, 0, Generic::SEVERITY_ERROR, "Assertion caught", ""};
const ErrorSite GENERIC_CAUGHT{1796, 0, Generic::SEVERITY_ERROR, "Generic Exception caught", ""};
const ErrorSite UNDEFINED_CAUGHT{1806, 0, Generic::SEVERITY_ERROR, "Undefined Exception caught", ""};
// Our own: the failure of the level-1c file with the system's reason, logged before the handler's record.
const ErrorSite OUTPUT_FAILED{1815, 0, Generic::SEVERITY_ERROR, "", "Check file system and disk space"};

const Generic::AssertSite D0_ID_CHECK{1296, "l1b->testMfSmrId(nD0Index, \"D0\")"};
const Generic::AssertSite CATEGORY_CHECK{1458, "wMeasCatIndex>0 && wMeasCatIndex<=config.vecCategory.size()"};

const char* const RECORD_LOST = "Logging error: a record could not be written.";
const char* const ERROR_PREFIX = "ERROR: ";
const char* const WARNING_PREFIX = "WARNING: ";
const char* const INFO_PREFIX = "INFO: ";
const char* const HINT_PREFIX = "HINT: ";
const char* const IN_STATE_SUFFIX = " while processing state ";
const char* const FROM_ONE = " (from 1)";
const char* const SOFTWARE_VERSION = "OMYR/8.";
const char* const SMR_D0 = "D0";
const char* const OUTPUT_SUFFIX = ".child";
const std::size_t SOFTWARE_VERSION_LENGTH = 7;
// Compatibility ids 3 to 6 in vecCompat (entry id - 1).
const std::size_t COMPAT_MFACTOR_CHOICE = 2;
const std::size_t COMPAT_MFACTORS = 3;
const std::size_t COMPAT_MFACTORS_D0 = 4;
const std::size_t COMPAT_NO_VERSION_CHECK = 5;
const std::size_t COMPAT_ETALON = 1;
// State durations are in 1/16 s: 16 x 86400 to a day.
const double DURATION_UNITS_PER_DAY = 1382400.0;
const double HALF_TURN = 180.0;
const double FULL_TURN = 360.0;
const std::uint16_t CHANNELS = 8;
// main's mdsDsds: entry 0 is not used.
const std::size_t MDS_DSD_COUNT = 11;
const std::size_t PMD_ENTRY_OFFSET = 4;       // NADIR_PMD is entry 1 + 4
const std::size_t FRAC_POL_ENTRY_OFFSET = 7;  // NADIR_FRAC_POL is entry 1 + 7

std::string errNum(int line) { return Generic::errorNumber(REVISION, SOURCE_PATH, line); }

void logSite(const ErrorSite& site, const std::string& description) {
  Generic::globalLogger.log(LOGGER_NAME, errNum(site.logLine), site.severity, description, site.action);
}

void logSite(const ErrorSite& site) { logSite(site, site.description); }

[[noreturn]] void raiseSite(const ErrorSite& site, const std::string& description) {
  throw GenericException(LOGGER_NAME, errNum(site.raiseLine), site.severity, description, site.action);
}

// The description of a row that names a state: K counts from 1.
std::string stateText(const ErrorSite& site, std::uint32_t stateIndex) {
  return site.description + std::to_string(stateIndex + 1) + site.descriptionEnd;
}

// The input's base name with ".child", in the -out directory. The directory is joined with "/", and a
// trailing "\" is taken as "/": kept, it would make a file named "DIR\name.child" in the working directory
// on this platform.
std::string outputFileName(ToolConfig& config) {
  const std::string& input = config.strInputFile;
  const std::string::size_type slash = input.find_last_of("/\\");
  const std::string base = slash == std::string::npos ? input : input.substr(slash + 1);
  if (!config.vecFlags[ToolConfig::FLAG_OUT_DIR]) return base + OUTPUT_SUFFIX;
  std::string& directory = config.strOutputDir;
  if (!directory.empty() && directory.back() == '\\') directory.back() = '/';
  if (!directory.empty() && directory.back() != '/') directory += '/';
  return directory + base + OUTPUT_SUFFIX;
}

// A state whose measurement records cannot be read.
bool isUnreadable(const Level1b::L1bStateInfo& info) {
  return info.getNumDsr() == 0 || info.getDsrLength() == 0 || info.getMdsDsdIndex() == Level1b::L1bStateInfo::NO_MDS_DSD ||
         info.getAttachmentFlag() != 0;
}

void printStateLine(std::uint32_t stateIndex, const Level1b::L1bStateInfo& info) {
  std::cout << "index " << stateIndex + 1 << " id " << info.getStateId() << " cat " << info.getCategory() << " dur "
            << info.getDuration() << " oph " << info.getOrbitPhase() << " date " << info.getStartTime().getUtcDateString()
            << " " << info.getStartTime().getTimeString();
  if (isUnreadable(info)) {
    std::cout << (info.getReasonCode() != 0 ? " corrupt" : " no MDS");
    if (info.getAttachmentFlag() != 0 && info.getReasonCode() != 0) std::cout << " CORRUPT";
  }
  std::cout << std::endl;
}

// Keeps the sensing range of the states met so far in start and stop; flag number marks it as set.
void updateSensingRange(const Generic::DateTime& stateStart, std::uint16_t duration, Generic::DateTime& start,
                        Generic::DateTime& stop, std::vector<bool>& flags, std::size_t flag) {
  const Generic::DateTime stateEnd(stateStart.getMjd() + duration / DURATION_UNITS_PER_DAY);
  if (!flags[flag]) {
    flags[flag] = true;
    start = stateStart;
    stop = stateEnd;
    return;
  }
  if (stateStart < start) start = stateStart;
  if (stateEnd > stop) stop = stateEnd;
}

double signedLongitude(double longitude) { return longitude > HALF_TURN ? longitude - FULL_TURN : longitude; }
}  // namespace

Run::Run(ToolConfig& runConfig) : config(runConfig), status(0), inStateLoop(false), currentState(0) {}

Run::~Run() = default;

int Run::execute() {
  try {
    const std::string mFactorFile = chooseMfactorFile();
    sunObservation.reset(new InputData::SunObservation());
    product.reset(new MyLevel1bProduct(&config, mFactorFile));
    openInput();
    checkSoftwareVersion();
    const std::uint16_t stateCount = selectStates();
    std::cout << "Reading calibration data." << std::endl;
    product->readCalibrationData(*in);
    if (!config.vecFlags[ToolConfig::FLAG_LIST]) prepareSunSpectrum();

    config.strOutputFile = outputFileName(config);
    if (!config.vecFlags[ToolConfig::FLAG_LIST]) {
      std::cout << "Opening Level 1c file: " << config.strOutputFile << std::endl;
      out = product->createOutputFile();
    }
    if (stateCount != 0) filterAndOrder();
    product->writeStage(*in, out.get(), 0, nullptr);

    mdsDsds.assign(MDS_DSD_COUNT, Generic::Level1bDSD());
    // Entries 1 to 10 count NADIR to OCCULTATION_FRAC_POL, whose data set ids follow each other.
    for (std::size_t k = 1; k < MDS_DSD_COUNT; ++k) {
      const auto id = static_cast<Generic::L1DataSetId>(Generic::L1DSN_NADIR + k - 1);
      mdsDsds[k].setName(Generic::Level1bDSD::getDataSetName(id));
    }
    counted.assign(stateCount, false);
    const std::list<MdsKind> kinds = config.listMdsKinds;
    for (MdsKind kind : kinds) {
      // The data sets of stage 2 precede the main records in the file.
      if (kind == MDS_KIND_MAIN && !config.vecStagesDone[2]) product->writeStage(*in, out.get(), 2, &mdsDsds);
      runPass(kind);
      const unsigned int stage = kind == MDS_KIND_PMD ? 1 : kind == MDS_KIND_FRAC_POL ? 2 : 3;
      product->writeStage(*in, out.get(), stage, &mdsDsds);
    }
    // The last chance: once the level-1c file has its name, it stays.
    endIfLogLost();
    if (!config.vecFlags[ToolConfig::FLAG_LIST]) {
      std::cout << "Updating Level 1c header information." << std::endl << std::endl;
      // The last stage reads nothing more; a failing close must come before the product takes its name.
      in->close();
      // A signal during the last stage waits for its end: a failed stage lets it through, and a product
      // that got its name is never taken back, so the run ends with status 0.
      RunSignals::Deferral lastStage;
      product->writeStage(*in, out.get(), MyLevel1bProduct::LAST_STAGE, &mdsDsds);
      lastStage.keepUntilExit();
    }
    finish();
  } catch (const Generic::FileOpenException& e) {
    return fail(FILE_OPEN_FAILED, &e);
  } catch (const Generic::FileReadException& e) {
    return fail(FILE_READ_FAILED, &e);
  } catch (const Generic::FileAccessException& e) {
    return fail(FILE_ACCESS_FAILED, &e);
  } catch (const Generic::FileException& e) {
    return fail(FILE_FAILED, &e);
  } catch (const Generic::AssertException& e) {
    return fail(ASSERTION_CAUGHT, &e);
  } catch (const GenericException& e) {
    return fail(GENERIC_CAUGHT, &e);
  } catch (...) {
    return fail(UNDEFINED_CAUGHT, nullptr);
  }
  return status;
}

std::string Run::chooseMfactorFile() {
  const std::vector<std::string>& candidates = config.vecMfactorFiles;
  std::string name;
  if (candidates.size() == 1) {
    name = candidates[0];
  } else if (candidates.size() > 1) {
    try {
      name = candidates[selectMfactorFile(config.strInputFile, candidates)];
    } catch (const GenericException& e) {
      if (!config.vecCompat[COMPAT_MFACTOR_CHOICE]) {
        std::cout << ERROR_PREFIX << MFACTOR_CHOICE_FAILED.description << std::endl;
        logInHandler([&] { Generic::globalLogger.logException(e); });
        raiseSite(MFACTOR_CHOICE_FAILED, MFACTOR_CHOICE_FAILED.description);
      }
      std::cout << WARNING_PREFIX << MFACTOR_CHOICE_FAILED.description << std::endl;
      logInHandler([&] {
        Generic::globalLogger.log(e.getSubsystem(), e.getErrNum(), Generic::SEVERITY_WARNING, e.getDescription(),
                                  e.getAction());
      });
    }
    endIfLogLost();
  }
  if (!name.empty() && !config.vecCompat[COMPAT_MFACTORS] && !config.vecCompat[COMPAT_MFACTORS_D0]) {
    std::cout << WARNING_PREFIX << MFACTOR_SKIPPED.description << std::endl;
    std::cout << HINT_PREFIX << MFACTOR_SKIPPED.action << std::endl;
    logSite(MFACTOR_SKIPPED);
    name.clear();
  }
  return name;
}

void Run::openInput() {
  std::cout << "Opening Level 1b file: " << config.strInputFile << std::endl;
  in.reset(new Generic::InFile(config.strInputFile, std::ios::binary));
  std::cout << "Reading product headers (MPH, SPH and DSDs)." << std::endl;
  product->readHeaders(*in);
  std::cout << "Reading STATES ADS." << std::endl;
  product->readStateInfo(*in);
}

void Run::checkSoftwareVersion() {
  if (config.vecCompat[COMPAT_NO_VERSION_CHECK]) {
    std::cout << INFO_PREFIX << VERSION_CHECK_SKIPPED.description << std::endl;
    logSite(VERSION_CHECK_SKIPPED);
    return;
  }
  std::cout << "Verifying software version." << std::endl;
  // A product without states fails here with the assertion of getStateInfo.
  if (product->getStateInfo(0).getSoftwareVersion().compare(0, SOFTWARE_VERSION_LENGTH, SOFTWARE_VERSION) != 0) {
    std::cout << ERROR_PREFIX << VERSION_MISMATCH.description << std::endl;
    raiseSite(VERSION_MISMATCH, VERSION_MISMATCH.description);
  }
}

std::uint16_t Run::selectStates() {
  const std::uint16_t count = static_cast<std::uint16_t>(product->state_summary.size());
  std::cout << "Number of states in the product is " << count << "." << std::endl;
  std::vector<std::uint32_t>& states = config.vecStates;
  if (count == 0) {
    std::cout << INFO_PREFIX << NO_STATES.description << std::endl;
    logSite(NO_STATES);
    states.clear();
  } else if (!config.vecFlags[ToolConfig::FLAG_STATE]) {
    states.clear();
    for (std::uint32_t v = 0; v < count; ++v) states.push_back(v);
  } else {
    for (std::uint32_t v : states) {
      if (v < count) continue;
      const std::string text = stateText(STATE_OUT_OF_RANGE, v);
      std::cout << ERROR_PREFIX << text << std::endl;
      raiseSite(STATE_OUT_OF_RANGE, text);
    }
  }
  return count;
}

void Run::prepareSunSpectrum() {
  sunSpectrumBlock();
  std::cout << "Applying sun spectrum." << std::endl;
  product->applySunSpectrum(*sunObservation, 0);
  std::cout << "Applying slit function parameters." << std::endl;
  product->setSlitFunctionWavelengths(*sunObservation);
}

void Run::sunSpectrumBlock() {
  std::uint32_t d0Index = 0;
  const bool found = product->findSmrD0(nullptr, &d0Index);
  const bool compatMFactors = config.vecCompat[COMPAT_MFACTORS] || config.vecCompat[COMPAT_MFACTORS_D0];
  if (!product->useMFactors(false)) {
    if (!config.vecMfactorFiles.empty() && compatMFactors) {
      std::cout << INFO_PREFIX << NO_MFACTORS.description << std::endl;
      logSite(NO_MFACTORS);
    }
  } else if (!found) {
    std::cout << ERROR_PREFIX << NO_D0_FOR_MFACTORS.description << std::endl;
    logSite(NO_D0_FOR_MFACTORS);
  } else if (config.vecCompat[COMPAT_MFACTORS_D0]) {
    Generic::check(product->testMfSmrId(static_cast<std::uint16_t>(d0Index), SMR_D0), SOURCE_PATH, D0_ID_CHECK);
    std::cout << "Applying m-factor corrections to SMR D0." << std::endl;
    std::map<std::uint16_t, bool> channels;
    for (std::uint16_t c = 0; c < CHANNELS; ++c) channels[c] = true;
    // The correction can be refused (with its WARNING); CAL_OPTIONS and the etalon follow what was done.
    config.vecFlags[ToolConfig::FLAG_D0_MFACTOR_APPLIED] = product->applyMFactorsToSmr(d0Index, channels);
  } else {
    std::cout << INFO_PREFIX << D0_CORRECTION_SKIPPED.description << std::endl;
    std::cout << HINT_PREFIX << D0_CORRECTION_SKIPPED.action << std::endl;
    logSite(D0_CORRECTION_SKIPPED);
  }

  if (config.strSmrAsciiFile.empty()) return;
  if (!found) {
    std::cout << ERROR_PREFIX << NO_D0_FOR_DUMP.description << std::endl;
    logSite(NO_D0_FOR_DUMP);
    return;
  }
  Generic::check(product->testMfSmrId(static_cast<std::uint16_t>(d0Index), SMR_D0), SOURCE_PATH, D0_ID_CHECK);
  std::cout << "Dumping SMR D0 in ASCII format to " << config.strSmrAsciiFile << std::endl;
  product->writeSunSpectrumAscii(d0Index, config.strSmrAsciiFile);
}

void Run::filterAndOrder() {
  if (config.vecFlags[ToolConfig::FLAG_TOP_LEFT] && config.vecFlags[ToolConfig::FLAG_BOTTOM_RIGHT]) {
    filterByGeolocation();
  }
  if (config.vecFlags[ToolConfig::FLAG_START_TIME] || config.vecFlags[ToolConfig::FLAG_STOP_TIME]) filterByTime();
  if (!config.vecFlags[ToolConfig::FLAG_NO_MATCH]) orderStates();
}

void Run::filterByGeolocation() {
  std::cout << "Searching first and last state for the given geolocation." << std::endl;
  std::vector<std::uint32_t> kept;
  for (std::uint32_t v : config.vecStates) {
    // A state without ground corners is refused here, never read beyond the corners held.
    const InputData::GroundCorners& corners = product->getStateCorners(static_cast<std::uint16_t>(v));
    const InputData::Coordinate& topLeft = corners.coordinates.at(InputData::GroundCorners::TOP_LEFT);
    const InputData::Coordinate& bottomRight = corners.coordinates.at(InputData::GroundCorners::BOTTOM_RIGHT);
    if (topLeft.getLatitude() <= config.fTopLeftLat && bottomRight.getLatitude() >= config.fBottomRightLat &&
        signedLongitude(topLeft.getLongitude()) >= config.fTopLeftLon &&
        signedLongitude(bottomRight.getLongitude()) <= config.fBottomRightLon) {
      kept.push_back(v);
    }
  }
  config.vecStates.swap(kept);
  if (!config.vecStates.empty()) return;
  std::cout << HINT_PREFIX << GEOLOCATION_MISS.description << std::endl;
  logSite(GEOLOCATION_MISS);
  config.vecFlags[ToolConfig::FLAG_NO_MATCH] = true;
  status = 1;
}

void Run::filterByTime() {
  std::cout << "Searching first and last state for the given time interval." << std::endl;
  const bool byStart = config.vecFlags[ToolConfig::FLAG_START_TIME];
  const bool byStop = config.vecFlags[ToolConfig::FLAG_STOP_TIME];
  std::vector<std::uint32_t> kept;
  for (std::uint32_t v : config.vecStates) {
    const Generic::DateTime& start = product->getStateInfo(static_cast<std::uint16_t>(v)).getStartTime();
    if (byStart && start < config.dtStart) continue;
    if (byStop && start > config.dtStop) continue;
    kept.push_back(v);
  }
  config.vecStates.swap(kept);
  if (!config.vecStates.empty()) return;
  if (byStart) {
    std::cout << HINT_PREFIX << START_TIME_MISS.description << std::endl;
    logSite(START_TIME_MISS);
  }
  if (byStop) {
    std::cout << HINT_PREFIX << STOP_TIME_MISS.description << std::endl;
    logSite(STOP_TIME_MISS);
  }
  config.vecFlags[ToolConfig::FLAG_NO_MATCH] = true;
  status += 1;
}

void Run::orderStates() {
  std::vector<std::uint32_t> ordered;
  for (std::int32_t type : config.vecTypes) {
    for (std::uint32_t v : config.vecStates) {
      const Level1b::L1bStateInfo& info = product->getStateInfo(static_cast<std::uint16_t>(v));
      if (info.getMdsType() != type) continue;
      const std::size_t wMeasCatIndex = info.getCategory();
      Generic::check(wMeasCatIndex > 0 && wMeasCatIndex <= config.vecCategory.size(), SOURCE_PATH, CATEGORY_CHECK);
      if (config.vecCategory[wMeasCatIndex - 1] == -1) ordered.push_back(v);
    }
  }
  config.vecStates.swap(ordered);
}

void Run::runPass(MdsKind kind) {
  const std::vector<std::uint32_t> states = config.vecStates;
  // The records, the ASCII files and the calibration steps take a readout's pixels and errors only at the
  // clusters it reads out. The PMD and fractional-polarisation records carry no detector pixel; only an ASCII
  // file would.
  const bool noDetectorPixels = kind != MDS_KIND_MAIN && config.strAsciiPrefix.empty();
  product->passMode = noDetectorPixels ? Level1b::PassMode::NO_DETECTOR_PIXELS : Level1b::PassMode::READ_OUT_CLUSTERS;
  int previousType = -1;
  for (std::uint32_t v : states) {
    const int type = product->getStateInfo(static_cast<std::uint16_t>(v)).getMdsType();
    if (type != previousType) {
      previousType = type;
      if (type >= Level1b::NADIR && type <= Level1b::MONITORING) {
        Generic::Level1bDSD& dsd = mdsDsds[type];
        dsd.setFileName(std::string(62, ' '));
        dsd.setOffset(0);
        dsd.setSize(0);
        dsd.setNumDsr(0);
        dsd.setDsrSize(0);
      }
    }
    inStateLoop = true;
    currentState = v;
    try {
      processState(kind, v);
    } catch (const Generic::FileWriteException&) {
      // A failed write to the level-1c file ends the run at once, naming the state: no later state could be
      // written whole.
      throw;
    } catch (const GenericException& e) {
      const std::string text = stateText(STATE_FAILED, v);
      std::cout << ERROR_PREFIX << text << std::endl;
      logInHandler([&] {
        Generic::globalLogger.logException(e);
        logSite(STATE_FAILED, text);
      });
      // The next state's cluster and channel selection must never come from this one.
      deleteState(type);
    }
    endIfLogLost();
    inStateLoop = false;
  }
}

void Run::processState(MdsKind kind, std::uint32_t stateIndex) {
  const std::uint16_t v = static_cast<std::uint16_t>(stateIndex);
  const Level1b::L1bStateInfo& info = product->getStateInfo(v);
  printStateLine(stateIndex, info);
  updateSensingRange(info.getStartTime(), info.getDuration(), config.dtStart, config.dtStop, config.vecFlags,
                     ToolConfig::FLAG_SENSING_RANGE_SET);
  if (config.vecFlags[ToolConfig::FLAG_LIST]) return;
  if (isUnreadable(info)) {
    logSite(STATE_NOT_READABLE, stateText(STATE_NOT_READABLE, stateIndex));
    return;
  }
  const int type = info.getMdsType();
  const std::vector<std::uint8_t>* clusters = nullptr;
  switch (type) {
    case Level1b::NADIR:
      product->readNadirMds(*in, v);
      clusters = &config.vecNadirClusters;
      break;
    case Level1b::LIMB:
      product->readLimbMds(*in, v);
      clusters = &config.vecLimbClusters;
      break;
    case Level1b::OCCULTATION:
      product->readOccultationMds(*in, v);
      clusters = &config.vecOccultationClusters;
      break;
    case Level1b::MONITORING:
      product->readMonitoringState(*in, v);
      clusters = &config.vecMonitoringClusters;
      break;
    default: {
      const std::string text = stateText(STATE_TYPE_NONE, stateIndex);
      std::cout << ERROR_PREFIX << text << std::endl;
      logSite(STATE_TYPE_NONE, text);
      return;
    }
  }

  product->clearSelections();
  // The options name cluster ids; the selections of the product are by table position.
  for (std::uint16_t j = 0; j < info.getNoOfClusters(); ++j) {
    if (!ToolConfig::isClusterSelected(*clusters, info.getClusterConfiguration(j).clusterId)) continue;
    if (type == Level1b::MONITORING)
      product->selectStateCluster(product->m_pMonitoringState, j, true);
    else
      product->selectCluster(j, true);
  }
  product->prepareStateCalibration(v);
  calibrate(kind, type);

  // In every pass: the file of the last pass remains.
  if (!config.strAsciiPrefix.empty()) product->writeStateAscii(v);
  bool anyCalibration = false;
  for (bool requested : config.vecCalibrations) anyCalibration = anyCalibration || requested;
  if (anyCalibration && !counted[stateIndex]) {
    counted[stateIndex] = true;
    ++config.nCalibratedStates[type - 1];
  }
  if (!config.vecFlags[ToolConfig::FLAG_NO_CLUSTER]) writeRecords(kind, type, stateIndex);
  deleteState(type);
}

void Run::calibrate(MdsKind kind, int type) {
  if (kind == MDS_KIND_FRAC_POL) return;
  const std::vector<bool>& cal = config.vecCalibrations;
  // Nothing runs between the three, nor between the five: they may share one sweep over the readouts.
  const bool errorChain = cal[ToolConfig::CAL_PPG] && cal[ToolConfig::CAL_STRAYLIGHT] && !cal[ToolConfig::CAL_ETALON];
  const bool darkChain =
      kind == MDS_KIND_MAIN && errorChain && cal[ToolConfig::CAL_MEMORY_EFFECT] && cal[ToolConfig::CAL_LEAKAGE];
  if (darkChain) {
    product->runDarkAndErrorChain(type);
  } else {
    if (cal[ToolConfig::CAL_MEMORY_EFFECT]) product->runMemoryEffect(type);
    if (cal[ToolConfig::CAL_LEAKAGE]) product->runLeakage(type);
  }
  if (kind != MDS_KIND_MAIN) {
    // The PMD records are written in this pass: they carry the normalised values only if it normalises.
    if (cal[ToolConfig::CAL_PMD_SUN]) product->runRadiometricPmd(type);
    return;
  }
  if (errorChain) {
    if (!darkChain) product->runPpgStraylightErrors(type);
  } else {
    if (cal[ToolConfig::CAL_PPG]) product->runPpgEtalon(type, true);
    if (cal[ToolConfig::CAL_ETALON]) runEtalon(type);
    if (cal[ToolConfig::CAL_STRAYLIGHT]) {
      product->runStraylight(type);
      product->runErrorCalculation(type);
    }
  }
  if (cal[ToolConfig::CAL_POLARISATION]) product->runPolarisation(type);
  if (cal[ToolConfig::CAL_RADIANCE]) product->runRadiometric(type);
  if (cal[ToolConfig::CAL_PMD_SUN]) product->runRadiometricPmd(type);
}

void Run::runEtalon(int type) {
  if (product->useMFactors(false)) {
    std::cout << ERROR_PREFIX << ETALON_WITH_MFACTORS.description << std::endl;
    std::cout << HINT_PREFIX << ETALON_WITH_MFACTORS.action << std::endl;
    raiseSite(ETALON_WITH_MFACTORS, ETALON_WITH_MFACTORS.description);
  }
  if (config.vecCompat[COMPAT_ETALON]) {
    product->runPpgEtalon(type, false);
    return;
  }
  std::cout << WARNING_PREFIX << ETALON_SKIPPED.description << std::endl;
  std::cout << HINT_PREFIX << ETALON_SKIPPED.action << std::endl;
  logSite(ETALON_SKIPPED);
}

void Run::writeRecords(MdsKind kind, int type, std::uint32_t stateIndex) {
  if (kind == MDS_KIND_MAIN) {
    product->writeStateMds(*in, *out, static_cast<std::uint16_t>(stateIndex), mdsDsds[type]);
    return;
  }
  if (type == Level1b::MONITORING) return;
  const Level1b::GenericLevel1bState* state =
      type == Level1b::NADIR ? static_cast<const Level1b::GenericLevel1bState*>(product->l1bNadirState)
                             : static_cast<const Level1b::GenericLevel1bState*>(product->l1bLimbState);
  if (kind == MDS_KIND_PMD)
    product->writePmdMds(state, *out, mdsDsds[type + PMD_ENTRY_OFFSET]);
  else
    product->writeFracPolMds(state, *out, mdsDsds[type + FRAC_POL_ENTRY_OFFSET]);
}

void Run::deleteState(int type) {
  switch (type) {
    case Level1b::NADIR:
      delete product->l1bNadirState;
      product->l1bNadirState = nullptr;
      break;
    case Level1b::LIMB:
    case Level1b::OCCULTATION:
      delete product->l1bLimbState;
      product->l1bLimbState = nullptr;
      break;
    case Level1b::MONITORING:
      delete product->m_pMonitoringState;
      product->m_pMonitoringState = nullptr;
      break;
    default:
      break;
  }
}

// Closed explicitly: the destructors only log a failed close, which would hide a cut-off product. A run that
// writes a product has closed both before it took its name, so that nothing fails after that.
void Run::finish() {
  in->close();
  if (out) out->close();
  sunObservation.reset();
  in.reset();
  product.reset();
  out.reset();
}

int Run::fail(const ErrorSite& site, const GenericException* exception) {
  std::string text = site.description;
  if (inStateLoop) text += IN_STATE_SUFFIX + std::to_string(currentState + 1) + FROM_ONE;
  // What the system said of a failed level-1c file ("No space left on device"), which no handler's text
  // tells, goes before it.
  const std::string outputFailure = out ? out->getFailure() : std::string();
  if (!outputFailure.empty()) std::cout << ERROR_PREFIX << outputFailure << std::endl;
  std::cout << ERROR_PREFIX << text << std::endl;
  logInHandler([&] {
    if (exception != nullptr) Generic::globalLogger.logException(*exception);
    if (!outputFailure.empty()) logSite(OUTPUT_FAILED, outputFailure);
    logSite(site, text);
  });
  status += 2;
  // The current state objects are the run's: the product never deletes them.
  if (product) {
    deleteState(Level1b::NADIR);
    deleteState(Level1b::LIMB);
    deleteState(Level1b::MONITORING);
  }
  // The product removes an unfinished level-1c file.
  in.reset();
  product.reset();
  out.reset();
  return status;
}

// Logging inside a handler. A log that can no longer be written (its directory removed, a directory in its
// place) must not make the handler throw, which would abort the run and leave its temporary file: the
// failure goes to standard error (the logger's own exceptions have said why there) and is kept, and the run
// ends with it once the handler is done.
template <typename Log>
void Run::logInHandler(Log log) {
  try {
    log();
  } catch (const Generic::LoggingException&) {
    if (!lostLog) lostLog = std::current_exception();
  } catch (...) {
    std::cerr << RECORD_LOST << std::endl;
    if (!lostLog) lostLog = std::current_exception();
  }
}

// Also with a record lost elsewhere that a handler on the way has turned into another failure or let pass
// (the m-factor choice under compat 3, the wrappers that name a failing phase): the logger keeps the first.
void Run::endIfLogLost() {
  if (!lostLog) lostLog = Generic::globalLogger.getFirstLoss();
  if (lostLog) std::rethrow_exception(lostLog);
}
