/*
 * Writes fixed-width header lines and reads numbers back from fixed positions. A line is made in
 * two steps: format leaves a NUL in the last byte, then endLine puts the line feed over it and
 * checks the width. The number parsers share field, which copies the bounded bytes out first,
 * because the C parsers themselves know no end but a NUL or a foreign byte.
 */
#include "classes/Generic/FileIO/ProductInfo/HeaderText.h"

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace Generic {
namespace HeaderText {

namespace {
// The bytes [start, end) cut at the buffer's end, as a terminated string for the C library's parsers.
std::string field(const ByteBuffer* buffer, std::uint32_t start, std::uint32_t end) {
  const std::uint64_t size = buffer->size();
  // In a 100-byte buffer the range [96, 120) yields the four bytes from 96, and [110, 120) yields
  // an empty string, which the integer parsers read as 0.
  const std::uint64_t last = end < size ? end : size;
  const std::uint64_t first = start < last ? start : last;
  return std::string(reinterpret_cast<const char*>(buffer->data()) + first, static_cast<std::size_t>(last - first));
}
}  // namespace

int format(ByteBuffer* buffer, std::uint32_t offset, std::uint32_t size, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const int produced = std::vsnprintf(reinterpret_cast<char*>(buffer->data()) + offset, size, fmt, args);
  va_end(args);
  return produced;
}

void endLine(ByteBuffer* buffer, std::uint32_t offset, std::uint32_t size, int produced, const char* sourcePath,
             int line, const char* expression) {
  (*buffer)[offset + size - 1] = '\n';
  // The sum is done in long long so that it cannot overflow and a negative result of a failed
  // format still compares unequal. A 41-byte line needs produced to be 40.
  if (static_cast<long long>(produced) + 1 != size) raiseAssertion(sourcePath, line, expression);
}

void blankLine(ByteBuffer* buffer, std::uint32_t offset, std::uint32_t size) {
  // size must be at least 1: size - 1 is unsigned and would wrap.
  std::memset(buffer->data() + offset, ' ', size - 1);
  (*buffer)[offset + size - 1] = '\n';
}

std::string text(const ByteBuffer* buffer, std::uint32_t offset, std::uint32_t length) {
  return std::string(reinterpret_cast<const char*>(buffer->data()) + offset, length);
}

SignedValue parseLong(const ByteBuffer* buffer, std::uint32_t start, std::uint32_t end) {
  const std::string digits = field(buffer, start, end);
  // strtoll sets errno only on failure, so an older value has to be cleared first.
  errno = 0;
  long long value = std::strtoll(digits.c_str(), nullptr, 10);
  int error = errno;
  // "+2147483648" becomes 2147483647 with ERANGE. A number beyond 64 bits arrives already clamped
  // by strtoll and ends the same way.
  if (value > std::numeric_limits<std::int32_t>::max()) {
    value = std::numeric_limits<std::int32_t>::max();
    error = ERANGE;
  } else if (value < std::numeric_limits<std::int32_t>::min()) {
    value = std::numeric_limits<std::int32_t>::min();
    error = ERANGE;
  }
  return SignedValue{static_cast<std::int32_t>(value), error};
}

std::int32_t parseSigned32(const ByteBuffer* buffer, std::uint32_t start, std::uint32_t end) {
  return parseLong(buffer, start, end).value;
}

std::uint32_t parseUnsigned32(const ByteBuffer* buffer, std::uint32_t start, std::uint32_t end) {
  const std::string digits = field(buffer, start, end);
  const char* first = digits.c_str();
  while (std::isspace(static_cast<unsigned char>(*first))) ++first;
  const bool negative = *first == '-';
  errno = 0;
  const unsigned long long parsed = std::strtoull(digits.c_str(), nullptr, 10);
  const std::uint32_t largest = std::numeric_limits<std::uint32_t>::max();
  if (errno == ERANGE) return largest;
  // strtoull has already negated a "-" number modulo 2^64; undo that to see its size.
  const unsigned long long magnitude = negative ? 0ULL - parsed : parsed;
  if (magnitude > largest) return largest;
  const std::uint32_t value = static_cast<std::uint32_t>(magnitude);
  // "-1" has magnitude 1 and gives 4294967295.
  return negative ? 0U - value : value;
}

std::uint64_t parseUnsigned64(const ByteBuffer* buffer, std::uint32_t start, std::uint32_t end) {
  const std::string digits = field(buffer, start, end);
  // No error is reported: a number too large gives 2^64 - 1, and a minus sign negates modulo 2^64.
  return std::strtoull(digits.c_str(), nullptr, 10);
}

double parseDouble(const ByteBuffer* buffer, std::uint32_t start, std::uint32_t end) {
  return readDecimal(field(buffer, start, end));
}

}  // namespace HeaderText
}  // namespace Generic
