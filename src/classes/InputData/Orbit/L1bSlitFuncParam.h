#pragma once

#include <cstdint>
#include <ostream>

#include "utilities/General/Util.h"

namespace InputData {

// One record of the SLIT_FUNCTION or SMALL_AP_SLIT_FUNCTION data set, completed later with the
// wavelength of its pixel.
class L1bSlitFuncParam {
 public:
  // Bytes of one record in the product.
  static constexpr std::uint32_t RECORD_SIZE = 11;

  // Decodes one record at offset and advances it by RECORD_SIZE; wavelength is not part of the record and
  // keeps its value. A short buffer raises the codec's assertion, the fields read before it stay stored.
  void read(const ByteBuffer& buffer, std::uint32_t& offset);

  // One line of right-aligned fields in the stream's precision, flushed.
  void print(std::ostream& out) const;

  // Channel index x 1024 + pixel in the channel; not checked here.
  std::uint16_t pixelId = 0;
  double wavelength = 0.0;
  int type = 0;
  double parameter1 = 0.0;
  double parameter2 = 0.0;
};

}  // namespace InputData
