/*
 * Checks the decoding of a 372-byte SPECTRAL_CALIBRATION record and the wavelength grid computed
 * from it. Each of 8 channels has five double coefficients, which computeWavelengthGrid()
 * evaluates as a polynomial in the pixel number. The expected grid values therefore depend on the
 * coefficients written into the buffer. An invalid channel and a short buffer must be refused.
 */
#include <gtest/gtest.h>

#include "classes/Generic/GenericException.h"
#include "classes/Level1b/Calibration/SpectralCalibration.h"
#include "support/ExpectThrown.h"
#include "support/RecordBytes.h"

using Level1b::SpectralCalibration;
using PelvaneTest::putDouble;
using PelvaneTest::putFloat;
using PelvaneTest::putU16;

namespace {
// Coefficient k of channel c (0-based) of a record at offset 0.
std::size_t coefficient(std::size_t c, std::size_t k) { return 4 + 8 * (5 * c + k); }
}  // namespace

TEST(SpectralCalibration, DefaultHasFiveZeroCoefficientsPerChannel) {
  const SpectralCalibration record;
  EXPECT_EQ(0.0, record.orbitPhase);
  ASSERT_EQ(8u, record.polynomials.size());
  EXPECT_EQ(std::vector<double>(8, 0.0), record.wordsA);
  EXPECT_EQ(std::vector<double>(8, 0.0), record.calibrationError);
  // A grid can be computed before any read; zero coefficients give zero for the pixels.
  const Generic::ChannelVector<double> grid = record.computeWavelengthGrid();
  EXPECT_EQ(0.0, grid[7][1023]);
}

TEST(SpectralCalibration, DecodesDoubleCoefficientsWordsAndErrors) {
  ByteBuffer bytes(2 * 372, 0);
  const std::size_t at = 372;  // the second record of the buffer
  putFloat(bytes, at + 0, 0.5f);
  putDouble(bytes, at + coefficient(0, 0), 240.0);
  putDouble(bytes, at + coefficient(0, 1), 0.1);
  putDouble(bytes, at + coefficient(1, 4), 1e-12);
  putDouble(bytes, at + coefficient(7, 0), 1750.125);
  // The words are 16-bit unsigned in the record but doubles in the member, so the largest one must
  // arrive as 65535.0.
  putU16(bytes, at + 324, 65535);      // wordsA[0]
  putU16(bytes, at + 324 + 14, 2);     // wordsA[7]
  putFloat(bytes, at + 340, 0.0625f);  // calibrationError[0]
  putFloat(bytes, at + 368, 0.125f);   // calibrationError[7], the record's last bytes
  SpectralCalibration record;
  std::uint32_t offset = at;
  record.read(bytes, offset);
  EXPECT_EQ(2u * 372u, offset);
  EXPECT_EQ(0.5, record.orbitPhase);
  EXPECT_EQ(65535.0, record.wordsA[0]);
  EXPECT_EQ(2.0, record.wordsA[7]);
  EXPECT_EQ(0.0625, record.getCalibrationError(0));
  EXPECT_EQ(0.125, record.getCalibrationError(7));

  const Generic::ChannelVector<double> grid = record.computeWavelengthGrid();
  ASSERT_EQ(8u, grid.getNoOfChannels());
  EXPECT_EQ(240.0, grid[0][0]);
  // Horner from the constant up: 240 + 1023 x 0.1, rounded as the double arithmetic rounds it.
  EXPECT_DOUBLE_EQ(342.3, grid[0][1023]);
  // 1e-12 x 1000^4 = 1: the sixth, zero coefficient adds nothing.
  EXPECT_DOUBLE_EQ(1.0, grid[1][1000]);
  EXPECT_EQ(1750.125, grid[7][0]);
  // This channel has a constant term and nothing else, so the last pixel has the same value as the
  // first.
  EXPECT_EQ(1750.125, grid[7][1023]);
}

TEST(SpectralCalibration, CalibrationErrorOfChannel8IsRefused) {
  // A default record already holds eight errors, so channel 8 is the first index past the end.
  const SpectralCalibration record;
  PelvaneTest::expectThrown<Generic::AssertException>(
      [&] { record.getCalibrationError(8); },
      "src/classes/Level1b/Calibration/SpectralCalibration_143: failed assertion `_channel < calibrationError.size()'");
}

TEST(SpectralCalibration, ShortBufferIsRefusedBeforeAnythingChanges) {
  SpectralCalibration record;
  // The record's first field would decode as 0 from the short buffer, so 0.75 survives only if the
  // length is checked first.
  record.orbitPhase = 0.75;
  std::uint32_t offset = 0;
  const Generic::GenericException e = PelvaneTest::expectThrown<Generic::InvalidL1FileException>(
      [&] { record.read(ByteBuffer(371, 0), offset); },
      "Incomplete SPECTRAL_CALIBRATION record: offset 0, 371 bytes left, 372 bytes expected");
  EXPECT_EQ("$Revision: 4533 $_src/classes/Level1b/Calibration/SpectralCalibration_62", e.getErrNum());
  EXPECT_EQ(0.75, record.orbitPhase);
  EXPECT_EQ(0u, offset);
}
