#pragma once

#include <cstdint>
#include <vector>

#include "classes/Generic/Container/ChannelVector.h"
#include "utilities/General/Util.h"

namespace Level1b {

// One LEAKAGE_VARIABLE record: the dark arrays valid at one orbit phase. Members in record order.
class LeakageVariable {
 public:
  static constexpr std::uint32_t RECORD_SIZE = 90228;
  // Channels of the variable-leakage arrays: channel k holds detector channel 6 + k.
  static constexpr std::uint16_t VARIABLE_CHANNELS = 3;

  LeakageVariable();

  // Decodes one record at the running offset and advances it by RECORD_SIZE; every member is replaced. A
  // record that does not lie wholly inside the buffer is refused with Generic::InvalidL1FileException
  // before anything changes.
  void read(const ByteBuffer& buffer, std::uint32_t& offset);

  double orbitPhase;
  std::vector<double> valuesA;  // no step reads it
  Generic::ChannelVector<double> variableLeakage;
  Generic::ChannelVector<double> variableLeakageError;
  Generic::ChannelVector<double> strayLeakage;
  Generic::ChannelVector<double> strayLeakageError;
  std::vector<double> valuesB;  // no step reads valuesB to valuesE
  std::vector<double> valuesC;
  std::vector<double> valuesD;
  std::vector<double> valuesE;
};

}  // namespace Level1b
