#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

// A per-pixel loop compiled for AVX2 beside the baseline, the processor's choice taken when the program
// loads; built with -ffp-contract=off, both clones give the same bits.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PELVANE_PIXEL_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define PELVANE_PIXEL_LOOP
#endif

// Raw bytes of one data set or record; the codec reads and writes it at a running offset.
typedef std::vector<unsigned char> ByteBuffer;

// Decimal text of a signed 32-bit integer, as "%d" prints it.
std::string toString(int value);

namespace Generic {

// Product files are big-endian; the target hosts are little-endian. A constant, so that no static
// initialiser can see it unset.
constexpr bool swapBytes = (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);

// Error number of a raise: revision text ("$Revision: 7916 $_"), source path from src/ on, "_", line.
std::string errorNumber(const char* revisionText, const char* sourcePath, int line);

// Assertion text: source path, "_", line, ": failed assertion `", expression, "'".
std::string assertionText(const char* sourcePath, int line, const char* expression);

// A unit as its records and exceptions name it: logger name, revision text ("$Revision: 7916 $_") and
// source path from src/ on. Each unit states it once, at the top of its .cpp.
struct UnitName {
  const char* loggerName;
  const char* revision;
  const char* sourcePath;
};

// Error number of a raise or record of that unit at that line.
std::string errorNumber(const UnitName& unit, int line);

// One failure a unit raises, as a row of the unit's table of error sites: the line of its log record (0:
// none), the line of its raise (0: logged only), severity, description (or its start) and action. A
// description that holds a value reads description, the value, then descriptionEnd.
struct ErrorSite {
  int logLine;
  int raiseLine;
  int severity;
  const char* description;
  const char* action;
  const char* descriptionEnd = "";
};

// One assertion of a unit: the line and the condition as the unit's source states them.
struct AssertSite {
  int line;
  const char* expression;
};

// Throws Generic::AssertException with the assertion text above. Kept out of line so that the
// checks of the hot paths stay small.
[[noreturn]] void raiseAssertion(const char* sourcePath, int line, const char* expression);
[[noreturn]] void raiseAssertion(const char* sourcePath, const AssertSite& site);

// The assertion of the row unless condition holds.
inline void check(bool condition, const char* sourcePath, const AssertSite& site) {
  if (!condition) raiseAssertion(sourcePath, site);
}

// Copies length bytes, reversing their order when swapBytes is set; in place when dest == src.
void* swapCopy(void* dest, const void* src, std::uint16_t length);

// Inline: the codec asks once per value it reads or writes.
inline bool isNanOrInf(double value) { return !std::isfinite(value); }
inline bool isNanOrInf(float value) { return !std::isfinite(value); }

// Half an ulp above the largest float: from here on a double rounds to infinity as a float.
constexpr double FLOAT_OVERFLOW = 0x1.ffffffp+127;

// The double as a float, or 0 for NaN and values beyond the float range: converting those is undefined.
inline float floatOrZero(double value) {
  return value < FLOAT_OVERFLOW && value > -FLOAT_OVERFLOW ? static_cast<float>(value) : 0.0f;
}

// Trims white space of text (a caller's modifiable C string), upper-cases it on request and compares it
// with expected; on a match the trimmed text replaces the caller's.
bool trimAndCompare(char* text, const char* expected, bool toUpper);
// True when the trimmed text (upper-cased on request) is a prefix of reference.
bool trimAndComparePrefix(const char* text, const char* reference, bool toUpper);

// The decimal number at the start of text: leading white space, an optional sign, digits and an optional
// fraction ("+.281903" reads as 0.281903); no digits give 0. Exponents, hexadecimal, "inf" and "nan" are no
// numbers of the product texts: the number ends before them.
double readDecimal(const std::string& text);

namespace CodecDetail {
constexpr const char* SOURCE_PATH = "src/utilities/General/Util";
constexpr int LINE_WRITE = 598;
constexpr int LINE_READ = 352;
constexpr int LINE_READ_RUN_BOUNDS = 410;
constexpr int LINE_READ_RUN_COUNT = 411;
constexpr const char* EXPR_SINGLE = "_offset + sizeof(DataType) <= _buffer->size()";
constexpr const char* EXPR_RUN_BOUNDS = "_offset + _count * sizeof(DataType) <= _buffer->size()";
constexpr const char* EXPR_RUN_COUNT = "_count <= _result.size()";

// Big-endian bytes to a value and back, without a call to swapCopy per field.
template <typename T>
inline void load(const unsigned char* src, T& dest) {
  unsigned char tmp[sizeof(T)];
  if (swapBytes) {
    for (std::size_t i = 0; i < sizeof(T); ++i) tmp[i] = src[sizeof(T) - 1 - i];
  } else {
    std::memcpy(tmp, src, sizeof(T));
  }
  std::memcpy(&dest, tmp, sizeof(T));
}

template <typename T>
inline void store(unsigned char* dest, const T& value) {
  unsigned char tmp[sizeof(T)];
  std::memcpy(tmp, &value, sizeof(T));
  if (swapBytes) {
    for (std::size_t i = 0; i < sizeof(T); ++i) dest[i] = tmp[sizeof(T) - 1 - i];
  } else {
    std::memcpy(dest, tmp, sizeof(T));
  }
}
}  // namespace CodecDetail

// Writes one value at offset; float NaN and infinities are written as +0.0.
template <typename DataType>
inline void writeValue(ByteBuffer* buffer, std::uint32_t& offset, DataType value) {
  static_assert(std::is_arithmetic<DataType>::value, "the codec writes numbers only");
  if (static_cast<std::uint64_t>(offset) + sizeof(DataType) > buffer->size()) {
    raiseAssertion(CodecDetail::SOURCE_PATH, CodecDetail::LINE_WRITE, CodecDetail::EXPR_SINGLE);
  }
  if constexpr (std::is_same<DataType, float>::value) {
    if (isNanOrInf(value)) value = 0.0f;
  }
  CodecDetail::store(buffer->data() + offset, value);
  offset += sizeof(DataType);
}

// Reads one value at offset into destination; float and double NaN and infinities read as +0.0.
template <typename DataType>
inline DataType& readValue(const ByteBuffer* buffer, std::uint32_t& offset, DataType& destination) {
  static_assert(std::is_arithmetic<DataType>::value, "the codec reads numbers only");
  if (static_cast<std::uint64_t>(offset) + sizeof(DataType) > buffer->size()) {
    raiseAssertion(CodecDetail::SOURCE_PATH, CodecDetail::LINE_READ, CodecDetail::EXPR_SINGLE);
  }
  CodecDetail::load(buffer->data() + offset, destination);
  offset += sizeof(DataType);
  if constexpr (std::is_floating_point<DataType>::value) {
    if (isNanOrInf(destination)) destination = 0.0;
  }
  return destination;
}

// Reads a float at offset as a double; NaN and infinities read as 0.
inline double readFloat(const ByteBuffer* buffer, std::uint32_t& offset) {
  float value = 0.0f;
  return readValue(buffer, offset, value);
}

// Reads count values into the first count elements of result; the vector is never resized. Both
// checks come before any byte is read, in 64-bit arithmetic so that a corrupt count cannot wrap.
template <typename DataType>
inline std::vector<DataType>& readValues(const ByteBuffer* buffer, std::uint32_t& offset, std::uint32_t count,
                                         std::vector<DataType>& result) {
  static_assert(std::is_arithmetic<DataType>::value, "the codec reads numbers only");
  if (static_cast<std::uint64_t>(offset) + static_cast<std::uint64_t>(count) * sizeof(DataType) > buffer->size()) {
    raiseAssertion(CodecDetail::SOURCE_PATH, CodecDetail::LINE_READ_RUN_BOUNDS, CodecDetail::EXPR_RUN_BOUNDS);
  }
  if (count > result.size()) {
    raiseAssertion(CodecDetail::SOURCE_PATH, CodecDetail::LINE_READ_RUN_COUNT, CodecDetail::EXPR_RUN_COUNT);
  }
  const unsigned char* src = buffer->data() + offset;
  for (std::size_t i = 0; i < count; ++i, src += sizeof(DataType)) {
    CodecDetail::load(src, result[i]);
    if constexpr (std::is_same<DataType, float>::value) {
      if (isNanOrInf(result[i])) result[i] = 0.0f;
    }
  }
  offset += static_cast<std::uint32_t>(count * sizeof(DataType));
  return result;
}

namespace CodecDetail {
// storeRun of floats, out of line for its clones (the records' bulk).
void storeFloats(unsigned char* __restrict dest, const float* __restrict values, std::size_t count);

// The big-endian bytes of count values at dest, which has room for them. Floats go through their bits, so
// that the loop has no branch and vectorises; an exponent of all ones (NaN, infinity) gives +0.0.
template <typename DataType>
inline void storeRun(unsigned char* __restrict dest, const DataType* __restrict values, std::size_t count,
                     bool inLine = false) {
  if constexpr (std::is_same<DataType, float>::value && sizeof(float) == sizeof(std::uint32_t)) {
    if (!inLine) {
      storeFloats(dest, values, count);
      return;
    }
    constexpr std::uint32_t EXPONENT = 0x7f800000u;
    for (std::size_t i = 0; i < count; ++i) {
      std::uint32_t bits;
      std::memcpy(&bits, &values[i], sizeof bits);
      bits = (bits & EXPONENT) == EXPONENT ? 0u : bits;
      if (swapBytes) {
        // Two 16-bit swaps, high half first: a 32-bit byte swap would not vectorise without SSSE3.
        std::uint16_t high = static_cast<std::uint16_t>(bits >> 16);
        std::uint16_t low = static_cast<std::uint16_t>(bits);
        high = static_cast<std::uint16_t>(high << 8 | high >> 8);
        low = static_cast<std::uint16_t>(low << 8 | low >> 8);
        std::memcpy(dest + i * sizeof bits, &high, sizeof high);
        std::memcpy(dest + i * sizeof bits + sizeof high, &low, sizeof low);
      } else {
        std::memcpy(dest + i * sizeof bits, &bits, sizeof bits);
      }
    }
  } else if constexpr (std::is_integral<DataType>::value && sizeof(DataType) == 2) {
    for (std::size_t i = 0; i < count; ++i) {
      std::uint16_t bits;
      std::memcpy(&bits, &values[i], sizeof bits);
      if (swapBytes) bits = __builtin_bswap16(bits);
      std::memcpy(dest + i * sizeof bits, &bits, sizeof bits);
    }
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      DataType value = values[i];
      if constexpr (std::is_same<DataType, float>::value) {
        if (isNanOrInf(value)) value = 0.0f;
      }
      store(dest + i * sizeof(DataType), value);
    }
  }
}
}  // namespace CodecDetail

// Writes every element in order, as writeValue does one by one: a run that does not fit writes the elements
// that fit before the assertion of the first one that does not.
template <typename DataType>
inline void writeValues(ByteBuffer* buffer, std::uint32_t& offset, const std::vector<DataType>& values) {
  static_assert(std::is_arithmetic<DataType>::value, "the codec writes numbers only");
  const std::uint64_t end = static_cast<std::uint64_t>(offset) + values.size() * sizeof(DataType);
  if (end > buffer->size()) {
    for (const DataType& value : values) writeValue(buffer, offset, value);
    return;
  }
  CodecDetail::storeRun(buffer->data() + offset, values.data(), values.size());
  offset = static_cast<std::uint32_t>(end);
}

}  // namespace Generic
