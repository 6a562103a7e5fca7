#include "classes/Level1b/L1Product/Level1bProduct.h"

#include <cstdint>
#include <ios>
#include <memory>
#include <string>

#include "classes/Generic/FileIO/InFile.h"
#include "classes/Generic/FileIO/ProductInfo/Level1bDSD.h"
#include "classes/Generic/GenericException.h"
#include "classes/Generic/Log/Logger.h"
#include "classes/Level1b/L1Product/L1bStateInfo.h"
#include "classes/Level1b/L1Product/Level1bLimbState.h"
#include "classes/Level1b/L1Product/Level1bNadirState.h"
#include "utilities/General/Util.h"

namespace Level1b {

namespace {
const Generic::UnitName UNIT{"Level1b.L1Product.Level1bProduct", "$Revision: 8165 $_",
                             "src/classes/Level1b/L1Product/Level1bProduct"};

using Generic::SEVERITY_ERROR;

// Failures inside a data set or a state are raised without a record (log line 0); the wrappers log what
// they catch and raise their own. Descriptions ending in a blank are completed at the raise.
using Generic::ErrorSite;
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

// The steps shared by the three readers: find the state's descriptor, make the state object, bind and
// attach it, and let it read its records.
template <typename State>
void readState(Level1bProduct& product, Generic::InFile& file, std::uint16_t stateIndex, const StateReader& reader,
               State*& slot) {
  const L1bStateInfo& info = product.getStateInfo(stateIndex);
  const Generic::Level1bDSD dsd = product.getDsd(info.getMdsDsdIndex());
  if (dsd.getDsnType() != reader.dsnType) {
    Generic::raiseAssertion(UNIT.sourcePath, reader.wrongDescriptor);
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
    state->readMds(file, position.offset, product.pixelReading());
  } catch (const Generic::GenericException& e) {
    Generic::globalLogger.logException(e);
    throw Generic::GenericException(
        UNIT.loggerName, Generic::errorNumber(UNIT, reader.failed.raiseLine), reader.failed.severity,
        reader.failed.description + std::to_string(stateIndex + 1) + " (from 1). MDSRs for this state start at " +
            std::to_string(position.recordsBefore) +
            " (from 0). Number of MDSRs in the state: " + std::to_string(info.getNumDsr()),
        reader.failed.action);
  }
}
}  // namespace

void Level1bProduct::readNadirMds(Generic::InFile& file, std::uint16_t stateIndex) {
  readState(*this, file, stateIndex, NADIR_READER, l1bNadirState);
}

void Level1bProduct::readLimbMds(Generic::InFile& file, std::uint16_t stateIndex) {
  readState(*this, file, stateIndex, LIMB_READER, l1bLimbState);
}

void Level1bProduct::readOccultationMds(Generic::InFile& file, std::uint16_t stateIndex) {
  readState(*this, file, stateIndex, OCCULTATION_READER, l1bLimbState);
}

PixelReading Level1bProduct::pixelReading() const {
  if (pixelsUnused()) return PixelReading::NONE;
  return passMode == PassMode::READ_OUT_CLUSTERS ? PixelReading::READ_OUT_CLUSTERS : PixelReading::WHOLE;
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
    Generic::raiseInvalidL1File(UNIT, NO_CORNERS,
                                std::to_string(stateIndex + 1) + " (from 1): the product has " +
                                    std::to_string(groundCorners.size()) + " GEOLOCATION records");
  }
  return groundCorners[stateIndex];
}

}  // namespace Level1b
