/*
 * Checks the decoding of RAD_SENS_NADIR records, each one angle followed by one array of 8
 * channels by 1024 floats, 4 + 32768 = 32772 bytes. Several records are read in a row through one
 * shared offset, so an error in the step of one record would spoil those after it.
 */
#include <gtest/gtest.h>

#include "classes/Generic/GenericException.h"
#include "classes/Level1b/Calibration/RadSensParamNadir.h"
#include "support/ExpectThrown.h"
#include "support/RecordBytes.h"

using Level1b::RadSensParamNadir;
using PelvaneTest::arrayCell;
using PelvaneTest::putFloat;

TEST(RadSensParamNadir, ThreeRecordsInARowEndAt98316) {
  ByteBuffer bytes(3 * 32772, 0);
  for (int r = 0; r < 3; ++r) {
    putFloat(bytes, 32772 * r, 10.0f * r);                         // ESM angle
    // The last cell of one record directly precedes the angle of the next: for r = 0 it fills
    // bytes 32768 to 32771.
    putFloat(bytes, arrayCell(32772 * r + 4, 7, 1023), 1.0f + r);  // last sensitivity cell
  }
  putFloat(bytes, arrayCell(4, 0, 0), 0.125f);
  RadSensParamNadir records[3];
  std::uint32_t offset = 0;
  // No offset is set between the reads; each call starts where the previous one stopped.
  for (RadSensParamNadir& record : records) record.read(bytes, offset);
  EXPECT_EQ(98316u, offset);
  for (int r = 0; r < 3; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(10.0 * r, records[r].esmAngle);
    EXPECT_EQ(1.0 + r, records[r].sensitivity[7][1023]);
  }
  EXPECT_EQ(0.125, records[0].sensitivity[0][0]);
}

TEST(RadSensParamNadir, ShortBufferIsRefused) {
  RadSensParamNadir record;
  std::uint32_t offset = 0;
  const Generic::GenericException e = PelvaneTest::expectThrown<Generic::InvalidL1FileException>(
      [&] { record.read(ByteBuffer(4, 0), offset); },
      "Incomplete RAD_SENS_NADIR record: offset 0, 4 bytes left, 32772 bytes expected");
  EXPECT_EQ("$Revision: 4547 $_src/classes/Level1b/Calibration/RadSensParamNadir_33", e.getErrNum());
}
