/*
 * Checks that a main product header turns its 1247 bytes of fixed-width text into fields and back
 * without changing a byte. The tests start from GOLDEN, a complete header text: goldenHeader()
 * reads it, after which a case alters the header and writes it, or the bytes are patched first and
 * then read. Expected output is the same golden text with just the changed line replaced, so a
 * stray byte anywhere else fails too. The byte offsets in the case tables count from the start of
 * the header and hold as long as the lines of GOLDEN keep their widths.
 */
#include "classes/Generic/FileIO/ProductInfo/MainProductHeader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "classes/Generic/GenericException.h"

using Generic::MainProductHeader;

namespace {

// Compared whole with getDescription(), so the path, the number and the quote characters around
// the condition are part of the expectation. The condition says that a line's characters plus its
// LF fill the field: CYCLE=+026 has 10 characters and takes the 11 bytes 472 to 482.
const char* const WIDTH_ASSERT =
    "src/classes/Generic/FileIO/ProductInfo/MainProductHeader_97: failed assertion `check_len + 1 == field_size'";
const char* const BUFFER_ASSERT =
    "src/classes/Generic/FileIO/ProductInfo/MainProductHeader_148: failed assertion `_buffer->size() >= MPH_SIZE__'";
// Raised by the state vector while the header is being written, which shows that the header's
// write() lets the assertion of its part through unchanged.
const char* const STATE_VECTOR_WIDTH_ASSERT =
    "src/classes/Generic/FileIO/ProductInfo/StateVector_64: failed assertion `check_len + 1 == field_size'";

std::string blanks(std::size_t n) { return std::string(n, ' '); }

// The last line gets its LF as well, so the closing blank line counts 41 bytes and the header ends
// in LF.
ByteBuffer joinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return ByteBuffer(text.begin(), text.end());
}

// The widths here fix all offsets used below. PRODUCT takes 72 characters and an LF, so PROC_STAGE
// starts at byte 73; CYCLE starts at 472 and the state-vector lines fill 517 to 773. The blank
// lines are part of the layout, and one of them has 32 blanks, not 40. Blanks inside the quotes
// belong to the values and are needed to reach the width.
const ByteBuffer GOLDEN = joinLines({
    "PRODUCT=\"OMY_LEVEL1B_SAMPLE_0001.DAT                                   \"",
    "PROC_STAGE=N",
    "REF_DOC=\"SAMPLE-REF-DOC-ISSUE-1A\"",
    blanks(40),
    "ACQUISITION_STATION=\"SAMPLE STATION      \"",
    "PROC_CENTER=\"SMPL  \"",
    "PROC_TIME=\"11-MAY-2004 16:20:33.000000\"",
    "SOFTWARE_VER=\"OMYR/8.01     \"",
    blanks(40),
    "SENSING_START=\"11-MAY-2004 10:00:23.000000\"",
    "SENSING_STOP=\"11-MAY-2004 11:40:56.000000\"",
    blanks(40),
    "PHASE=2",
    "CYCLE=+026",
    "REL_ORBIT=+00495",
    "ABS_ORBIT=+11458",
    "STATE_VECTOR_TIME=\"11-MAY-2004 10:51:27.000000\"",
    "DELTA_UT1=-.385121<s>",
    "X_POSITION=-6574921.123<m>",
    "Y_POSITION=+0000123.456<m>",
    "Z_POSITION=+2745566.789<m>",
    "X_VELOCITY=-2940.123456<m/s>",
    "Y_VELOCITY=+0000.000001<m/s>",
    "Z_VELOCITY=+6899.654321<m/s>",
    "VECTOR_SOURCE=\"FP\"",
    blanks(40),
    "UTC_SBT_TIME=\"11-MAY-2004 09:12:01.000000\"",
    "SAT_BINARY_TIME=+2917362688",
    "CLOCK_STEP=+3906249960<ps>",
    blanks(32),
    "LEAP_UTC=\"31-DEC-2005 23:59:60.000000\"",
    "LEAP_SIGN=+001",
    "LEAP_ERR=0",
    blanks(40),
    "PRODUCT_ERR=0",
    "TOT_SIZE=+00000000000245923017<bytes>",
    "SPH_SIZE=+0000011337<bytes>",
    "NUM_DSD=+0000000038",
    "DSD_SIZE=+0000000280<bytes>",
    "NUM_DATA_SETS=+0000000024",
    blanks(40),
});

// Gives each caller its own header to change. The result of read() is not looked at here; the
// golden test checks that it is 0.
MainProductHeader goldenHeader() {
  MainProductHeader mph;
  mph.read(&GOLDEN);
  return mph;
}

// Compares as text, so that a mismatch is reported as readable lines and not as a list of byte
// values.
std::string asText(const ByteBuffer& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

TEST(MainProductHeader, GoldenHeaderReadsAndWritesBackByteForByte) {
  // Stops the test at once if the fixture has changed length, since the offsets and the guard byte
  // below depend on 1247.
  ASSERT_EQ(1247u, GOLDEN.size());
  MainProductHeader mph;
  EXPECT_EQ(0, mph.read(&GOLDEN));

  // Padding is kept on reading: 27 characters of name and 35 blanks give the full 62. Trimming it
  // would make write() refuse the line, as texts are not padded again.
  EXPECT_EQ("OMY_LEVEL1B_SAMPLE_0001.DAT" + blanks(35), mph.productFileName);
  EXPECT_EQ('N', mph.procStateFlag);
  EXPECT_EQ("SAMPLE-REF-DOC-ISSUE-1A", mph.refDoc);
  EXPECT_EQ("SAMPLE STATION      ", mph.acqStation);
  EXPECT_EQ("SMPL  ", mph.procCenter);
  EXPECT_EQ("11-MAY-2004 16:20:33.000000", mph.procTime);
  EXPECT_EQ("OMYR/8.01     ", mph.softwareVersion);
  EXPECT_EQ("11-MAY-2004 10:00:23.000000", mph.sensingStart);
  EXPECT_EQ("11-MAY-2004 11:40:56.000000", mph.sensingStop);
  EXPECT_EQ('2', mph.phase);
  EXPECT_EQ(26, mph.cycle);
  EXPECT_EQ(495, mph.relOrbit);
  EXPECT_EQ(11458, mph.absOrbit);
  EXPECT_EQ("11-MAY-2004 09:12:01.000000", mph.utcSbtTime);
  // This value and the clock step lie above 2147483647, so they would not survive a conversion
  // limited to signed 32 bits.
  EXPECT_EQ(2917362688u, mph.satBinaryTime);
  EXPECT_EQ(3906249960u, mph.clockStep);
  // Times stay text. The second 60 of a leap second comes through unchanged because nothing
  // converts it to a clock time.
  EXPECT_EQ("31-DEC-2005 23:59:60.000000", mph.leapUTC);
  EXPECT_EQ(1, mph.leapSign);
  EXPECT_EQ('0', mph.leapErr);
  EXPECT_EQ('0', mph.productErr);
  EXPECT_EQ(245923017u, mph.totSize);
  EXPECT_EQ(11337u, mph.sphSize);
  EXPECT_EQ(38u, mph.numDsd);
  EXPECT_EQ(280u, mph.dsdSize);
  EXPECT_EQ(24u, mph.numDataSets);
  EXPECT_EQ("11-MAY-2004 10:51:27.000000", mph.stateVector.stateVectorTime);
  EXPECT_DOUBLE_EQ(-0.385121, mph.stateVector.deltaUT1);
  EXPECT_DOUBLE_EQ(-6574921.123, mph.stateVector.xPos);
  EXPECT_DOUBLE_EQ(123.456, mph.stateVector.yPos);
  EXPECT_DOUBLE_EQ(2745566.789, mph.stateVector.zPos);
  EXPECT_DOUBLE_EQ(-2940.123456, mph.stateVector.xVel);
  EXPECT_DOUBLE_EQ(0.000001, mph.stateVector.yVel);
  EXPECT_DOUBLE_EQ(6899.654321, mph.stateVector.zVel);
  EXPECT_EQ("FP", mph.stateVector.vectorSource);

  // One byte more than the header needs. The filler 0xAA is no ASCII character, so an untouched
  // byte cannot be mistaken for written text.
  ByteBuffer written(1248, 0xAA);
  EXPECT_EQ(0, mph.write(&written));
  EXPECT_EQ(asText(GOLDEN), asText(ByteBuffer(written.begin(), written.begin() + 1247)));
  EXPECT_EQ(0xAA, written[1247]);  // nothing beyond the header
}

// Each case sets one field and expects one line to change. Numbers take a sign column, plus signs
// included, and zeros up to a fixed count of digits.
TEST(MainProductHeader, NumericLinesCarrySignAndZeroPadding) {
  struct Case {
    const char* label;
    std::function<void(MainProductHeader&)> set;
    // First byte of the line within the header, where the keyword starts and not the number.
    std::size_t offset;
    // Given without its LF, and as wide as the golden line it replaces.
    std::string line;
  };
  // The digit counts are three for cycle and leap sign, five for the orbits, ten for the 32-bit
  // values and twenty for the total size. Ten and twenty are just enough for the largest values,
  // 4294967295 and 18446744073709551615, so these fields cannot outgrow their lines, while cycle
  // and orbits can.
  const Case cases[] = {
      {"cycle 7", [](MainProductHeader& h) { h.cycle = 7; }, 472, "CYCLE=+007"},
      {"negative cycle", [](MainProductHeader& h) { h.cycle = -5; }, 472, "CYCLE=-005"},
      {"largest cycle", [](MainProductHeader& h) { h.cycle = 999; }, 472, "CYCLE=+999"},
      {"smallest relative orbit", [](MainProductHeader& h) { h.relOrbit = -99999; }, 483, "REL_ORBIT=-99999"},
      {"absolute orbit 12345", [](MainProductHeader& h) { h.absOrbit = 12345; }, 500, "ABS_ORBIT=+12345"},
      {"absolute orbit 0", [](MainProductHeader& h) { h.absOrbit = 0; }, 500, "ABS_ORBIT=+00000"},
      {"largest binary time", [](MainProductHeader& h) { h.satBinaryTime = 4294967295U; }, 858,
       "SAT_BINARY_TIME=+4294967295"},
      {"clock step 7", [](MainProductHeader& h) { h.clockStep = 7; }, 886, "CLOCK_STEP=+0000000007<ps>"},
      {"negative leap sign", [](MainProductHeader& h) { h.leapSign = -1; }, 985, "LEAP_SIGN=-001"},
      {"largest total size", [](MainProductHeader& h) { h.totSize = 18446744073709551615ULL; }, 1066,
       "TOT_SIZE=+18446744073709551615<bytes>"},
      {"total size 0", [](MainProductHeader& h) { h.totSize = 0; }, 1066, "TOT_SIZE=+00000000000000000000<bytes>"},
      {"SPH size", [](MainProductHeader& h) { h.sphSize = 697; }, 1104, "SPH_SIZE=+0000000697<bytes>"},
      {"descriptor count", [](MainProductHeader& h) { h.numDsd = 4294967295U; }, 1132, "NUM_DSD=+4294967295"},
      {"descriptor size", [](MainProductHeader& h) { h.dsdSize = 0; }, 1152, "DSD_SIZE=+0000000000<bytes>"},
      {"data set count", [](MainProductHeader& h) { h.numDataSets = 31; }, 1180, "NUM_DATA_SETS=+0000000031"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    MainProductHeader mph = goldenHeader();
    c.set(mph);
    // Exactly the header size, the smallest buffer that write() accepts. A byte it left out would
    // show up as 0xAA in the comparison.
    ByteBuffer written(1247, 0xAA);
    mph.write(&written);
    // Only the line changes; the rest of the header is the golden text.
    std::string expected = asText(GOLDEN);
    // The replacement has the length of the text it covers, so the lines after it stay at their
    // offsets.
    expected.replace(c.offset, c.line.size(), c.line);
    EXPECT_EQ(expected, asText(written));
  }
}

// A value too wide or too narrow for its line must stop the writing, because it would otherwise
// shift all lines after it. The assertion is raised in the middle of the work, so the buffer is
// left partly written.
TEST(MainProductHeader, WriteRefusesLinesOfTheWrongWidth) {
  struct Case {
    const char* label;
    std::function<void(MainProductHeader&)> set;
    std::string assertion;
    std::size_t lineStart;  // the failing line: the lines before it are written, its LF stored, nothing after
    std::size_t lineEnd;
  };
  // The sign has a column of its own, so 1000 and -1000 both need 11 characters where CYCLE has
  // room for 10. Texts are neither padded nor cut: a software version of 13 characters fails
  // although it is shorter than the 14 required. A new header fails on its first line, bytes 0 to
  // 72, because its product name is empty. The last case fails inside the state vector, whose
  // Z_POSITION line runs from 641 to its LF at 667.
  const Case cases[] = {
      {"new header: empty product name", [](MainProductHeader& h) { h = MainProductHeader(); }, WIDTH_ASSERT, 0, 72},
      {"cycle 1000", [](MainProductHeader& h) { h.cycle = 1000; }, WIDTH_ASSERT, 472, 482},
      {"cycle -1000", [](MainProductHeader& h) { h.cycle = -1000; }, WIDTH_ASSERT, 472, 482},
      {"relative orbit 100000", [](MainProductHeader& h) { h.relOrbit = 100000; }, WIDTH_ASSERT, 483, 499},
      {"software version of 13 characters", [](MainProductHeader& h) { h.softwareVersion = "OMYR/8.01    "; },
       WIDTH_ASSERT, 265, 294},
      {"processing centre of 7 characters", [](MainProductHeader& h) { h.procCenter = "SMPL   "; }, WIDTH_ASSERT, 204,
       224},
      {"leap sign 1000", [](MainProductHeader& h) { h.leapSign = 1000; }, WIDTH_ASSERT, 985, 999},
      {"state vector line", [](MainProductHeader& h) { h.stateVector.zPos = 10000000.0; }, STATE_VECTOR_WIDTH_ASSERT,
       641, 667},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    MainProductHeader mph = goldenHeader();
    c.set(mph);
    ByteBuffer written(1247, 0xAA);
    try {
      mph.write(&written);
      ADD_FAILURE() << "expected the width assertion";
    } catch (const Generic::AssertException& e) {
      EXPECT_EQ(c.assertion, e.getDescription());
    }
    // Lines before the failing one are already in the buffer, so its content must not be used as a
    // header after the exception.
    EXPECT_EQ(asText(GOLDEN).substr(0, c.lineStart), asText(written).substr(0, c.lineStart));
    // The LF goes to its fixed place before the width is checked, so it is there even though the
    // line was refused.
    EXPECT_EQ('\n', written[c.lineEnd]);
    EXPECT_EQ(0xAA, written[c.lineEnd + 1]);
  }
}

// The same shortage is reported in two ways: write() raises an assertion, read() an
// InvalidL1FileException with the sizes in its description.
TEST(MainProductHeader, RefusesBuffersOneByteShort) {
  MainProductHeader mph = goldenHeader();
  ByteBuffer shortBuffer(1246, 0xAA);
  try {
    mph.write(&shortBuffer);
    ADD_FAILURE() << "expected the buffer assertion";
  } catch (const Generic::AssertException& e) {
    EXPECT_EQ(BUFFER_ASSERT, e.getDescription());
  }
  // The size is checked before the first byte is stored, so a refused buffer stays as it was.
  EXPECT_EQ(ByteBuffer(1246, 0xAA), shortBuffer);

  // Drops the final LF alone. All the values are still present, yet read() asks for the full 1247
  // bytes.
  const ByteBuffer truncated(GOLDEN.begin(), GOLDEN.end() - 1);
  MainProductHeader fresh;
  try {
    fresh.read(&truncated);
    ADD_FAILURE() << "expected InvalidL1FileException";
  } catch (const Generic::InvalidL1FileException& e) {
    EXPECT_EQ("Generic.ProductInfo.MainProductHeader", e.getSubsystem());
    EXPECT_EQ("$Revision: 8012 $_src/classes/Generic/FileIO/ProductInfo/MainProductHeader_262", e.getErrNum());
    EXPECT_EQ(3, e.getSeverity());
    EXPECT_EQ("MPH buffer too short: 1246 bytes, expected 1247", e.getDescription());
    EXPECT_EQ("", e.getAction());
  }
  // A failed read leaves the new header with its initial values, in the state vector as well, and
  // not half filled.
  EXPECT_EQ("", fresh.productFileName);
  EXPECT_EQ(0u, fresh.sphSize);
  EXPECT_EQ("", fresh.stateVector.stateVectorTime);
}

// Patches the number of a line in the golden bytes and reads the header. None of these inputs
// raises an error; the cases pin down which value results.
TEST(MainProductHeader, CountsAreParsedSignedAndStoredUnsigned) {
  struct Case {
    const char* label;
    std::size_t offset;
    std::string patch;
    std::function<void(const MainProductHeader&)> check;
  };
  // The conversion is signed and the result then goes into an unsigned field: -1 becomes
  // 4294967295. For the descriptor count, +9999999999 stops at 2147483647, the largest signed
  // 32-bit value. Blanks before the digits are skipped, and text without a digit gives 0. Each
  // offset points at the sign column, for example 1104 + 9 = 1113 after "SPH_SIZE=".
  const Case cases[] = {
      {"negative SPH size wraps", 1113, "-0000000001",
       [](const MainProductHeader& h) { EXPECT_EQ(4294967295u, h.sphSize); }},
      {"descriptor count beyond a signed long", 1140, "+9999999999",
       [](const MainProductHeader& h) { EXPECT_EQ(2147483647u, h.numDsd); }},
      {"leading blanks", 1161, "        280", [](const MainProductHeader& h) { EXPECT_EQ(280u, h.dsdSize); }},
      {"no digits", 1194, "+abcdefghij", [](const MainProductHeader& h) { EXPECT_EQ(0u, h.numDataSets); }},
      {"negative binary time", 874, "-0000000001",
       [](const MainProductHeader& h) { EXPECT_EQ(4294967295u, h.satBinaryTime); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ByteBuffer bytes = GOLDEN;
    // A patch has 11 characters, the sign and ten digits, so it covers the number and leaves the
    // unit and the LF alone.
    std::copy(c.patch.begin(), c.patch.end(), bytes.begin() + c.offset);
    MainProductHeader mph;
    mph.read(&bytes);
    c.check(mph);
  }
}

TEST(MainProductHeader, PrintsOneLabelledLinePerField) {
  std::ostringstream out;
  goldenHeader().print(out);
  // Numbers appear without the sign and zeros of the file format, and texts keep their blanks. The
  // state vector follows last with labels of its own spacing. Its doubles show six significant
  // digits, the stream default, so -6574921.123 prints as -6.57492e+06 and this output cannot
  // replace write() for storing values.
  const std::string expected =
      "productFileName: OMY_LEVEL1B_SAMPLE_0001.DAT                                   \n"
      "procStateFlag:   N\n"
      "refDoc:          SAMPLE-REF-DOC-ISSUE-1A\n"
      "acqStation:      SAMPLE STATION      \n"
      "procCenter:      SMPL  \n"
      "procTime:        11-MAY-2004 16:20:33.000000\n"
      "softwareVersion: OMYR/8.01     \n"
      "sensingStart:    11-MAY-2004 10:00:23.000000\n"
      "sensingStop:     11-MAY-2004 11:40:56.000000\n"
      "phase:           2\n"
      "cycle:           26\n"
      "relOrbit:        495\n"
      "absOrbit:        11458\n"
      "utcSbtTime:      11-MAY-2004 09:12:01.000000\n"
      "satBinaryTime:   2917362688\n"
      "clockStep:       3906249960\n"
      "leapUTC:         31-DEC-2005 23:59:60.000000\n"
      "leapSign:        1\n"
      "leapErr:         0\n"
      "productErr:      0\n"
      "totSize:         245923017\n"
      "sphSize:         11337\n"
      "numDsd:          38\n"
      "dsdSize:         280\n"
      "numDataSets:     24\n"
      "stateVectorTime:11-MAY-2004 10:51:27.000000\n"
      "deltaUT1:    -0.385121\n"
      "xPos:        -6.57492e+06\n"
      "yPos:        123.456\n"
      "zPos:        2.74557e+06\n"
      "xVel:        -2940.12\n"
      "yVel:        1e-06\n"
      "zVel:        6899.65\n"
      "vectorSource: FP\n";
  EXPECT_EQ(expected, out.str());
}
