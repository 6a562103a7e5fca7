#pragma once

#include <cstdint>
#include <vector>

#include "classes/Generic/Container/ChannelVector.h"
#include "utilities/General/Util.h"

namespace Level1b {

// The LEAKAGE_CONSTANT record: the per-pixel dark arrays that do not depend on the orbit. The record puts
// the two lists before noise; the members keep the arrays together.
class LeakageConstant {
 public:
  static constexpr std::uint32_t RECORD_SIZE = 163952;

  // Five 8-channel arrays of zeros, two lists of 14 zeros.
  LeakageConstant();

  // Decodes the record at byte 0 of the data set's buffer; every member is replaced. A buffer shorter than
  // the record is refused with Generic::InvalidL1FileException before anything changes.
  void read(const ByteBuffer& buffer);

  Generic::ChannelVector<double> darkOffset;
  Generic::ChannelVector<double> darkOffsetError;
  Generic::ChannelVector<double> darkRate;
  Generic::ChannelVector<double> darkRateError;
  Generic::ChannelVector<double> noise;
  std::vector<double> valuesA;  // no step reads it
  std::vector<double> valuesB;  // no step reads it
};

}  // namespace Level1b
