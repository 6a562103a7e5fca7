/*
 * Checks the decoding of a 182-byte SUMMARY_QUALITY record whose fields lie between 13 leading and
 * 10 trailing bytes that are skipped. The blocks are packed without padding, so several numbers
 * start at odd offsets such as 13 and 77. The tests also fix the flags' initial character and
 * require that a refused read changes neither the object nor the offset.
 */
#include <gtest/gtest.h>

#include "classes/Generic/GenericException.h"
#include "classes/Level1b/Calibration/QualitySummary.h"
#include "support/ExpectThrown.h"
#include "support/RecordBytes.h"

using Level1b::QualitySummary;
using PelvaneTest::putFloat;
using PelvaneTest::putText;
using PelvaneTest::putU16;

TEST(QualitySummary, DefaultFlagsAreTheCharacterZero) {
  const QualitySummary record;
  // The flags start as the printable character '0', not as a NUL byte.
  EXPECT_EQ('0', record.flagA);
  EXPECT_EQ('0', record.flagC);
  EXPECT_EQ(std::vector<double>(15, 0.0), record.values);
  EXPECT_EQ(std::vector<std::uint16_t>(15, 0), record.shortValues);
}

// Every byte of the 13-byte head and the 10-byte tail is set: none of them may reach a field.
TEST(QualitySummary, DecodesTheFieldsBetweenHeadAndTail) {
  // The fields take 32 + 32 + 2 + 60 + 3 + 30 = 159 bytes, and 13 + 159 + 10 = 182. The non-zero
  // filler makes a shifted read visible even where zero is expected.
  ByteBuffer bytes(182, 0xEE);
  for (int i = 0; i < 8; ++i) putFloat(bytes, 13 + 4 * i, 1.0f + i);   // channelValuesA
  for (int i = 0; i < 8; ++i) putFloat(bytes, 45 + 4 * i, -1.0f - i);  // channelValuesB
  putU16(bytes, 77, 513);                                              // shortValue
  for (int i = 0; i < 15; ++i) putFloat(bytes, 79 + 4 * i, 0.5f * i);  // values
  putText(bytes, 139, "ABC");                                          // flags
  for (int i = 0; i < 15; ++i) putU16(bytes, 142 + 2 * i, 100 + i);    // shortValues
  QualitySummary record;
  std::uint32_t offset = 0;
  record.read(bytes, offset);
  // The offset must also pass the ten trailing bytes; stopping after the last field would leave it
  // at 172.
  EXPECT_EQ(182u, offset);
  EXPECT_EQ((std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8}), record.channelValuesA);
  EXPECT_EQ((std::vector<double>{-1, -2, -3, -4, -5, -6, -7, -8}), record.channelValuesB);
  EXPECT_EQ(513, record.shortValue);
  // Zero was written over the filler here, so this is a decoded value and not a leftover default.
  EXPECT_EQ(0.0, record.values[0]);
  EXPECT_EQ(7.0, record.values[14]);
  EXPECT_EQ('A', record.flagA);
  EXPECT_EQ('B', record.flagB);
  EXPECT_EQ('C', record.flagC);
  EXPECT_EQ(100, record.shortValues[0]);
  EXPECT_EQ(114, record.shortValues[14]);
}

TEST(QualitySummary, ShortBufferIsRefusedBeforeAnythingChanges) {
  QualitySummary record;
  std::uint32_t offset = 0;
  const Generic::GenericException e = PelvaneTest::expectThrown<Generic::InvalidL1FileException>(
      [&] { record.read(ByteBuffer(181, 0x41), offset); },
      "Incomplete SUMMARY_QUALITY record: offset 0, 181 bytes left, 182 bytes expected");
  EXPECT_EQ("Level1b.Calibration.QualitySummary", e.getSubsystem());
  EXPECT_EQ("$Revision: 4490 $_src/classes/Level1b/Calibration/QualitySummary_47", e.getErrNum());
  EXPECT_EQ('0', record.flagA);
  EXPECT_EQ(0u, offset);
}
