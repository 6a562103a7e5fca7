#include "classes/Level1b/L1Product/Level1bProduct.h"

#include <cstdint>
#include <ios>
#include <limits>
#include <memory>
#include <string>

#include "classes/Generic/FileIO/InFile.h"
#include "classes/Generic/FileIO/ProductInfo/DataSetDescriptor.h"
#include "classes/Generic/FileIO/ProductInfo/Level1bDSD.h"
#include "classes/Generic/GenericException.h"
#include "classes/Generic/Log/Logger.h"
#include "classes/InputData/Geolocation/Coordinate.h"
#include "classes/Level1b/L1Product/L1bStateInfo.h"
#include "classes/Level1b/L1Product/Level1bLimbState.h"
#include "classes/Level1b/L1Product/Level1bNadirState.h"
#include "utilities/General/Util.h"

namespace Level1b {

namespace {
const char* const LOGGER_NAME = "Level1b.L1Product.Level1bProduct";
const char* const REVISION = "$Revision: 8165 $_";
const char* const SOURCE_PATH = "src/classes/Level1b/L1Product/Level1bProduct";

using Generic::SEVERITY_ERROR;

// Failures inside a data set or a state are raised without a record (log line 0); the wrappers log what
// they catch and raise their own. Descriptions ending in a blank are completed at the raise.
using Generic::ErrorSite;
const ErrorSite INVALID_SIZES{0, 512, SEVERITY_ERROR, "Invalid sizes in DSD ", ""};
const ErrorSite INVALID_RECORD_SIZE{0, 520, SEVERITY_ERROR, "Invalid record size in DSD ", ""};
const ErrorSite INVALID_COORDINATES{0, 560, SEVERITY_ERROR, "Invalid latitudes/longitudes in DS ", ""};
const ErrorSite CALIBRATION_FAILED{0, 610, SEVERITY_ERROR, "Exception caught in readCalibrationData", ""};
const ErrorSite CALIBRATION_FAILED_OTHER{614, 0, SEVERITY_ERROR, "Exception caught in readCalibrationData", ""};
// Our own refusal: fewer GEOLOCATION records than states.
const ErrorSite NO_CORNERS{0, 1270, SEVERITY_ERROR, "No GEOLOCATION record for state ", "Check input file."};

using Generic::AssertSite;

// What tells the three state readers apart.
struct StateReader {
  std::int32_t dsnType;
  AssertSite wrongDescriptor;
  int mdsType;
  ErrorSite failed;  // "Failed to read MDS for <kind> state "
};
const StateReader NADIR_READER{Generic::L1DSN_NADIR,
                               {1290, "dsd.getDsnType() == L1DSN_NADIR"},
                               NADIR,
                               {0, 1302, SEVERITY_ERROR, "Failed to read MDS for NADIR state ", ""}};
const StateReader LIMB_READER{Generic::L1DSN_LIMB,
                              {1350, "dsd.getDsnType() == L1DSN_LIMB"},
                              LIMB,
                              {0, 1362, SEVERITY_ERROR, "Failed to read MDS for LIMB state ", ""}};
const StateReader OCCULTATION_READER{Generic::L1DSN_OCCULTATION,
                                     {1410, "dsd.getDsnType() == L1DSN_OCCULTATION"},
                                     OCCULTATION,
                                     {0, 1422, SEVERITY_ERROR, "Failed to read MDS for OCCULTATION state ", ""}};

// GEOLOCATION record: 45 bytes, big-endian.
constexpr std::uint32_t GEOLOCATION_RECORD_SIZE = 45;
constexpr std::uint32_t OFF_CORNERS = 13;  // 4 x (int32 latitude, int32 longitude), 1e-6 degree: bottom left,
                                           // top left, bottom right, top right
constexpr std::uint32_t CORNER_VALUES = 8;
static_assert(OFF_CORNERS + CORNER_VALUES * 4 == GEOLOCATION_RECORD_SIZE, "fields must fill the record");

const char* const GEOLOCATION_NAME = "L1DSN_GEOLOCATION";

std::string errorNumber(int line) { return Generic::errorNumber(REVISION, SOURCE_PATH, line); }

[[noreturn]] void raiseInvalid(const ErrorSite& site, const std::string& detail) {
  throw Generic::InvalidL1FileException(LOGGER_NAME, errorNumber(site.raiseLine), site.description + detail,
                                        site.action);
}

// Decodes the GEOLOCATION data set into the corners, record k into entry k. Every corner of a record is
// checked, latitude first, before the record is stored.
void readGroundCorners(const ByteBuffer* buffer, const Generic::Level1bDSD& dsd,
                       std::vector<InputData::GroundCorners>& corners) {
  const std::uint32_t records = dsd.getNumDsr();
  // A descriptor promising more records than the data set holds is refused before the list is sized.
  if (static_cast<std::uint64_t>(records) * GEOLOCATION_RECORD_SIZE > buffer->size()) {
    raiseInvalid(INVALID_SIZES, dsd.getName());
  }
  corners.resize(records);
  std::vector<std::int32_t> raw(CORNER_VALUES);
  std::uint32_t offset = 0;
  for (std::uint32_t k = 0; k < records; ++k) {
    offset += OFF_CORNERS;
    Generic::readValues(buffer, offset, CORNER_VALUES, raw);
    InputData::Coordinate coordinates[4];
    for (std::uint32_t c = 0; c < 4; ++c) {
      const double latitude = raw[2 * c] * 1e-6;
      double longitude = raw[2 * c + 1] * 1e-6;
      if (longitude < 0.0) longitude += 360.0;
      if (!(latitude >= -90.0 && latitude <= 90.0)) raiseInvalid(INVALID_COORDINATES, dsd.getName());
      if (!(longitude >= 0.0 && longitude < 360.0)) raiseInvalid(INVALID_COORDINATES, dsd.getName());
      coordinates[c] = InputData::Coordinate(latitude, longitude);
    }
    InputData::GroundCorners& target = corners[k];
    target.setBottomLeft(coordinates[0]);
    target.setTopLeft(coordinates[1]);
    target.setBottomRight(coordinates[2]);
    target.setTopRight(coordinates[3]);
  }
}

// The steps shared by the three readers: find the state's descriptor, make the state object, bind and
// attach it, and let it read its records.
template <typename State>
void readState(Level1bProduct& product, Generic::InFile& file, std::uint16_t stateIndex, const StateReader& reader,
               State*& slot) {
  const L1bStateInfo& info = product.getStateInfo(stateIndex);
  const Generic::Level1bDSD dsd = product.getDsd(info.getMdsDsdIndex());
  if (dsd.getDsnType() != reader.dsnType) {
    Generic::raiseAssertion(SOURCE_PATH, reader.wrongDescriptor.line, reader.wrongDescriptor.expression);
  }
  // Only a state that is read needs its corners: one beyond the GEOLOCATION records still gets its empty
  // object when it is not readable, and is refused before an object is made when it is.
  const bool readable = info.isReadable(0);
  const InputData::GroundCorners* corners = nullptr;
  if (readable) {
    corners = &product.getStateCorners(stateIndex);
  } else if (stateIndex < product.groundCorners.size()) {
    corners = &product.groundCorners[stateIndex];
  }

  std::unique_ptr<State> made(new State());
  made->stateInfo = &info;
  made->corners = corners;
  State* state = made.release();
  slot = state;
  if (!readable) return;

  const Level1bProduct::MdsPosition position = product.getMdsPosition(stateIndex, reader.mdsType, dsd);
  try {
    state->readMds(file, position.offset);
  } catch (const Generic::GenericException& e) {
    Generic::globalLogger().logException(e);
    throw Generic::GenericException(LOGGER_NAME, errorNumber(reader.failed.raiseLine), reader.failed.severity,
                                    reader.failed.description + std::to_string(stateIndex + 1) +
                                        " (from 1). MDSRs for this state start at " +
                                        std::to_string(position.recordsBefore) +
                                        " (from 0). Number of MDSRs in the state: " + std::to_string(info.getNumDsr()),
                                    reader.failed.action);
  }
}
}  // namespace

Level1bProduct::Level1bProduct() : l1bNadirState(nullptr), l1bLimbState(nullptr) {}

Level1bProduct::~Level1bProduct() = default;

void Level1bProduct::readCalibrationData(Generic::InFile& file) {
  const std::uint16_t noOfDsds = getNoOfDsds();
  for (std::uint16_t i = 0; i < noOfDsds; ++i) {
    // Empty until the data set is known; the messages then name it.
    std::string dataSetName;
    try {
      const Generic::Level1bDSD dsd = getDsd(i);
      if (dsd.getFileName() == Generic::DataSetDescriptor::NOT_USED_FILENAME) continue;
      if (dsd.getType() == Generic::DataSetDescriptor::TYPE_SPARE) continue;
      // The key data join here; until then GEOLOCATION is the only data set read.
      if (dsd.getDsnType() != Generic::L1DSN_GEOLOCATION) continue;
      dataSetName = GEOLOCATION_NAME;

      if (dsd.getDsrSize() != static_cast<std::int32_t>(GEOLOCATION_RECORD_SIZE)) {
        raiseInvalid(INVALID_RECORD_SIZE, dsd.getName());
      }
      if (dsd.getSize() > std::numeric_limits<std::uint32_t>::max()) raiseInvalid(INVALID_SIZES, dsd.getName());
      std::unique_ptr<ByteBuffer> buffer(file.read(std::streampos(static_cast<std::streamoff>(dsd.getOffset())),
                                                   static_cast<std::uint32_t>(dsd.getSize())));
      readGroundCorners(buffer.get(), dsd, groundCorners);
    } catch (const Generic::GenericException& e) {
      Generic::globalLogger().logException(e);
      const std::string description =
          CALIBRATION_FAILED.description + (dataSetName.empty() ? "" : " while reading " + dataSetName);
      throw Generic::GenericException(LOGGER_NAME, errorNumber(CALIBRATION_FAILED.raiseLine),
                                      CALIBRATION_FAILED.severity, description, CALIBRATION_FAILED.action);
    } catch (...) {
      const std::string description =
          CALIBRATION_FAILED_OTHER.description + (dataSetName.empty() ? "" : " while reading " + dataSetName);
      Generic::globalLogger().log(LOGGER_NAME, errorNumber(CALIBRATION_FAILED_OTHER.logLine),
                                  CALIBRATION_FAILED_OTHER.severity, description, CALIBRATION_FAILED_OTHER.action);
      throw;
    }
  }
}

void Level1bProduct::readNadirMds(Generic::InFile& file, std::uint16_t stateIndex) {
  readState(*this, file, stateIndex, NADIR_READER, l1bNadirState);
}

void Level1bProduct::readLimbMds(Generic::InFile& file, std::uint16_t stateIndex) {
  readState(*this, file, stateIndex, LIMB_READER, l1bLimbState);
}

void Level1bProduct::readOccultationMds(Generic::InFile& file, std::uint16_t stateIndex) {
  readState(*this, file, stateIndex, OCCULTATION_READER, l1bLimbState);
}

// A linear pass over the earlier STATES records. States of another MDS type, and states whose records are
// absent from the file (attached without reason), take no room.
Level1bProduct::MdsPosition Level1bProduct::getMdsPosition(std::uint16_t stateIndex, int mdsType,
                                                           const Generic::Level1bDSD& dsd) const {
  MdsPosition position{dsd.getOffset(), 0};
  for (std::uint16_t i = 0; i < stateIndex; ++i) {
    const L1bStateInfo& earlier = getStateInfo(i);
    if (earlier.getMdsType() != mdsType || !earlier.isReadable(1)) continue;
    position.offset += static_cast<std::uint64_t>(earlier.getNumDsr()) * earlier.getDsrLength();
    position.recordsBefore += earlier.getNumDsr();
  }
  return position;
}

const InputData::GroundCorners& Level1bProduct::getStateCorners(std::uint16_t stateIndex) const {
  if (stateIndex >= groundCorners.size()) {
    raiseInvalid(NO_CORNERS, std::to_string(stateIndex + 1) + " (from 1): the product has " +
                                 std::to_string(groundCorners.size()) + " GEOLOCATION records");
  }
  return groundCorners[stateIndex];
}

}  // namespace Level1b
