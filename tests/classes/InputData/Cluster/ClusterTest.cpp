/*
 * Checks the Cluster template with sun and Earth pixels: its default state, its bounds-checked
 * pixel access and its copies. A cluster is a header of plain fields beside a vector of pixels,
 * and the header's field names depend on the pixel type. The vector starts with 1024 pixels, which
 * channelCluster fills without resizing it first.
 */
#include "classes/InputData/Cluster/Cluster.h"

#include <gtest/gtest.h>

#include <string>

#include "classes/Generic/GenericException.h"
#include "classes/InputData/Cluster/EarthDetectorPixel.h"
#include "classes/InputData/Cluster/SunDetectorPixel.h"

using InputData::Cluster;
using InputData::SunDetectorPixel;

namespace {

// Compared as a whole, so the path, the number and the wording of the condition all have to match
// the raised text.
const std::string GET_PIXEL_ASSERT = "src/classes/InputData/Cluster/Cluster_104: failed assertion `_idx < pixels.size()'";

// A whole-channel sun cluster whose pixel i has wavelength 300 + i / 10.
Cluster<SunDetectorPixel> channelCluster() {
  Cluster<SunDetectorPixel> cluster;
  cluster.id = 2;
  // 2048 is 2 * 1024, the first pixel of channel 2 when pixels are counted through channels of
  // 1024.
  cluster.startPixel = 2048;
  cluster.noOfPixels = 1024;
  for (std::size_t i = 0; i < cluster.pixels.size(); ++i) cluster.pixels[i].wavelength = 300.0 + i / 10.0;
  return cluster;
}

}  // namespace

// The header's pixel count is 0 while the vector already holds 1024 pixels: the two are
// independent, and setting one does not adjust the other.
TEST(Cluster, DefaultHoldsOneChannelOfZeroPixelsAndAZeroHeader) {
  const Cluster<SunDetectorPixel> cluster;
  EXPECT_EQ(0u, cluster.id);
  EXPECT_EQ(0u, cluster.startPixel);
  EXPECT_EQ(0.0, cluster.startWavelength);
  EXPECT_EQ(0.0, cluster.endWavelength);
  EXPECT_EQ(0.0, cluster.auxiliaryValue);
  EXPECT_EQ(0u, cluster.noOfPixels);
  EXPECT_EQ(0u, cluster.auxiliaryCount);
  EXPECT_EQ(0u, cluster.auxiliaryFlag);
  ASSERT_EQ(1024u, cluster.pixels.size());
  for (const SunDetectorPixel& pixel : cluster.pixels) {
    EXPECT_EQ(0.0, pixel.wavelength);
    EXPECT_EQ(0.0, pixel.value);
    EXPECT_EQ(0.0, pixel.precision);
    EXPECT_EQ(0.0, pixel.absoluteError);
    EXPECT_EQ(0u, pixel.flag);
  }
}

TEST(Cluster, GetPixelReturnsTheStoredPixelAndAssertsPastTheEnd) {
  struct Case {
    const char* name;
    std::size_t size;
    std::uint16_t idx;
    bool fails;
    double wavelength;
  };
  const Case cases[] = {
      {"first pixel", 1024, 0, false, 300.0},
      {"last pixel", 1024, 1023, false, 402.3},
      {"one past the last", 1024, 1024, true, 0.0},
      {"largest index", 1024, 0xFFFF, true, 0.0},
      {"empty cluster", 0, 0, true, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Cluster<SunDetectorPixel> cluster = channelCluster();
    // Just the vector is resized; noOfPixels stays 1024. The empty case therefore shows that
    // getPixel measures its index against the vector and not against the header.
    cluster.pixels.resize(c.size);
    // Both outcomes test c.fails, so a missing assertion is caught as well as an unwanted one.
    try {
      const SunDetectorPixel& pixel = cluster.getPixel(c.idx);
      EXPECT_FALSE(c.fails);
      // Equal addresses prove that getPixel hands out a reference into the vector, not a copy.
      // Such a reference becomes invalid once the vector reallocates.
      EXPECT_EQ(&cluster.pixels[c.idx], &pixel);
      // The last pixel holds 300 + 1023 / 10 = 402.3, which is not exact in binary, hence the
      // comparison with a few units of rounding.
      EXPECT_DOUBLE_EQ(c.wavelength, pixel.wavelength);
    } catch (const Generic::AssertException& e) {
      EXPECT_TRUE(c.fails);
      EXPECT_EQ(GET_PIXEL_ASSERT, e.getDescription());
    }
    // A refused index must not grow the vector.
    EXPECT_EQ(c.size, cluster.pixels.size());
  }
}

TEST(Cluster, CopyOwnsItsPixels) {
  const Cluster<SunDetectorPixel> original = channelCluster();
  Cluster<SunDetectorPixel> copy(original);
  EXPECT_EQ(2u, copy.id);
  EXPECT_EQ(2048u, copy.startPixel);
  EXPECT_EQ(1024u, copy.noOfPixels);
  ASSERT_EQ(1024u, copy.pixels.size());
  EXPECT_DOUBLE_EQ(402.3, copy.getPixel(1023).wavelength);

  // Writing through the copy must leave pixel 5 of the original at 0, which would fail if the two
  // shared storage.
  copy.pixels[5].value = 7.5;
  EXPECT_EQ(0.0, original.getPixel(5).value);
}

TEST(Cluster, DefaultEarthClusterHoldsOneChannelOfZeroPixels) {
  // An Earth cluster names its header as the retrieval state knows it.
  const Cluster<InputData::EarthDetectorPixel> cluster;
  EXPECT_EQ(0u, cluster.id);
  EXPECT_EQ(0, cluster.pixelId);
  EXPECT_EQ(0.0, cluster.wavelengthStart);
  EXPECT_EQ(0.0, cluster.wavelengthEnd);
  EXPECT_EQ(0.0, cluster.auxiliaryValue);
  EXPECT_EQ(0, cluster.auxiliaryCount);
  EXPECT_EQ(0, cluster.integrationTime);
  EXPECT_EQ(0, cluster.auxiliaryFlag);
  ASSERT_EQ(1024u, cluster.pixels.size());
  for (const InputData::EarthDetectorPixel& pixel : cluster.pixels) {
    EXPECT_EQ(0.0, pixel.wavelength);
    EXPECT_EQ(0.0, pixel.value);
    EXPECT_EQ(0.0, pixel.precision);
    EXPECT_EQ(0.0, pixel.error);
    EXPECT_EQ(0, pixel.flag);
    for (double value : pixel.auxiliaryValues) EXPECT_EQ(0.0, value);
  }
  // A copy carries header and pixels: running number 3 under flag word 0xC0EE, channel 2 from pixel 17.
  Cluster<InputData::EarthDetectorPixel> source;
  source.id = 0xC0EE0003u;
  source.pixelId = 2 * 1024 + 17;
  source.wavelengthStart = 312.5;
  source.wavelengthEnd = 314.25;
  source.integrationTime = 16;
  // A length other than the default 1024 shows that a copy takes over the actual vector. The value
  // set in the last pixel, index 2, shows that the contents come along too.
  source.pixels.resize(3);
  source.pixels[2].error = 0.25;
  const Cluster<InputData::EarthDetectorPixel> copy(source);
  EXPECT_EQ(0xC0EE0003u, copy.id);
  EXPECT_EQ(2065, copy.pixelId);
  EXPECT_EQ(312.5, copy.wavelengthStart);
  EXPECT_EQ(314.25, copy.wavelengthEnd);
  EXPECT_EQ(16, copy.integrationTime);
  ASSERT_EQ(3u, copy.pixels.size());
  EXPECT_EQ(0.25, copy.getPixel(2).error);
}
