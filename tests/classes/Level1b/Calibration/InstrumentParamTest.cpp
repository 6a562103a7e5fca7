/*
 * Checks how a 382-byte INSTRUMENT_PARAMS record is decoded into an InstrumentParam. The tests
 * build a raw record by writing values at fixed byte offsets, pass the whole buffer to read() and
 * compare the members with what was written. The remaining tests cover the state before a read,
 * non-finite floats, a second read into the same object and a buffer that is too short. Changing
 * an offset in sampleRecord() means changing the matching expectations in the decoding test as
 * well.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "classes/Generic/GenericException.h"
#include "classes/Level1b/Calibration/InstrumentParam.h"
#include "support/ExpectThrown.h"
#include "support/RecordBytes.h"

using Level1b::InstrumentParam;
using PelvaneTest::expectThrown;
using PelvaneTest::putFloat;
using PelvaneTest::putText;
using PelvaneTest::putU16;
using PelvaneTest::putU8;

namespace {

// A record with a distinct value in every field that a step reads and a few that none reads.
ByteBuffer sampleRecord() {
  // Bytes that are not set below stay zero, so untouched numbers decode as 0, flags as false and
  // text entries as runs of NUL characters.
  ByteBuffer bytes(382, 0);
  putU8(bytes, 0, 7);                   // byteA
  putFloat(bytes, 2 + 12 * 4, 2.5f);    // valuesA[12]
  putU8(bytes, 63, 9);                  // byteD
  // Eleven characters go into three 4-byte entries at bytes 64 to 75. Byte 75 keeps its zero,
  // which makes the third entry "ALL" plus NUL.
  putText(bytes, 64, "ALL LIMBALL");    // variableLeakageMode: "ALL ", "LIMB", "ALL" + NUL
  putText(bytes, 76 + 7 * 4, "LIMB");   // strayLeakageMode[7]
  putFloat(bytes, 144, 4.0f);           // noiseDivisor[0]
  putFloat(bytes, 144 + 7 * 4, 11.0f);  // noiseDivisor[7]
  putFloat(bytes, 176, 0.015625f);      // ppgRelativeError
  putFloat(bytes, 180, 0.25f);          // straylightRelativeError
  // 0xFFFE has its top bit set and must come back as 65534, so a signed 16-bit read would fail
  // here.
  putU16(bytes, 237, 0xFFFE);           // wordA
  putFloat(bytes, 245, -1.5f);          // polarisationModelSpan
  putText(bytes, 249, "tTy1t");         // excludedPolarisationPoints 0 to 4
  // 513 is 0x0201. Its two bytes differ, so swapping them would give 258 and be noticed.
  putU16(bytes, 261 + 7 * 2, 513);      // wordsC[7]
  putText(bytes, 279, "t");             // do_use_limb_dark
  putText(bytes, 280, "ft");            // skipWavelengthInterpolation 0, 1
  putFloat(bytes, 288, 0.75f);          // asmOffset
  putFloat(bytes, 292, -0.125f);        // esmOffset
  putText(bytes, 296, "AB CD");         // codesA[0]
  putText(bytes, 336 + 7 * 3, "XYZ");   // codesB[7]
  putText(bytes, 366, "t");             // flagsA[6]
  putU8(bytes, 374, 1);                 // sunReferenceIndex[0]
  // Byte 381 is the last of the record. With the value at index 0 it pins both ends of the eight
  // one-byte entries at 374 to 381.
  putU8(bytes, 381, 0xFF);              // sunReferenceIndex[7]
  return bytes;
}

}  // namespace

TEST(InstrumentParam, DefaultHasEmptyListsAndZeros) {
  const InstrumentParam record;
  EXPECT_TRUE(record.variableLeakageMode.empty());
  EXPECT_TRUE(record.noiseDivisor.empty());
  EXPECT_TRUE(record.sunReferenceIndex.empty());
  EXPECT_FALSE(record.do_use_limb_dark);
  EXPECT_EQ(0.0, record.esmOffset);
}

TEST(InstrumentParam, DecodesEveryFieldAtItsOffset) {
  InstrumentParam record;
  record.read(sampleRecord());
  EXPECT_EQ(7, record.byteA);
  ASSERT_EQ(13u, record.valuesA.size());
  EXPECT_EQ(2.5, record.valuesA[12]);
  EXPECT_EQ(2u, record.valuesB.size());
  EXPECT_EQ(9, record.byteD);
  // The explicit length 4 keeps the trailing NUL in the expected string; building it from the
  // literal alone would stop after "ALL".
  EXPECT_EQ((std::vector<std::string>{"ALL ", "LIMB", std::string("ALL\0", 4)}), record.variableLeakageMode);
  ASSERT_EQ(8u, record.strayLeakageMode.size());
  // Text entries keep their full width, so an unset one is four NUL characters and not an empty
  // string.
  EXPECT_EQ(std::string(4, '\0'), record.strayLeakageMode[0]);
  EXPECT_EQ("LIMB", record.strayLeakageMode[7]);
  EXPECT_EQ(2u, record.modesA.size());
  EXPECT_EQ(7u, record.modesB.size());
  EXPECT_EQ((std::vector<double>{4, 0, 0, 0, 0, 0, 0, 11}), record.noiseDivisor);
  EXPECT_EQ(0.015625, record.ppgRelativeError);
  EXPECT_EQ(0.25, record.straylightRelativeError);
  EXPECT_EQ(13u, record.valuesC.size());
  EXPECT_EQ(65534, record.wordA);
  EXPECT_EQ(-1.5, record.polarisationModelSpan);
  // Only the lower-case 't' is true.
  EXPECT_EQ((std::vector<bool>{true, false, false, false, true, false, false, false, false, false, false, false}),
            record.excludedPolarisationPoints);
  EXPECT_EQ(513, record.wordsC.at(7));
  EXPECT_TRUE(record.do_use_limb_dark);
  EXPECT_EQ((std::vector<bool>{false, true, false, false, false, false, false, false}),
            record.skipWavelengthInterpolation);
  EXPECT_EQ(0.75, record.asmOffset);
  EXPECT_EQ(-0.125, record.esmOffset);
  ASSERT_EQ(8u, record.codesA.size());
  EXPECT_EQ("AB CD", record.codesA[0]);
  EXPECT_EQ(std::string(5, '\0'), record.codesA[1]);
  EXPECT_EQ("XYZ", record.codesB.at(7));
  EXPECT_EQ((std::vector<bool>{false, false, false, false, false, false, true}), record.flagsA);
  EXPECT_EQ(7u, record.flagsB.size());
  // The entries are single bytes in the record but 16-bit unsigned in the member, so 0xFF must
  // widen to 255 and not to a negative or sign-extended value.
  EXPECT_EQ((std::vector<std::uint16_t>{1, 0, 0, 0, 0, 0, 0, 255}), record.sunReferenceIndex);
}

TEST(InstrumentParam, NanAndInfinityReadAsZero) {
  ByteBuffer bytes = sampleRecord();
  // Both fields hold finite non-zero values in the sample, 0.015625 and -0.125, so a zero after
  // the read comes from the replacement of NaN or infinity.
  putFloat(bytes, 176, std::numeric_limits<float>::quiet_NaN());
  putFloat(bytes, 292, -std::numeric_limits<float>::infinity());
  InstrumentParam record;
  record.read(bytes);
  EXPECT_EQ(0.0, record.ppgRelativeError);
  EXPECT_EQ(0.0, record.esmOffset);
}

TEST(InstrumentParam, SecondReadReplacesEveryMember) {
  InstrumentParam record;
  record.read(sampleRecord());
  // The two lists grow to nine and four entries before the second read. They must return to eight
  // and three, which fails if read() appends or overwrites only the leading entries.
  record.noiseDivisor.push_back(99.0);
  record.variableLeakageMode.push_back("LIMB");
  record.read(ByteBuffer(382, 0));
  EXPECT_EQ(std::vector<double>(8, 0.0), record.noiseDivisor);
  EXPECT_EQ(std::vector<std::string>(3, std::string(4, '\0')), record.variableLeakageMode);
  EXPECT_EQ(std::vector<std::uint16_t>(8, 0), record.sunReferenceIndex);
  EXPECT_FALSE(record.do_use_limb_dark);
  EXPECT_EQ(0, record.byteA);
}

TEST(InstrumentParam, ShortBufferIsRefusedBeforeAnythingChanges) {
  InstrumentParam record;
  record.read(sampleRecord());
  ByteBuffer shortRecord = sampleRecord();
  // One byte less than a record is enough for a refusal: 381 bytes left against 382 expected.
  shortRecord.pop_back();
  const Generic::GenericException e = expectThrown<Generic::InvalidL1FileException>(
      [&] { record.read(shortRecord); },
      "Incomplete INSTRUMENT_PARAMS record: offset 0, 381 bytes left, 382 bytes expected");
  EXPECT_EQ("Level1b.Calibration.InstrumentParam", e.getSubsystem());
  EXPECT_EQ("$Revision: 4611 $_src/classes/Level1b/Calibration/InstrumentParam_58", e.getErrNum());
  EXPECT_EQ(3, e.getSeverity());
  EXPECT_EQ("Check input file.", e.getAction());
  EXPECT_EQ(7, record.byteA);
  // Index 7 comes from byte 381, the one the shortened copy lacks, so 255 can only stem from the
  // first read.
  EXPECT_EQ(255, record.sunReferenceIndex.at(7));
  expectThrown<Generic::InvalidL1FileException>(
      [&] { record.read(ByteBuffer()); },
      "Incomplete INSTRUMENT_PARAMS record: offset 0, 0 bytes left, 382 bytes expected");
}
