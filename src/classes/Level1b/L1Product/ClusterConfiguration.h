#pragma once

#include <cstdint>

#include "utilities/General/Util.h"  // ByteBuffer

namespace Level1b {

// One 17-byte entry of a STATES record's cluster table: a run of adjacent pixels of one channel read out
// with one integration time. A plain value; the channel counts from 1 as in the file.
class ClusterConfiguration {
 public:
  static constexpr std::uint32_t ENTRY_SIZE = 17;

  // Id and channel start as the character '0' (value 48), everything else as 0.
  ClusterConfiguration();

  // Decodes the entry at offset, advances offset by 17, then checks the ranges; a value out of range
  // raises Generic::InvalidL1FileException and the entry keeps what it decoded.
  void read(const ByteBuffer* buffer, std::uint32_t& offset);

  // The readout rule of the calibration steps, the level-1c writer and the retrieval export. Measurement i
  // of a state has the counter (i + 1) x the state's shortest integration time (1/16 s); the cluster is read
  // out in the measurements whose counter is a multiple of its period, floor(coAdding x max(1/16 s, PET) x
  // 16 + 0.5). A period of 0 (co-adding 0) or one beyond 16 bits (an absurd exposure time) gives 0: the
  // cluster is never read out.
  std::uint16_t getReadoutPeriod() const;
  bool isReadOutAt(std::uint32_t counter) const;

  std::uint8_t clusterId;
  std::uint8_t channel;
  std::uint16_t startPixel;
  std::uint16_t length;
  double pixelExposureTime;
  std::uint16_t integrationTime;  // 1/16 s
  std::uint16_t coAdding;
  std::uint16_t readoutsPerDsr;
  int dataType;  // sign-extended from the file's signed byte
};

}  // namespace Level1b
