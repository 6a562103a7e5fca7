/*
 * Checks that an ERRORS_ON_KEY_DATA record is decoded as nine consecutive arrays of 8 channels by
 * 1024 floats, 9 x 32768 = 294912 bytes. Reading starts at a caller-held offset, which must end up
 * behind the record, and a buffer one byte short must be refused.
 */
#include <gtest/gtest.h>

#include "classes/Generic/GenericException.h"
#include "classes/Level1b/Calibration/KeyDataErrors.h"
#include "support/ExpectThrown.h"
#include "support/RecordBytes.h"

using Level1b::KeyDataErrors;
using PelvaneTest::arrayCell;
using PelvaneTest::putFloat;

TEST(KeyDataErrors, DecodesNineArraysInRecordOrder) {
  ByteBuffer bytes(294912, 0);
  // Each array gets one marked cell at its own channel and pixel, so swapped arrays or indices
  // show up. For k = 8 the channel wraps to 0, and the value 9 goes to pixel 8 of the last array.
  for (int k = 0; k < 9; ++k) putFloat(bytes, arrayCell(32768 * k, k % 8, k), 1.0f + k);
  KeyDataErrors record;
  // The nine arrays exist before any read.
  EXPECT_EQ(9u, record.errorArrays.size());
  std::uint32_t offset = 0;
  record.read(bytes, offset);
  EXPECT_EQ(294912u, offset);
  ASSERT_EQ(9u, record.errorArrays.size());
  for (int k = 0; k < 9; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(1.0 + k, record.errorArrays[k][k % 8][k]);
  }
  EXPECT_EQ(0.0, record.errorArrays[8][0][0]);
}

TEST(KeyDataErrors, ShortBufferIsRefused) {
  KeyDataErrors record;
  std::uint32_t offset = 0;
  const Generic::GenericException e = PelvaneTest::expectThrown<Generic::InvalidL1FileException>(
      [&] { record.read(ByteBuffer(294911, 0), offset); },
      "Incomplete ERRORS_ON_KEY_DATA record: offset 0, 294911 bytes left, 294912 bytes expected");
  EXPECT_EQ("$Revision: 4498 $_src/classes/Level1b/Calibration/KeyDataErrors_33", e.getErrNum());
}
