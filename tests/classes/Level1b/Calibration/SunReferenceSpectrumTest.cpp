/*
 * Checks that a sun reference spectrum is decoded from, and encoded to, a fixed record of 163942
 * bytes. sampleRecord builds a record with known values at known offsets; the tests read it into a
 * spectrum and compare the fields, or write the spectrum out through writtenBytes and compare the
 * file byte for byte. Other tests spoil the shape of a spectrum or shorten the record and expect
 * an exception with an exact text. The offsets used in the tests follow the layout in
 * sampleRecord, so they must change together.
 */
#include <gtest/gtest.h>

#include <ios>
#include <limits>
#include <string>

#include "classes/Generic/FileIO/OutFile.h"
#include "classes/Generic/GenericException.h"
#include "classes/Level1b/Calibration/SunReferenceSpectrum.h"
#include "support/ExpectThrown.h"
#include "support/RecordBytes.h"
#include "support/TestFiles.h"

using Level1b::SunReferenceSpectrum;
using PelvaneTest::arrayCell;
using PelvaneTest::expectThrown;
using PelvaneTest::putFloat;
using PelvaneTest::putText;

namespace {

// Start of the location in the expected error texts. The tests append a number to it and compare
// the whole text, so a different number reported by the class makes them fail.
const std::string SOURCE = "src/classes/Level1b/Calibration/SunReferenceSpectrum_";
// Ends with the closing quote of the assertion message but lacks the opening one, which the users
// add in front. read and write fail with this same expression and differ in the number before it,
// 77 and 147.
const char* const CHANNELS_EXPRESSION =
    "wavelength.getNoOfChannels() == NR_OF_CHANNELS && meanSunSpectrum.getNoOfChannels() == NR_OF_CHANNELS && "
    "precision.getNoOfChannels() == NR_OF_CHANNELS && accuracy.getNoOfChannels() == NR_OF_CHANNELS && "
    "etalon.getNoOfChannels() == NR_OF_CHANNELS'";

// A D0 record with a value in the first and last cell of every array and in every scalar and PMD list.
ByteBuffer sampleRecord() {
  // Two id bytes, five arrays of 8 x 1024 floats, three floats, three lists of seven floats and a
  // last float: 2 + 163840 + 12 + 84 + 4 = 163942.
  ByteBuffer bytes(163942, 0);
  putText(bytes, 0, "D0");
  const std::size_t arrays[] = {2, 32770, 65538, 98306, 131074};
  for (std::size_t a = 0; a < 5; ++a) {
    // The values differ from array to array, so swapped arrays are noticed, and they are exact as
    // floats, so the tests can compare the decoded doubles without a tolerance.
    putFloat(bytes, arrayCell(arrays[a], 0, 0), 100.0f + a);
    putFloat(bytes, arrayCell(arrays[a], 7, 1023), -200.5f - a);
  }
  putFloat(bytes, arrayCell(2, 3, 0), 428.75f);  // wavelength channel 4 pixel 0
  putFloat(bytes, 163842, 1.25f);                // valueA
  putFloat(bytes, 163846, 2.25f);                // valueB
  putFloat(bytes, 163850, 3.25f);                // valueC
  // The three lists follow each other, 7 x 4 = 28 bytes apart.
  for (int j = 0; j < 7; ++j) {
    putFloat(bytes, 163854 + 4 * j, 10.0f + j);  // meanPmd
    putFloat(bytes, 163882 + 4 * j, 20.0f + j);  // outOfBandOut
    putFloat(bytes, 163910 + 4 * j, 30.0f + j);  // outOfBandIn
  }
  putFloat(bytes, 163938, 4.5f);  // valueD, the record's last bytes
  return bytes;
}

// Writes the spectrum through an output file of the running test and returns the file's bytes.
std::string writtenBytes(const SunReferenceSpectrum& spectrum, std::uint32_t* encoded = nullptr) {
  const std::string path = PelvaneTest::tempPath("spectrum");
  {
    // The inner scope ends the output file's life before the path is read back, so no output can
    // still be waiting in it.
    Generic::OutFile file(path, std::ios::binary);
    const std::uint32_t n = spectrum.write(file);
    if (encoded != nullptr) *encoded = n;
    file.close();
  }
  return PelvaneTest::readFile(path);
}

}  // namespace

TEST(SunReferenceSpectrum, DefaultIsTwoBlanksAndZeros) {
  const SunReferenceSpectrum spectrum;
  EXPECT_EQ("  ", spectrum.spectrumId);
  EXPECT_EQ(8u, spectrum.etalon.getNoOfChannels());
  EXPECT_EQ(std::vector<double>(7, 0.0), spectrum.meanPmd);
  EXPECT_EQ(std::vector<double>(7, 0.0), spectrum.outOfBandIn);
  std::uint32_t encoded = 0;
  // Comparing the whole file also covers the fields not checked above, such as outOfBandOut and
  // the scalars: 163940 zero bytes follow the two id bytes.
  EXPECT_EQ("  " + std::string(163940, '\0'), writtenBytes(spectrum, &encoded));
  EXPECT_EQ(163942u, encoded);
}

TEST(SunReferenceSpectrum, DecodesEveryFieldAtItsOffset) {
  SunReferenceSpectrum spectrum;
  std::uint32_t offset = 0;
  spectrum.read(sampleRecord(), offset);
  EXPECT_EQ(163942u, offset);
  EXPECT_EQ("D0", spectrum.spectrumId);
  // Same order as the array offsets in sampleRecord, so index a selects the array that got 100 + a
  // and -200.5 - a.
  const Generic::ChannelVector<double>* arrays[] = {&spectrum.wavelength, &spectrum.meanSunSpectrum,
                                                    &spectrum.precision, &spectrum.accuracy, &spectrum.etalon};
  for (int a = 0; a < 5; ++a) {
    SCOPED_TRACE(a);
    EXPECT_EQ(100.0 + a, (*arrays[a])[0][0]);
    EXPECT_EQ(-200.5 - a, (*arrays[a])[7][1023]);
  }
  EXPECT_EQ(428.75, spectrum.wavelength[3][0]);
  EXPECT_EQ(1.25, spectrum.valueA);
  EXPECT_EQ(2.25, spectrum.valueB);
  EXPECT_EQ(3.25, spectrum.valueC);
  EXPECT_EQ((std::vector<double>{10, 11, 12, 13, 14, 15, 16}), spectrum.meanPmd);
  EXPECT_EQ((std::vector<double>{20, 21, 22, 23, 24, 25, 26}), spectrum.outOfBandOut);
  EXPECT_EQ((std::vector<double>{30, 31, 32, 33, 34, 35, 36}), spectrum.outOfBandIn);
  EXPECT_EQ(4.5, spectrum.valueD);
  EXPECT_EQ(16.0, spectrum.getMeanPmd(6));
}

TEST(SunReferenceSpectrum, WritesBackTheBytesItRead) {
  struct Case {
    const char* name;
    ByteBuffer record;
  };
  ByteBuffer zeroId = sampleRecord();
  // The length is given because a literal of zero bytes would turn into an empty string. The id
  // must keep both zero bytes when read, since write demands a length of 2.
  putText(zeroId, 0, std::string(2, '\0'));
  const Case cases[] = {{"D0 record", sampleRecord()}, {"id of two zero bytes", zeroId}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SunReferenceSpectrum spectrum;
    std::uint32_t offset = 0;
    spectrum.read(c.record, offset);
    EXPECT_EQ(std::string(c.record.begin(), c.record.end()), writtenBytes(spectrum));
  }
}

TEST(SunReferenceSpectrum, WritesFloatsRoundedAndNanAsZero) {
  ByteBuffer record = sampleRecord();
  putFloat(record, 163842, std::numeric_limits<float>::quiet_NaN());  // valueA
  SunReferenceSpectrum spectrum;
  std::uint32_t offset = 0;
  spectrum.read(record, offset);
  // Neighbouring floats just above 1 are about 1.2e-7 apart, so the extra 1e-10 is lost and
  // exactly 1.0f is expected in the file.
  spectrum.meanSunSpectrum[0][1] = 1.0000000001;
  // Infinity and a double too large for a float are expected as zero, just like the NaN that came
  // in through the record.
  spectrum.valueD = std::numeric_limits<double>::infinity();
  spectrum.valueC = 1e300;  // beyond the float range
  ByteBuffer expected = sampleRecord();
  putFloat(expected, 163842, 0.0f);
  putFloat(expected, arrayCell(32770, 0, 1), 1.0f);
  putFloat(expected, 163938, 0.0f);
  putFloat(expected, 163850, 0.0f);
  EXPECT_EQ(std::string(expected.begin(), expected.end()), writtenBytes(spectrum));
}

// write checks the channel counts before the PMD list sizes and the id length. Each case breaks
// one condition of an otherwise default spectrum, so the expected number tells which check fired.
TEST(SunReferenceSpectrum, WrongShapeIsRefusedAndNothingWritten) {
  struct Case {
    const char* name;
    void (*spoil)(SunReferenceSpectrum&);
    std::string description;
  };
  const Case cases[] = {
      {"id of one character", [](SunReferenceSpectrum& s) { s.spectrumId = "D"; },
       SOURCE + "151: failed assertion `outOfBandOut.size() == NR_OF_PMDS && outOfBandIn.size() == NR_OF_PMDS && "
                "meanPmd.size() == NR_OF_PMDS && spectrumId.length()==2'"},
      {"six PMD values", [](SunReferenceSpectrum& s) { s.outOfBandIn.pop_back(); },
       SOURCE + "151: failed assertion `outOfBandOut.size() == NR_OF_PMDS && outOfBandIn.size() == NR_OF_PMDS && "
                "meanPmd.size() == NR_OF_PMDS && spectrumId.length()==2'"},
      {"etalon of seven channels", [](SunReferenceSpectrum& s) { s.etalon.pop_back(); },
       SOURCE + "147: failed assertion `" + CHANNELS_EXPRESSION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SunReferenceSpectrum spectrum;
    c.spoil(spectrum);
    const std::string path = PelvaneTest::tempPath("refused");
    Generic::OutFile file(path, std::ios::binary);
    expectThrown<Generic::AssertException>([&] { spectrum.write(file); }, c.description);
    // A size of zero shows that the checks come before the first output; a late check would leave
    // a partial record in the file.
    EXPECT_EQ(0u, file.getSize());
  }
}

// read checks the channel counts, then the list sizes, then the bytes left. The first two blocks
// pass a complete record, so the shape alone causes the failure.
TEST(SunReferenceSpectrum, ReadRefusesAWrongShapeAndAShortRecordBeforeAnythingChanges) {
  {
    SCOPED_TRACE("mean sun spectrum of one channel");
    SunReferenceSpectrum spectrum;
    spectrum.meanSunSpectrum = Generic::ChannelVector<double>(1);
    std::uint32_t offset = 0;
    expectThrown<Generic::AssertException>([&] { spectrum.read(sampleRecord(), offset); },
                                           SOURCE + "77: failed assertion `" + CHANNELS_EXPRESSION);
  }
  {
    SCOPED_TRACE("no mean PMD values");
    SunReferenceSpectrum spectrum;
    spectrum.meanPmd.clear();
    std::uint32_t offset = 0;
    // Unlike the condition in write, this one has no id length: read replaces the id anyway.
    expectThrown<Generic::AssertException>(
        [&] { spectrum.read(sampleRecord(), offset); },
        SOURCE +
            "80: failed assertion `outOfBandOut.size() == NR_OF_PMDS && outOfBandIn.size() == NR_OF_PMDS && "
            "meanPmd.size() == NR_OF_PMDS'");
  }
  {
    SCOPED_TRACE("one byte short");
    ByteBuffer record = sampleRecord();
    record.pop_back();
    SunReferenceSpectrum spectrum;
    std::uint32_t offset = 0;
    // The caught exception is kept so that its subsystem and error number can be checked besides
    // the description.
    const Generic::GenericException e = expectThrown<Generic::InvalidL1FileException>(
        [&] { spectrum.read(record, offset); },
        "Incomplete SUN_REFERENCE record: offset 0, 163941 bytes left, 163942 bytes expected");
    EXPECT_EQ("Level1b.Calibration.SunReferenceSpectrum", e.getSubsystem());
    EXPECT_EQ("$Revision: 4562 $_" + SOURCE + "83", e.getErrNum());
    // The id comes first in the record, so its two default blanks show that decoding had not
    // begun.
    EXPECT_EQ("  ", spectrum.spectrumId);
    EXPECT_EQ(0u, offset);
  }
}

// Valid indexes are 0 to 6; 7 equals the list size and is the first one refused.
TEST(SunReferenceSpectrum, MeanPmdIsBoundedBySeven) {
  SunReferenceSpectrum spectrum;
  spectrum.meanPmd[6] = 0.5;
  EXPECT_EQ(0.5, spectrum.getMeanPmd(6));
  expectThrown<Generic::AssertException>([&] { spectrum.getMeanPmd(7); },
                                         SOURCE + "302: failed assertion `_pmdNo < meanPmd.size()'");
}
