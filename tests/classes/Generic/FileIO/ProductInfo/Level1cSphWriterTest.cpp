/*
 * Checks that writeLevel1cSph turns a Level1bSPH back into the 697-byte header text, with both
 * dark-state counts set to 0. The input comes from Level1bSPH::read, so the tests cover the way
 * from text to object and back. Buffers start out filled with 0xAA, which makes bytes the writer
 * did not touch recognisable. The size is checked before a byte is written, but widths and unset
 * qualities are checked line by line, so a failure there leaves a partly written buffer behind.
 */
#include "classes/Generic/FileIO/ProductInfo/Level1cSphWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "classes/Generic/FileIO/ProductInfo/Level1bSPH.h"
#include "classes/Generic/GenericException.h"

using Generic::Level1bSPH;

namespace {

// Must stay above the two texts built from it, since objects in one source file are initialised in
// the order of their definitions.
const std::string PATH = "src/tools/Pelvane/OmyrLevel1cProduct";
// The width failures below share this text, so it does not tell which field was wrong. The tests
// find that out from the offset up to which the buffer was filled.
const std::string WIDTH_ASSERT = PATH + "_1536: failed assertion `wFieldSizeReal + 1 == wFieldSizeExpected'";
const std::string BUFFER_ASSERT = PATH + "_1553: failed assertion `pFileBuffer->size() >= SPH_SIZE_'";

std::string blanks(std::size_t n) { return std::string(n, ' '); }

std::string joinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// A level-1b SPH as read from a product.
const std::string INPUT = joinLines({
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

// What the writer makes of it: the same text with both dark-state counts 0.
const std::string OUTPUT = joinLines({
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
    "COMP_DARK_STATES=+000",
    "INCOMP_DARK_STATES=+000",
    blanks(4),
});

// The counts 5 and 2 for dark states do arrive in the object, so the zeros in OUTPUT come from the
// writer and not from the reader.
Level1bSPH inputSph() {
  const ByteBuffer bytes(INPUT.begin(), INPUT.end());
  Level1bSPH sph;
  sph.read(&bytes);
  return sph;
}

// Writes into a buffer of filler bytes and returns all of it, including what lies beyond the
// header if `size` is larger than 697.
std::string written(const Level1bSPH& sph, std::size_t size = 697) {
  ByteBuffer buffer(size, 0xAA);
  Generic::writeLevel1cSph(sph, &buffer);
  return std::string(buffer.begin(), buffer.end());
}

}  // namespace

TEST(Level1cSphWriter, WritesTheLevel1bHeaderBackWithoutDarkStates) {
  ASSERT_EQ(697u, INPUT.size());
  ASSERT_EQ(697u, OUTPUT.size());
  // One byte more than needed: it must still hold the filler afterwards.
  EXPECT_EQ(OUTPUT + "\xAA", written(inputSph(), 698));  // nothing beyond the SPH
}

// Changes one member per case and expects the header to differ from OUTPUT in that line alone. The
// comparison covers the full 697 bytes, so a field that grew or moved would show up in the lines
// behind it.
TEST(Level1cSphWriter, LinesCarryTheirFieldsAtFixedWidths) {
  struct Case {
    const char* label;
    std::function<void(Level1bSPH&)> set;
    // Byte at which the line starts, the sum of the lengths of the lines before it: SLICE_POSITION
    // follows lines of 46 and 36 bytes and so starts at 82.
    std::size_t offset;
    std::string line;
  };
  // Small numbers take a sign and three digits, corner values a sign and ten, enough for the
  // smallest 32-bit integer. The dark-state counts are not looked at, so 12345 passes where
  // another count of that size would assert. Qualities outside the enumeration become four blanks.
  // The INIT_VERSION line turns blank as a whole if the version is invalid or the flags are not
  // eight lower-case y or n.
  const Case cases[] = {
      {"south latitude", [](Level1bSPH& s) { s.startLat = -12500000; }, 199, "START_LAT=-0012500000<10-6degN>\n"},
      {"longitude 0", [](Level1bSPH& s) { s.startLong = 0; }, 231, "START_LONG=+0000000000<10-6degE>\n"},
      {"smallest corner value", [](Level1bSPH& s) { s.stopLong = -2147483647 - 1; }, 295,
       "STOP_LONG=-2147483648<10-6degE>\n"},
      {"stripline continuity 7", [](Level1bSPH& s) { s.striplineContinuity = 7; }, 46,
       "STRIPLINE_CONTINUITY_INDICATOR=+007\n"},
      {"smallest slice position", [](Level1bSPH& s) { s.slicePosition = -999; }, 82, "SLICE_POSITION=-999\n"},
      {"largest nadir count", [](Level1bSPH& s) { s.noOfNadirStates = 999; }, 521, "NO_OF_NADIR_STATES=+999\n"},
      {"negative monitoring count", [](Level1bSPH& s) { s.noOfMoniStates = -1; }, 598, "NO_OF_MONI_STATES=-001\n"},
      {"complete dark states", [](Level1bSPH& s) { s.noOfCompDarkStates = 5; }, 646, "COMP_DARK_STATES=+000\n"},
      {"incomplete dark states beyond 3 digits", [](Level1bSPH& s) { s.noOfInCompDarkStates = 12345; }, 668,
       "INCOMP_DARK_STATES=+000\n"},
      {"quality BAD", [](Level1bSPH& s) { s.saturatedPixel = Level1bSPH::BAD; }, 458, "SATURATED_PIXEL=\"BAD \"\n"},
      {"quality 7", [](Level1bSPH& s) { s.spectralCalCheckSum = static_cast<Level1bSPH::Quality>(7); }, 428,
       "SPECTRAL_CAL_CHECK_SUM=\"    \"\n"},
      {"quality -1", [](Level1bSPH& s) { s.deadPixel = static_cast<Level1bSPH::Quality>(-1); }, 481,
       "DEAD_PIXEL=\"    \"\n"},
      {"largest init version", [](Level1bSPH& s) { s.initVersion = 9999; }, 327,
       "INIT_VERSION=9999 DECONT=ynynynyn                 \n"},
      {"smallest init version", [](Level1bSPH& s) { s.initVersion = -999; }, 327,
       "INIT_VERSION=-999 DECONT=ynynynyn                 \n"},
      {"flags not all y or n", [](Level1bSPH& s) { s.decontaminationFlags = "yyyy    "; }, 327, blanks(50) + "\n"},
      {"upper-case flags", [](Level1bSPH& s) { s.decontaminationFlags = "YNYNYNYN"; }, 327, blanks(50) + "\n"},
      {"seven flags", [](Level1bSPH& s) { s.decontaminationFlags = "ynynyny"; }, 327, blanks(50) + "\n"},
      {"invalid init version", [](Level1bSPH& s) { s.initVersionValid = false; }, 327, blanks(50) + "\n"},
      {"invalid init version out of range",
       [](Level1bSPH& s) {
         // An invalid version is not formatted, so its six digits do not trigger the width
         // assertion that a valid 10000 does.
         s.initVersionValid = false;
         s.initVersion = 123456;
       },
       327, blanks(50) + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Level1bSPH sph = inputSph();
    c.set(sph);
    std::string expected = OUTPUT;
    // The new line has the length of the old one, so the rest of the expected text stays where it
    // is.
    expected.replace(c.offset, c.line.size(), c.line);
    EXPECT_EQ(expected, written(sph));
  }
}

// Texts must have their exact length, one character too few or too many asserts, and numbers must
// fit their field: 1000 would need "+1000", five characters instead of four. NOT_SET has an
// assertion of its own for each quality, unlike other values without a text, which are written as
// blanks.
TEST(Level1cSphWriter, AssertsTheBufferWidthsAndQualities) {
  struct Case {
    const char* label;
    std::function<void(Level1bSPH&)> set;
    std::string assertion;
    std::size_t failingLine;  // offset of the failing line: the lines before it are written, nothing after it
  };
  // The rows follow the order of the header lines, and so do the offsets. An empty SPH fails at 0
  // because its descriptor is the first line written.
  const Case cases[] = {
      {"new SPH: empty descriptor", [](Level1bSPH& s) { s = Level1bSPH(); }, WIDTH_ASSERT, 0},
      {"descriptor of 27 characters", [](Level1bSPH& s) { s.descriptor.pop_back(); }, WIDTH_ASSERT, 0},
      {"slice position 1000", [](Level1bSPH& s) { s.slicePosition = 1000; }, WIDTH_ASSERT, 82},
      {"start time of 26 characters", [](Level1bSPH& s) { s.startTime.pop_back(); }, WIDTH_ASSERT, 118},
      {"init version 10000", [](Level1bSPH& s) { s.initVersion = 10000; }, WIDTH_ASSERT, 327},
      {"key data version of 6 characters", [](Level1bSPH& s) { s.keyDataVersion += "x"; }, WIDTH_ASSERT, 378},
      {"nadir state count 1000", [](Level1bSPH& s) { s.noOfNadirStates = 1000; }, WIDTH_ASSERT, 521},
      {"no-process state count -1000", [](Level1bSPH& s) { s.noOfNoprocStates = -1000; }, WIDTH_ASSERT, 621},
      {"spectral calibration check sum not set", [](Level1bSPH& s) { s.spectralCalCheckSum = Level1bSPH::NOT_SET; },
       PATH + "_1603: failed assertion `m_objSphNew.spectralCalCheckSum != Generic::Level1bSPH::NOT_SET'", 428},
      {"saturated pixel not set", [](Level1bSPH& s) { s.saturatedPixel = Level1bSPH::NOT_SET; },
       PATH + "_1606: failed assertion `m_objSphNew.saturatedPixel != Generic::Level1bSPH::NOT_SET'", 458},
      {"dead pixel not set", [](Level1bSPH& s) { s.deadPixel = Level1bSPH::NOT_SET; },
       PATH + "_1609: failed assertion `m_objSphNew.deadPixel != Generic::Level1bSPH::NOT_SET'", 481},
      {"dark check sum not set", [](Level1bSPH& s) { s.darkCheckSum = Level1bSPH::NOT_SET; },
       PATH + "_1612: failed assertion `m_objSphNew.darkCheckSum != Generic::Level1bSPH::NOT_SET'", 499},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Level1bSPH sph = inputSph();
    c.set(sph);
    ByteBuffer buffer(697, 0xAA);
    try {
      Generic::writeLevel1cSph(sph, &buffer);
      ADD_FAILURE() << "expected the assertion";
    } catch (const Generic::AssertException& e) {
      EXPECT_EQ(c.assertion, e.getDescription());
    }
    // Shows that the lines before the failing one are complete. What comes after that offset is
    // not compared here; the next test does so for the dark check sum.
    EXPECT_EQ(OUTPUT.substr(0, c.failingLine), std::string(buffer.begin(), buffer.begin() + c.failingLine));
  }
}

TEST(Level1cSphWriter, AQualityNotSetLeavesItsLineUnwritten) {
  Level1bSPH sph = inputSph();
  sph.darkCheckSum = Level1bSPH::NOT_SET;
  ByteBuffer buffer(697, 0xAA);
  EXPECT_THROW(Generic::writeLevel1cSph(sph, &buffer), Generic::AssertException);
  // From the start of the DARK_CHECK_SUM line at 499 to the end there are 697 - 499 = 198 bytes.
  // They still hold the filler, so the assertion comes before any part of that line is written.
  EXPECT_EQ(std::string(198, '\xAA'), std::string(buffer.begin() + 499, buffer.end()));
}

// The SPH itself is valid, so the size is the one thing that can fail here.
TEST(Level1cSphWriter, RefusesABufferOneByteShort) {
  ByteBuffer buffer(696, 0xAA);
  try {
    Generic::writeLevel1cSph(inputSph(), &buffer);
    ADD_FAILURE() << "expected the buffer assertion";
  } catch (const Generic::AssertException& e) {
    EXPECT_EQ(BUFFER_ASSERT, e.getDescription());
  }
  // The size check comes first: unlike the width failures, this one leaves the buffer completely
  // unchanged.
  EXPECT_EQ(ByteBuffer(696, 0xAA), buffer);
}
