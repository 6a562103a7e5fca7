/*
 * Checks how Level1bSPH parses a 697-byte text header, and how it prints the result. GOLDEN is the
 * common starting point: the tests read it whole, cut it short or overwrite single fields at fixed
 * offsets. Together they pin down the order inside read(): 44 bytes are required for the
 * descriptor, an M_FACTOR_FILE header stops there, and other headers must have the full length
 * before a member changes. Unknown quality texts and unusable version numbers do not throw but
 * show up in the members.
 */
#include "classes/Generic/FileIO/ProductInfo/Level1bSPH.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "classes/Generic/GenericException.h"

using Generic::Level1bSPH;

namespace {

std::string blanks(std::size_t n) { return std::string(n, ' '); }

ByteBuffer joinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return ByteBuffer(text.begin(), text.end());
}

// Fields are found by position, so line lengths matter as much as values. The INIT_VERSION line
// starts at byte 327 and the DARK_CHECK_SUM line at 499, and the tests below write to offsets that
// depend on this.
const ByteBuffer GOLDEN = joinLines({
    "SPH_DESCRIPTOR=\"LEVEL 1B SAMPLE PRODUCT     \"",
    "STRIPLINE_CONTINUITY_INDICATOR=+000",
    "SLICE_POSITION=+001",
    "NUM_SLICES=+002",
    "START_TIME=\"11-MAY-2004 10:00:23.000000\"",
    "STOP_TIME=\"11-MAY-2004 11:40:56.000000\"",
    "START_LAT=+0071234567<10-6degN>",
    "START_LONG=+0351234567<10-6degE>",
    "STOP_LAT=-0012500000<10-6degN>",
    "STOP_LONG=-0012345678<10-6degE>",
    "INIT_VERSION=   1 DECONT=ynynynyn                 ",
    "KEY_DATA_VERSION=\"6.01 \"",
    "M_FACTOR_VERSION=\"6.02 \"",
    "SPECTRAL_CAL_CHECK_SUM=\"GOOD\"",
    "SATURATED_PIXEL=\"FAIR\"",
    "DEAD_PIXEL=\"BAD \"",
    "DARK_CHECK_SUM=\"GOOD\"",
    "NO_OF_NADIR_STATES=+061",
    "NO_OF_LIMB_STATES=+032",
    "NO_OF_OCCULTATION_STATES=+000",
    "NO_OF_MONI_STATES=+012",
    "NO_OF_NOPROC_STATES=-003",
    "COMP_DARK_STATES=+005",
    "INCOMP_DARK_STATES=+002",
    blanks(4),
});

// A new SPH with one of each kind of field changed, to see what a read leaves alone.
Level1bSPH marked() {
  Level1bSPH sph;
  sph.startTime = "before";
  sph.noOfNadirStates = 77;
  sph.initVersion = 5;
  sph.initVersionValid = true;
  return sph;
}

// Takes the SPH by reference so that the caller can look at its members after the failed read.
void expectShortBuffer(Level1bSPH& sph, const ByteBuffer& bytes, const std::string& errNum,
                       const std::string& description) {
  try {
    sph.read(&bytes);
    ADD_FAILURE() << "expected InvalidL1FileException";
  } catch (const Generic::InvalidL1FileException& e) {
    EXPECT_EQ("Generic.ProductInfo.Level1bSPH", e.getSubsystem());
    EXPECT_EQ(errNum, e.getErrNum());
    EXPECT_EQ(3, e.getSeverity());
    EXPECT_EQ(description, e.getDescription());
    EXPECT_EQ("", e.getAction());
  }
}

}  // namespace

TEST(Level1bSPH, ReadsEveryFieldOfAGoldenHeader) {
  ASSERT_EQ(697u, GOLDEN.size());
  Level1bSPH sph;
  sph.read(&GOLDEN);
  EXPECT_EQ("LEVEL 1B SAMPLE PRODUCT     ", sph.descriptor);
  EXPECT_EQ(0, sph.striplineContinuity);
  EXPECT_EQ(1, sph.slicePosition);
  EXPECT_EQ(2, sph.numSlices);
  EXPECT_EQ("11-MAY-2004 10:00:23.000000", sph.startTime);
  EXPECT_EQ("11-MAY-2004 11:40:56.000000", sph.stopTime);
  // Coordinates stay integers in millionths of a degree: 71234567 stands for 71.234567 degrees
  // north. The sign is part of the number, as in the stop values below.
  EXPECT_EQ(71234567, sph.startLat);
  EXPECT_EQ(351234567, sph.startLong);
  EXPECT_EQ(-12500000, sph.stopLat);
  EXPECT_EQ(-12345678, sph.stopLong);
  EXPECT_EQ(1, sph.initVersion);
  EXPECT_TRUE(sph.initVersionValid);
  EXPECT_EQ("ynynynyn", sph.decontaminationFlags);
  // Quoted texts keep their padding, here the blank after 6.01.
  EXPECT_EQ("6.01 ", sph.keyDataVersion);
  EXPECT_EQ("6.02 ", sph.mFactorVersion);
  EXPECT_EQ(Level1bSPH::GOOD, sph.spectralCalCheckSum);
  EXPECT_EQ(Level1bSPH::FAIR, sph.saturatedPixel);
  EXPECT_EQ(Level1bSPH::BAD, sph.deadPixel);
  EXPECT_EQ(Level1bSPH::GOOD, sph.darkCheckSum);
  EXPECT_EQ(61, sph.noOfNadirStates);
  EXPECT_EQ(32, sph.noOfLimbStates);
  EXPECT_EQ(0, sph.noOfOccultationStates);
  EXPECT_EQ(12, sph.noOfMoniStates);
  EXPECT_EQ(-3, sph.noOfNoprocStates);
  EXPECT_EQ(5, sph.noOfCompDarkStates);
  EXPECT_EQ(2, sph.noOfInCompDarkStates);
}

// An M-factor header ends the read after its descriptor. The full header and its first 44 bytes
// give the same result, so the check for 697 bytes cannot come before the descriptor has been
// looked at.
TEST(Level1bSPH, MFactorHeaderSetsTheDescriptorOnly) {
  const std::string descriptorLine = "SPH_DESCRIPTOR=\"M_FACTOR_FILE               \"";
  ByteBuffer patched = GOLDEN;
  // Copies 45 characters over the first line and leaves its newline at byte 45 alone, so the
  // fields behind it keep their offsets.
  std::copy(descriptorLine.begin(), descriptorLine.end(), patched.begin());
  // The braced list in the loop needs pointers of one type. A const copy matches
  // justTheDescriptor, while the address of the non-const `patched` would not.
  const ByteBuffer whole = patched;
  // The keyword, equals sign and opening quote take 16 bytes and the name 28, together 44. The
  // closing quote is not needed.
  const ByteBuffer justTheDescriptor(whole.begin(), whole.begin() + 44);
  for (const ByteBuffer* bytes : {&whole, &justTheDescriptor}) {
    SCOPED_TRACE(bytes->size());
    Level1bSPH sph = marked();
    sph.read(bytes);
    EXPECT_EQ("M_FACTOR_FILE" + blanks(15), sph.descriptor);
    // The bytes of the full header hold a different start time, 61 nadir states and version 1, so
    // the marked values survive only if the read really stops early.
    EXPECT_EQ("before", sph.startTime);
    EXPECT_EQ(77, sph.noOfNadirStates);
    EXPECT_EQ(5, sph.initVersion);
    EXPECT_EQ(Level1bSPH::GOOD, sph.spectralCalCheckSum);
    // The header says FAIR and BAD for the two pixel qualities, so GOOD here is the value of a new
    // object and was not read.
    EXPECT_EQ(Level1bSPH::GOOD, sph.saturatedPixel);
    EXPECT_EQ(Level1bSPH::GOOD, sph.deadPixel);
    EXPECT_EQ(Level1bSPH::GOOD, sph.darkCheckSum);
  }
}

TEST(Level1bSPH, RefusesBuffersTooShortForWhatItReads) {
  // One byte short of the descriptor.
  const ByteBuffer noDescriptor(GOLDEN.begin(), GOLDEN.begin() + 43);
  // The same object goes through both failures. This works because the first one leaves the marked
  // values in place for the second.
  Level1bSPH sph = marked();
  expectShortBuffer(sph, noDescriptor, "$Revision: 8102 $_src/classes/Generic/FileIO/ProductInfo/Level1bSPH_141",
                    "SPH buffer too short: 43 bytes, expected 44");
  EXPECT_EQ("", sph.descriptor);

  // One byte short of a level-1b SPH: refused, and the descriptor is not taken either.
  const ByteBuffer truncated(GOLDEN.begin(), GOLDEN.end() - 1);
  expectShortBuffer(sph, truncated, "$Revision: 8102 $_src/classes/Generic/FileIO/ProductInfo/Level1bSPH_152",
                    "SPH buffer too short: 696 bytes, expected 697");
  EXPECT_EQ("", sph.descriptor);
  EXPECT_EQ("before", sph.startTime);
  EXPECT_EQ(77, sph.noOfNadirStates);
}

// The four characters must match exactly: BAD needs its trailing blank, and case counts. Other
// text gives NOT_SET without an exception.
TEST(Level1bSPH, QualityTextsReadExactly) {
  struct Case {
    std::string text;  // the four quoted characters of DARK_CHECK_SUM
    Level1bSPH::Quality expected;
  };
  const Case cases[] = {
      {"GOOD", Level1bSPH::GOOD},    {"FAIR", Level1bSPH::FAIR},     {"BAD ", Level1bSPH::BAD},
      {"BAD_", Level1bSPH::NOT_SET}, {"BAD\"", Level1bSPH::NOT_SET}, {"good", Level1bSPH::NOT_SET},
      {"    ", Level1bSPH::NOT_SET}, {" BAD", Level1bSPH::NOT_SET},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ByteBuffer bytes = GOLDEN;
    // The line starts at 499, and DARK_CHECK_SUM=" takes 16 characters, which puts the value at
    // 515.
    std::copy(c.text.begin(), c.text.end(), bytes.begin() + 515);
    Level1bSPH sph;
    sph.read(&bytes);
    EXPECT_EQ(c.expected, sph.darkCheckSum);
  }
}

TEST(Level1bSPH, InitVersionIsValidUnlessItsParseFails) {
  struct Case {
    std::string line;  // the 50 characters of the INIT_VERSION line
    std::int32_t value;
    bool valid;
  };
  // The number is not cut off after the four characters it has in GOLDEN: 2147483647 is read with
  // all ten digits. The smallest value is written as -2147483647 - 1 because 2147483648 does not
  // fit in a 32-bit int before the minus sign is applied.
  const Case cases[] = {
      {"INIT_VERSION=   1 DECONT=ynynynyn                 ", 1, true},
      {"INIT_VERSION=-999 DECONT=yyyy                     ", -999, true},
      // Text without digits reads as 0 and counts as valid.
      {blanks(50), 0, true},
      {"INIT_VERSION=abcd DECONT=nnnnnnnn                 ", 0, true},
      // A signed long of 32 bits: beyond it the parse fails with the result at the limit.
      {"INIT_VERSION=2147483647 DECONT=                   ", 2147483647, true},
      {"INIT_VERSION=2147483648 DECONT=                   ", 2147483647, false},
      {"INIT_VERSION=-99999999999999                      ", -2147483647 - 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_EQ(50u, c.line.size());
    ByteBuffer bytes = GOLDEN;
    // Replaces bytes 327 to 376 and leaves the newline at 377, so the next line still starts at
    // 378.
    std::copy(c.line.begin(), c.line.end(), bytes.begin() + 327);
    Level1bSPH sph;
    sph.read(&bytes);
    EXPECT_EQ(c.valid, sph.initVersionValid);
    EXPECT_EQ(c.value, sph.initVersion);
  }
}

TEST(Level1bSPH, PrintsOneLabelledLinePerField) {
  Level1bSPH sph;
  sph.read(&GOLDEN);
  sph.darkCheckSum = Level1bSPH::NOT_SET;
  // A value outside the enumeration prints as "not set", just like NOT_SET.
  sph.spectralCalCheckSum = static_cast<Level1bSPH::Quality>(7);
  std::ostringstream out;
  sph.print(out);
  // Labels are padded to 22 columns. "noOfOccultationStates:" fills them completely, so its value
  // follows without a blank. BAD is printed without the padding it has in the header.
  const std::string expected =
      "descriptor:           LEVEL 1B SAMPLE PRODUCT     \n"
      "striplineContinuity:  0\n"
      "slicePosition:        1\n"
      "numSlices:            2\n"
      "startTime:            11-MAY-2004 10:00:23.000000\n"
      "stopTime:             11-MAY-2004 11:40:56.000000\n"
      "startLat:             71234567\n"
      "startLong:            351234567\n"
      "stopLat:              -12500000\n"
      "stopLong:             -12345678\n"
      "initVersion:          1\n"
      "decontaminationFlags: ynynynyn\n"
      "keyDataVersion:       6.01 \n"
      "mFactorVersion:       6.02 \n"
      "spectralCalCheckSum:  not set\n"
      "saturatedPixel:       FAIR\n"
      "deadPixel:            BAD\n"
      "darkCheckSum:         not set\n"
      "noOfNadirStates:      61\n"
      "noOfLimbStates:       32\n"
      "noOfOccultationStates:0\n"
      "noOfMoniStates:       12\n"
      "noOfNoprocStates:     -3\n"
      "noOfCompDarkStates:   5\n"
      "noOfInCompDarkStates: 2\n";
  EXPECT_EQ(expected, out.str());
}
