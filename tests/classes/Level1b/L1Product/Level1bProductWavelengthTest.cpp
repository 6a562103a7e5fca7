/*
 * Checks how a product picks the spectral calibration record for an orbit phase and turns it into
 * a wavelength for each channel and pixel. The tests build small products by hand, with records in
 * ascending phase order and simple linear polynomials, so expected values can be worked out
 * directly. Grid selection is tested first, then the wavelengths that depend on it, and last the
 * errors raised when no record exists or the base has too few channels.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "classes/Generic/GenericException.h"
#include "classes/Level1b/L1Product/Level1bProduct.h"
#include "support/ExpectThrown.h"

using Level1b::Level1bProduct;
using Level1b::SpectralCalibration;

namespace {

// A record at the phase whose channel c polynomial is start + c + step x p.
SpectralCalibration record(double phase, double start, double step) {
  SpectralCalibration calibration;
  calibration.orbitPhase = phase;
  for (std::uint16_t c = 0; c < 8; ++c) {
    calibration.polynomials[c] = Generic::Polynomial(2);
    calibration.polynomials[c].setCoefficient(0, start + c);
    calibration.polynomials[c].setCoefficient(1, step);
  }
  return calibration;
}

}  // namespace

TEST(Level1bProductWavelength, GridIsTheRecordValidAtThePhase) {
  Level1bProduct product;
  product.spectralCalibrations = {record(0.1, 0, 1), record(0.4, 0, 1), record(0.7, 0, 1)};
  struct Case {
    double phase;
    std::uint16_t expected;
  };
  // The expected record is the last one whose phase is not above the requested phase: 0.69 still
  // gives record 1, while exactly 0.7 gives record 2. Phases before the first record fall back to
  // record 0, and NaN must give the last record.
  const Case cases[] = {{0.05, 0}, {0.1, 0},  {0.3, 0},
                        {0.4, 1},  {0.69, 1}, {0.7, 2},
                        {0.95, 2}, {-3.0, 0}, {std::numeric_limits<double>::quiet_NaN(), 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    EXPECT_EQ(c.expected, product.getWavelengthGrid(c.phase));
  }
  product.spectralCalibrations = {record(0.5, 0, 1)};
  for (double phase : {0.0, 0.5, 0.99}) EXPECT_EQ(0, product.getWavelengthGrid(phase));
}

TEST(Level1bProductWavelength, WavelengthsArePolynomialPlusBase) {
  Level1bProduct product;
  product.spectralCalibrations = {record(0.1, 200, 0.125), record(0.6, 400, 0.25)};
  // All offsets 0: the polynomial values themselves.
  Generic::ChannelVector<double> grid = product.getWavelength(0.7);
  EXPECT_EQ(8, grid.getNoOfChannels());
  EXPECT_EQ(400.0, grid[0][0]);
  // Steps of 0.125 and 0.25 are exact in binary, so exact comparison works: 400 + 7 + 255.75 =
  // 662.75.
  EXPECT_EQ(400.0 + 7 + 0.25 * 1023, grid[7][1023]);
  // Only one pixel gets an offset, so its neighbour, pixel 11, shows that offsets do not spread.
  product.spectralBase.baseWavelength[2][10] = 0.5;
  grid = product.getWavelength(0.2);
  EXPECT_EQ(200.0 + 2 + 0.125 * 10 + 0.5, grid[2][10]);
  EXPECT_EQ(200.0 + 2 + 0.125 * 11, grid[2][11]);
}

TEST(Level1bProductWavelength, NoRecordIsOutOfRange) {
  Level1bProduct product;
  // Both calls must report the same error, raised by the grid lookup.
  for (int call = 0; call < 2; ++call) {
    SCOPED_TRACE(call);
    const Generic::GenericException e = PelvaneTest::expectThrown<Generic::OutOfRangeException>(
        [&] {
          if (call == 0) {
            product.getWavelengthGrid(0.5);
          } else {
            product.getWavelength(0.5);
          }
        },
        "Index in getWavelengthGrid out of range");
    EXPECT_EQ("Level1b.L1Product.Level1bProductAux", e.getSubsystem());
    EXPECT_EQ("$Revision: 8100 $_src/classes/Level1b/L1Product/Level1bProductAux_384", e.getErrNum());
    EXPECT_EQ(Generic::SEVERITY_ERROR, e.getSeverity());
    EXPECT_EQ("", e.getAction());
  }
  // A base of fewer channels fails the channel vector's assertion.
  product.spectralCalibrations = {Level1b::SpectralCalibration()};
  product.spectralBase.baseWavelength = Generic::ChannelVector<double>(2);
  PelvaneTest::expectAssertion(
      "src/classes/Generic/Container/ChannelVector_143: failed assertion `_idx < this->size()'",
      [&] { product.getWavelength(0.5); });
}
