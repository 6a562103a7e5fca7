#include "classes/Level1b/Calibration/KeyDataCodec.h"

#include "classes/Generic/GenericException.h"

namespace Level1b {

void requireWholeRecord(const ByteBuffer& buffer, std::uint32_t offset, std::uint64_t recordSize,
                        const KeyDataUnit& unit, const Generic::ErrorSite& site) {
  const std::uint64_t left = offset < buffer.size() ? buffer.size() - offset : 0;
  if (recordSize <= left) return;
  throw Generic::InvalidL1FileException(unit.loggerName,
                                        Generic::errorNumber(unit.revision, unit.sourcePath, site.raiseLine),
                                        site.description + std::string("offset ") + std::to_string(offset) + ", " +
                                            std::to_string(left) + " bytes left, " + std::to_string(recordSize) +
                                            " bytes expected",
                                        site.action);
}

void readFloatArrays(const ByteBuffer& buffer, std::uint32_t& offset, std::uint16_t noOfChannels,
                     Generic::ChannelVector<double>& target) {
  Generic::ChannelVector<float> raw(noOfChannels);
  raw.read(&buffer, offset, noOfChannels);
  target = raw;
}

void readFloatList(const ByteBuffer& buffer, std::uint32_t& offset, std::uint32_t count, std::vector<double>& target) {
  std::vector<float> raw(count);
  Generic::readValues(&buffer, offset, count, raw);
  target.assign(raw.begin(), raw.end());
}

double readFloat(const ByteBuffer& buffer, std::uint32_t& offset) {
  float value = 0.0f;
  return Generic::readValue(&buffer, offset, value);
}

void writeFloat(ByteBuffer& buffer, std::uint32_t& offset, double value) {
  // Converting an out-of-range double to float is undefined; the channel arrays are written the same way.
  Generic::writeValue(&buffer, offset, Generic::floatOrZero(value));
}

std::string readChars(const ByteBuffer& buffer, std::uint32_t& offset, std::uint32_t width) {
  const std::string text(reinterpret_cast<const char*>(buffer.data() + offset), width);
  offset += width;
  return text;
}

bool readFlag(const ByteBuffer& buffer, std::uint32_t& offset) { return buffer[offset++] == 't'; }

}  // namespace Level1b
