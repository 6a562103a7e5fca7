#include "classes/Level1b/Measurement/GenericMeasurement.h"

#include <algorithm>
#include <string>

#include "classes/Generic/GenericException.h"

namespace Level1b {

namespace {
const char* const LOGGER_NAME = "Level1b.Measurement.GenericMeasurement";
const char* const REVISION = "$Revision: 7245 $_";
const char* const SOURCE_PATH = "src/classes/Level1b/Measurement/GenericMeasurement";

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

void check(bool condition, const AssertSite& site) {
  if (!condition) Generic::raiseAssertion(SOURCE_PATH, site.line, site.expression);
}

[[noreturn]] void raiseInvalid(const ErrorSite& site, const std::string& description) {
  throw Generic::InvalidL1FileException(LOGGER_NAME, Generic::errorNumber(REVISION, SOURCE_PATH, site.raiseLine),
                                        description, site.action);
}

// The byte as two's complement, without relying on the implementation's narrowing.
signed char asSigned(unsigned char byte) {
  return static_cast<signed char>(byte < 128 ? static_cast<int>(byte) : static_cast<int>(byte) - 256);
}

double bigEndian16(const unsigned char* bytes) { return static_cast<double>((bytes[0] << 8) | bytes[1]); }

double bigEndian24(const unsigned char* bytes) {
  return static_cast<double>((static_cast<std::uint32_t>(bytes[0]) << 16) | (bytes[1] << 8) | bytes[2]);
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

// A pixel check passes only for a valid channel, so signal.getNoOfPixels() always finds channel 0.
double GenericMeasurement::getSignal(int channel, int pixel) const {
  check(inSignalBounds(signal, channel) && pixel >= 0 && pixel < signal.getNoOfPixels(), GET_SIGNAL);
  return signal(static_cast<std::uint16_t>(channel), static_cast<std::uint16_t>(pixel));
}

unsigned char GenericMeasurement::getStraylightValue(int channel, int pixel) const {
  check(inSignalBounds(signal, channel) && pixel >= 0 && pixel < signal.getNoOfPixels(), GET_STRAYLIGHT_VALUE);
  return straylightValues(static_cast<std::uint16_t>(channel), static_cast<std::uint16_t>(pixel));
}

unsigned char GenericMeasurement::getStraylightScale(int channel) const {
  check(inSignalBounds(signal, channel), GET_STRAYLIGHT_SCALE);
  return straylightScale[static_cast<std::size_t>(channel)];
}

signed char GenericMeasurement::getMemoryEffectValue(int channel, int pixel) const {
  check(inSignalBounds(signal, channel) && pixel >= 0 && pixel < signal.getNoOfPixels(), GET_MEMORY_EFFECT_VALUE);
  return memoryEffectValues(static_cast<std::uint16_t>(channel), static_cast<std::uint16_t>(pixel));
}

void GenericMeasurement::setSignal(int channel, int pixel, double value) {
  check(inSignalBounds(signal, channel) && pixel >= 0 && pixel < signal.getNoOfPixels(), SET_SIGNAL);
  signal[static_cast<std::uint16_t>(channel)][static_cast<std::size_t>(pixel)] = value;
}

void GenericMeasurement::setStraylightScale(int channel, unsigned char value) {
  check(inSignalBounds(signal, channel), SET_STRAYLIGHT_SCALE);
  straylightScale[static_cast<std::size_t>(channel)] = value;
}

void GenericMeasurement::setNoOfRedGrassFlags(std::uint16_t n) { redGrassFlag.resize(n, 0); }

void GenericMeasurement::setRedGrassFlag(std::uint16_t index, unsigned char flag) {
  check(index < redGrassFlag.size(), SET_RED_GRASS_FLAG);
  redGrassFlag[index] = flag;
}

void GenericMeasurement::readCluster(const ByteBuffer* buffer, std::uint32_t& offset, std::uint16_t channel,
                                     std::uint16_t firstPixel, std::uint16_t lastPixel, int dataType) {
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
    raiseInvalid(PIXELS_OUTSIDE_CHANNEL, PIXELS_OUTSIDE_CHANNEL.description + std::to_string(firstPixel) + " to " +
                                             std::to_string(lastPixel) + " lie outside the " +
                                             std::to_string(channelPixels) + " pixels of channel " +
                                             std::to_string(channel) + " (from 0)");
  }
  const std::uint32_t pixels = static_cast<std::uint32_t>(lastPixel - firstPixel) + 1;
  const std::uint64_t bytes = static_cast<std::uint64_t>(pixels) * BYTES_PER_PIXEL[dataType];
  if (static_cast<std::uint64_t>(offset) + bytes > buffer->size()) {
    raiseInvalid(CLUSTER_PAST_BUFFER, CLUSTER_PAST_BUFFER.description + std::to_string(channel) + " (from 0), pixels " +
                                          std::to_string(firstPixel) + " to " + std::to_string(lastPixel) +
                                          ", needs " + std::to_string(bytes) + " bytes at offset " +
                                          std::to_string(offset) + " of a " + std::to_string(buffer->size()) +
                                          "-byte buffer");
  }

  // Every byte of the cluster is inside the buffer and every pixel inside the channel from here on.
  const unsigned char* in = buffer->data() + offset;
  const std::size_t end = static_cast<std::size_t>(lastPixel) + 1;
  switch (dataType) {
    case MEMORY_EFFECT_16_BIT:
      for (std::size_t p = firstPixel; p < end; ++p, in += 4) {
        (*memory)[p] = asSigned(in[0]);
        counts[p] = bigEndian16(in + 1);
        straylight[p] = in[3];
      }
      break;
    case MEMORY_EFFECT_24_BIT:
      for (std::size_t p = firstPixel; p < end; ++p, in += 5) {
        (*memory)[p] = asSigned(in[0]);
        counts[p] = bigEndian24(in + 1);
        straylight[p] = in[4];
      }
      break;
    case STRAYLIGHT_16_BIT:
      for (std::size_t p = firstPixel; p < end; ++p, in += 3) {
        straylight[p] = in[0];
        counts[p] = bigEndian16(in + 1);
      }
      break;
    default:  // STRAYLIGHT_24_BIT
      for (std::size_t p = firstPixel; p < end; ++p, in += 4) {
        straylight[p] = in[0];
        counts[p] = bigEndian24(in + 1);
      }
      break;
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
