/*
 * Checks the decoding of a POL_SENS_NADIR record, which has one angle before its two channel
 * arrays and so is 4 + 2 x 32768 = 65540 bytes long. Marks in the first and last cells of both
 * arrays show where each begins and ends. A short buffer must be refused with the object
 * unchanged.
 */
#include <gtest/gtest.h>

#include "classes/Generic/GenericException.h"
#include "classes/Level1b/Calibration/PolSensParamNadir.h"
#include "support/ExpectThrown.h"
#include "support/RecordBytes.h"

using Level1b::PolSensParamNadir;
using PelvaneTest::arrayCell;
using PelvaneTest::putFloat;

TEST(PolSensParamNadir, DecodesAngleAndBothArrays) {
  ByteBuffer bytes(65540, 0);
  putFloat(bytes, 0, -12.5f);                        // ESM angle
  putFloat(bytes, arrayCell(4, 0, 0), 0.5f);         // mu2 channel 1 pixel 0
  // This cell fills bytes 32768 to 32771 and the next array starts at 32772, so the two marks
  // enclose the boundary.
  putFloat(bytes, arrayCell(4, 7, 1023), 0.25f);     // mu2 last cell
  putFloat(bytes, arrayCell(32772, 0, 0), 0.75f);    // mu3 first cell
  putFloat(bytes, arrayCell(32772, 7, 1023), 1.5f);  // mu3 last cell, the record's last bytes
  PolSensParamNadir record;
  EXPECT_EQ(8u, record.mu2.getNoOfChannels());
  std::uint32_t offset = 0;
  record.read(bytes, offset);
  // The offset has moved by the full record length.
  EXPECT_EQ(65540u, offset);
  EXPECT_EQ(-12.5, record.esmAngle);
  EXPECT_EQ(0.5, record.mu2[0][0]);
  EXPECT_EQ(0.25, record.mu2[7][1023]);
  EXPECT_EQ(0.75, record.mu3[0][0]);
  EXPECT_EQ(1.5, record.mu3[7][1023]);
}

TEST(PolSensParamNadir, ShortBufferIsRefusedBeforeAnythingChanges) {
  PolSensParamNadir record;
  // The refused buffer is all zero, so a decoder that took the angle before checking the length
  // would turn this 3 into 0.
  record.esmAngle = 3.0;
  std::uint32_t offset = 0;
  const Generic::GenericException e = PelvaneTest::expectThrown<Generic::InvalidL1FileException>(
      [&] { record.read(ByteBuffer(65539, 0), offset); },
      "Incomplete POL_SENS_NADIR record: offset 0, 65539 bytes left, 65540 bytes expected");
  EXPECT_EQ("Level1b.Calibration.PolSensParamNadir", e.getSubsystem());
  EXPECT_EQ("$Revision: 4547 $_src/classes/Level1b/Calibration/PolSensParamNadir_36", e.getErrNum());
  EXPECT_EQ(3.0, record.esmAngle);
}
