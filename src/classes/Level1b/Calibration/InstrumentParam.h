#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "utilities/General/Util.h"

namespace Level1b {

// The one INSTRUMENT_PARAMS record: the settings that steer the leakage, PPG, straylight, polarisation and
// radiometric steps, kept in full, also the values no step reads. Members in record order.
class InstrumentParam {
 public:
  static constexpr std::uint32_t RECORD_SIZE = 382;

  // Empty lists, zero numbers, false flags.
  InstrumentParam();

  // Decodes the record at byte 0 of the data set's buffer; every member is replaced, each list resized to
  // its count. A buffer shorter than the record is refused with Generic::InvalidL1FileException before
  // anything changes.
  void read(const ByteBuffer& buffer);
  // False until a record has been read: the steps index the lists by channel, and a product without the data
  // set has empty lists.
  bool hasBeenRead() const { return recordRead; }

  std::uint16_t byteA;
  std::uint16_t byteB;
  std::vector<double> valuesA;
  std::vector<double> valuesB;
  std::uint16_t byteC;
  std::uint16_t byteD;
  // Four bytes each, compared as they stand: "ALL " and "LIMB" are the modes the leakage step knows.
  std::vector<std::string> variableLeakageMode;  // channels 6, 7, 8
  std::vector<std::string> strayLeakageMode;     // element c for channel c + 1
  std::vector<std::string> modesA;
  std::vector<std::string> modesB;
  std::vector<double> noiseDivisor;
  double ppgRelativeError;
  double straylightRelativeError;
  std::uint16_t byteE;
  std::vector<double> valuesC;
  std::uint16_t wordA;
  std::uint16_t wordB;
  double valueD;
  double polarisationModelSpan;
  std::vector<bool> excludedPolarisationPoints;
  std::vector<std::uint16_t> wordsC;
  std::uint16_t wordD;
  bool do_use_limb_dark;
  // Element c true: channel c + 1's key data are used pixel by pixel, not interpolated onto the state's grid.
  std::vector<bool> skipWavelengthInterpolation;
  double asmOffset;  // degrees
  double esmOffset;  // degrees
  std::vector<std::string> codesA;
  std::vector<std::string> codesB;
  std::vector<bool> flagsA;
  std::vector<bool> flagsB;
  // Element c: index into the product's sun reference spectra of the spectrum serving channel c.
  std::vector<std::uint16_t> sunReferenceIndex;

 private:
  bool recordRead;
};

}  // namespace Level1b
