#include "classes/InputData/Orbit/L1bSlitFuncParam.h"

#include <iomanip>

namespace InputData {

// Logger name "InputData.Orbit.SlitFuncParam". The unit raises nothing of its own: a short record fails
// in the codec.
namespace {
// Slit-function record: 11 bytes, big-endian, fields in file order.
constexpr std::uint32_t OFF_PIXEL_ID = 0;    // uint16  channel index x 1024 + pixel in the channel
constexpr std::uint32_t OFF_TYPE = 2;        // uint8   slit-function type
constexpr std::uint32_t OFF_PARAMETER1 = 3;  // float   first parameter
constexpr std::uint32_t OFF_PARAMETER2 = 7;  // float   second parameter
static_assert(OFF_TYPE == OFF_PIXEL_ID + 2 && OFF_PARAMETER1 == OFF_TYPE + 1 && OFF_PARAMETER2 == OFF_PARAMETER1 + 4,
              "fields follow each other");
static_assert(OFF_PARAMETER2 + 4 == L1bSlitFuncParam::RECORD_SIZE, "fields must fill the record");
}  // namespace

void L1bSlitFuncParam::read(const ByteBuffer& buffer, std::uint32_t& offset) {
  // Each field is stored as soon as it is decoded, so a short buffer leaves the earlier ones set.
  Generic::readValue(&buffer, offset, pixelId);
  std::uint8_t typeByte = 0;
  type = Generic::readValue(&buffer, offset, typeByte);
  float value = 0.0f;
  parameter1 = Generic::readValue(&buffer, offset, value);
  parameter2 = Generic::readValue(&buffer, offset, value);
}

void L1bSlitFuncParam::print(std::ostream& out) const {
  const std::ios::fmtflags saved = out.flags();
  out << std::right << std::setw(5) << pixelId << std::setw(8) << wavelength << std::setw(3) << type << std::setw(8)
      << parameter1 << std::setw(8) << parameter2 << std::endl;
  out.flags(saved);
}

}  // namespace InputData
