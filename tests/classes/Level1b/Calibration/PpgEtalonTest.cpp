/*
 * Checks the decoding of a PPG_ETALON record: four arrays of floats followed by one flag byte for
 * each pixel of 8 channels, 4 x 32768 + 8192 = 139264 bytes. The flags are addressed by channel
 * and pixel in one call, the float arrays by two subscripts. read() takes the buffer without an
 * offset, and it must refuse a short one before changing a member.
 */
#include <gtest/gtest.h>

#include "classes/Generic/GenericException.h"
#include "classes/Level1b/Calibration/PpgEtalon.h"
#include "support/ExpectThrown.h"
#include "support/RecordBytes.h"

using Level1b::PpgEtalon;
using PelvaneTest::arrayCell;
using PelvaneTest::putFloat;
using PelvaneTest::putU8;

TEST(PpgEtalon, DefaultFactorsAndFlagsAreZero) {
  const PpgEtalon record;
  EXPECT_EQ(8u, record.ppgFactor.getNoOfChannels());
  EXPECT_EQ(0.0, record.ppgFactor[0][0]);
  EXPECT_EQ(0.0, record.etalonFactor[7][1023]);
  EXPECT_EQ(8u, record.pixelFlags.getNoOfChannels());
  EXPECT_EQ(0, record.pixelFlags(7, 1023));
}

TEST(PpgEtalon, DecodesFactorsAndFlagBytes) {
  ByteBuffer bytes(139264, 0);
  putFloat(bytes, arrayCell(0, 0, 0), 1.5f);         // ppgFactor channel 1 pixel 0
  putFloat(bytes, arrayCell(32768, 3, 17), 0.75f);   // etalonFactor channel 4 pixel 17
  putFloat(bytes, arrayCell(65536, 7, 1023), 2.0f);  // arrayC last cell
  putFloat(bytes, arrayCell(98304, 0, 1), 3.0f);     // arrayD
  putU8(bytes, 131072, 1);                           // flag of channel 1 pixel 0
  // Flags take one byte and not four, so the next channel starts 1024 bytes further on.
  putU8(bytes, 131072 + 1024, 2);                    // flag of channel 2 pixel 0
  // 131072 + 7 x 1024 + 1023 = 139263, the last byte of the record.
  putU8(bytes, 139263, 0xFF);                        // flag of channel 8 pixel 1023
  PpgEtalon record;
  record.read(bytes);
  EXPECT_EQ(1.5, record.ppgFactor[0][0]);
  EXPECT_EQ(0.75, record.etalonFactor[3][17]);
  EXPECT_EQ(2.0, record.arrayC[7][1023]);
  EXPECT_EQ(3.0, record.arrayD[0][1]);
  EXPECT_EQ(1, record.pixelFlags(0, 0));
  EXPECT_EQ(2, record.pixelFlags(1, 0));
  // Pixel 1 of the first channel was not set. A non-zero value here would mean that channel and
  // pixel were exchanged, since (1, 0) holds 2.
  EXPECT_EQ(0, record.pixelFlags(0, 1));
  // 0xFF must read as the unsigned value 255, not as -1.
  EXPECT_EQ(255, record.pixelFlags(7, 1023));
}

TEST(PpgEtalon, ShortBufferIsRefusedBeforeAnythingChanges) {
  PpgEtalon record;
  // Bytes 0 to 3 are present in the short buffer and hold zero, so this mark would be lost if
  // decoding began before the length check.
  record.ppgFactor[0][0] = 4.0;
  const Generic::GenericException e = PelvaneTest::expectThrown<Generic::InvalidL1FileException>(
      [&] { record.read(ByteBuffer(139263, 0)); },
      "Incomplete PPG_ETALON record: offset 0, 139263 bytes left, 139264 bytes expected");
  EXPECT_EQ("Level1b.Calibration.PpgEtalon", e.getSubsystem());
  EXPECT_EQ("$Revision: 4498 $_src/classes/Level1b/Calibration/PpgEtalon_41", e.getErrNum());
  EXPECT_EQ(4.0, record.ppgFactor[0][0]);
}
