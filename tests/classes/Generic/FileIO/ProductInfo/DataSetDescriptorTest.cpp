/*
 * Checks how DataSetDescriptor turns a 280-byte text record into fields and back. Records are
 * built from eight lines with record(), read into a descriptor, compared through Fields and
 * expectFields, and written into buffers prefilled with 0xAA, so that untouched bytes can be told
 * apart. The lines start at bytes 0, 39, 49, 123, 162, 199, 219 and 247, and the patches in the
 * tests count from these. Refusals come as a failed assertion or as InvalidL1FileException, and
 * the tests also pin down what had been stored or written by then.
 */
#include "classes/Generic/FileIO/ProductInfo/DataSetDescriptor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "classes/Generic/GenericException.h"
#include "support/ExpectThrown.h"

using Generic::DataSetDescriptor;
using PelvaneTest::expectAssertion;

namespace {

// Has no FileIO part, unlike the paths in the messages below; the comparison is literal.
const char* const SUBSYSTEM = "Generic.ProductInfo.DataSetDescriptor";
// The texts and numbers are compared as they stand, so a change to the number after the underscore
// in the class has to be followed here.
const char* const WIDTH_ASSERT =
    "src/classes/Generic/FileIO/ProductInfo/DataSetDescriptor_76: failed assertion `check_len + 1 == field_size'";
const char* const BUFFER_ASSERT =
    "src/classes/Generic/FileIO/ProductInfo/DataSetDescriptor_112: failed assertion `_buffer->size() >= DSD_SIZE__'";
// An invalid kind is reported under one number by write and another by read, which lets a test
// tell which of the two refused.
const char* const WRITE_TYPE_ERRNUM = "$Revision: 8034 $_src/classes/Generic/FileIO/ProductInfo/DataSetDescriptor_133";
const char* const READ_TYPE_ERRNUM = "$Revision: 8034 $_src/classes/Generic/FileIO/ProductInfo/DataSetDescriptor_196";
const char* const READ_SHORT_ERRNUM = "$Revision: 8034 $_src/classes/Generic/FileIO/ProductInfo/DataSetDescriptor_171";

std::string blanks(std::size_t n) { return std::string(n, ' '); }

// A record from its eight lines, each followed by a line feed.
ByteBuffer record(const std::vector<std::string>& lines) {
  // Widths are not checked here; a line too long or too short shifts all that follow. The golden
  // test asserts 280 bytes for this reason.
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return ByteBuffer(text.begin(), text.end());
}

// Six letters and 22 blanks make the 28 characters a name must have.
const std::string STATES_NAME = "STATES" + blanks(22);
// The valid starting point that other tests patch. Its numbers agree with each other: 10 records
// of 1387 bytes are 13870.
const ByteBuffer STATES_RECORD = record({
    "DS_NAME=\"STATES                      \"",
    "DS_TYPE=A",
    "FILENAME=\"" + blanks(62) + "\"",
    "DS_OFFSET=+00000000000000012345<bytes>",
    "DS_SIZE=+00000000000000013870<bytes>",
    "NUM_DSR=+0000000010",
    "DSR_SIZE=+0000001387<bytes>",
    blanks(32),
});

// The range must lie within the buffer, as nothing checks it.
std::string text(const ByteBuffer& buffer, std::size_t from, std::size_t count) {
  return std::string(buffer.begin() + from, buffer.begin() + from + count);
}

// Runs the action and expects this one exception type; another type passes through and fails the
// test in the framework. The action text is expected to be empty.
void expectInvalidFile(const std::function<void()>& action, const std::string& errNum, const std::string& description) {
  try {
    action();
    ADD_FAILURE() << "expected InvalidL1FileException " << description;
  } catch (const Generic::InvalidL1FileException& e) {
    EXPECT_EQ(SUBSYSTEM, e.getSubsystem());
    EXPECT_EQ(errNum, e.getErrNum());
    EXPECT_EQ(3, e.getSeverity());
    EXPECT_EQ(description, e.getDescription());
    EXPECT_EQ("", e.getAction());
  }
}

// Filled by position in the tables below, so the order of the members must not change without
// them.
struct Fields {
  std::string name;
  std::int32_t type;
  std::string fileName;
  std::uint64_t offset;
  std::uint64_t size;
  std::uint32_t numDsr;
  std::int32_t dsrSize;
};

// Uses EXPECT rather than ASSERT, so one run shows every field that differs.
void expectFields(const Fields& expected, const DataSetDescriptor& dsd) {
  EXPECT_EQ(expected.name, dsd.getName());
  EXPECT_EQ(expected.type, dsd.getType());
  EXPECT_EQ(expected.fileName, dsd.getFileName());
  EXPECT_EQ(expected.offset, dsd.getOffset());
  EXPECT_EQ(expected.size, dsd.getSize());
  EXPECT_EQ(expected.numDsr, dsd.getNumDsr());
  EXPECT_EQ(expected.dsrSize, dsd.getDsrSize());
}

}  // namespace

// Reads each record, compares the fields, and writes the descriptor out again to the same bytes.
// The letters M, A, G and R stand for kinds 2, 3, 4 and 5. The third case takes offset and record
// count to their unsigned maximum and the record size to the 32-bit minimum, which still fit their
// 20 and 10 digits.
TEST(DataSetDescriptor, GoldenRecordsReadAndWriteBackByteForByte) {
  struct Case {
    const char* label;
    ByteBuffer golden;
    Fields fields;
  };
  const Case cases[] = {
      {"annotation data set", STATES_RECORD, {STATES_NAME, 3, blanks(62), 12345, 13870, 10, 1387}},
      {"measurement data set of variable record size",
       record({
           "DS_NAME=\"NADIR                       \"",
           "DS_TYPE=M",
           "FILENAME=\"" + blanks(62) + "\"",
           "DS_OFFSET=+00000000000000000000<bytes>",
           "DS_SIZE=+00000000004294967296<bytes>",
           "NUM_DSR=+0000000000",
           "DSR_SIZE=-0000000001<bytes>",
           blanks(32),
       }),
       {"NADIR" + blanks(23), 2, blanks(62), 0, 4294967296ULL, 0, -1}},
      {"global annotation data set",
       record({
           "DS_NAME=\"_M_FACTOR_CAL               \"",
           "DS_TYPE=G",
           "FILENAME=\"NOT USED" + blanks(54) + "\"",
           "DS_OFFSET=+18446744073709551615<bytes>",
           "DS_SIZE=+00000000000000000001<bytes>",
           "NUM_DSR=+4294967295",
           "DSR_SIZE=-2147483648<bytes>",
           blanks(32),
       }),
       {"_M_FACTOR_CAL" + blanks(15), 4, "NOT USED" + blanks(54), 18446744073709551615ULL, 1, 4294967295U,
        -2147483647 - 1}},
      {"reference descriptor",
       record({
           "DS_NAME=\"LEVEL_0_PRODUCT             \"",
           "DS_TYPE=R",
           "FILENAME=\"OMY_LEVEL0_SAMPLE_0001.DAT" + blanks(36) + "\"",
           "DS_OFFSET=+00000000000000000000<bytes>",
           "DS_SIZE=+00000000000000000000<bytes>",
           "NUM_DSR=+0000000000",
           "DSR_SIZE=+0000000000<bytes>",
           blanks(32),
       }),
       {"LEVEL_0_PRODUCT" + blanks(13), 5, "OMY_LEVEL0_SAMPLE_0001.DAT" + blanks(36), 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Guards the table itself: a mistyped line would otherwise look like a fault in reading.
    ASSERT_EQ(280u, c.golden.size());
    DataSetDescriptor dsd;
    dsd.read(&c.golden);
    expectFields(c.fields, dsd);

    // One byte more than the record, to serve as a guard behind it.
    ByteBuffer written(281, 0xAA);
    EXPECT_EQ(0, dsd.write(&written));
    EXPECT_EQ(c.golden, ByteBuffer(written.begin(), written.begin() + 280));
    EXPECT_EQ(0xAA, written[280]);  // nothing beyond the record
  }
}

// Numbers are written as a sign and a fixed count of digits, 20 for offset and size, 10 for the
// others; -1 becomes "-0000000001". The sign stands before the padding, so the line keeps its
// width for each value.
TEST(DataSetDescriptor, NumericLinesCarrySignAndZeroPadding) {
  struct Case {
    const char* label;
    std::function<void(DataSetDescriptor&)> set;
    std::size_t offset;
    std::string line;
  };
  const Case cases[] = {
      {"offset 0", [](DataSetDescriptor& d) { d.setOffset(0); }, 123, "DS_OFFSET=+00000000000000000000<bytes>\n"},
      {"offset of 20 digits", [](DataSetDescriptor& d) { d.setOffset(10000000000000000000ULL); }, 123,
       "DS_OFFSET=+10000000000000000000<bytes>\n"},
      {"size", [](DataSetDescriptor& d) { d.setSize(1944); }, 162, "DS_SIZE=+00000000000000001944<bytes>\n"},
      {"record count", [](DataSetDescriptor& d) { d.setNumDsr(7); }, 199, "NUM_DSR=+0000000007\n"},
      {"variable record size", [](DataSetDescriptor& d) { d.setDsrSize(-1); }, 219, "DSR_SIZE=-0000000001<bytes>\n"},
      {"largest record size", [](DataSetDescriptor& d) { d.setDsrSize(2147483647); }, 219,
       "DSR_SIZE=+2147483647<bytes>\n"},
      {"record size 0", [](DataSetDescriptor& d) { d.setDsrSize(0); }, 219, "DSR_SIZE=+0000000000<bytes>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    DataSetDescriptor dsd;
    // A new descriptor has an empty name, which write refuses; reading a valid record first
    // supplies one.
    dsd.read(&STATES_RECORD);
    c.set(dsd);
    ByteBuffer written(280, 0xAA);
    dsd.write(&written);
    // The line changes, the rest of the record stays as read.
    ByteBuffer expected = STATES_RECORD;
    // Overlays the expected line at its start. For the size this is byte 162, after 39 + 10 + 74 +
    // 39 bytes of earlier lines.
    std::copy(c.line.begin(), c.line.end(), expected.begin() + c.offset);
    EXPECT_EQ(std::string(expected.begin(), expected.end()), std::string(written.begin(), written.end()));
  }
}

// Kind 1 is written as 279 blanks and a line feed, whatever name is set. Reading such a record
// sets kind, name and file name but leaves the numbers of the previous read standing, so a reused
// descriptor still shows 12345 and 13870.
TEST(DataSetDescriptor, SpareRecordIsBlankAndReadsAsKindOnly) {
  DataSetDescriptor spare;
  spare.setName("ignored");
  spare.setType(1);
  ByteBuffer written(300, 0xAA);
  EXPECT_EQ(0, spare.write(&written));
  const ByteBuffer expected = record({blanks(279)});
  EXPECT_EQ(expected, ByteBuffer(written.begin(), written.begin() + 280));
  EXPECT_EQ(0xAA, written[280]);

  DataSetDescriptor dsd;
  dsd.read(&STATES_RECORD);
  dsd.read(&expected);
  expectFields({blanks(28), 1, blanks(62), 12345, 13870, 10, 1387}, dsd);
}

// setName keeps the length it is given, and the check comes only on writing. The name line takes
// 39 bytes: 9 before the name, 28 for it, the closing quote and the line feed. With 27 characters
// the sum is 38, with 29 it is 40, and both are refused.
TEST(DataSetDescriptor, WriteRefusesLinesOfTheWrongWidth) {
  struct Case {
    const char* label;
    std::function<void(DataSetDescriptor&)> set;
  };
  const Case cases[] = {
      {"new descriptor: empty name", [](DataSetDescriptor&) {}},
      {"name of 27 characters", [](DataSetDescriptor& d) { d.setName("NADIR" + blanks(22)); }},
      {"name of 29 characters", [](DataSetDescriptor& d) { d.setName("NADIR" + blanks(24)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    DataSetDescriptor dsd;
    // Needs a kind other than 1, since a spare record is written blank without regard to its name.
    dsd.setType(2);
    c.set(dsd);
    ByteBuffer buffer(280, 0xAA);
    expectAssertion(WIDTH_ASSERT, [&] { dsd.write(&buffer); });
    // The line feed sits at byte 38 for names too short and too long alike, so its place comes
    // from the line's width and not from the text.
    EXPECT_EQ('\n', buffer[38]);  // the line feed is stored before the check
    EXPECT_EQ(0xAA, buffer[39]);  // nothing after the failing line
  }
}

// The buffer's size is checked before anything is stored, so 279 bytes come back untouched. An
// invalid kind is found later: the first 39 bytes are already written when the exception comes,
// and the buffer must not be used as a record.
TEST(DataSetDescriptor, WriteRefusesAShortBufferAndAnInvalidKind) {
  DataSetDescriptor dsd;
  dsd.read(&STATES_RECORD);
  ByteBuffer shortBuffer(279, 0xAA);
  expectAssertion(BUFFER_ASSERT, [&] { dsd.write(&shortBuffer); });
  EXPECT_EQ(ByteBuffer(279, 0xAA), shortBuffer);

  // The values just outside the valid kinds 1 to 5, and a negative one.
  for (std::int32_t type : {0, 6, -1}) {
    SCOPED_TRACE(type);
    dsd.setType(type);
    ByteBuffer buffer(280, 0xAA);
    expectInvalidFile([&] { dsd.write(&buffer); }, WRITE_TYPE_ERRNUM, "Invalid value in DSD type for " + STATES_NAME);
    // The name line is written before the kind is looked at.
    EXPECT_EQ("DS_NAME=\"" + STATES_NAME + "\"\n", text(buffer, 0, 39));
    EXPECT_EQ(0xAA, buffer[39]);
  }
}

// Byte 47 is the letter, behind "DS_TYPE=" at byte 39. A blank there is not enough for a spare
// record: in a record that is wholly blank it reads as kind 1, but under the name STATES it is
// refused.
TEST(DataSetDescriptor, ReadRefusesAnUnknownKindLetter) {
  struct Case {
    const char* label;
    std::size_t offset;
    std::string patch;
    std::string name;
  };
  const Case cases[] = {
      {"lower-case letter", 47, "m", STATES_NAME},
      {"other letter", 47, "X", STATES_NAME},
      {"blank letter under a name", 47, " ", STATES_NAME},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ByteBuffer bytes = STATES_RECORD;
    std::copy(c.patch.begin(), c.patch.end(), bytes.begin() + c.offset);
    DataSetDescriptor dsd;
    expectInvalidFile([&] { dsd.read(&bytes); }, READ_TYPE_ERRNUM, "Invalid value in DSD type in " + c.name);
    // The name is taken before the letter is judged; nothing after it.
    expectFields({c.name, 0, "NOT USED" + blanks(54), 0, 0, 0, 0}, dsd);
  }
}

// One byte too few is refused like an empty buffer, and before any field is taken, so even the
// name stays empty.
TEST(DataSetDescriptor, ReadRefusesABufferShorterThanTheRecord) {
  for (std::size_t size : {279, 0}) {
    SCOPED_TRACE(size);
    ByteBuffer bytes(STATES_RECORD.begin(), STATES_RECORD.begin() + size);
    DataSetDescriptor dsd;
    expectInvalidFile([&] { dsd.read(&bytes); }, READ_SHORT_ERRNUM,
                      "DSD buffer too short: " + std::to_string(size) + " bytes, expected 280");
    expectFields({"", 0, "NOT USED" + blanks(54), 0, 0, 0, 0}, dsd);
  }
}

// Numbers are found by position: 133 for the offset, 207 for the record count, 228 for the record
// size. Leading blanks are skipped, a text without digits gives 0, and a value too large for 32
// bits ends at the field's maximum. A count of -5 wraps to 2^32 - 5 = 4294967291. In the last case
// the size's digits end at byte 190 and seven of the eleven sevens fit before the line feed's
// place at 198, which turns 13870 into 138707777777.
TEST(DataSetDescriptor, ReadParsesNumbersWithinTheirLines) {
  struct Case {
    const char* label;
    std::size_t offset;
    std::string patch;
    std::uint64_t offsetValue;
    std::uint64_t sizeValue;
    std::uint32_t numDsr;
    std::int32_t dsrSize;
  };
  const Case cases[] = {
      {"leading blanks", 133, "        00000000012345", 12345, 13870, 10, 1387},
      {"no digits", 133, "+abc", 0, 13870, 10, 1387},
      // A signed text in an unsigned field wraps; the opened product refuses impossible counts.
      {"negative record count", 207, "-0000000005", 12345, 13870, 4294967291U, 1387},
      {"record count beyond 32 bits", 207, "+9999999999", 12345, 13870, 4294967295U, 1387},
      {"record size beyond 32 bits", 228, "+9999999999", 12345, 13870, 10, 2147483647},
      // Digits running over the line's end stop at its line feed position.
      {"digits over the line feed", 191, "77777777777", 12345, 138707777777ULL, 10, 1387},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ByteBuffer bytes = STATES_RECORD;
    std::copy(c.patch.begin(), c.patch.end(), bytes.begin() + c.offset);
    DataSetDescriptor dsd;
    dsd.read(&bytes);
    EXPECT_EQ(c.offsetValue, dsd.getOffset());
    EXPECT_EQ(c.sizeValue, dsd.getSize());
    // In the last case the sevens also cover the first letters of "NUM_DSR", yet the count is
    // still 10: a damaged label does not stop the reading.
    EXPECT_EQ(c.numDsr, dsd.getNumDsr());
    EXPECT_EQ(c.dsrSize, dsd.getDsrSize());
  }
}

// Unlike setName, setFileName brings the text to its width at once: 70 characters lose the last 8,
// "abc" gains 59 blanks, and an empty name becomes 62 blanks. What getFileName returns is thus the
// padded text, not the one given.
TEST(DataSetDescriptor, SetFileNameCutsOrPadsTo62Characters) {
  struct Case {
    std::string given;
    std::string stored;
  };
  const Case cases[] = {
      {std::string(70, 'x'), std::string(62, 'x')},
      {"abc", "abc" + blanks(59)},
      {"", blanks(62)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    DataSetDescriptor dsd;
    dsd.setFileName(c.given);
    EXPECT_EQ(c.stored, dsd.getFileName());
  }
}
