/*
 * Checks the state-vector part of the main product header: nine text lines in 257 bytes that are
 * read from and written to bytes 517 to 773 of a full 1247-byte buffer. mphBuffer() puts such
 * lines into a buffer of filler, goldenVector() reads a valid vector from it, and writtenLines()
 * writes a vector and hands back its bytes after checking the filler around them. The case tables
 * change one number or text and compare with LINES, so the remaining lines are checked each time.
 * Offsets in these tables count from byte 517, not from the start of the header.
 */
#include "classes/Generic/FileIO/ProductInfo/StateVector.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "classes/Generic/GenericException.h"

using Generic::StateVector;

namespace {

// Used for the lines whose text plus LF must fill the field exactly, such as positions, velocities
// and quoted texts.
const char* const WIDTH_ASSERT =
    "src/classes/Generic/FileIO/ProductInfo/StateVector_64: failed assertion `check_len + 1 == field_size'";
// DELTA_UT1 has a check of its own, because its number is written without the integer digit.
const char* const DELTA_UT1_ASSERT =
    "src/classes/Generic/FileIO/ProductInfo/StateVector_88: failed assertion `check_len == field_size'";
// Even though the last state-vector byte is 773, the condition asks for a buffer of the whole
// header.
const char* const BUFFER_ASSERT =
    "src/classes/Generic/FileIO/ProductInfo/StateVector_79: failed assertion `_buffer->size() >= MPH_SIZE__'";

// The state-vector lines as they stand at MPH bytes 517 to 773.
const std::string LINES =
    "STATE_VECTOR_TIME=\"11-MAY-2004 10:51:27.000000\"\n"
    "DELTA_UT1=+.281903<s>\n"
    "X_POSITION=-6574921.123<m>\n"
    "Y_POSITION=+0000123.456<m>\n"
    "Z_POSITION=+2745566.789<m>\n"
    "X_VELOCITY=-2940.123456<m/s>\n"
    "Y_VELOCITY=+0000.000001<m/s>\n"
    "Z_VELOCITY=+6899.654321<m/s>\n"
    "VECTOR_SOURCE=\"FP\"\n";

// A whole MPH buffer: the state-vector lines at 517, filler elsewhere.
ByteBuffer mphBuffer(const std::string& lines) {
  // The '#' filler appears in no state-vector line, so a byte written or read outside the block
  // stands out. The lines must fit into the 730 bytes from 517 to the end, as the copy does not
  // check this.
  ByteBuffer buffer(1247, '#');
  std::copy(lines.begin(), lines.end(), buffer.begin() + 517);
  return buffer;
}

StateVector goldenVector() {
  const ByteBuffer bytes = mphBuffer(LINES);
  StateVector vector;
  vector.read(&bytes);
  return vector;
}

// Each use also checks the surroundings of the block. A failure there is recorded, but the bytes
// are still returned for the caller's own comparison.
std::string writtenLines(const StateVector& vector) {
  ByteBuffer buffer(1247, '#');
  vector.write(&buffer);
  // Nothing outside bytes 517 to 773 is touched.
  EXPECT_EQ(std::string(517, '#'), std::string(buffer.begin(), buffer.begin() + 517));
  // 517 + 257 = 774 is the first byte after the block, and 1247 - 774 = 473 bytes of filler follow
  // it.
  EXPECT_EQ(std::string(473, '#'), std::string(buffer.begin() + 774, buffer.end()));
  return std::string(buffer.begin() + 517, buffer.begin() + 774);
}

}  // namespace

TEST(StateVector, GoldenLinesReadAndWriteBackByteForByte) {
  // Must hold before anything else, since 774, the end of the block, is derived from this size.
  ASSERT_EQ(257u, LINES.size());
  const ByteBuffer bytes = mphBuffer(LINES);
  StateVector vector;
  EXPECT_EQ(0, vector.read(&bytes));
  EXPECT_EQ("11-MAY-2004 10:51:27.000000", vector.stateVectorTime);
  EXPECT_DOUBLE_EQ(0.281903, vector.deltaUT1);  // sign and no integer digit
  EXPECT_DOUBLE_EQ(-6574921.123, vector.xPos);
  EXPECT_DOUBLE_EQ(123.456, vector.yPos);
  EXPECT_DOUBLE_EQ(2745566.789, vector.zPos);
  EXPECT_DOUBLE_EQ(-2940.123456, vector.xVel);
  EXPECT_DOUBLE_EQ(0.000001, vector.yVel);
  EXPECT_DOUBLE_EQ(6899.654321, vector.zVel);
  EXPECT_EQ("FP", vector.vectorSource);

  EXPECT_EQ(LINES, writtenLines(vector));
}

// Positions have seven integer digits and three decimals, velocities four and six, the UT1
// difference none and six. The sign is written for positive numbers and for 0 too.
TEST(StateVector, NumbersAreWrittenWithSignAndFixedDigits) {
  struct Case {
    const char* label;
    std::function<void(StateVector&)> set;
    std::size_t offset;  // from the first state-vector byte
    std::string line;
  };
  // The offsets add up the lines before: the time line takes 48 bytes, so DELTA_UT1 starts at 48,
  // and its 22 bytes put X_POSITION at 70. Decimals are rounded, not cut: 0.1234567 becomes
  // .123457. The sign survives when all integer digits are zero, as in -0000000.500.
  const Case cases[] = {
      {"negative UT1 difference", [](StateVector& v) { v.deltaUT1 = -0.25; }, 48, "DELTA_UT1=-.250000<s>\n"},
      {"UT1 difference 0", [](StateVector& v) { v.deltaUT1 = 0.0; }, 48, "DELTA_UT1=+.000000<s>\n"},
      // The line has no integer digit: a difference of 1 s or more loses it.
      {"UT1 difference above 1", [](StateVector& v) { v.deltaUT1 = 1.5; }, 48, "DELTA_UT1=+.500000<s>\n"},
      {"rounding of the sixth decimal", [](StateVector& v) { v.deltaUT1 = 0.1234567; }, 48, "DELTA_UT1=+.123457<s>\n"},
      {"small negative position", [](StateVector& v) { v.xPos = -0.5; }, 70, "X_POSITION=-0000000.500<m>\n"},
      {"largest position", [](StateVector& v) { v.yPos = 9999999.999; }, 97, "Y_POSITION=+9999999.999<m>\n"},
      {"position 0", [](StateVector& v) { v.zPos = 0.0; }, 124, "Z_POSITION=+0000000.000<m>\n"},
      {"negative velocity", [](StateVector& v) { v.xVel = -7.5; }, 151, "X_VELOCITY=-0007.500000<m/s>\n"},
      {"largest velocity", [](StateVector& v) { v.zVel = 9999.999999; }, 209, "Z_VELOCITY=+9999.999999<m/s>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    StateVector vector = goldenVector();
    c.set(vector);
    std::string expected = LINES;
    // The text includes the LF, so the end of the line is compared as part of the case.
    expected.replace(c.offset, c.line.size(), c.line);
    EXPECT_EQ(expected, writtenLines(vector));
  }
}

TEST(StateVector, ReadsTheDifferenceItWrote) {
  // Just the first two lines are supplied and filler stands in place of the others. Reading still
  // completes, and the other numbers and texts are not looked at. The DELTA_UT1 line is the one
  // that a difference of -0.25 produces when written.
  const ByteBuffer bytes = mphBuffer(
      "STATE_VECTOR_TIME=\"11-MAY-2004 10:51:27.000000\"\n"
      "DELTA_UT1=-.250000<s>\n");
  StateVector vector;
  vector.read(&bytes);
  EXPECT_DOUBLE_EQ(-0.25, vector.deltaUT1);
}

// The numbers are plain decimals: an exponent, hexadecimal, "inf" or "nan" ends the number before it.
TEST(StateVector, NumbersEndAtTheFirstCharacterOfNoPlainDecimal) {
  struct Case {
    const char* name;
    std::string from;  // a line of LINES
    std::string to;    // the same line with another number of the same width
    std::function<double(const StateVector&)> field;
    double expected;
  };
  // A general conversion such as strtod would accept most of these forms: +0X1P+10 would be 1024
  // and +infinity an infinite value. Here the number ends before the first character that is not
  // part of a plain decimal, so 1.5e+000300 gives 1.5, 0x1000000.0 gives the 0 before the x, and
  // text without a digit gives 0.
  const Case cases[] = {
      {"exponent", "X_POSITION=-6574921.123<m>", "X_POSITION=+1.5e+000300<m>", [](const StateVector& v) { return v.xPos; },
       1.5},
      {"hexadecimal", "X_POSITION=-6574921.123<m>", "X_POSITION=+0x1000000.0<m>",
       [](const StateVector& v) { return v.xPos; }, 0.0},
      {"hexadecimal with binary exponent", "Y_VELOCITY=+0000.000001<m/s>", "Y_VELOCITY=+0X1P+10.000<m/s>",
       [](const StateVector& v) { return v.yVel; }, 0.0},
      {"infinity", "Z_POSITION=+2745566.789<m>", "Z_POSITION=+infinity000<m>", [](const StateVector& v) { return v.zPos; },
       0.0},
      {"nan", "Z_VELOCITY=+6899.654321<m/s>", "Z_VELOCITY=-nan00000000<m/s>",
       [](const StateVector& v) { return v.zVel; }, 0.0},
      {"exponent without integer digit", "DELTA_UT1=+.281903<s>", "DELTA_UT1=+.28e+03<s>",
       [](const StateVector& v) { return v.deltaUT1; }, 0.28},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fields are found by position, so another width would move all later lines and spoil the
    // case.
    ASSERT_EQ(c.from.size(), c.to.size());
    std::string lines = LINES;
    const std::size_t at = lines.find(c.from);
    // Guards the replacement below: a text no longer present in LINES would give an invalid
    // position.
    ASSERT_NE(std::string::npos, at);
    lines.replace(at, c.from.size(), c.to);
    const ByteBuffer bytes = mphBuffer(lines);
    StateVector vector;
    vector.read(&bytes);
    // An exact comparison, which holds because the expected literals are the doubles the plain
    // decimals stand for. It treats 0.0 and -0.0 as equal, so the minus sign before nan does not
    // matter.
    EXPECT_EQ(c.expected, c.field(vector));
  }
}

// Unlike a UT1 difference of one integer digit, which is written without it, these values cannot
// be brought to the width of their lines and raise an assertion.
TEST(StateVector, WriteRefusesNumbersAndTextsOfTheWrongWidth) {
  struct Case {
    const char* label;
    std::function<void(StateVector&)> set;
    std::string assertion;
  };
  // The width is judged after rounding: 9999999.9996 has seven integer digits but becomes
  // 10000000.000 with three decimals. Dropping one digit of -10.5 still leaves one too many, which
  // the DELTA_UT1 check reports. Texts must match exactly, 27 characters for the time and 2 for
  // the source.
  const Case cases[] = {
      {"UT1 difference of two integer digits", [](StateVector& v) { v.deltaUT1 = -10.5; }, DELTA_UT1_ASSERT},
      {"position rounding to eight integer digits", [](StateVector& v) { v.xPos = 9999999.9996; }, WIDTH_ASSERT},
      {"velocity of five integer digits", [](StateVector& v) { v.yVel = -10000.0; }, WIDTH_ASSERT},
      {"time of 26 characters", [](StateVector& v) { v.stateVectorTime = "11-MAY-2004 10:51:27.00000"; }, WIDTH_ASSERT},
      {"source of 3 characters", [](StateVector& v) { v.vectorSource = "FPX"; }, WIDTH_ASSERT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    StateVector vector = goldenVector();
    c.set(vector);
    ByteBuffer buffer(1247, '#');
    try {
      vector.write(&buffer);
      ADD_FAILURE() << "expected the width assertion";
    } catch (const Generic::AssertException& e) {
      EXPECT_EQ(c.assertion, e.getDescription());
    }
  }
}

TEST(StateVector, RefusesBuffersShorterThanTheMph) {
  const StateVector vector = goldenVector();
  ByteBuffer shortBuffer(1246, '#');
  try {
    vector.write(&shortBuffer);
    ADD_FAILURE() << "expected the buffer assertion";
  } catch (const Generic::AssertException& e) {
    EXPECT_EQ(BUFFER_ASSERT, e.getDescription());
  }
  // Not one state-vector line is stored, although all of them would fit into 1246 bytes.
  EXPECT_EQ(ByteBuffer(1246, '#'), shortBuffer);

  ByteBuffer truncated = mphBuffer(LINES);
  // Takes away a byte of filler far behind the block, so the refusal depends on the total size and
  // not on the state-vector lines.
  truncated.pop_back();
  StateVector fresh;
  try {
    fresh.read(&truncated);
    ADD_FAILURE() << "expected InvalidL1FileException";
  } catch (const Generic::InvalidL1FileException& e) {
    EXPECT_EQ("Generic.ProductInfo.StateVector", e.getSubsystem());
    EXPECT_EQ("$Revision: 7893 $_src/classes/Generic/FileIO/ProductInfo/StateVector_121", e.getErrNum());
    EXPECT_EQ("State vector buffer too short: 1246 bytes, expected 1247", e.getDescription());
    EXPECT_EQ("", e.getAction());
  }
  // The check comes before any assignment, so the new vector keeps its empty text and zero.
  EXPECT_EQ("", fresh.stateVectorTime);
  EXPECT_EQ(0.0, fresh.xPos);
}
