#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "classes/Generic/FileIO/ProductInfo/StateVector.h"
#include "utilities/General/Util.h"

namespace Generic {

// The main product header at the start of every product file: 1247 bytes of fixed-width text lines. The
// fields are the record's interface, read and written freely; texts must have their widths to be written.
class MainProductHeader {
 public:
  static constexpr std::uint32_t MPH_SIZE__ = 1247;

  MainProductHeader();

  // Fills every field from the header at the start of the buffer; returns 0. A buffer shorter than the header
  // is refused before anything changes.
  int read(const ByteBuffer* buffer);
  // Writes the header, state vector included, into the first 1247 bytes of the buffer; returns 0.
  int write(ByteBuffer* buffer) const;
  void print(std::ostream& out) const;

  std::string productFileName;  // 62 characters
  char procStateFlag;
  std::string refDoc;           // 23 characters
  std::string acqStation;       // 20 characters
  std::string procCenter;       // 6 characters
  std::string procTime;         // 27-character UTC text
  std::string softwareVersion;  // 14 characters
  std::string sensingStart;     // 27-character UTC text
  std::string sensingStop;      // 27-character UTC text
  char phase;
  std::int32_t cycle;      // -999 to 999 to be written
  std::int32_t relOrbit;   // -99999 to 99999 to be written
  std::int32_t absOrbit;   // -99999 to 99999 to be written
  std::string utcSbtTime;  // 27-character UTC text
  std::uint32_t satBinaryTime;
  std::uint32_t clockStep;  // picoseconds
  std::string leapUTC;      // 27-character UTC text
  std::int16_t leapSign;    // -999 to 999 to be written
  char leapErr;
  char productErr;
  std::uint64_t totSize;  // bytes
  std::uint32_t sphSize;  // bytes of the SPH and the descriptors together
  std::uint32_t numDsd;
  std::uint32_t dsdSize;  // bytes
  std::uint32_t numDataSets;
  StateVector stateVector;
};

}  // namespace Generic
