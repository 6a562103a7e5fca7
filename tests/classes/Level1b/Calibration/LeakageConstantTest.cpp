/*
 * Checks the decoding of a LEAKAGE_CONSTANT record of 163952 bytes: four channel arrays, two lists
 * of 14 floats and a fifth array. The tests mark cells at the edges of these blocks, read the
 * buffer and look for the marks in the members. A wrong block size would shift what follows it, so
 * the marks on both sides of a boundary guard the layout. A refused read must leave the object as
 * it was.
 */
#include <gtest/gtest.h>

#include "classes/Generic/GenericException.h"
#include "classes/Level1b/Calibration/LeakageConstant.h"
#include "support/ExpectThrown.h"
#include "support/RecordBytes.h"

using Level1b::LeakageConstant;
using PelvaneTest::arrayCell;
using PelvaneTest::putFloat;

TEST(LeakageConstant, DefaultIsZeroArraysAndLists) {
  // Arrays and lists have their full size from construction, so they can be indexed before a read.
  const LeakageConstant record;
  EXPECT_EQ(8u, record.darkOffset.getNoOfChannels());
  EXPECT_EQ(8u, record.noise.getNoOfChannels());
  EXPECT_EQ(0.0, record.noise[7][1023]);
  EXPECT_EQ(std::vector<double>(14, 0.0), record.valuesA);
  EXPECT_EQ(std::vector<double>(14, 0.0), record.valuesB);
}

// The two lists stand between the dark-rate error and the noise array.
TEST(LeakageConstant, DecodesArraysAndListsInRecordOrder) {
  // The size is 4 x 32768 + 2 x 14 x 4 + 32768 = 163952.
  ByteBuffer bytes(163952, 0);
  putFloat(bytes, arrayCell(0, 0, 0), 1.5f);           // darkOffset channel 1 pixel 0
  putFloat(bytes, arrayCell(0, 7, 1023), 2.5f);        // darkOffset channel 8 pixel 1023
  putFloat(bytes, arrayCell(32768, 1, 0), 3.5f);       // darkOffsetError channel 2 pixel 0
  putFloat(bytes, arrayCell(65536, 2, 5), 4.5f);       // darkRate channel 3 pixel 5
  putFloat(bytes, arrayCell(98304, 7, 1023), 5.5f);    // darkRateError last cell
  putFloat(bytes, 131072, 6.5f);                       // valuesA[0]
  // Bytes 131124 to 131127 end the first list, directly before valuesB at 131128.
  putFloat(bytes, 131072 + 13 * 4, 7.5f);              // valuesA[13]
  putFloat(bytes, 131128, 8.5f);                       // valuesB[0]
  putFloat(bytes, arrayCell(131184, 0, 0), 9.5f);      // noise first cell
  putFloat(bytes, arrayCell(131184, 7, 1023), 10.5f);  // noise last cell, the record's last bytes
  LeakageConstant record;
  record.read(bytes);
  EXPECT_EQ(1.5, record.darkOffset[0][0]);
  EXPECT_EQ(2.5, record.darkOffset[7][1023]);
  EXPECT_EQ(3.5, record.darkOffsetError[1][0]);
  EXPECT_EQ(4.5, record.darkRate[2][5]);
  EXPECT_EQ(5.5, record.darkRateError[7][1023]);
  EXPECT_EQ(6.5, record.valuesA[0]);
  EXPECT_EQ(7.5, record.valuesA[13]);
  EXPECT_EQ(8.5, record.valuesB[0]);
  EXPECT_EQ(9.5, record.noise[0][0]);
  EXPECT_EQ(10.5, record.noise[7][1023]);
  // The neighbour of a marked cell stays zero, which shows that pixels of one channel are adjacent
  // and not smeared or repeated.
  EXPECT_EQ(0.0, record.noise[0][1]);
}

TEST(LeakageConstant, ShortBufferIsRefusedBeforeAnythingChanges) {
  LeakageConstant record;
  // The short buffer holds only zeros, so a read that copied anything before checking the size
  // would overwrite this 42.
  record.darkOffset[0][0] = 42.0;
  const Generic::GenericException e = PelvaneTest::expectThrown<Generic::InvalidL1FileException>(
      [&] { record.read(ByteBuffer(163951, 0)); },
      "Incomplete LEAKAGE_CONSTANT record: offset 0, 163951 bytes left, 163952 bytes expected");
  EXPECT_EQ("Level1b.Calibration.LeakageConstant", e.getSubsystem());
  EXPECT_EQ("$Revision: 4520 $_src/classes/Level1b/Calibration/LeakageConstant_44", e.getErrNum());
  EXPECT_EQ(42.0, record.darkOffset[0][0]);
}
