/*
 * Checks the decoding of a LEAKAGE_VARIABLE record of 90228 bytes, read at an offset that the
 * caller holds and read() moves on. The record mixes single floats, short lists, two arrays of 3
 * channels and two of 8 channels, so the tests mark cells near the block boundaries. A refused
 * read must change neither the offset nor the object.
 */
#include <gtest/gtest.h>

#include "classes/Generic/GenericException.h"
#include "classes/Level1b/Calibration/LeakageVariable.h"
#include "support/ExpectThrown.h"
#include "support/RecordBytes.h"

using Level1b::LeakageVariable;
using PelvaneTest::arrayCell;
using PelvaneTest::putFloat;

TEST(LeakageVariable, DefaultHasItsShapes) {
  const LeakageVariable record;
  EXPECT_EQ(0.0, record.orbitPhase);
  // This list is empty until the first read gives it ten entries, unlike the four other lists,
  // which have their size from the start.
  EXPECT_TRUE(record.valuesA.empty());
  EXPECT_EQ(3u, record.variableLeakage.getNoOfChannels());
  EXPECT_EQ(3u, record.variableLeakageError.getNoOfChannels());
  EXPECT_EQ(8u, record.strayLeakage.getNoOfChannels());
  EXPECT_EQ(8u, record.strayLeakageError.getNoOfChannels());
  EXPECT_EQ(7u, record.valuesB.size());
  EXPECT_EQ(7u, record.valuesC.size());
  EXPECT_EQ(2u, record.valuesD.size());
  EXPECT_EQ(2u, record.valuesE.size());
}

// The second of two records in one buffer, read at the running offset.
TEST(LeakageVariable, DecodesARecordAtTheRunningOffset) {
  const std::size_t at = 90228;
  // The first record stays all zero, so a decoder that ignored the offset would find zeros in
  // place of the marked values.
  ByteBuffer bytes(2 * 90228, 0);
  putFloat(bytes, at + 0, 0.25f);                         // orbitPhase
  putFloat(bytes, at + 4 + 9 * 4, 1.5f);                  // valuesA[9]
  // Row 0 of the variable arrays stands for detector channel 6 and row 2 for channel 8, so the row
  // index is the detector channel minus 6.
  putFloat(bytes, arrayCell(at + 44, 0, 0), 2.5f);        // variableLeakage, detector channel 6
  putFloat(bytes, arrayCell(at + 44, 2, 1023), 3.5f);     // variableLeakage, detector channel 8
  // A 3-channel array takes 3 x 1024 x 4 = 12288 bytes, which puts this block at 44 + 12288 =
  // 12332. The 8-channel arrays after it take 32768 each.
  putFloat(bytes, arrayCell(at + 12332, 1, 7), 4.5f);     // variableLeakageError
  putFloat(bytes, arrayCell(at + 24620, 7, 1023), 5.5f);  // strayLeakage last cell
  putFloat(bytes, arrayCell(at + 57388, 0, 0), 6.5f);     // strayLeakageError first cell
  putFloat(bytes, at + 90156, 7.5f);                      // valuesB[0]
  putFloat(bytes, at + 90184 + 6 * 4, 8.5f);              // valuesC[6]
  putFloat(bytes, at + 90212, 9.5f);                      // valuesD[0]
  putFloat(bytes, at + 90224, 10.5f);                     // valuesE[1], the record's last bytes
  LeakageVariable record;
  std::uint32_t offset = at;
  record.read(bytes, offset);
  // The offset ends behind the second record, at 180456, ready for a following one.
  EXPECT_EQ(2u * 90228u, offset);
  EXPECT_EQ(0.25, record.orbitPhase);
  ASSERT_EQ(10u, record.valuesA.size());
  EXPECT_EQ(1.5, record.valuesA[9]);
  EXPECT_EQ(2.5, record.variableLeakage[0][0]);
  EXPECT_EQ(3.5, record.variableLeakage[2][1023]);
  EXPECT_EQ(4.5, record.variableLeakageError[1][7]);
  EXPECT_EQ(5.5, record.strayLeakage[7][1023]);
  EXPECT_EQ(6.5, record.strayLeakageError[0][0]);
  EXPECT_EQ(7.5, record.valuesB[0]);
  EXPECT_EQ(8.5, record.valuesC[6]);
  EXPECT_EQ(9.5, record.valuesD[0]);
  EXPECT_EQ(10.5, record.valuesE[1]);
}

TEST(LeakageVariable, RecordPastTheBufferIsRefusedBeforeAnythingChanges) {
  // One complete record is followed by one that lacks its last byte. The size check must count
  // from the offset, since the buffer as a whole is larger than a record.
  const ByteBuffer bytes(90228 + 90227, 0);
  LeakageVariable record;
  // A non-zero mark, because the buffer would decode to 0.
  record.orbitPhase = 0.5;
  std::uint32_t offset = 90228;
  const Generic::GenericException e = PelvaneTest::expectThrown<Generic::InvalidL1FileException>(
      [&] { record.read(bytes, offset); },
      "Incomplete LEAKAGE_VARIABLE record: offset 90228, 90227 bytes left, 90228 bytes expected");
  EXPECT_EQ("$Revision: 4520 $_src/classes/Level1b/Calibration/LeakageVariable_52", e.getErrNum());
  // The offset still points to the start of the refused record.
  EXPECT_EQ(90228u, offset);
  EXPECT_EQ(0.5, record.orbitPhase);
}
