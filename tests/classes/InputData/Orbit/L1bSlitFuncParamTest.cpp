/*
 * Checks reading and printing of one slit function parameter record. A record has 11 bytes, high
 * byte first: a two-byte pixel id, a type byte and two four-byte floats. The reader takes them at
 * a running offset that it moves on field by field, so a buffer that ends early leaves the offset
 * and the members as they were after the last whole field. The wavelength is not in the record and
 * keeps its value.
 */
#include "classes/InputData/Orbit/L1bSlitFuncParam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "classes/Generic/GenericException.h"

using InputData::L1bSlitFuncParam;

namespace {
// The bounds check runs for each field before it is read, so the text is the same whichever field
// is cut.
const std::string CODEC_READ_ASSERT =
    "src/utilities/General/Util_352: failed assertion `_offset + sizeof(DataType) <= _buffer->size()'";
}  // namespace

TEST(L1bSlitFuncParam, ReadsOneRecordAndKeepsTheWavelength) {
  struct Case {
    const char* name;
    ByteBuffer record;
    std::uint16_t pixelId;
    int type;
    double parameter1;
    double parameter2;
  };
  // The id bytes 0x04, 0x06 give 4 x 256 + 6 = 1030. NaN never compares equal to anything, so the
  // expected 0.0 in the last case can only be met if the reader replaces it.
  const Case cases[] = {
      {"last pixel of channel 7",
       {0x1F, 0xFF,              // pixel id 8191
        0x02,                    // type
        0x3F, 0x80, 0x00, 0x00,  // 1.0f
        0x40, 0x00, 0x00, 0x00}, // 2.0f
       8191, 2, 1.0, 2.0},
      {"type byte widened without sign, negative parameter",
       {0x04, 0x06,              // pixel id 1030
        0xFF,                    // type 255
        0xBF, 0x40, 0x00, 0x00,  // -0.75f
        0x3E, 0x80, 0x00, 0x00}, // 0.25f
       1030, 255, -0.75, 0.25},
      {"NaN and infinity read as zero",
       {0xFF, 0xFF,              // pixel id 65535, not checked here
        0x01,                    // type
        0x7F, 0xC0, 0x00, 0x00,  // NaN
        0xFF, 0x80, 0x00, 0x00}, // -infinity
       0xFFFF, 1, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The record follows three bytes of something else: the reader starts at the running offset.
    ByteBuffer buffer(3 + c.record.size(), 0xAA);
    std::copy(c.record.begin(), c.record.end(), buffer.begin() + 3);
    L1bSlitFuncParam param;
    param.wavelength = 512.5;
    std::uint32_t offset = 3;
    param.read(buffer, offset);
    // 3 leading bytes plus the record's 2 + 1 + 4 + 4.
    EXPECT_EQ(14u, offset);
    EXPECT_EQ(c.pixelId, param.pixelId);
    EXPECT_EQ(c.type, param.type);
    EXPECT_EQ(c.parameter1, param.parameter1);
    EXPECT_EQ(c.parameter2, param.parameter2);
    EXPECT_EQ(512.5, param.wavelength);
  }
}

TEST(L1bSlitFuncParam, ShortBufferRaisesTheCodecAssertionAndKeepsTheFieldsReadBeforeIt) {
  const ByteBuffer record{0x1F, 0xFF, 0x02, 0x3F, 0x80, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00};
  struct Case {
    const char* name;
    std::size_t length;
    std::uint32_t offsetAfter;
    std::uint16_t pixelId;
    int type;
    double parameter1;
  };
  // The offset stays at the start of the field that did not fit. With 6 bytes, id and type are
  // read (2 + 1 = 3), and the first float would need bytes 3 to 6, so the offset remains 3 and
  // parameter1 keeps its 3.0.
  const Case cases[] = {
      {"empty buffer", 0, 0, 7, 9, 3.0},
      {"pixel id cut", 1, 0, 7, 9, 3.0},
      {"type missing", 2, 2, 8191, 9, 3.0},
      {"first parameter cut", 6, 3, 8191, 2, 3.0},
      {"last byte missing", 10, 7, 8191, 2, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ByteBuffer buffer(record.begin(), record.begin() + c.length);
    L1bSlitFuncParam param;
    // The presets differ from the record's values, so a member left alone can be told from one
    // that was read.
    param.pixelId = 7;
    param.type = 9;
    param.parameter1 = 3.0;
    param.parameter2 = 4.0;
    std::uint32_t offset = 0;
    try {
      param.read(buffer, offset);
      ADD_FAILURE() << "expected the codec assertion";
    } catch (const Generic::AssertException& e) {
      EXPECT_EQ(CODEC_READ_ASSERT, e.getDescription());
    }
    EXPECT_EQ(c.offsetAfter, offset);
    EXPECT_EQ(c.pixelId, param.pixelId);
    EXPECT_EQ(c.type, param.type);
    EXPECT_EQ(c.parameter1, param.parameter1);
    // The second parameter needs all 11 bytes, which no case supplies.
    EXPECT_EQ(4.0, param.parameter2);
  }
}

TEST(L1bSlitFuncParam, PrintWritesOneLineOfRightAlignedFields) {
  L1bSlitFuncParam param;
  param.pixelId = 1030;
  param.wavelength = 312.25;
  param.type = 2;
  param.parameter1 = 0.5;
  param.parameter2 = 1.25;

  std::ostringstream out;
  param.print(out);
  // With their padding the five columns take 5, 8, 3, 8 and 8 characters.
  EXPECT_EQ(" 1030  312.25  2     0.5    1.25\n", out.str());

  // A stream left-aligned by its owner still gets right-aligned fields and keeps its own setting.
  std::ostringstream left;
  left << std::left;
  param.print(left);
  EXPECT_EQ(" 1030  312.25  2     0.5    1.25\n", left.str());
  EXPECT_TRUE(left.flags() & std::ios::left);
}
