#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "classes/Generic/Container/ChannelVector.h"
#include "utilities/General/Util.h"

namespace Generic {
class OutFile;
}  // namespace Generic

namespace Level1b {

// One SUN_REFERENCE record, decoded and encoded in the same layout: the level-1c product carries the
// spectra again, possibly corrected by m-factors. Members in record order.
class SunReferenceSpectrum {
 public:
  static constexpr std::uint16_t NR_OF_CHANNELS = 8;
  static constexpr std::uint16_t NR_OF_PMDS = 7;
  static constexpr std::uint32_t RECORD_SIZE = 163942;

  // Id of two blanks, zero arrays and values.
  SunReferenceSpectrum();

  // Decodes one record at the running offset and advances it by RECORD_SIZE. The arrays must have 8
  // channels and the PMD lists 7 values (Generic::AssertException otherwise); a record that does not lie
  // wholly inside the buffer is refused with Generic::InvalidL1FileException; both before anything changes.
  void read(const ByteBuffer& buffer, std::uint32_t& offset);
  // Encodes the record and writes it at the file's current position; returns the bytes encoded. Values go
  // out as floats, NaN and infinities as 0. A spectrum of the wrong shape or with an id other than two
  // characters raises Generic::AssertException and writes nothing.
  std::uint32_t write(Generic::OutFile& outFile) const;

  // meanPmd[pmdNo]; a number not below 7 raises Generic::AssertException.
  double getMeanPmd(std::uint16_t pmdNo) const;
  void setMeanSunSpectrum(const Generic::ChannelVector<double>& values) { meanSunSpectrum = values; }

  std::string spectrumId;  // exactly 2 characters, as they stand in the record
  Generic::ChannelVector<double> wavelength;
  Generic::ChannelVector<double> meanSunSpectrum;
  Generic::ChannelVector<double> precision;
  Generic::ChannelVector<double> accuracy;
  Generic::ChannelVector<double> etalon;
  double valueA;
  double valueB;
  double valueC;
  std::vector<double> meanPmd;
  std::vector<double> outOfBandOut;
  std::vector<double> outOfBandIn;
  double valueD;

 private:
  bool arraysHaveAllChannels() const;
};

}  // namespace Level1b
