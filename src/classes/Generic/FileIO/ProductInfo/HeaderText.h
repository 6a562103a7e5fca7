#pragma once

#include <cstdint>
#include <string>

#include "utilities/General/Util.h"

// Helpers of the product header codec: fixed-width text lines written into a header buffer, and texts and
// numbers taken from fixed positions of one.
namespace Generic {
namespace HeaderText {

// Formats into the buffer at offset as snprintf does with the given size: at most size - 1 characters and a
// terminating NUL. Returns the number of characters the full formatting produced, which the caller compares
// with its line's width. The caller has checked that offset + size lies inside the buffer.
int format(ByteBuffer* buffer, std::uint32_t offset, std::uint32_t size, const char* fmt, ...)
    __attribute__((format(printf, 4, 5)));

// Stores the line feed as the last of size bytes, then raises the caller's assertion unless the formatting
// produced exactly size - 1 characters.
void endLine(ByteBuffer* buffer, std::uint32_t offset, std::uint32_t size, int produced, const char* sourcePath,
             int line, const char* expression);

// Blanks from offset on and a line feed as the last of size bytes.
void blankLine(ByteBuffer* buffer, std::uint32_t offset, std::uint32_t size);

// length bytes from offset; the caller has checked that they lie inside the buffer.
std::string text(const ByteBuffer* buffer, std::uint32_t offset, std::uint32_t length);

// The number parsers read the decimal number that starts at `start` as the C library does (leading white
// space, optional sign, digits up to the first other byte), but only within the bytes [start, end) of the
// buffer: callers pass the end of the number's line, so a parse never runs into the next line or past the
// buffer.

struct SignedValue {
  std::int32_t value;
  int error;  // errno of the parse: ERANGE when the number does not fit 32 bits and value is clamped
};
// A signed long of 32 bits: out-of-range numbers clamp to the smallest or largest value with ERANGE.
SignedValue parseLong(const ByteBuffer* buffer, std::uint32_t start, std::uint32_t end);
std::int32_t parseSigned32(const ByteBuffer* buffer, std::uint32_t start, std::uint32_t end);
// An unsigned long of 32 bits: a minus sign negates modulo 2^32, an out-of-range number gives 2^32 - 1.
std::uint32_t parseUnsigned32(const ByteBuffer* buffer, std::uint32_t start, std::uint32_t end);
std::uint64_t parseUnsigned64(const ByteBuffer* buffer, std::uint32_t start, std::uint32_t end);
// A decimal number as readDecimal (utilities/General/Util.h) reads it; "+.281903" reads as 0.281903.
double parseDouble(const ByteBuffer* buffer, std::uint32_t start, std::uint32_t end);

}  // namespace HeaderText
}  // namespace Generic
