/*
 * Checks the decoding of a SPECTRAL_BASE record, which is a single array of 8 channels by 1024
 * floats, 32768 bytes. It is read at a caller-held offset that moves on only when the read
 * succeeds.
 */
#include <gtest/gtest.h>

#include "classes/Generic/GenericException.h"
#include "classes/Level1b/Calibration/SpectralBase.h"
#include "support/ExpectThrown.h"
#include "support/RecordBytes.h"

using Level1b::SpectralBase;
using PelvaneTest::arrayCell;
using PelvaneTest::putFloat;

TEST(SpectralBase, DecodesTheBaseAtTheRunningOffset) {
  ByteBuffer bytes(32768, 0);
  // Both marked values are exactly representable as float, so they can be compared without a
  // tolerance.
  putFloat(bytes, arrayCell(0, 0, 0), 240.5f);
  putFloat(bytes, arrayCell(0, 7, 1023), 2380.25f);
  SpectralBase record;
  EXPECT_EQ(8u, record.baseWavelength.getNoOfChannels());
  std::uint32_t offset = 0;
  record.read(bytes, offset);
  EXPECT_EQ(32768u, offset);
  EXPECT_EQ(240.5, record.baseWavelength[0][0]);
  EXPECT_EQ(2380.25, record.baseWavelength[7][1023]);
}

TEST(SpectralBase, RecordPastTheBufferIsRefused) {
  SpectralBase record;
  // The buffer has the size of a full record, but starting at byte 1 leaves 32767. The check must
  // use the bytes behind the offset, not the buffer size.
  std::uint32_t offset = 1;
  const Generic::GenericException e = PelvaneTest::expectThrown<Generic::InvalidL1FileException>(
      [&] { record.read(ByteBuffer(32768, 0), offset); },
      "Incomplete SPECTRAL_BASE record: offset 1, 32767 bytes left, 32768 bytes expected");
  EXPECT_EQ("$Revision: 4498 $_src/classes/Level1b/Calibration/SpectralBase_30", e.getErrNum());
  EXPECT_EQ(1u, offset);
}
