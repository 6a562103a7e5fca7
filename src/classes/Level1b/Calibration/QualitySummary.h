#pragma once

#include <cstdint>
#include <vector>

#include "utilities/General/Util.h"

namespace Level1b {

// One SUMMARY_QUALITY record. Kept as read; nothing reads its fields.
class QualitySummary {
 public:
  static constexpr std::uint32_t RECORD_SIZE = 182;

  // Zero values and the flag characters '0'.
  QualitySummary();

  // Decodes one record at the running offset and advances it by RECORD_SIZE; the 13 leading and the 10
  // trailing bytes are skipped. A record that does not lie wholly inside the buffer is refused with
  // Generic::InvalidL1FileException before anything changes.
  void read(const ByteBuffer& buffer, std::uint32_t& offset);

  std::vector<double> channelValuesA;
  std::vector<double> channelValuesB;
  std::uint16_t shortValue;
  std::vector<double> values;
  char flagA;
  char flagB;
  char flagC;
  std::vector<std::uint16_t> shortValues;
};

}  // namespace Level1b
