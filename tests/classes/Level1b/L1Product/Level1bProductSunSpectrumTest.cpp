/*
 * Checks the step that turns one stored sun reference spectrum into a sun observation, and the
 * step that looks up slit-function wavelengths in that observation. applySunSpectrum makes one
 * cluster of 1024 pixels per channel and fills the PMD rows; setSlitFunctionWavelengths then reads
 * pixel wavelengths from those clusters, so it has to come second. The fixture's tests use a
 * spectrum filled in memory with values that reveal their channel and pixel. The last test runs
 * the whole chain on product files, where the m-factor correction comes before both steps.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ios>
#include <map>
#include <string>
#include <vector>

#include "SampleProduct/SampleProduct.h"
#include "classes/Generic/FileIO/InFile.h"
#include "classes/Generic/GenericException.h"
#include "classes/InputData/Observation/SunObservation.h"
#include "classes/Level1b/L1Product/Level1bProduct.h"
#include "support/ExpectThrown.h"
#include "support/TestFiles.h"

using Level1b::Level1bProduct;
using PelvaneTest::expectThrown;

namespace {

const std::string PRODUCT = "Level1b.L1Product.Level1bProduct";
// The tests append the number that ends the error number, 840 or 880, which tells the two range
// checks apart.
const std::string ERRNUM = "$Revision: 8165 $_src/classes/Level1b/L1Product/Level1bProduct_";

// A product with two sun spectra. In spectrum 1, pixel p of channel c has wavelength 1000 c + p / 4, mean sun
// value 2000 + c and precision 0.01; its mean PMD values are 10 to 16.
class Level1bProductSunSpectrum : public ::testing::Test {
 protected:
  Level1bProductSunSpectrum() {
    product.sunReferenceSpectra.resize(2);
    // The reference is taken after the resize, because resizing can move the elements and leave an
    // earlier reference dangling. Spectrum 0 keeps its initial values, so a step that picked the
    // wrong spectrum would show.
    Level1b::SunReferenceSpectrum& spectrum = product.sunReferenceSpectra[1];
    for (std::uint16_t c = 0; c < 8; ++c) {
      for (std::uint16_t p = 0; p < 1024; ++p) {
        // Quarters and whole thousands are exact in binary, so the tests can compare with
        // EXPECT_EQ: channel 3, pixel 6 gives 3000 + 6 / 4 = 3001.5.
        spectrum.wavelength[c][p] = 1000.0 * c + p / 4.0;
        spectrum.meanSunSpectrum[c][p] = 2000.0 + c;
        spectrum.precision[c][p] = 0.01;
      }
    }
    for (int j = 0; j < 7; ++j) spectrum.meanPmd[j] = 10.0 + j;
  }

  Level1bProduct product;
  InputData::SunObservation observation;
};

}  // namespace

TEST_F(Level1bProductSunSpectrum, OneClusterPerChannelWithThePmdValues) {
  // The caller's rows decide how many PMD entries are filled. Their old content does not matter:
  // each one-value row here is replaced by the seven mean values.
  observation.pmdReflectance.assign(2, std::vector<double>{1.0});
  product.applySunSpectrum(observation, 1);
  ASSERT_EQ(8u, observation.clusters.size());
  std::uint32_t key = 0;
  for (const auto& entry : observation.clusters) EXPECT_EQ(key++, entry.first);
  const InputData::Cluster<InputData::SunDetectorPixel>& cluster = observation.getCluster(3);
  EXPECT_EQ(3u, cluster.id);
  // Start pixels count through the whole detector with 1024 pixels per channel: 3 x 1024 = 3072.
  EXPECT_EQ(3072, cluster.startPixel);
  EXPECT_EQ(3000.0, cluster.startWavelength);
  // The end is the wavelength of the last pixel, not one step beyond it: 3000 + 1023 / 4 =
  // 3255.75.
  EXPECT_EQ(3255.75, cluster.endWavelength);
  EXPECT_EQ(1024, cluster.noOfPixels);
  ASSERT_EQ(1024u, cluster.pixels.size());
  const InputData::SunDetectorPixel& pixel = cluster.getPixel(6);
  EXPECT_EQ(3001.5, pixel.wavelength);
  EXPECT_EQ(2003.0, pixel.value);
  EXPECT_EQ(0.01, pixel.precision);
  // 0.01 has no exact binary form, so the expected value is formed by the same product instead of
  // being written as 20.03.
  EXPECT_EQ(0.01 * 2003.0, pixel.absoluteError);
  EXPECT_EQ(0, pixel.flag);
  // Precision 0.01 of a mean value 2000 is 20.
  EXPECT_DOUBLE_EQ(20.0, observation.getCluster(0).getPixel(0).absoluteError);
  const std::vector<double> pmd = {10, 11, 12, 13, 14, 15, 16};
  EXPECT_EQ((std::vector<std::vector<double>>{pmd, pmd}), observation.pmdReflectance);
}

TEST_F(Level1bProductSunSpectrum, ObservationWithoutPmdEntriesGetsNone) {
  product.applySunSpectrum(observation, 0);
  EXPECT_TRUE(observation.pmdReflectance.empty());
  EXPECT_EQ(8u, observation.clusters.size());
}

TEST_F(Level1bProductSunSpectrum, IndexOutsideTheSpectraIsRefused) {
  // With two spectra, 2 is the first index past the end. 0xFFFFFFFF would be -1 as a signed number
  // and must not slip below the size that way.
  for (std::uint32_t index : {2u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(index);
    const Generic::GenericException e = expectThrown<Generic::OutOfRangeException>(
        [&] { product.applySunSpectrum(observation, index); }, "Index for sun reference spectrum out of range");
    EXPECT_EQ(PRODUCT, e.getSubsystem());
    EXPECT_EQ(ERRNUM + "840", e.getErrNum());
    EXPECT_EQ("", e.getAction());
    // The index is checked before the observation is changed, so a refused call leaves no clusters
    // behind.
    EXPECT_TRUE(observation.clusters.empty());
  }
  Level1bProduct empty;
  expectThrown<Generic::OutOfRangeException>([&] { empty.applySunSpectrum(observation, 0); },
                                             "Index for sun reference spectrum out of range");
}

TEST_F(Level1bProductSunSpectrum, ShortChannelIsAnAssertion) {
  // Channel 5 then holds pixels 0 to 999 only. The container's own index assertion stops the read,
  // not the range error that a bad spectrum index raises.
  product.sunReferenceSpectra[1].precision[5].resize(1000);
  expectThrown<Generic::AssertException>(
      [&] { product.applySunSpectrum(observation, 1); },
      "src/classes/Generic/Container/ChannelVector_179: failed assertion `_pixIdx < getNoOfPixels(_chIdx)'");
}

TEST_F(Level1bProductSunSpectrum, SlitFunctionsTakeTheWavelengthOfTheirPixel) {
  product.applySunSpectrum(observation, 1);
  product.slitFunctionParams.resize(3);
  product.slitFunctionParams[0].pixelId = 1030;  // channel 1 (0-based), pixel 6
  product.slitFunctionParams[1].pixelId = 0;
  product.slitFunctionParams[2].pixelId = 8191;
  product.smallApertureSlitFunctionParams.resize(1);
  product.smallApertureSlitFunctionParams[0].pixelId = 5;
  product.setSlitFunctionWavelengths(observation);
  // A pixel id splits into channel id / 1024 and pixel id mod 1024: 1030 is channel 1, pixel 6,
  // thus 1000 + 1.5. The last valid id, 8191, is channel 7, pixel 1023, thus 7000 + 255.75.
  EXPECT_EQ(1001.5, product.slitFunctionParams[0].wavelength);
  EXPECT_EQ(0.0, product.slitFunctionParams[1].wavelength);
  EXPECT_EQ(7255.75, product.slitFunctionParams[2].wavelength);
  // The small-aperture list is not touched by this call: pixel 5 would have given 1.25.
  EXPECT_EQ(0.0, product.smallApertureSlitFunctionParams[0].wavelength);
}

TEST_F(Level1bProductSunSpectrum, PixelPastTheDetectorStopsTheSlitFunctions) {
  product.applySunSpectrum(observation, 1);
  product.slitFunctionParams.resize(3);
  product.slitFunctionParams[0].pixelId = 1;
  // 8 x 1024 = 8192 is the first id past the detector.
  product.slitFunctionParams[1].pixelId = 8192;
  product.slitFunctionParams[2].pixelId = 2;
  const Generic::GenericException e = expectThrown<Generic::OutOfRangeException>(
      [&] { product.setSlitFunctionWavelengths(observation); }, "Invalid slit function GADS in level 1b product.");
  EXPECT_EQ(ERRNUM + "880", e.getErrNum());
  // Records are handled in order: record 0 already has 1 / 4 = 0.25 when record 1 fails, and
  // record 2, which would get 0.5, is not reached. After the exception the list is partly updated.
  EXPECT_EQ(0.25, product.slitFunctionParams[0].wavelength);
  EXPECT_EQ(0.0, product.slitFunctionParams[2].wavelength);
  Level1bProduct noSlits;
  // Without slit functions even an observation that has no clusters is accepted.
  noSlits.setSlitFunctionWavelengths(InputData::SunObservation());
}

// The tool's road: m-factors loaded at construction, the calibration data read, D0 corrected, then the sun
// observation and the slit-function wavelengths from it.
TEST(Level1bProductSunSpectrumChain, CorrectedD0GivesTheObservationAndTheSlitWavelengths) {
  PelvaneTest::LogCapture log(1);
  const std::string mFactorName = PelvaneSample::coveringMFactorFileName();
  const std::string mFactorPath = PelvaneTest::tempPath(mFactorName);
  PelvaneSample::writeProduct(PelvaneSample::mFactorProduct(PelvaneSample::MFactorKind::VALID, mFactorName),
                              mFactorPath);
  const std::string path = PelvaneTest::tempPath("calibrated");
  PelvaneSample::writeProduct(PelvaneSample::calibratedProduct(), path);
  Level1bProduct product(mFactorPath);
  Generic::InFile file(path, std::ios::binary);
  product.readHeaders(file);
  product.readStateInfo(file);
  product.readCalibrationData(file);
  std::map<std::uint16_t, bool> channels;
  for (std::uint16_t c = 0; c < 8; ++c) channels[c] = true;
  // The correction changes the stored spectrum itself, so it must come before applySunSpectrum
  // takes the values over; in the other order the pixel values below would lack their m-factor.
  ASSERT_TRUE(product.applyMFactorsToSmr(0, channels));

  InputData::SunObservation observation;
  observation.pmdReflectance.resize(1);
  product.applySunSpectrum(observation, 0);
  product.setSlitFunctionWavelengths(observation);

  // Spectrum D0: wavelength start(c) + step(c) x p, mean sun 1000 + 1000 c + p/4 times the CAL m-factor
  // 1 + (p mod 8)/100 as its text reads, precision 1/128 + c/1024.
  const InputData::SunDetectorPixel& pixel = observation.getCluster(2).getPixel(10);
  EXPECT_EQ(400.0 + 10 * 3.0 / 16, pixel.wavelength);
  // Pixel 10 has 10 mod 8 = 2, thus factor 1.02, and 3002.5 x 1.02 is about 3062.55. Parsing the
  // text gives the double nearest to 1.02, where 1 + 2 / 100.0 could differ in the last bit and
  // break the exact comparison.
  EXPECT_EQ((1000.0 + 2000 + 10 / 4.0) * std::stod("1.02"), pixel.value);
  EXPECT_EQ(1.0 / 128 + 2.0 / 1024, pixel.precision);
  EXPECT_EQ(pixel.precision * pixel.value, pixel.absoluteError);
  EXPECT_EQ(2 * 1024, observation.getCluster(2).startPixel);
  EXPECT_EQ((std::vector<double>{1000, 1100, 1200, 1300, 1400, 1500, 1600}), observation.pmdReflectance[0]);
  // Slit record k lies at channel k, pixel 6k + 6.
  const double start[8] = {240, 304, 400, 592, 784, 976, 1936, 2240};
  const double step[8] = {1.0 / 16, 3.0 / 32, 3.0 / 16, 3.0 / 16, 3.0 / 16, 3.0 / 4, 1.0 / 8, 1.0 / 16};
  ASSERT_EQ(8u, product.slitFunctionParams.size());
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    // For k = 2 the pixel is 18 and the wavelength 400 + 18 x 3 / 16 = 403.375. The steps are
    // fractions with powers of two below the line, so the comparison is exact.
    EXPECT_EQ(start[k] + step[k] * (6 * k + 6), product.slitFunctionParams[k].wavelength);
  }
}
