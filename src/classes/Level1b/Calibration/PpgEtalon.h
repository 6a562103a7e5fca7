#pragma once

#include <cstdint>

#include "classes/Generic/Container/ChannelVector.h"
#include "utilities/General/Util.h"

namespace Level1b {

// The PPG_ETALON record: pixel-to-pixel gain and etalon factors and one flag byte per pixel.
class PpgEtalon {
 public:
  static constexpr std::uint32_t RECORD_SIZE = 139264;

  // Zero factors and flags: a product without the data set keeps them.
  PpgEtalon();

  // Decodes the record at byte 0 of the data set's buffer; every member is replaced. A buffer shorter than
  // the record is refused with Generic::InvalidL1FileException before anything changes.
  void read(const ByteBuffer& buffer);

  Generic::ChannelVector<double> ppgFactor;     // the signal is divided by it
  Generic::ChannelVector<double> etalonFactor;  // the signal is divided by it
  Generic::ChannelVector<double> arrayC;        // no step reads it
  Generic::ChannelVector<double> arrayD;        // no step reads it
  Generic::ChannelVector<unsigned char> pixelFlags;
};

}  // namespace Level1b
