#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "utilities/General/Util.h"

namespace PelvaneTest {

// Big-endian values placed at byte offsets of a test buffer, written byte by byte here and not through the
// library's codec, so that a codec fault cannot hide in a test of a decoder.
inline void putU8(ByteBuffer& bytes, std::size_t offset, std::uint8_t value) { bytes.at(offset) = value; }

inline void putU16(ByteBuffer& bytes, std::size_t offset, std::uint16_t value) {
  putU8(bytes, offset, static_cast<std::uint8_t>(value >> 8));
  putU8(bytes, offset + 1, static_cast<std::uint8_t>(value));
}

inline void putU32(ByteBuffer& bytes, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) putU8(bytes, offset + i, static_cast<std::uint8_t>(value >> (24 - 8 * i)));
}

inline void putFloat(ByteBuffer& bytes, std::size_t offset, float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  putU32(bytes, offset, bits);
}

inline void putDouble(ByteBuffer& bytes, std::size_t offset, double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  putU32(bytes, offset, static_cast<std::uint32_t>(bits >> 32));
  putU32(bytes, offset + 4, static_cast<std::uint32_t>(bits));
}

inline void putText(ByteBuffer& bytes, std::size_t offset, const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) putU8(bytes, offset + i, static_cast<std::uint8_t>(text[i]));
}

// The same values read back from a written record, byte by byte.
inline std::uint32_t u32At(const ByteBuffer& bytes, std::size_t offset) {
  return static_cast<std::uint32_t>(bytes.at(offset)) << 24 | static_cast<std::uint32_t>(bytes.at(offset + 1)) << 16 |
         static_cast<std::uint32_t>(bytes.at(offset + 2)) << 8 | bytes.at(offset + 3);
}

inline std::uint16_t u16At(const ByteBuffer& bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes.at(offset) << 8 | bytes.at(offset + 1));
}

inline float floatAt(const ByteBuffer& bytes, std::size_t offset) {
  const std::uint32_t bits = u32At(bytes, offset);
  float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The float of an 8 x 1024 array at channel c (0-based) and pixel p, arrays starting at offset.
inline std::size_t arrayCell(std::size_t offset, std::size_t c, std::size_t p) { return offset + 4 * (1024 * c + p); }

}  // namespace PelvaneTest
