/*
 * Checks the decoding of a POL_SENS_LIMB record: two angles followed by two arrays of 8 channels
 * by 1024 floats, 8 + 2 x 32768 = 65544 bytes. The read must advance the caller's offset on
 * success and leave it alone on refusal.
 */
#include <gtest/gtest.h>

#include "classes/Generic/GenericException.h"
#include "classes/Level1b/Calibration/PolSensParamLimb.h"
#include "support/ExpectThrown.h"
#include "support/RecordBytes.h"

using Level1b::PolSensParamLimb;
using PelvaneTest::arrayCell;
using PelvaneTest::putFloat;

// The ASM angle stands at byte 4, before the arrays.
TEST(PolSensParamLimb, DecodesBothAnglesBeforeTheArrays) {
  ByteBuffer bytes(65544, 0);
  // The angles differ in size and sign, so exchanging them would fail the comparison.
  putFloat(bytes, 0, 10.5f);
  putFloat(bytes, 4, -3.25f);
  putFloat(bytes, arrayCell(8, 0, 0), 0.5f);         // mu2 first cell
  // The second array starts at 8 + 32768 = 32776.
  putFloat(bytes, arrayCell(32776, 7, 1023), 1.5f);  // mu3 last cell, the record's last bytes
  PolSensParamLimb record;
  EXPECT_EQ(0.0, record.asmAngle);
  std::uint32_t offset = 0;
  record.read(bytes, offset);
  EXPECT_EQ(65544u, offset);
  EXPECT_EQ(10.5, record.esmAngle);
  EXPECT_EQ(-3.25, record.asmAngle);
  EXPECT_EQ(0.5, record.mu2[0][0]);
  EXPECT_EQ(0.0, record.mu2[0][1]);
  EXPECT_EQ(1.5, record.mu3[7][1023]);
}

TEST(PolSensParamLimb, ShortBufferIsRefused) {
  PolSensParamLimb record;
  // The read starts at the second record, which is one byte short although the first is complete.
  std::uint32_t offset = 65544;
  const Generic::GenericException e = PelvaneTest::expectThrown<Generic::InvalidL1FileException>(
      [&] { record.read(ByteBuffer(2 * 65544 - 1, 0), offset); },
      "Incomplete POL_SENS_LIMB record: offset 65544, 65543 bytes left, 65544 bytes expected");
  EXPECT_EQ("$Revision: 4547 $_src/classes/Level1b/Calibration/PolSensParamLimb_34", e.getErrNum());
  EXPECT_EQ(65544u, offset);
}
