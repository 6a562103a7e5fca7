#pragma once

#include <cstdint>
#include <vector>

#include "classes/Generic/Container/ChannelVector.h"
#include "classes/Generic/DateTime/DateTime.h"
#include "utilities/General/Util.h"

namespace Level1b {

// One readout of a state: the detector data of all channels at one readout time. Channels and
// pixels count from 0.
class GenericMeasurement {
 public:
  // Eight channels of 1024 zeros, eight zero scale bytes, no red-grass flags, the current local time.
  GenericMeasurement();
  GenericMeasurement(const GenericMeasurement& other) = default;
  GenericMeasurement& operator=(const GenericMeasurement& other) = default;
  virtual ~GenericMeasurement();

  // The accessors bound the channel by the channel count of signal and the pixel by the pixel count
  // of channel 0 of signal.
  double getSignal(int channel, int pixel) const;
  unsigned char getStraylightValue(int channel, int pixel) const;
  unsigned char getStraylightScale(int channel) const;
  signed char getMemoryEffectValue(int channel, int pixel) const;
  void setSignal(int channel, int pixel, double value);
  // Pixels 0 to end - 1 of a channel, for the loops of the calibration steps over a cluster: the range is
  // checked once, with the assertion getSignal and setSignal raise for a pixel outside it.
  double* getSignalRun(int channel, int end);
  // The same for reading, with the assertion of getSignal.
  const double* getSignalRun(int channel, int end) const;
  const signed char* getMemoryEffectRun(int channel, int end) const;
  void setStraylightScale(int channel, unsigned char value);
  // Keeps the flags up to n; new flags are 0.
  void setNoOfRedGrassFlags(std::uint16_t n);
  void setRedGrassFlag(std::uint16_t index, unsigned char flag);

  // Decodes pixels firstPixel to lastPixel (inclusive) of one cluster readout of the channel at the
  // running offset. Data types 1 to 4 take 4, 5, 3 and 4 bytes a pixel; any other type, or
  // firstPixel > lastPixel, reads nothing. A pixel range beyond the channel or a buffer too short for
  // all pixels raises Generic::InvalidL1FileException before any byte is consumed. Without decode the
  // checks and the offset are the same and the pixels stay as they are.
  void readCluster(const ByteBuffer* buffer, std::uint32_t& offset, std::uint16_t channel, std::uint16_t firstPixel,
                   std::uint16_t lastPixel, int dataType, bool decode = true);

  // Makes target a one-channel copy of the given channel: signals, straylight values and scale,
  // memory-effect values, all red-grass flags, the flag bytes and the readout time.
  void extractChannel(GenericMeasurement& target, std::uint16_t channel) const;

  // Raw unsigned counts after reading; the calibration steps rewrite them.
  Generic::ChannelVector<double> signal;
  Generic::ChannelVector<unsigned char> straylightValues;
  // One per channel.
  std::vector<unsigned char> straylightScale;
  Generic::ChannelVector<signed char> memoryEffectValues;
  // One per cluster of the state, in cluster-table order.
  std::vector<unsigned char> redGrassFlag;
  unsigned char viewFlag;
  unsigned char readoutFlag;
  Generic::DateTime time;
};

}  // namespace Level1b
