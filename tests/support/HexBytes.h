#pragma once

#include <sstream>
#include <string>

#include "utilities/General/Util.h"

namespace PelvaneTest {

// "00 0A FF" -> {0x00, 0x0A, 0xFF}: golden bytes written as hex pairs.
inline ByteBuffer hex(const std::string& text) {
  ByteBuffer bytes;
  std::istringstream in(text);
  std::string byte;
  while (in >> byte) bytes.push_back(static_cast<unsigned char>(std::stoul(byte, nullptr, 16)));
  return bytes;
}

}  // namespace PelvaneTest
