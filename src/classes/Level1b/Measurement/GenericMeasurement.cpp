#include "classes/Level1b/Measurement/GenericMeasurement.h"

#include <algorithm>
#include <string>

#include "classes/Generic/GenericException.h"

namespace Level1b {

namespace {
const Generic::UnitName UNIT{"Level1b.Measurement.GenericMeasurement", "$Revision: 7245 $_",
                             "src/classes/Level1b/Measurement/GenericMeasurement"};

const char* const EXPR_CHANNEL_PIXEL = "_channel < signal.getNoOfChannels() && _pixel < signal.getNoOfPixels()";
const char* const EXPR_CHANNEL = "_channel < signal.getNoOfChannels()";
const char* const EXPR_RED_GRASS = "_redGrassFlag < redGrassFlag.size()";
using Generic::AssertSite;
const AssertSite GET_SIGNAL{208, EXPR_CHANNEL_PIXEL};
const AssertSite GET_STRAYLIGHT_VALUE{223, EXPR_CHANNEL_PIXEL};
const AssertSite GET_STRAYLIGHT_SCALE{235, EXPR_CHANNEL};
const AssertSite GET_MEMORY_EFFECT_VALUE{250, EXPR_CHANNEL_PIXEL};
const AssertSite SET_SIGNAL{309, EXPR_CHANNEL_PIXEL};
const AssertSite SET_STRAYLIGHT_SCALE{338, EXPR_CHANNEL};
const AssertSite SET_RED_GRASS_FLAG{367, EXPR_RED_GRASS};

// Checks of our own in readCluster, raised without a record (log line 0); the description is completed
// with the numbers, as marked.
using Generic::ErrorSite;
using Generic::SEVERITY_ERROR;
// "Cluster pixels <first> to <last> lie outside the <n> pixels of channel <c> (from 0)"
const ErrorSite PIXELS_OUTSIDE_CHANNEL{0, 431, SEVERITY_ERROR, "Cluster pixels ", "Check input file."};
// "Cluster of channel <c> (from 0), pixels <first> to <last>, needs <n> bytes at offset <o> of a
// <size>-byte buffer"
const ErrorSite CLUSTER_PAST_BUFFER{0, 437, SEVERITY_ERROR, "Cluster of channel ", "Check input file."};

// Pixel data types of the cluster table.
const int MEMORY_EFFECT_16_BIT = 1;  // memory effect, 16-bit signal, straylight
const int MEMORY_EFFECT_24_BIT = 2;  // memory effect, 24-bit signal, straylight
const int STRAYLIGHT_16_BIT = 3;     // straylight, 16-bit signal
const int STRAYLIGHT_24_BIT = 4;     // straylight, 24-bit signal
const std::uint32_t BYTES_PER_PIXEL[5] = {0, 4, 5, 3, 4};

bool inSignalBounds(const Generic::ChannelVector<double>& signal, int channel) {
  return channel >= 0 && channel < signal.getNoOfChannels();
}

// A pixel check passes only for a valid channel, so signal.getNoOfPixels() always finds channel 0.
bool inPixelBounds(const Generic::ChannelVector<double>& signal, int channel, int pixel) {
  return inSignalBounds(signal, channel) && pixel >= 0 && pixel < signal.getNoOfPixels();
}

// The run check of both signal runs, failing with the accessor's assertion of the site.
void checkSignalRun(const Generic::ChannelVector<double>& signal, int channel, int end, const AssertSite& site) {
  Generic::check(inSignalBounds(signal, channel) && end >= 0 && end <= signal.getNoOfPixels() &&
                     static_cast<std::size_t>(end) <= signal[static_cast<std::uint16_t>(channel)].size(),
                 UNIT.sourcePath, site);
}

// The byte as two's complement, without relying on the implementation's narrowing.
signed char asSigned(unsigned char byte) {
  return static_cast<signed char>(byte < 128 ? static_cast<int>(byte) : static_cast<int>(byte) - 256);
}

// The pixel loops work on plain pointers that alias nothing else, so that the compiler keeps the values in
// registers and can vectorise; a store through a container's char element could alias anything. A pixel of
// PIXEL_BYTES holds the memory-effect byte (types 1 and 2) or the straylight byte (types 3 and 4), the
// big-endian signal of 2 or 3 bytes, and then the straylight byte (types 1 and 2).
template <std::uint32_t PIXEL_BYTES, bool WITH_MEMORY_EFFECT>
void decodeRun(const unsigned char* __restrict in, std::uint32_t pixels, double* __restrict counts,
               unsigned char* __restrict straylight, signed char* __restrict memory) {
  constexpr std::uint32_t SIGNAL_BYTES = PIXEL_BYTES - (WITH_MEMORY_EFFECT ? 2 : 1);
  constexpr std::uint32_t STRAYLIGHT_AT = WITH_MEMORY_EFFECT ? PIXEL_BYTES - 1 : 0;
  for (std::uint32_t p = 0; p < pixels; ++p) {
    const unsigned char* pixel = in + static_cast<std::size_t>(p) * PIXEL_BYTES;
    if (WITH_MEMORY_EFFECT) memory[p] = asSigned(pixel[0]);
    std::uint32_t value = static_cast<std::uint32_t>(pixel[1]) << 8 | pixel[2];
    if (SIGNAL_BYTES == 3) value = value << 8 | pixel[3];
    counts[p] = static_cast<double>(value);
    straylight[p] = pixel[STRAYLIGHT_AT];
  }
}

void decodePixels(const unsigned char* in, std::uint32_t pixels, int dataType, double* counts,
                  unsigned char* straylight, signed char* memory) {
  switch (dataType) {
    case MEMORY_EFFECT_16_BIT:
      decodeRun<4, true>(in, pixels, counts, straylight, memory);
      break;
    case MEMORY_EFFECT_24_BIT:
      decodeRun<5, true>(in, pixels, counts, straylight, memory);
      break;
    case STRAYLIGHT_16_BIT:
      decodeRun<3, false>(in, pixels, counts, straylight, memory);
      break;
    default:  // STRAYLIGHT_24_BIT
      decodeRun<4, false>(in, pixels, counts, straylight, memory);
      break;
  }
}
}  // namespace

GenericMeasurement::GenericMeasurement()
    : signal(Generic::NR_OF_CHANNELS),
      straylightValues(Generic::NR_OF_CHANNELS),
      straylightScale(Generic::NR_OF_CHANNELS, 0),
      memoryEffectValues(Generic::NR_OF_CHANNELS),
      viewFlag(0),
      readoutFlag(0) {}

GenericMeasurement::~GenericMeasurement() = default;

double GenericMeasurement::getSignal(int channel, int pixel) const {
  Generic::check(inPixelBounds(signal, channel, pixel), UNIT.sourcePath, GET_SIGNAL);
  return signal(static_cast<std::uint16_t>(channel), static_cast<std::uint16_t>(pixel));
}

unsigned char GenericMeasurement::getStraylightValue(int channel, int pixel) const {
  Generic::check(inPixelBounds(signal, channel, pixel), UNIT.sourcePath, GET_STRAYLIGHT_VALUE);
  return straylightValues(static_cast<std::uint16_t>(channel), static_cast<std::uint16_t>(pixel));
}

unsigned char GenericMeasurement::getStraylightScale(int channel) const {
  Generic::check(inSignalBounds(signal, channel), UNIT.sourcePath, GET_STRAYLIGHT_SCALE);
  return straylightScale[static_cast<std::size_t>(channel)];
}

signed char GenericMeasurement::getMemoryEffectValue(int channel, int pixel) const {
  Generic::check(inPixelBounds(signal, channel, pixel), UNIT.sourcePath, GET_MEMORY_EFFECT_VALUE);
  return memoryEffectValues(static_cast<std::uint16_t>(channel), static_cast<std::uint16_t>(pixel));
}

void GenericMeasurement::setSignal(int channel, int pixel, double value) {
  Generic::check(inPixelBounds(signal, channel, pixel), UNIT.sourcePath, SET_SIGNAL);
  signal[static_cast<std::uint16_t>(channel)][static_cast<std::size_t>(pixel)] = value;
}

// A channel shorter than channel 0 fails too, so that the run never reaches past its own storage.
double* GenericMeasurement::getSignalRun(int channel, int end) {
  checkSignalRun(signal, channel, end, SET_SIGNAL);
  return signal[static_cast<std::uint16_t>(channel)].data();
}

const double* GenericMeasurement::getSignalRun(int channel, int end) const {
  checkSignalRun(signal, channel, end, GET_SIGNAL);
  return signal[static_cast<std::uint16_t>(channel)].data();
}

const signed char* GenericMeasurement::getMemoryEffectRun(int channel, int end) const {
  Generic::check(inSignalBounds(signal, channel) && end >= 0 && end <= signal.getNoOfPixels() &&
                     static_cast<std::size_t>(channel) < memoryEffectValues.size() &&
                     static_cast<std::size_t>(end) <= memoryEffectValues[static_cast<std::uint16_t>(channel)].size(),
                 UNIT.sourcePath, GET_MEMORY_EFFECT_VALUE);
  return memoryEffectValues[static_cast<std::uint16_t>(channel)].data();
}

void GenericMeasurement::setStraylightScale(int channel, unsigned char value) {
  Generic::check(inSignalBounds(signal, channel), UNIT.sourcePath, SET_STRAYLIGHT_SCALE);
  straylightScale[static_cast<std::size_t>(channel)] = value;
}

void GenericMeasurement::setNoOfRedGrassFlags(std::uint16_t n) { redGrassFlag.resize(n, 0); }

void GenericMeasurement::setRedGrassFlag(std::uint16_t index, unsigned char flag) {
  Generic::check(index < redGrassFlag.size(), UNIT.sourcePath, SET_RED_GRASS_FLAG);
  redGrassFlag[index] = flag;
}

void GenericMeasurement::readCluster(const ByteBuffer* buffer, std::uint32_t& offset, std::uint16_t channel,
                                     std::uint16_t firstPixel, std::uint16_t lastPixel, int dataType, bool decode) {
  if (dataType < MEMORY_EFFECT_16_BIT || dataType > STRAYLIGHT_24_BIT) return;
  if (firstPixel > lastPixel) return;

  // The channel accesses assert the channel before any byte is consumed.
  const bool withMemoryEffect = dataType == MEMORY_EFFECT_16_BIT || dataType == MEMORY_EFFECT_24_BIT;
  std::vector<signed char>* memory = withMemoryEffect ? &memoryEffectValues[channel] : nullptr;
  std::vector<unsigned char>& straylight = straylightValues[channel];
  std::vector<double>& counts = signal[channel];

  // The cluster table bounds start and length separately, not their sum.
  std::size_t channelPixels = std::min(counts.size(), straylight.size());
  if (memory != nullptr) channelPixels = std::min(channelPixels, memory->size());
  if (lastPixel >= channelPixels) {
    Generic::raiseInvalidL1File(UNIT, PIXELS_OUTSIDE_CHANNEL,
                                std::to_string(firstPixel) + " to " + std::to_string(lastPixel) + " lie outside the " +
                                    std::to_string(channelPixels) + " pixels of channel " + std::to_string(channel) +
                                    " (from 0)");
  }
  const std::uint32_t pixels = static_cast<std::uint32_t>(lastPixel - firstPixel) + 1;
  const std::uint64_t bytes = static_cast<std::uint64_t>(pixels) * BYTES_PER_PIXEL[dataType];
  if (static_cast<std::uint64_t>(offset) + bytes > buffer->size()) {
    Generic::raiseInvalidL1File(UNIT, CLUSTER_PAST_BUFFER,
                                std::to_string(channel) + " (from 0), pixels " + std::to_string(firstPixel) + " to " +
                                    std::to_string(lastPixel) + ", needs " + std::to_string(bytes) +
                                    " bytes at offset " + std::to_string(offset) + " of a " +
                                    std::to_string(buffer->size()) + "-byte buffer");
  }

  // Every byte of the cluster is inside the buffer and every pixel inside the channel from here on.
  if (decode) {
    decodePixels(buffer->data() + offset, pixels, dataType, counts.data() + firstPixel,
                 straylight.data() + firstPixel, memory != nullptr ? memory->data() + firstPixel : nullptr);
  }
  offset += static_cast<std::uint32_t>(bytes);
}

void GenericMeasurement::extractChannel(GenericMeasurement& target, std::uint16_t channel) const {
  target.redGrassFlag = redGrassFlag;
  target.viewFlag = viewFlag;
  target.readoutFlag = readoutFlag;
  // The const channel accesses assert the channel before anything else of the target changes.
  const std::vector<double>& counts = signal[channel];
  const std::vector<unsigned char>& straylight = straylightValues[channel];
  const std::vector<signed char>& memory = memoryEffectValues[channel];
  target.signal.assign(1, counts);
  target.straylightValues.assign(1, straylight);
  target.memoryEffectValues.assign(1, memory);
  target.straylightScale.assign(1, straylightScale[channel]);
  target.time = time;
}

}  // namespace Level1b
