/*
 * Checks the big-endian codec and the small text helpers of the Generic namespace against exact
 * bits, bytes and message texts. Most tests walk a table of cases and label each row with
 * SCOPED_TRACE, so a failure names its row. The codec calls share one convention that the checks
 * lean on: the caller passes a buffer and an offset by reference, success moves the offset past
 * what was handled, and a refused single value throws Generic::AssertException with the offset
 * left where it was. The templates at the top turn one table row into a typed read or write, so a
 * single table can mix value types.
 */
#include "utilities/General/Util.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <utility>

#include "classes/Generic/GenericException.h"

namespace {

// The number after the underscore and the condition in backquotes are part of the compared text,
// so a changed number or wording in the codec makes these tests fail.
const std::string READ_ASSERT = "src/utilities/General/Util_352: failed assertion `_offset + sizeof(DataType) <= _buffer->size()'";
const std::string WRITE_ASSERT = "src/utilities/General/Util_598: failed assertion `_offset + sizeof(DataType) <= _buffer->size()'";
const std::string RUN_BOUNDS_ASSERT =
    "src/utilities/General/Util_410: failed assertion `_offset + _count * sizeof(DataType) <= _buffer->size()'";
// A run read has two preconditions with different texts, so the text that arrives also tells which
// check fired first.
const std::string RUN_COUNT_ASSERT = "src/utilities/General/Util_411: failed assertion `_count <= _result.size()'";

// Comparing bits instead of values tells -0 from 0 and works for NaN, which is unequal to itself.
// Just sizeof(T) bytes are copied into a zeroed word, so on a little-endian host an int of -2
// gives 0xFFFFFFFE without sign extension. T must be trivially copyable and at most 8 bytes long.
template <typename T>
std::uint64_t bitsOf(T value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof(T));
  return bits;
}

// Reads one T from bytes placed at offset 1 (an odd offset: the codec implies no alignment).
template <typename T>
void expectRead(const ByteBuffer& bytes, std::uint64_t expectedBits) {
  // The filler byte in front would show up in the value if the read started at the wrong place:
  // for the bytes 01 02 the buffer is AA 01 02 and the read must give 0x0102.
  ByteBuffer buffer(1, 0xAA);
  buffer.insert(buffer.end(), bytes.begin(), bytes.end());
  std::uint32_t offset = 1;
  T value{};
  T& result = Generic::readValue(&buffer, offset, value);
  // readValue hands back the destination itself, not a copy, so the call can be used directly
  // inside an expression.
  EXPECT_EQ(&value, &result);
  EXPECT_EQ(expectedBits, bitsOf(value));
  EXPECT_EQ(1 + sizeof(T), offset);  // ends exactly at the buffer's end

  // One byte short: the bounds assertion, destination and offset untouched.
  buffer.pop_back();
  // The successful read left the offset at 1 + sizeof(T), so it is set back before the second
  // attempt. For a one-byte type the buffer now holds only the filler, and offset 1 equals its
  // size.
  offset = 1;
  T untouched{};
  try {
    Generic::readValue(&buffer, offset, untouched);
    ADD_FAILURE() << "expected the bounds assertion";
  } catch (const Generic::AssertException& e) {
    EXPECT_EQ(READ_ASSERT, e.getDescription());
    EXPECT_EQ(4, e.getSeverity());
  }
  EXPECT_EQ(1u, offset);
  // A value-initialised T has zero bits here, so any other result would mean that bytes were
  // stored before the check.
  EXPECT_EQ(0u, bitsOf(untouched));
}

// One write of the table below: the value, written by writeValue of its own type.
struct WriteCase {
  const char* name;
  // The value and its type are hidden in the closure, which lets rows of different types share one
  // array. The same closure can be called again to try a second write.
  std::function<void(ByteBuffer*, std::uint32_t&)> write;
  ByteBuffer bytes;
};

// Callers spell out T, because literals such as -1 or 258 would otherwise deduce int and select a
// four-byte write. The lambda captures the value by copy, so it stays valid after this function
// returns.
template <typename T>
WriteCase writeCase(const char* name, T value, ByteBuffer bytes) {
  return {name, [value](ByteBuffer* buffer, std::uint32_t& offset) { Generic::writeValue(buffer, offset, value); },
          std::move(bytes)};
}

}  // namespace

TEST(Codec, ReadsEveryTypeBigEndianWithNanAndInfinityAsZero) {
  struct Case {
    const char* name;
    char type;  // f float, d double, b unsigned char, c char, H unsigned short, i int, I unsigned int
    ByteBuffer bytes;
    // Holds the bits of the decoded value, zero-extended to 64 bits, whatever the type of the row.
    std::uint64_t expectedBits;
  };
  // An exponent of all ones means NaN when the mantissa is non-zero and infinity when it is zero.
  // Both must decode to plain zero, sign included: FF 80 00 00 gives 0, not 0x80000000. Exponent
  // zero is the other edge, and there -0 and subnormals must survive bit for bit.
  const Case cases[] = {
      {"float normal", 'f', {0x3F, 0x80, 0x00, 0x00}, 0x3F800000},
      {"float quiet NaN", 'f', {0x7F, 0xC0, 0x00, 0x00}, 0},
      {"float signalling NaN", 'f', {0x7F, 0x80, 0x00, 0x01}, 0},
      {"float negative NaN", 'f', {0xFF, 0xC0, 0x00, 0x00}, 0},
      {"float +inf", 'f', {0x7F, 0x80, 0x00, 0x00}, 0},
      {"float -inf", 'f', {0xFF, 0x80, 0x00, 0x00}, 0},
      {"float -0 kept", 'f', {0x80, 0x00, 0x00, 0x00}, 0x80000000},
      {"float smallest subnormal kept", 'f', {0x00, 0x00, 0x00, 0x01}, 0x00000001},
      {"double normal", 'd', {0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18}, 0x400921FB54442D18},
      {"double NaN", 'd', {0x7F, 0xF8, 0, 0, 0, 0, 0, 0}, 0},
      {"double +inf", 'd', {0x7F, 0xF0, 0, 0, 0, 0, 0, 0}, 0},
      {"double -inf", 'd', {0xFF, 0xF0, 0, 0, 0, 0, 0, 0}, 0},
      {"double -0 kept", 'd', {0x80, 0, 0, 0, 0, 0, 0, 0}, 0x8000000000000000},
      {"double subnormal kept", 'd', {0, 0, 0, 0, 0, 0, 0, 1}, 1},
      {"unsigned char", 'b', {0xFE}, 0xFE},
      {"char copied unchanged", 'c', {0x80}, 0x80},
      {"unsigned short", 'H', {0x01, 0x02}, 258},
      {"int negative", 'i', {0xFF, 0xFF, 0xFF, 0xFE}, 0xFFFFFFFE},
      {"unsigned int", 'I', {0xFF, 0xFF, 0xFF, 0xFE}, 4294967294u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The type has to be known at compile time, so the letter picks the instantiation here. A new
    // letter in the table needs its own case, since an unmatched one would run no check.
    switch (c.type) {
      case 'f': expectRead<float>(c.bytes, c.expectedBits); break;
      case 'd': expectRead<double>(c.bytes, c.expectedBits); break;
      case 'b': expectRead<unsigned char>(c.bytes, c.expectedBits); break;
      case 'c': expectRead<char>(c.bytes, c.expectedBits); break;
      case 'H': expectRead<unsigned short>(c.bytes, c.expectedBits); break;
      case 'i': expectRead<int>(c.bytes, c.expectedBits); break;
      case 'I': expectRead<unsigned int>(c.bytes, c.expectedBits); break;
    }
  }
  // The table compares only bits. This read shows that FF FF FF FE also arrives as the signed
  // value -2, through the returned reference.
  int minusTwo = 0;
  std::uint32_t offset = 0;
  ByteBuffer bytes{0xFF, 0xFF, 0xFF, 0xFE};
  EXPECT_EQ(-2, Generic::readValue(&bytes, offset, minusTwo));
}

TEST(Codec, WritesEveryTypeBigEndianWithFloatNanAndInfinityAsZero) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  float negativeZero = 0.0f;
  std::uint32_t negativeZeroBits = 0x80000000;
  // Building the value from its bits fixes the sign without relying on how the compiler treats a
  // negated zero.
  std::memcpy(&negativeZero, &negativeZeroBits, 4);
  float subnormal = 0.0f;
  std::uint32_t subnormalBits = 1;
  // Bit pattern 1 is the smallest positive float, 2^-149. A writer that flushed subnormals would
  // turn it into four zero bytes.
  std::memcpy(&subnormal, &subnormalBits, 4);
  // Writing follows the same rule as reading for float: NaN and both infinities become four zero
  // bytes, while -0 and subnormals keep their bits. There is no double row, because a double NaN
  // is kept on writing, as the run test further down checks.
  const WriteCase cases[] = {
      writeCase<float>("float 1.0", 1.0f, {0x3F, 0x80, 0x00, 0x00}),
      writeCase<float>("float NaN", nan, {0, 0, 0, 0}),
      writeCase<float>("float +inf", inf, {0, 0, 0, 0}),
      writeCase<float>("float -inf", -inf, {0, 0, 0, 0}),
      writeCase<float>("float -0 kept", negativeZero, {0x80, 0, 0, 0}),
      writeCase<float>("float subnormal kept", subnormal, {0, 0, 0, 1}),
      writeCase<signed char>("signed char", -1, {0xFF}),
      writeCase<char>("char", 'A', {0x41}),
      writeCase<short>("short", -2, {0xFF, 0xFE}),
      writeCase<unsigned short>("unsigned short", 258, {0x01, 0x02}),
      writeCase<int>("int", -2, {0xFF, 0xFF, 0xFF, 0xFE}),
      writeCase<unsigned int>("unsigned int", 0x01020304u, {0x01, 0x02, 0x03, 0x04}),
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    // At offset 1 (the codec implies no alignment), ending exactly at the buffer's end.
    ByteBuffer buffer(c.bytes.size() + 1, 0xAA);
    std::uint32_t offset = 1;
    // For a float the buffer has 5 bytes and the offset goes from 1 to 5. That end position is
    // what the second, refused write starts from.
    c.write(&buffer, offset);
    EXPECT_EQ(c.bytes, ByteBuffer(buffer.begin() + 1, buffer.end()));
    EXPECT_EQ(buffer.size(), offset);
    // One more value does not fit: the assertion, with buffer and offset unchanged.
    const ByteBuffer before = buffer;
    try {
      c.write(&buffer, offset);
      ADD_FAILURE() << "expected the bounds assertion";
    } catch (const Generic::AssertException& e) {
      EXPECT_EQ(WRITE_ASSERT, e.getDescription());
    }
    EXPECT_EQ(buffer.size(), offset);
    EXPECT_EQ(before, buffer);
  }
}

// An offset near 2^32 plus the value's size wraps in 32-bit arithmetic to a small number that a small
// buffer would hold: the check must see the true end.
TEST(Codec, SingleValuesAtOffsetsNear4GiBAreRefused) {
  struct Case {
    const char* name;
    std::uint32_t offset;
    std::function<void(ByteBuffer*, std::uint32_t&)> access;
    std::string assertion;
  };
  // Traced for the 16-byte buffer: 0xFFFFFFFF + 2 wraps to 1, 0xFFFFFFFE + 4 to 2, 0xFFFFFFFC + 8
  // to 4 and 0xFFFFFFFF + 1 to 0. Each wrapped end would pass a 32-bit comparison with 16, and the
  // access would then land about 4 GiB beyond the buffer's start.
  const Case cases[] = {
      {"read u16 at 2^32 - 1", 0xFFFFFFFFu,
       [](ByteBuffer* b, std::uint32_t& o) {
         std::uint16_t v = 0;
         Generic::readValue(b, o, v);
       },
       READ_ASSERT},
      {"read u32 at 2^32 - 2", 0xFFFFFFFEu,
       [](ByteBuffer* b, std::uint32_t& o) {
         std::uint32_t v = 0;
         Generic::readValue(b, o, v);
       },
       READ_ASSERT},
      {"read double at 2^32 - 4", 0xFFFFFFFCu,
       [](ByteBuffer* b, std::uint32_t& o) {
         double v = 0;
         Generic::readValue(b, o, v);
       },
       READ_ASSERT},
      {"write u16 at 2^32 - 1", 0xFFFFFFFFu,
       [](ByteBuffer* b, std::uint32_t& o) { Generic::writeValue(b, o, std::uint16_t(0x0102)); }, WRITE_ASSERT},
      {"write float at 2^32 - 2", 0xFFFFFFFEu, [](ByteBuffer* b, std::uint32_t& o) { Generic::writeValue(b, o, 1.0f); },
       WRITE_ASSERT},
      {"write double at 2^32 - 4", 0xFFFFFFFCu, [](ByteBuffer* b, std::uint32_t& o) { Generic::writeValue(b, o, 1.0); },
       WRITE_ASSERT},
      {"write char at 2^32 - 1", 0xFFFFFFFFu, [](ByteBuffer* b, std::uint32_t& o) { Generic::writeValue(b, o, 'A'); },
       WRITE_ASSERT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ByteBuffer buffer(16, 0xAA);
    std::uint32_t offset = c.offset;
    try {
      c.access(&buffer, offset);
      ADD_FAILURE() << "expected the bounds assertion";
    } catch (const Generic::AssertException& e) {
      EXPECT_EQ(c.assertion, e.getDescription());
    }
    EXPECT_EQ(c.offset, offset);
    EXPECT_EQ(ByteBuffer(16, 0xAA), buffer);
  }
}

// A run read checks the whole byte range first, then the room in the result vector, and only then
// stores anything. A refused run therefore leaves the vector and the offset as they were.
TEST(Codec, ReadValuesChecksBoundsAndCountBeforeReading) {
  struct Case {
    const char* name;
    std::size_t bufferSize;
    std::uint32_t offset;
    std::uint32_t count;
    std::size_t resultSize;
    std::string expectedAssertion;  // empty: succeeds
  };
  // The third row breaks both rules, 4096 bytes wanted of 4092 and 1024 elements for a vector of
  // 1000, and the bounds text must win. An empty run is still checked: offset 16 of 16 passes, 17
  // of 16 does not, although nothing would be read.
  const Case cases[] = {
      {"exact fit", 4096, 0, 1024, 1024, ""},
      {"count above the vector, enough bytes", 4096, 0, 1024, 1000, RUN_COUNT_ASSERT},
      {"buffer 4 bytes short, bounds first", 4092, 0, 1024, 1000, RUN_BOUNDS_ASSERT},
      {"count 0 at the end", 16, 16, 0, 4, ""},
      {"count 0 beyond the end", 16, 17, 0, 4, RUN_BOUNDS_ASSERT},
      // 0x40000001 floats are 0x100000004 bytes: 4 in 32-bit arithmetic, which must not pass.
      {"count wrapping 32 bits", 16, 0, 0x40000001u, 4, RUN_BOUNDS_ASSERT},
      {"count above 65535", 70000 * 4, 0, 70000, 70000, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ByteBuffer buffer(c.bufferSize);
    for (std::size_t i = 0; i < buffer.size(); i += 4) buffer[i] = 0x3F;  // 0x3F000000 = 0.5
    // 7.0 differs from the 0.5 stored in the buffer, so elements the read did not touch can be
    // recognised.
    std::vector<float> result(c.resultSize, 7.0f);
    std::uint32_t offset = c.offset;
    if (c.expectedAssertion.empty()) {
      Generic::readValues(&buffer, offset, c.count, result);
      // The offset advances by the bytes consumed, so a count of 0 at offset 16 leaves it at 16,
      // and 70000 floats move it to 280000.
      EXPECT_EQ(c.offset + 4 * c.count, offset);
      // The vector is neither shrunk nor cleared: elements from count onwards keep their old
      // value.
      for (std::size_t i = 0; i < result.size(); ++i) EXPECT_EQ(i < c.count ? 0.5f : 7.0f, result[i]);
    } else {
      try {
        Generic::readValues(&buffer, offset, c.count, result);
        ADD_FAILURE() << "expected an assertion";
      } catch (const Generic::AssertException& e) {
        EXPECT_EQ(c.expectedAssertion, e.getDescription());
      }
      EXPECT_EQ(c.offset, offset);
      for (float v : result) EXPECT_EQ(7.0f, v);
    }
  }
}

TEST(Codec, ReadValuesTurnsNanIntoZeroAndLeavesTheRest) {
  // The three floats are NaN, 1.0 and -infinity. The vector has a fourth element, which must keep
  // its 9.0 because the count is 3.
  ByteBuffer buffer{0x7F, 0xC0, 0, 0, 0x3F, 0x80, 0, 0, 0xFF, 0x80, 0, 0};
  std::vector<float> result(4, 9.0f);
  std::uint32_t offset = 0;
  Generic::readValues(&buffer, offset, 3, result);
  EXPECT_EQ((std::vector<float>{0.0f, 1.0f, 0.0f, 9.0f}), result);
  EXPECT_EQ(12u, offset);

  // One-byte elements have no byte order, so the run must come out in the order it is stored.
  ByteBuffer bytes{1, 2, 3};
  std::vector<unsigned char> chars(3);
  offset = 0;
  Generic::readValues(&bytes, offset, 3, chars);
  EXPECT_EQ((std::vector<unsigned char>{1, 2, 3}), chars);
}

TEST(Codec, WriteValuesWritesWhatFitsThenAsserts) {
  // Ten bytes hold five shorts. The sixth would end at 12, so it is refused at offset 10 with the
  // first five already written. This differs from readValues, which refuses a run as a whole, and
  // callers that catch the assertion are left with a partly filled buffer.
  ByteBuffer buffer(10, 0);
  std::uint32_t offset = 0;
  std::vector<short> values{1, 2, 3, 4, 5, 6};
  try {
    Generic::writeValues(&buffer, offset, values);
    ADD_FAILURE() << "expected the bounds assertion";
  } catch (const Generic::AssertException& e) {
    EXPECT_EQ(WRITE_ASSERT, e.getDescription());
  }
  EXPECT_EQ(10u, offset);
  EXPECT_EQ((ByteBuffer{0, 1, 0, 2, 0, 3, 0, 4, 0, 5}), buffer);
}

TEST(Codec, WriteValuesWritesRunsBigEndianWithFloatNanAndInfinityAsZero) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Long enough for a vectorised body and a tail; every value class at several positions.
  std::vector<float> floats;
  ByteBuffer expected;
  // Pairs a value with the bytes it must produce. 1e-45f rounds to the smallest subnormal, bits 1,
  // and 3.4028235e38f is the largest finite float; both lie next to values that are replaced by
  // zero and must not be caught with them.
  const struct {
    float value;
    ByteBuffer bytes;
  } floatCases[] = {
      {1.0f, {0x3F, 0x80, 0, 0}},       {-2.5f, {0xC0, 0x20, 0, 0}},
      {nan, {0, 0, 0, 0}},              {-nan, {0, 0, 0, 0}},
      {inf, {0, 0, 0, 0}},              {-inf, {0, 0, 0, 0}},
      {-0.0f, {0x80, 0, 0, 0}},         {1e-45f, {0, 0, 0, 1}},
      {3.4028235e38f, {0x7F, 0x7F, 0xFF, 0xFF}},
  };
  // Five rounds of nine values give 45 floats, or 180 bytes. Nine is one more than a multiple of 4
  // and of 8, so a value moves to another place within such a group from one round to the next,
  // and 45 leaves a remainder.
  for (int round = 0; round < 5; ++round) {
    for (const auto& c : floatCases) {
      floats.push_back(c.value);
      expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
    }
  }
  // Two filler bytes in front and three behind reveal a write outside the run, and the start at 2
  // is not a multiple of the float size.
  ByteBuffer buffer(2 + expected.size() + 3, 0xAA);
  std::uint32_t offset = 2;
  Generic::writeValues(&buffer, offset, floats);
  EXPECT_EQ(2 + expected.size(), offset);
  EXPECT_EQ(expected, ByteBuffer(buffer.begin() + 2, buffer.end() - 3));
  EXPECT_EQ((ByteBuffer{0xAA, 0xAA}), ByteBuffer(buffer.begin(), buffer.begin() + 2));
  EXPECT_EQ((ByteBuffer{0xAA, 0xAA, 0xAA}), ByteBuffer(buffer.end() - 3, buffer.end()));

  // Eighteen shorts leave a tail of two after two groups of eight. The checks cover the first six,
  // with the extremes -32768 as 80 00 and 32767 as 7F FF, and the last one.
  const std::vector<std::int16_t> shorts{1, -1, 0x1234, -32768, 32767, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  ByteBuffer shortBytes(shorts.size() * 2);
  offset = 0;
  Generic::writeValues(&shortBytes, offset, shorts);
  EXPECT_EQ(shortBytes.size(), offset);
  EXPECT_EQ((ByteBuffer{0, 1, 0xFF, 0xFF, 0x12, 0x34, 0x80, 0, 0x7F, 0xFF, 0, 0}),
            ByteBuffer(shortBytes.begin(), shortBytes.begin() + 12));
  EXPECT_EQ((ByteBuffer{0, 13}), ByteBuffer(shortBytes.end() - 2, shortBytes.end()));

  const std::vector<double> doubles{1.0, std::numeric_limits<double>::quiet_NaN()};
  ByteBuffer doubleBytes(16);
  offset = 0;
  Generic::writeValues(&doubleBytes, offset, doubles);
  // Doubles keep their NaN, as writeValue does.
  EXPECT_EQ((ByteBuffer{0x3F, 0xF0, 0, 0, 0, 0, 0, 0}), ByteBuffer(doubleBytes.begin(), doubleBytes.begin() + 8));
  // The leading byte is enough: a NaN with a clear sign bit starts with 7F, whereas a value
  // replaced by zero would start with 00.
  EXPECT_EQ(0x7F, doubleBytes[8]);
}

TEST(Codec, SwapCopyReversesDistinctAndInPlace) {
  const unsigned char source[4] = {1, 2, 3, 4};
  unsigned char dest[4] = {0, 0, 0, 0};
  // The destination is returned, as memcpy does.
  EXPECT_EQ(static_cast<void*>(dest), Generic::swapCopy(dest, source, 4));
  EXPECT_EQ((std::vector<unsigned char>{4, 3, 2, 1}), std::vector<unsigned char>(dest, dest + 4));
  unsigned char odd[5] = {1, 2, 3, 4, 5};
  // In place, the bytes must be exchanged in pairs. A plain copy from back to front would
  // overwrite bytes it still needs and give 5 4 3 4 5. With an odd length the middle byte stays
  // where it is.
  Generic::swapCopy(odd, odd, 5);
  EXPECT_EQ((std::vector<unsigned char>{5, 4, 3, 2, 1}), std::vector<unsigned char>(odd, odd + 5));
  EXPECT_TRUE(Generic::swapBytes);
}

TEST(Codec, IsNanOrInfClassifies) {
  struct Case {
    const char* name;
    double value;
    bool expected;
  };
  const Case cases[] = {
      {"zero", 0.0, false},
      {"negative zero", -0.0, false},
      {"subnormal", std::numeric_limits<double>::denorm_min(), false},
      {"normal", 1.5, false},
      {"NaN", std::numeric_limits<double>::quiet_NaN(), true},
      {"+inf", std::numeric_limits<double>::infinity(), true},
      {"-inf", -std::numeric_limits<double>::infinity(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, Generic::isNanOrInf(c.value));
    // Narrowing keeps the expected answer for these values: the smallest double subnormal becomes
    // 0 as a float, which is still neither NaN nor infinite.
    EXPECT_EQ(c.expected, Generic::isNanOrInf(static_cast<float>(c.value)));
  }
}

TEST(Util, ToStringAndErrorTexts) {
  // INT_MIN has no positive counterpart in int, so a conversion that negates first and then prints
  // digits would overflow.
  EXPECT_EQ("-2147483648", toString(INT_MIN));
  EXPECT_EQ("598", toString(598));
  EXPECT_EQ("0", toString(0));
  // Only the underscore before the number is added. The one between revision and path already
  // belongs to the revision text.
  EXPECT_EQ("$Revision: 7916 $_src/classes/Generic/DateTime/DateTime_472",
            Generic::errorNumber("$Revision: 7916 $_", "src/classes/Generic/DateTime/DateTime", 472));
  EXPECT_EQ("src/utilities/Timing_42: failed assertion `gettimeofday(&tv, &tz) == 0'",
            Generic::assertionText("src/utilities/Timing", 42, "gettimeofday(&tv, &tz) == 0"));
}

// The comparison works in the caller's buffer, so the text left behind is part of the contract and
// is checked together with the result.
TEST(Util, TrimAndCompare) {
  struct Case {
    const char* name;
    const char* text;
    const char* expected;
    bool toUpper;
    bool result;
    const char* bufferAfter;
  };
  // A match leaves the trimmed and, if asked for, upper-cased text in the buffer. The mismatch in
  // the second row leaves the blanks in place, so the caller can compare the same buffer with
  // another word.
  const Case cases[] = {
      {"upper-cased match", "  abc  ", "ABC", true, true, "ABC"},
      {"no upper-casing, no match", "  abc  ", "ABC", false, false, "  abc  "},
      {"plain match trims", "\tABC\n", "ABC", false, true, "ABC"},
      {"all blank is empty", "   ", "", false, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The table holds string literals, which must not be modified, so each row is copied into a
    // writable array. A row's text may have at most 31 characters.
    char buffer[32];
    std::strcpy(buffer, c.text);
    EXPECT_EQ(c.result, Generic::trimAndCompare(buffer, c.expected, c.toUpper));
    EXPECT_STREQ(c.bufferAfter, buffer);
  }
}

// The trimmed text must be a prefix of the reference, not the other way round: AB matches ABCD,
// but AB does not match A.
TEST(Util, TrimAndComparePrefix) {
  struct Case {
    const char* name;
    const char* text;
    const char* reference;
    bool toUpper;
    bool result;
  };
  const Case cases[] = {
      {"prefix", " AB ", "ABCD", false, true},
      {"longer than the reference", " AB ", "A", false, false},
      {"upper-cased", "ab", "ABCD", true, true},
      {"case-sensitive without upper-casing", "ab", "ABCD", false, false},
      {"blank text", "   ", "X", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.result, Generic::trimAndComparePrefix(c.text, c.reference, c.toUpper));
  }
}

TEST(Util, ReadDecimalTakesThePlainDecimalPrefix) {
  struct Case {
    const char* text;
    double expected;
  };
  // Parsing takes leading blanks, one sign, digits and one point, and stops at the first character
  // that does not fit. Thus 1.5e3 gives 1.5 and 0x10 gives 0, where strtod would give 1500 and 16.
  // Text without a number also gives 0, so the result alone cannot tell it from a real zero.
  const Case cases[] = {
      {"8.01", 8.01},       {"  -12.5x", -12.5},  {"+.281903", 0.281903}, {"7.", 7.0},
      {"", 0.0},            {"abc", 0.0},         {"+", 0.0},             {"1.5e3", 1.5},
      {"0x10", 0.0},        {"0X1P+10", 0.0},     {"inf", 0.0},           {"-nan", 0.0},
      {"1.2.3", 1.2},       {"\t 42", 42.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The comparison is exact, so a parser that accumulates rounding errors, for instance in
    // 0.281903, would fail.
    EXPECT_EQ(c.expected, Generic::readDecimal(c.text));
  }
}
