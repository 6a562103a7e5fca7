#pragma once

#include <cstdint>
#include <vector>

#include "classes/InputData/Geolocation/GroundCorners.h"
#include "classes/Level1b/L1Product/Level1bProductBase.h"

namespace Generic {
class InFile;
class Level1bDSD;
}  // namespace Generic

namespace Level1b {

class Level1bLimbState;
class Level1bNadirState;

// The opened level-1b product with what is read from it beyond the headers and STATES records: the
// ground corners of the states and the current state object of each kind. The calibration key data and
// the calibration chain join it later.
class Level1bProduct : public Level1bProductBase {
 public:
  // Where a state's measurement records begin in its measurement data set.
  struct MdsPosition {
    std::uint64_t offset;         // bytes from the start of the file
    std::uint32_t recordsBefore;  // records of earlier states in the data set
  };

  // No ground corners, no current states.
  Level1bProduct();
  // The state objects point into this product's lists.
  Level1bProduct(const Level1bProduct&) = delete;
  Level1bProduct& operator=(const Level1bProduct&) = delete;
  // Leaves the current state objects to their owner, the caller of the readers.
  virtual ~Level1bProduct();

  // Reads the annotation and calibration data sets of the open product, each with one file read. So far
  // only GEOLOCATION is handled, into groundCorners; the other data sets are passed over. A failing data set
  // is logged and raised as a GenericException naming it. Call after readHeaders and readStateInfo.
  void readCalibrationData(Generic::InFile& file);

  // Each reads the measurement records of state stateIndex into a new state object of its kind, bound to
  // its STATES record and ground corners, and stores it in l1bNadirState or l1bLimbState without deleting
  // the object held before. A state that is not readable gets an empty object, without corners when it
  // lies beyond the GEOLOCATION records; a readable one there is refused before an object is made. The new
  // object is the caller's to delete; until a reader replaces it the product does not look at the slot
  // again.
  void readNadirMds(Generic::InFile& file, std::uint16_t stateIndex);
  void readLimbMds(Generic::InFile& file, std::uint16_t stateIndex);
  void readOccultationMds(Generic::InFile& file, std::uint16_t stateIndex);

  // The position rule of the state readers, for every reader of measurement records: a state's records
  // follow those of the earlier states of the same MDS type whose records are in the file.
  MdsPosition getMdsPosition(std::uint16_t stateIndex, int mdsType, const Generic::Level1bDSD& dsd) const;
  // The ground corners of a state; a state beyond the GEOLOCATION records is refused with
  // Generic::InvalidL1FileException.
  const InputData::GroundCorners& getStateCorners(std::uint16_t stateIndex) const;

  // One per GEOLOCATION record, in record order: entry i belongs to state i. State objects point into it, so
  // it is not resized while they exist.
  std::vector<InputData::GroundCorners> groundCorners;
  // The current nadir state; not owned (owning: the caller of readNadirMds deletes it).
  Level1bNadirState* l1bNadirState;
  // The current limb or occultation state; not owned, as l1bNadirState.
  Level1bLimbState* l1bLimbState;
};

}  // namespace Level1b
