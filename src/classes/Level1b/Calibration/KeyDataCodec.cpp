/*
 * Turns stretches of a big-endian byte buffer into the members of the key data records. A record's
 * read first has its full extent checked once, then calls the field readers one after another;
 * they share a running offset, which each leaves just behind the bytes it took.
 */
#include "classes/Level1b/Calibration/KeyDataCodec.h"

#include "classes/Generic/GenericException.h"

namespace Level1b {

void requireWholeRecord(const ByteBuffer& buffer, std::uint32_t offset, std::uint64_t recordSize,
                        const Generic::UnitName& unit, const Generic::ErrorSite& site) {
  // Comparing first keeps the unsigned subtraction from wrapping when offset lies past the end.
  // With 100 bytes and offset 90, left is 10, so a 182-byte record is refused.
  const std::uint64_t left = offset < buffer.size() ? buffer.size() - offset : 0;
  if (recordSize <= left) return;
  Generic::raiseInvalidL1File(unit, site,
                              "offset " + std::to_string(offset) + ", " + std::to_string(left) + " bytes left, " +
                                  std::to_string(recordSize) + " bytes expected");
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

std::string readChars(const ByteBuffer& buffer, std::uint32_t& offset, std::uint32_t width) {
  const std::string text(reinterpret_cast<const char*>(buffer.data() + offset), width);
  offset += width;
  return text;
}

bool readFlag(const ByteBuffer& buffer, std::uint32_t& offset) { return buffer[offset++] == 't'; }

}  // namespace Level1b
