#pragma once

#include <cstdint>
#include <vector>

#include "classes/Generic/Container/ChannelVector.h"
#include "utilities/General/Util.h"

namespace Level1b {

// The ERRORS_ON_KEY_DATA record: nine per-pixel error arrays, kept but read by no step.
class KeyDataErrors {
 public:
  static constexpr std::uint32_t ARRAYS = 9;
  static constexpr std::uint32_t RECORD_SIZE = 294912;

  // Nine 8-channel arrays of zeros.
  KeyDataErrors();

  // Decodes one record at the running offset and advances it by RECORD_SIZE. A record that does not lie
  // wholly inside the buffer is refused with Generic::InvalidL1FileException before anything changes.
  void read(const ByteBuffer& buffer, std::uint32_t& offset);

  // In record order.
  std::vector<Generic::ChannelVector<double>> errorArrays;
};

}  // namespace Level1b
