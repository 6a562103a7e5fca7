#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "utilities/General/Util.h"

namespace Generic {

// The specific product header of a level-1b product: 697 bytes of fixed-width text lines after the main
// product header, followed by the data set descriptors. The level-1c product has one of the same layout,
// written by writeLevel1cSph. The fields are the record's interface, read and written freely.
class Level1bSPH {
 public:
  static constexpr std::uint32_t SPH_SIZE_ = 697;
  // Bytes up to the end of the descriptor: all that is read of an m-factor file's SPH.
  static constexpr std::uint32_t M_FACTOR_SPH_SIZE = 44;

  // A quality summary; the fields may hold other values, which are written as blanks.
  enum Quality : std::int32_t { NOT_SET = 0, GOOD = 1, FAIR = 2, BAD = 3 };

  Level1bSPH();

  // Fills the fields from the SPH at the start of the buffer. The SPH of an m-factor file (descriptor
  // M_FACTOR_FILE) sets the descriptor only. A buffer too short for what is to be read is refused before
  // anything changes.
  void read(const ByteBuffer* buffer);
  void print(std::ostream& out) const;

  std::string descriptor;  // 28 characters
  std::int32_t striplineContinuity;
  std::int32_t slicePosition;
  std::int32_t numSlices;
  std::string startTime;             // 27-character UTC text
  std::string stopTime;              // 27-character UTC text
  std::int32_t startLat;             // 10^-6 degree north
  std::int32_t startLong;            // 10^-6 degree east
  std::int32_t stopLat;              // 10^-6 degree north
  std::int32_t stopLong;             // 10^-6 degree east
  std::int32_t initVersion;          // a signed long of 32 bits; meaningless unless initVersionValid
  bool initVersionValid;             // initVersion was parsed without error
  std::string decontaminationFlags;  // 8 characters, each "y" or "n" for the INIT_VERSION line to be written
  std::string keyDataVersion;        // 5 characters
  std::string mFactorVersion;        // 5 characters
  Quality spectralCalCheckSum;
  Quality saturatedPixel;
  Quality deadPixel;
  Quality darkCheckSum;
  std::int32_t noOfNadirStates;
  std::int32_t noOfLimbStates;
  std::int32_t noOfOccultationStates;
  std::int32_t noOfMoniStates;
  std::int32_t noOfNoprocStates;
  std::int32_t noOfCompDarkStates;
  std::int32_t noOfInCompDarkStates;
};

}  // namespace Generic
