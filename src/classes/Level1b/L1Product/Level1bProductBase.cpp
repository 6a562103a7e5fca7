/*
 * Loads the header region of a product file into productInformation and builds the table of
 * states, state_summary, from it. Control runs in two steps: readHeaders stores the main header,
 * the SPH and the descriptor list, and readStateInfo then walks that list, so it needs readHeaders
 * to have succeeded first. The STATES descriptor leads to readStates, which fills the table, while
 * the measurement descriptors only supply the index written into each matching state afterwards. A
 * GenericException is logged and replaced at each level by one that says where it happened; other
 * exceptions are logged and passed on unchanged.
 */
#include "classes/Level1b/L1Product/Level1bProductBase.h"

#include <cctype>
#include <ios>
#include <memory>
#include <optional>
#include <string>

#include "classes/Generic/FileIO/InFile.h"
#include "classes/Generic/FileIO/ProductInfo/DataSetDescriptor.h"
#include "classes/Generic/FileIO/ProductInfo/Level1bDSD.h"
#include "classes/Generic/GenericException.h"
#include "classes/Generic/Log/Logger.h"
#include "utilities/General/Util.h"

namespace Level1b {

namespace {
const char* const LOGGER_NAME = "Level1b.L1Product.Level1bProductBase";
const char* const REVISION = "$Revision: 8107 $_";
const char* const SOURCE_PATH = "src/classes/Level1b/L1Product/Level1bProductBase";
const Generic::UnitName UNIT{LOGGER_NAME, REVISION, SOURCE_PATH};

// Every failure here is raised without a record of its own (log line 0); the wrappers log what they catch
// and raise their own. The two records of exceptions outside the project's family are logged only.
using Generic::ErrorSite;
using Generic::SEVERITY_ERROR;
// Our own limits of the header region, checked before anything is sized from the MPH.
const ErrorSite TOO_MANY_DSDS{0, 121, SEVERITY_ERROR, "Invalid number of DSDs in MPH: ", ""};
const ErrorSite WRONG_DSD_SIZE{0, 126, SEVERITY_ERROR, "Invalid DSD size in MPH: ", ""};
const ErrorSite HEADER_REGION_TOO_LARGE{0, 137, SEVERITY_ERROR,
                                        "Header region beyond the first 65536 bytes: MPH and SPH_SIZE ", ""};
const ErrorSite HEADERS_FAILED{0, 171, SEVERITY_ERROR, "Generic Exception caught in readHeaders during phase: ", ""};
// The line number stands in the first field here because logOnly uses logLine, whereas
// raiseWrapper uses raiseLine.
const ErrorSite HEADERS_FAILED_OTHER{177, 0, SEVERITY_ERROR, "Exception caught in readHeaders during phase: ", ""};
const ErrorSite VARIABLE_RECORD_SIZE{0, 214, SEVERITY_ERROR, "Variable record size in DSD for non-M-type ", ""};
const ErrorSite INVALID_SIZES{0, 219, SEVERITY_ERROR, "Invalid sizes in DSD ", ""};
const ErrorSite DSD_FAILED{0, 236, SEVERITY_ERROR,
                           "Generic Exception caught in readStateInfo while processing DSD ", ""};
const ErrorSite DSD_FAILED_OTHER{242, 0, SEVERITY_ERROR, "Exception caught in readStateInfo while processing DSD ", ""};
const ErrorSite INVALID_RECORD_SIZE{0, 266, SEVERITY_ERROR, "Invalid record size in DSD ", ""};
// Our own limit: state indices and counts are 16-bit everywhere, so a product holds at most 65535 states.
const ErrorSite TOO_MANY_STATES{0, 270, SEVERITY_ERROR, "Invalid number of records in DSD ", ""};
const ErrorSite STATES_RECORD_FAILED{0, 283, SEVERITY_ERROR, "Generic Exception while reading STATES, record ", ""};

using Generic::AssertSite;
const AssertSite SPH_HOLDS_DSDS{131, "mph.sphSize > mph.numDsd * mph.dsdSize"};
const AssertSite STATE_INDEX{318, "_idx < state_summary.size()"};

const char* const PHASE_MPH = "read MPH";
const char* const PHASE_SPH = "read SPH; mph.sphSize includes DSDs";
const char* const PHASE_DSDS = "read DSDs";

// The header region, MPH + SPH + descriptors, lies within the first 64 KiB: SPH length and descriptor
// positions are 16-bit quantities, and so are descriptor indices.
constexpr std::uint32_t MPH_SIZE = Generic::MainProductHeader::MPH_SIZE__;
constexpr std::uint64_t HEADER_REGION_LIMIT = 65536;
// Keeps the casts of descriptor indices to 16 bits lossless, and lets a 16-bit loop counter reach
// the count and stop.
constexpr std::uint32_t MAXIMUM_DSDS = 65535;
constexpr std::uint32_t MAXIMUM_STATES = 65535;
// Exclusive bound: a size below it fits the 32-bit byte count that readAt takes.
constexpr std::uint64_t MAXIMUM_DATA_SET_SIZE = 1ULL << 32;

// The caught exception is not carried inside the new one, so callers must log it first or its
// cause is lost.
[[noreturn]] void raiseWrapper(const ErrorSite& site, const std::string& detail) {
  throw Generic::GenericException(LOGGER_NAME, Generic::errorNumber(UNIT, site.raiseLine), site.severity,
                                  site.description + detail, site.action);
}

// Does not throw; the caller follows it with a bare throw so that the original exception keeps its
// type.
void logOnly(const ErrorSite& site, const std::string& detail) {
  Generic::globalLogger.log(LOGGER_NAME, Generic::errorNumber(UNIT, site.logLine), site.severity,
                              site.description + detail, site.action);
}

// Bytes at a 64-bit file position; owning.
std::unique_ptr<ByteBuffer> readAt(Generic::InFile& file, std::uint64_t position, std::uint32_t count) {
  return std::unique_ptr<ByteBuffer>(file.read(static_cast<std::streamoff>(position), count));
}

// The processor version in a software version text such as "OMYR/8.01     ": from the first digit up to
// the first white space after it. None when there is no digit or no white space follows.
std::optional<float> versionNumber(const std::string& text) {
  // For "OMYR/8.01     " first stops at 5 and end at 9, so "8.01" is converted. The casts to
  // unsigned char are needed because the cctype functions are undefined for negative char values.
  std::size_t first = 0;
  while (first < text.size() && !std::isdigit(static_cast<unsigned char>(text[first]))) ++first;
  if (first == text.size()) return std::nullopt;
  std::size_t end = first;
  while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
  if (end == text.size()) return std::nullopt;
  return static_cast<float>(Generic::readDecimal(text.substr(first, end - first)));
}
}  // namespace

Level1bProductBase::Level1bProductBase() = default;

// Each part is stored as soon as it is decoded, so a failure in a later phase leaves the earlier
// parts already replaced.
void Level1bProductBase::readHeaders(Generic::InFile& file) {
  // Declared outside the try block so that the handlers can name the step; it must be changed
  // before the step it describes begins.
  const char* phase = PHASE_MPH;
  try {
    Generic::MainProductHeader& mph = productInformation.mph;
    {
      std::unique_ptr<ByteBuffer> buffer = readAt(file, 0, MPH_SIZE);
      // Decoding into a local means that a read that throws leaves the stored header as it was.
      Generic::MainProductHeader decoded;
      decoded.read(buffer.get());
      mph = decoded;
    }

    phase = PHASE_SPH;
    // The format's own check comes first, so that any count it refuses gets its record; ours follow.
    const std::uint64_t dsdBytes = static_cast<std::uint64_t>(mph.numDsd) * mph.dsdSize;
    // The strict comparison leaves at least one byte for the SPH proper and keeps the later
    // subtraction from wrapping. The product is formed in 64 bits, so large header values cannot
    // overflow it into a small number.
    if (!(mph.sphSize > dsdBytes)) {
      Generic::raiseAssertion(SOURCE_PATH, SPH_HOLDS_DSDS);
    }
    if (mph.numDsd > MAXIMUM_DSDS) {
      Generic::raiseInvalidL1File(UNIT, TOO_MANY_DSDS,
                                  std::to_string(mph.numDsd) + ", at most " + std::to_string(MAXIMUM_DSDS));
    }
    // Without descriptors their size is never used.
    if (mph.numDsd != 0 && mph.dsdSize != Generic::DataSetDescriptor::DSD_SIZE__) {
      Generic::raiseInvalidL1File(
          UNIT, WRONG_DSD_SIZE,
          std::to_string(mph.dsdSize) + " bytes, expected " + std::to_string(Generic::DataSetDescriptor::DSD_SIZE__));
    }
    // A region of exactly 65536 bytes still passes. With this bound sphLength also fits its 32
    // bits.
    if (MPH_SIZE + static_cast<std::uint64_t>(mph.sphSize) > HEADER_REGION_LIMIT) {
      Generic::raiseInvalidL1File(UNIT, HEADER_REGION_TOO_LARGE,
                                  std::to_string(MPH_SIZE) + " + " + std::to_string(mph.sphSize) + " bytes");
    }
    // Below 697 bytes only an m-factor file's SPH is accepted, by the SPH's own check.
    const std::uint32_t sphLength = static_cast<std::uint32_t>(mph.sphSize - dsdBytes);
    {
      std::unique_ptr<ByteBuffer> buffer = readAt(file, MPH_SIZE, sphLength);
      Generic::Level1bSPH decoded;
      decoded.read(buffer.get());
      productInformation.sph = decoded;
    }

    phase = PHASE_DSDS;
    // Entries left from an earlier call are overwritten one by one below; with no descriptors the
    // list ends up empty.
    productInformation.dsdList.resize(mph.numDsd);
    for (std::uint32_t i = 0; i < mph.numDsd; ++i) {
      // Descriptors follow the SPH proper directly. As sphLength is mph.sphSize minus all
      // descriptor bytes, the last one ends exactly at MPH_SIZE + mph.sphSize.
      const std::uint64_t position =
          MPH_SIZE + static_cast<std::uint64_t>(sphLength) + static_cast<std::uint64_t>(i) * mph.dsdSize;
      std::unique_ptr<ByteBuffer> buffer = readAt(file, position, mph.dsdSize);
      Generic::Level1bDSD decoded;
      decoded.read(buffer.get());
      productInformation.getDsd(static_cast<std::uint16_t>(i)) = decoded;
    }
  } catch (const Generic::GenericException& e) {
    Generic::globalLogger.logException(e);
    raiseWrapper(HEADERS_FAILED, phase);
  } catch (...) {
    logOnly(HEADERS_FAILED_OTHER, phase);
    throw;
  }
}

// Checks each used descriptor before acting on it, and assigns descriptor indices to the states
// only once the whole list has been seen.
void Level1bProductBase::readStateInfo(Generic::InFile& file) {
  // A measurement type without a descriptor keeps this marker, which its states then receive. If a
  // type occurs twice, the later descriptor wins.
  std::uint16_t nadirIndex = L1bStateInfo::NO_MDS_DSD;
  std::uint16_t limbIndex = L1bStateInfo::NO_MDS_DSD;
  std::uint16_t occultationIndex = L1bStateInfo::NO_MDS_DSD;
  std::uint16_t monitoringIndex = L1bStateInfo::NO_MDS_DSD;

  const std::uint16_t count = getNoOfDsds();
  for (std::uint16_t i = 0; i < count; ++i) {
    try {
      const Generic::Level1bDSD dsd = getDsd(i);
      // Skipped before the size checks, so unused and spare entries may hold any sizes.
      if (dsd.getFileName() == Generic::DataSetDescriptor::NOT_USED_FILENAME ||
          dsd.getType() == Generic::DataSetDescriptor::TYPE_SPARE) {
        continue;
      }
      // A record size of -1 marks records of varying length, accepted for measurement data sets
      // only; their total size cannot be checked against a record count.
      if (dsd.getDsrSize() == -1) {
        if (dsd.getType() != Generic::DataSetDescriptor::TYPE_MDS)
          Generic::raiseInvalidL1File(UNIT, VARIABLE_RECORD_SIZE, dsd.getName());
      } else {
        // Multiplied in 64 bits to avoid overflow. Three STATES records of 1387 bytes, for
        // example, require a data set size of exactly 4161.
        const std::int64_t records = static_cast<std::int64_t>(dsd.getNumDsr()) * dsd.getDsrSize();
        if (!(dsd.getSize() < MAXIMUM_DATA_SET_SIZE && static_cast<std::int64_t>(dsd.getSize()) == records)) {
          Generic::raiseInvalidL1File(UNIT, INVALID_SIZES, dsd.getName());
        }
      }
      switch (dsd.getDsnType()) {
        case Generic::L1DSN_STATES:
          // Replaces the whole table, so with several STATES descriptors the last one counts.
          readStates(file, dsd);
          break;
        case Generic::L1DSN_NADIR:
          nadirIndex = i;
          break;
        case Generic::L1DSN_LIMB:
          limbIndex = i;
          break;
        case Generic::L1DSN_OCCULTATION:
          occultationIndex = i;
          break;
        case Generic::L1DSN_MONITORING:
          monitoringIndex = i;
          break;
        default:
          break;
      }
    } catch (const Generic::GenericException& e) {
      Generic::globalLogger.logException(e);
      raiseWrapper(DSD_FAILED, std::to_string(i) + " (from 0)");
    } catch (...) {
      logOnly(DSD_FAILED_OTHER, std::to_string(i) + " (from 0)");
      throw;
    }
  }

  // Done after the loop because the STATES descriptor may stand before or after the measurement
  // descriptors it has to be matched with. States of other types keep the index they have.
  for (L1bStateInfo& info : state_summary) {
    switch (info.mdsType) {
      case NADIR:
        info.mdsDsdIndex = nadirIndex;
        break;
      case LIMB:
        info.mdsDsdIndex = limbIndex;
        break;
      case OCCULTATION:
        info.mdsDsdIndex = occultationIndex;
        break;
      case MONITORING:
        info.mdsDsdIndex = monitoringIndex;
        break;
      default:
        break;
    }
  }
}

// Relies on the size check in readStateInfo and on the software version from the main header.
void Level1bProductBase::readStates(Generic::InFile& file, const Generic::Level1bDSD& dsd) {
  const std::uint32_t records = dsd.getNumDsr();
  // An empty data set is valid whatever its record size, and still discards states from an earlier
  // read.
  if (records == 0) {
    state_summary.clear();
    return;
  }
  // Also stops a record size of -1, for which readStateInfo skipped the comparison of sizes; past
  // this point the data set size equals records times RECORD_SIZE.
  if (dsd.getDsrSize() != static_cast<std::int32_t>(L1bStateInfo::RECORD_SIZE)) {
    Generic::raiseInvalidL1File(UNIT, INVALID_RECORD_SIZE, dsd.getName());
  }
  if (records > MAXIMUM_STATES) {
    Generic::raiseInvalidL1File(
        UNIT, TOO_MANY_STATES,
        dsd.getName() + ": " + std::to_string(records) + ", at most " + std::to_string(MAXIMUM_STATES));
  }
  // Sized here only: emptied first, so that no entry is ever copied (a copy loses its versions).
  state_summary.clear();
  state_summary.resize(records);

  // The sizes were checked against numDsr x 1387 below 2^32.
  std::unique_ptr<ByteBuffer> buffer = readAt(file, dsd.getOffset(), static_cast<std::uint32_t>(dsd.getSize()));
  const std::string& softwareVersion = productInformation.mph.softwareVersion;
  // Parsed once, as every state of the product shares it.
  const std::optional<float> version = versionNumber(softwareVersion);
  // Lives outside the loop and is not changed here, so only info.read can move it on to the next
  // record.
  std::uint32_t offset = 0;
  for (std::uint32_t k = 0; k < records; ++k) {
    // A reference, so the entry is filled in place rather than copied back.
    L1bStateInfo& info = state_summary[k];
    try {
      info.read(buffer.get(), offset, k);
    } catch (const Generic::GenericException& e) {
      // The wrapper raised here is caught again in readStateInfo. A failure in record 12 of
      // descriptor 4 is therefore logged as the cause, then as record 12, and leaves as an
      // exception naming descriptor 4.
      Generic::globalLogger.logException(e);
      raiseWrapper(STATES_RECORD_FAILED, std::to_string(k) + " (from 0)");
    }
    info.softwareVersion = softwareVersion;
    // Without a readable number the entry keeps the version it already has, while the text is
    // stored in any case.
    if (version) info.version = *version;
  }
}

// The reference stays valid only until the table is next cleared or refilled by readStateInfo.
// Valid indices run from 0 to one below the number of states, so an empty table has none.
const L1bStateInfo& Level1bProductBase::getStateInfo(std::uint16_t idx) const {
  Generic::check(idx < state_summary.size(), SOURCE_PATH, STATE_INDEX);
  return state_summary[idx];
}

}  // namespace Level1b
