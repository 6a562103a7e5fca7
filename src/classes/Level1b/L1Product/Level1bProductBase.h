#pragma once

#include <cstdint>
#include <vector>

#include "classes/Generic/FileIO/ProductInfo/Level1bProductInformation.h"
#include "classes/Level1b/L1Product/L1bStateInfo.h"

namespace Generic {
class InFile;
}  // namespace Generic

namespace Level1b {

// A level-1b product file once opened: its decoded headers and one STATES record per state. The base of
// the product class; never used on its own.
class Level1bProductBase {
 public:
  // Empty headers and no states.
  Level1bProductBase();

  // Reads the MPH, the SPH and every descriptor, one file read each. A failure is logged and raised as
  // a GenericException naming the phase; the headers decoded before it stay.
  void readHeaders(Generic::InFile& file);
  // Checks the descriptors and decodes the STATES data set, read in one piece, into state_summary; gives
  // every state the processor version and the index of its measurement descriptor. Needs readHeaders.
  void readStateInfo(Generic::InFile& file);

  const L1bStateInfo& getStateInfo(std::uint16_t idx) const;
  const Generic::Level1bDSD& getDsd(std::uint16_t idx) const { return productInformation.getDsd(idx); }
  std::uint16_t getNoOfDsds() const { return productInformation.getNoOfDsds(); }

  Generic::Level1bProductInformation productInformation;
  // One entry per STATES record; its position is the state index. Filled once by readStateInfo and never
  // resized afterwards: state objects point into it, and a copy would lose the versions (see L1bStateInfo).
  std::vector<L1bStateInfo> state_summary;

 private:
  void readStates(Generic::InFile& file, const Generic::Level1bDSD& dsd);
};

}  // namespace Level1b
