/*
 * Checks the decoding of a RAD_SENS_LIMB record: two angles, then one array of 8 channels by 1024
 * floats, 8 + 32768 = 32776 bytes. The read starts at the caller's offset and moves it behind the
 * record, and a buffer one byte short is refused.
 */
#include <gtest/gtest.h>

#include "classes/Generic/GenericException.h"
#include "classes/Level1b/Calibration/RadSensParamLimb.h"
#include "support/ExpectThrown.h"
#include "support/RecordBytes.h"

using Level1b::RadSensParamLimb;
using PelvaneTest::arrayCell;
using PelvaneTest::putFloat;

TEST(RadSensParamLimb, DecodesBothAnglesBeforeTheArray) {
  ByteBuffer bytes(32776, 0);
  putFloat(bytes, 0, 22.5f);
  putFloat(bytes, 4, -1.75f);
  // With the mark in the last cell this pins the array to bytes 8 to 32775. A decoder that
  // expected one angle would find the second in this cell.
  putFloat(bytes, arrayCell(8, 0, 0), 3.5f);
  putFloat(bytes, arrayCell(8, 7, 1023), 4.5f);  // the record's last bytes
  RadSensParamLimb record;
  std::uint32_t offset = 0;
  record.read(bytes, offset);
  EXPECT_EQ(32776u, offset);
  EXPECT_EQ(22.5, record.esmAngle);
  EXPECT_EQ(-1.75, record.asmAngle);
  EXPECT_EQ(3.5, record.sensitivity[0][0]);
  EXPECT_EQ(4.5, record.sensitivity[7][1023]);
}

TEST(RadSensParamLimb, ShortBufferIsRefused) {
  RadSensParamLimb record;
  std::uint32_t offset = 0;
  const Generic::GenericException e = PelvaneTest::expectThrown<Generic::InvalidL1FileException>(
      [&] { record.read(ByteBuffer(32775, 0), offset); },
      "Incomplete RAD_SENS_LIMB record: offset 0, 32775 bytes left, 32776 bytes expected");
  EXPECT_EQ("$Revision: 4547 $_src/classes/Level1b/Calibration/RadSensParamLimb_32", e.getErrNum());
}
