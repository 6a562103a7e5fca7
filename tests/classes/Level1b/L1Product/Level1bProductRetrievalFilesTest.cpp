#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "classes/Generic/GenericException.h"
#include "classes/InputData/Geolocation/Coordinate.h"
#include "classes/InputData/Geolocation/GroundCorners.h"
#include "classes/Level1b/L1Product/Level1bMonitoringState.h"
#include "classes/Level1b/L1Product/Level1bProduct.h"
#include "support/ExpectThrown.h"
#include "support/HexBytes.h"
#include "support/InMemoryState.h"
#include "support/LogRecords.h"
#include "support/TestFiles.h"

using InputData::Coordinate;
using Level1b::Level1bProduct;
using PelvaneTest::hex;
using PelvaneTest::InMemoryState;
using PelvaneTest::LogRecord;
using PelvaneTest::stateDescription;

namespace {

// The bytes of a file the operation wrote into the working directory.
ByteBuffer fileBytes(const std::string& name) {
  const std::string text = PelvaneTest::readFile(name);
  return ByteBuffer(text.begin(), text.end());
}

// count bytes at offset, for the checks of single fields of a large file.
ByteBuffer slice(const ByteBuffer& bytes, std::size_t offset, std::size_t count) {
  if (offset + count > bytes.size()) return ByteBuffer();
  return ByteBuffer(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                    bytes.begin() + static_cast<std::ptrdiff_t>(offset + count));
}

// Golden bytes given as one field per element.
ByteBuffer fields(const std::vector<std::string>& hexFields) {
  ByteBuffer bytes;
  for (const std::string& field : hexFields) {
    const ByteBuffer part = hex(field);
    bytes.insert(bytes.end(), part.begin(), part.end());
  }
  return bytes;
}

InputData::L1bSlitFuncParam slitRecord(std::uint16_t pixel, int type, double parameter1, double parameter2) {
  InputData::L1bSlitFuncParam record;
  record.pixelId = pixel;
  record.type = type;
  record.parameter1 = parameter1;
  record.parameter2 = parameter2;
  return record;
}

// A product whose INSTRUMENT_PARAMS record is the sample's, with the given spectrum per channel.
void useSpectra(Level1bProduct& product, std::size_t spectra, const std::vector<std::uint16_t>& indices) {
  product.instrumentParam.read(PelvaneTest::keyDataRecords("INSTRUMENT_PARAMS"));
  product.instrumentParam.sunReferenceIndex = indices;
  product.sunReferenceSpectra.resize(spectra);
}

}  // namespace

TEST(Level1bProductRetrievalFiles, SlitFileHoldsOneRecordPerSlitFunction) {
  struct Case {
    const char* name;
    std::vector<InputData::L1bSlitFuncParam> records;
    ByteBuffer expected;
  };
  const Case cases[] = {
      {"no records: the count alone", {}, hex("00 00 00 00")},
      {"one record of each type",
       {slitRecord(1500, 2, 0.25, 3.0), slitRecord(0, 1, -1.0, 0.5), slitRecord(8191, 3, 0.1, 1.5)},
       fields({
           "00 00 00 03",  // N
           "00 00 05 DC",  // pixel 1500
           "73",           // 's' for type 2
           "3E 80 00 00",  // 0.25
           "40 40 00 00",  // 3.0
           "00 00 00 00",  // pixel 0
           "67",           // 'g' for type 1
           "BF 80 00 00",  // -1.0
           "3F 00 00 00",  // 0.5
           "00 00 1F FF",  // pixel 8191
           "76",           // 'v' for type 3
           "3D CC CC CD",  // 0.1 rounded to the nearest single
           "3F C0 00 00",  // 1.5
       })},
      // The nearest single of each: a NaN stays one, a value beyond the single range is an infinity.
      {"a NaN and a value beyond the singles",
       {slitRecord(7, 1, std::numeric_limits<double>::quiet_NaN(), -1e39)},
       fields({"00 00 00 01", "00 00 00 07", "67", "7F C0 00 00", "FF 80 00 00"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PelvaneTest::InTempDir here;
    Level1bProduct product;
    product.slitFunctionParams = c.records;
    product.writeLevel1cSlit();
    const ByteBuffer bytes = fileBytes("level_1c.slit");
    EXPECT_EQ(4 + 13 * c.records.size(), bytes.size());
    EXPECT_EQ(c.expected, bytes);
  }
}

TEST(Level1bProductRetrievalFiles, SlitFileRefusesATypeWithoutLetter) {
  for (int type : {0, 4, -1}) {
    SCOPED_TRACE(type);
    PelvaneTest::InTempDir here;
    Level1bProduct product;
    product.slitFunctionParams = {slitRecord(3, 1, 1.0, 1.0), slitRecord(4, type, 1.0, 1.0)};
    const Generic::GenericException e = PelvaneTest::expectThrown<Generic::OutOfRangeException>(
        [&] { product.writeLevel1cSlit(); },
        "Slit-function record 1 (from 0) has type " + std::to_string(type) + ": only types 1 to 3 have a letter");
    EXPECT_EQ("Level1b.L1Product.Level1bProductAux", e.getSubsystem());
    EXPECT_EQ("$Revision: 8100 $_src/classes/Level1b/L1Product/Level1bProductAux_1004", e.getErrNum());
    EXPECT_EQ("Check input file.", e.getAction());
    EXPECT_FALSE(PelvaneTest::fileExists("level_1c.slit"));
  }
}

// Spectrum 1 serves channel 4 (and so the mean PMDs 3 and 6), spectrum 2 channels 0 and 6, whose mean PMD
// values are never read: spectrum 2 has none; spectrum 0 serves the other channels.
TEST(Level1bProductRetrievalFiles, SunFileTakesEachChannelFromItsSpectrum) {
  PelvaneTest::InTempDir here;
  Level1bProduct product;
  useSpectra(product, 3, {2, 0, 0, 0, 1, 0, 2, 0});
  std::vector<Level1b::SunReferenceSpectrum>& spectra = product.sunReferenceSpectra;
  spectra[0].meanPmd = {1, 2, 3, 4, 5, 6, 7};
  spectra[1].meanPmd = {10, 20, 30, 40, 50, 60, 70};
  spectra[2].meanPmd.clear();
  spectra[0].wavelength[2][0] = 250.0;
  spectra[0].wavelength[2][1023] = 500.0;
  spectra[0].wavelength[2][5] = 260.5;
  spectra[0].meanSunSpectrum[2][5] = 1000.0;
  spectra[0].precision[2][5] = 0.001;  // the product 1.0
  spectra[0].meanSunSpectrum[2][6] = 5.0;
  spectra[0].precision[2][6] = 0.0;  // the product 0: the floor 1e-20
  spectra[0].meanSunSpectrum[2][7] = 2e-10;
  spectra[0].precision[2][7] = 2e-10;  // the product 4e-20, above the floor
  spectra[0].meanSunSpectrum[2][8] = -3.0;
  spectra[0].precision[2][8] = 2.0;  // negative: the floor
  spectra[0].wavelength[4][0] = 1.0;
  spectra[1].wavelength[4][0] = 600.25;
  spectra[2].wavelength[0][1023] = 2.0;

  product.writeLevel1cSun();
  const ByteBuffer bytes = fileBytes("level_1c.sun");
  ASSERT_EQ(139469u, bytes.size());  // 37 + 8 x 17429
  EXPECT_EQ(fields({
                "00 00 00 00 00 00 00 00",  // float64 0.0
                "3F 80 00 00",              // PMD 0 from channel 1, spectrum 0: 1.0
                "40 00 00 00",              // PMD 1 from channel 2: 2.0
                "40 40 00 00",              // PMD 2 from channel 3: 3.0
                "42 20 00 00",              // PMD 3 from channel 4, spectrum 1: 40.0
                "40 A0 00 00",              // PMD 4 from channel 5: 5.0
                "40 C0 00 00",              // PMD 5 from channel 7: 6.0
                "42 8C 00 00",              // PMD 6 from channel 4 again, spectrum 1: 70.0
                "08",                       // channel blocks
            }),
            slice(bytes, 0, 37));

  const std::size_t block2 = 37 + 2 * 17429;
  EXPECT_EQ(fields({
                "03",           // channel 3 (1-based)
                "43 7A 00 00",  // wavelength of pixel 0: 250.0
                "43 FA 00 00",  // wavelength of pixel 1023: 500.0
                "00 00 00 00",  // 0.0
                "00 00 00 10",  // 8 x 2
                "00 00 04 00",  // 1024 pixel records
                // pixel 0: 250.0, the rest 0, the floor
                "43 7A 00 00",
                "00 00 00 00",
                "00 00 00 00",
                "1E 3C E5 08",
                "00",
            }),
            slice(bytes, block2, 21 + 17));
  EXPECT_EQ(fields({
                "43 82 40 00", "44 7A 00 00", "3A 83 12 6F", "3F 80 00 00", "00",  // pixel 5
                "00 00 00 00", "40 A0 00 00", "00 00 00 00", "1E 3C E5 08", "00",  // pixel 6
                "00 00 00 00", "2F 5B E6 FF", "2F 5B E6 FF", "1F 3C E5 08", "00",  // pixel 7
                "00 00 00 00", "C0 40 00 00", "40 00 00 00", "1E 3C E5 08", "00",  // pixel 8
            }),
            slice(bytes, block2 + 21 + 5 * 17, 4 * 17));
  // Channel 4 comes from spectrum 1, channel 0 from spectrum 2, each from its own channel.
  EXPECT_EQ(hex("05 44 16 10 00 00 00 00 00 00 00 00 00 00 00 00 20 00 00 04 00"), slice(bytes, 37 + 4 * 17429, 21));
  EXPECT_EQ(hex("01 00 00 00 00 40 00 00 00 00 00 00 00 00 00 00 00 00 00 04 00"), slice(bytes, 37, 21));
}

TEST(Level1bProductRetrievalFiles, SunFileRefusesAnIndexBeyondTheSpectraBeforeWriting) {
  struct Case {
    const char* name;
    std::size_t spectra;
    std::vector<std::uint16_t> indices;
    std::string expected;
  };
  const Case cases[] = {
      {"the last channel",
       2,
       {0, 1, 0, 1, 0, 1, 0, 2},
       "Sun reference spectrum index 2 of channel 7 (from 0), 2 spectra held"},
      {"a record byte 0xFF",
       1,
       {0, 255, 0, 0, 0, 0, 0, 0},
       "Sun reference spectrum index 255 of channel 1 (from 0), 1 spectra held"},
      {"no spectra",
       0,
       {0, 0, 0, 0, 0, 0, 0, 0},
       "Sun reference spectrum index 0 of channel 0 (from 0), 0 spectra held"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PelvaneTest::InTempDir here;
    Level1bProduct product;
    useSpectra(product, c.spectra, c.indices);
    const Generic::GenericException e =
        PelvaneTest::expectThrown<Generic::OutOfRangeException>([&] { product.writeLevel1cSun(); }, c.expected);
    EXPECT_EQ("$Revision: 8100 $_src/classes/Level1b/L1Product/Level1bProductAux_1040", e.getErrNum());
    EXPECT_EQ(Generic::SEVERITY_ERROR, e.getSeverity());
    EXPECT_FALSE(PelvaneTest::fileExists("level_1c.sun"));
  }
  // Without INSTRUMENT_PARAMS there are no indices at all.
  PelvaneTest::InTempDir here;
  Level1bProduct product;
  product.sunReferenceSpectra.resize(1);
  PelvaneTest::expectThrown<Generic::InvalidL1FileException>([&] { product.writeLevel1cSun(); },
                                                             "No INSTRUMENT_PARAMS data set read from the product");
  EXPECT_FALSE(PelvaneTest::fileExists("level_1c.sun"));
}

// The file needs the eight indices only: a record filled in code serves as well as one read.
TEST(Level1bProductRetrievalFiles, SunFileTakesIndicesFilledInCode) {
  PelvaneTest::InTempDir here;
  Level1bProduct product;
  product.sunReferenceSpectra.resize(1);
  product.sunReferenceSpectra[0].meanPmd = {1, 2, 3, 4, 5, 6, 7};
  product.sunReferenceSpectra[0].wavelength[5][1023] = 2.0;
  product.instrumentParam.sunReferenceIndex.assign(8, 0);
  product.writeLevel1cSun();
  const ByteBuffer bytes = fileBytes("level_1c.sun");
  ASSERT_EQ(139469u, bytes.size());
  // PMD 6 from channel 4 of spectrum 0: 7.0; channel 5's block: 6, 0.0, 2.0, 0.0, 40, 1024.
  EXPECT_EQ(hex("40 E0 00 00 08"), slice(bytes, 32, 5));
  EXPECT_EQ(hex("06 00 00 00 00 40 00 00 00 00 00 00 00 00 00 00 28 00 00 04 00"), slice(bytes, 37 + 5 * 17429, 21));
}

namespace {

// The earth-file fixture: key data and wavelengths of the product, and a state built by the test.
struct EarthProduct {
  EarthProduct() {
    product.spectralCalibrations.resize(1);
    product.spectralCalibrations[0].calibrationError[0] = 0.5;
    product.spectralCalibrations[0].calibrationError[1] = 0.75;
  }
  Level1bProduct product;
};

// A description with the given integration times, clusters and PMD readouts; start 7305.5 MJD2000 days,
// duration 1350 / 16 s (2^-10 days), state id 263 (0x107).
PelvaneSample::State earthState(int mdsType, const std::vector<std::uint16_t>& integrationTimes,
                                const std::vector<PelvaneSample::Cluster>& clusters, std::uint16_t pmdReadouts) {
  PelvaneSample::State description = stateDescription(mdsType, 1, 0.5f, integrationTimes, clusters);
  description.startTime = PelvaneSample::MjdTime{7305, 43200, 0};
  description.duration = 1350;
  description.stateId = 263;
  description.numPmd = pmdReadouts;
  return description;
}

PelvaneSample::Cluster earthCluster(std::uint8_t id, std::uint8_t channel, std::uint16_t start, std::uint16_t length,
                                    float exposure, std::uint16_t coAdding) {
  PelvaneSample::Cluster result = PelvaneTest::cluster(channel, start, length, exposure, 99, coAdding);
  result.id = id;
  return result;
}

// Angles (sun zenith 30 to 32, sun azimuth 100 to 102, LOS zenith 10 to 12, LOS azimuth 200 to 202), height
// 800 and radius 6371 of a readout's geolocation.
void setScanPart(Level1b::L1GeolocationScan& g) {
  g.angles.sunZenith = {30, 31, 32};
  g.angles.sunAzimuth = {100, 101, 102};
  g.angles.losZenith = {10, 11, 12};
  g.angles.losAzimuth = {200, 201, 202};
  g.height = 800;
  g.radius = 6371;
}

// The readout records of an earth file: where each starts and how many cluster blocks it holds, walked with the
// record layout (13 + geolocation + 4 + 28 P + 1 bytes, then 25 + 33 L per cluster block).
struct Readout {
  std::size_t offset;
  unsigned clusters;
};
std::vector<Readout> walkReadouts(const ByteBuffer& bytes, std::size_t geolocationSize) {
  std::vector<Readout> result;
  std::size_t offset = 61;
  while (offset < bytes.size()) {
    const std::size_t pmdOffset = offset + 13 + geolocationSize;
    const std::size_t p = (std::size_t{bytes[pmdOffset]} << 24) | (std::size_t{bytes[pmdOffset + 1]} << 16) |
                          (std::size_t{bytes[pmdOffset + 2]} << 8) | bytes[pmdOffset + 3];
    std::size_t next = pmdOffset + 4 + 28 * p;
    const unsigned clusters = bytes[next];
    next += 1;
    for (unsigned k = 0; k < clusters; ++k) {
      const std::size_t length = (std::size_t{bytes[next + 23]} << 8) | bytes[next + 24];
      next += 25 + 33 * length;
    }
    result.push_back(Readout{offset, clusters});
    offset = next;
  }
  return result;
}

}  // namespace

// Two readouts of a nadir state with IT 675 (42.1875 s, 2^-11 days): cluster 5 (channel 2, pixels 1022 and
// 1023) every readout, cluster 9 (channel 1, pixels 10 and 11, co-adding 2) every second readout, cluster 7
// never (its flag in clusterMask is off). One PMD readout per readout.
TEST(Level1bProductRetrievalFiles, EarthFileOfANadirStateByteByByte) {
  PelvaneTest::InTempDir here;
  EarthProduct f;
  Level1bProduct& product = f.product;
  product.clusterMask[2] = false;
  product.currentWavelength[1][1022] = 500.0;
  product.currentWavelength[1][1023] = 500.5;
  product.currentWavelength[0][10] = 300.0;
  product.currentWavelength[0][11] = 300.25;
  product.currentWavelength[0][12] = 300.5;
  product.ppgEtalon.pixelFlags[1][1022] = 1;
  product.ppgEtalon.pixelFlags[0][11] = 2;

  InMemoryState state(earthState(PelvaneSample::NADIR, {1350, 675},
                                 {earthCluster(5, 2, 1022, 2, 42.1875f, 1), earthCluster(9, 1, 10, 2, 42.1875f, 2),
                                  earthCluster(7, 3, 0, 1, 42.1875f, 1)},
                                 2),
                      2);
  InputData::GroundCorners corners;
  corners.coordinates = {Coordinate(-45.5, 359.9999999), Coordinate(10, 20), Coordinate(-0.0000015, 180.5),
                         Coordinate(90, 0)};
  state.state().corners = &corners;
  for (std::uint16_t r = 0; r < 2; ++r) {
    Level1b::L1GeolocationNadir& g = state.nadir()->measurements[r].geolocation;
    g.esmPosition = r == 0 ? 12.5 : 13.0;
    setScanPart(g);
    g.subSatellitePoint = Coordinate(-45.5, 359.9999999);
    for (unsigned k = 0; k < 4; ++k) g.footprint.coordinates[k] = Coordinate(2.0 * k + 1, 2.0 * k + 2);
    g.footprint.setCenter(Coordinate(10.5, 20.25));
  }
  state.state().integratedPmds.resize(2);
  for (std::uint16_t k = 0; k < 2; ++k) {
    for (int q = 0; q < 7; ++q) state.state().integratedPmds[k].values[q] = q == 0 ? 1.0 + k : 0.0;
  }
  state.setSignal(0, 1, 1022, 100.0);
  state.setSignal(0, 1, 1023, -2.5);
  state.setSignal(1, 1, 1022, 8.0);
  state.setSignal(1, 0, 10, 8.0);
  state.setSignal(1, 0, 11, 0.5);
  state.setDarkError(0, 1, 1022, 0.25);
  state.setDarkError(0, 1, 1023, 0.5);
  state.setDarkError(1, 0, 10, 0.125);

  testing::internal::CaptureStderr();
  product.writeLevel1cEarth(state.state(), 0, 9999);
  EXPECT_EQ("\n", testing::internal::GetCapturedStderr());

  const std::vector<std::string> nadirBlock = {
      "41 48 00 00",                                               // ESM 12.5 (13.0 in readout 1)
      "41 F0 00 00", "41 F8 00 00", "42 00 00 00",                 // sun zenith 30, 31, 32
      "42 C8 00 00", "42 CA 00 00", "42 CC 00 00",                 // sun azimuth 100, 101, 102
      "41 20 00 00", "41 30 00 00", "41 40 00 00",                 // LOS zenith 10, 11, 12
      "43 48 00 00", "43 49 00 00", "43 4A 00 00",                 // LOS azimuth 200, 201, 202
      "44 48 00 00",                                               // height 800
      "45 C7 18 00",                                               // radius 6371
      "FD 49 B9 A0", "15 75 29 FF",                                // sub-satellite point -45.5, 359.9999999
      "00 0F 42 40", "00 1E 84 80", "00 2D C6 C0", "00 3D 09 00",  // corners (1, 2), (3, 4)
      "00 4C 4B 40", "00 5B 8D 80", "00 6A CF C0", "00 7A 12 00",  // corners (5, 6), (7, 8)
      "00 A0 37 A0", "01 34 FD 90",                                // centre 10.5, 20.25
  };
  std::vector<std::string> expected = {
      // header
      "40 BC 89 80 00 00 00 00",     // start 7305.5
      "40 BC 89 80 40 00 00 00",     // end 7305.5 + 2^-10
      "07",                          // state id 263, low 8 bits
      "FD 49 B9 A0", "15 75 29 FF",  // -45.5 and 359.9999999: cut, not rounded or wrapped
      "00 98 96 80", "01 31 2D 00",  // 10, 20
      "FF FF FF FF", "0A C2 36 20",  // -0.0000015 cut toward zero to -1, 180.5
      "05 5D 4A 80", "00 00 00 00",  // 90, 0
      "00 00 05 46",                 // longest IT 1350
      "00 00 02 A3",                 // IT 675
      "00 00 00 02",                 // R
      // readout 0
      "00 00 00 01",              // r + 1
      "A3",                       // scan position (0 + 675) mod 256 = 163
      "40 BC 89 80 20 00 00 00",  // start + 2^-11
  };
  expected.insert(expected.end(), nadirBlock.begin(), nadirBlock.end());
  const std::vector<std::string> readout0Rest = {
      "00 00 00 01",                                                                          // P
      "3F 80 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",  // PMD readout 0
      "01",                                                                                   // one cluster block
      "05",                                                                                   // cluster id 5
      "43 FA 00 00",                                                                          // 500.0 at pixel 1022
      "43 FA 40 00",                                               // the cluster ends the channel: pixel 1023
      "00 00 00 63",                                               // the configuration's own IT field, 99
      "3F 40 00 00",                                               // calibration error of channel 1: 0.75
      "00 00 07 FE",                                               // 1 x 1024 + 1022
      "00 00 00 02",                                               // L
      "43 FA 00 00", "42 C8 00 00", "3E 80 00 00", "41 C8 00 00",  // 500.0, 100.0, 0.25, 25.0
      "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00", "01",     // zeros, flag 1
      "43 FA 40 00", "C0 20 00 00", "3F 00 00 00", "BF A0 00 00",  // 500.5, -2.5, 0.5, -1.25
      "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00", "00",
      // readout 1
      "00 00 00 02",
      "C6",                       // (675 mod 80 + 675) mod 256 = 198
      "40 BC 89 80 40 00 00 00",  // start + 2 x 2^-11
  };
  expected.insert(expected.end(), readout0Rest.begin(), readout0Rest.end());
  expected.insert(expected.end(), nadirBlock.begin(), nadirBlock.end());
  expected[expected.size() - nadirBlock.size()] = "41 50 00 00";  // ESM 13.0
  const std::vector<std::string> readout1Rest = {
      "00 00 00 01",
      "40 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",  // PMD readout 1
      "02",  // clusters 5 and 9, in configuration order
      "05",
      "43 FA 00 00",
      "43 FA 40 00",
      "00 00 00 63",
      "3F 40 00 00",
      "00 00 07 FE",
      "00 00 00 02",
      "43 FA 00 00",
      "41 00 00 00",
      "00 00 00 00",
      "00 00 00 00",  // 500.0, 8.0, error 0, product 0
      "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
      "01",
      "43 FA 40 00",
      "00 00 00 00",
      "00 00 00 00",
      "00 00 00 00",
      "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
      "00",
      "09",           // cluster id 9
      "43 96 00 00",  // 300.0 at pixel 10
      "43 96 40 00",  // 300.5: the pixel after the cluster, 12
      "00 00 00 63",
      "3F 00 00 00",  // IT field 99, calibration error of channel 0: 0.5
      "00 00 00 0A",
      "00 00 00 02",  // 0 x 1024 + 10, L
      "43 96 00 00",
      "41 00 00 00",
      "3E 00 00 00",
      "3F 80 00 00",  // 300.0, 8.0, 0.125, 1.0
      "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
      "00",
      "43 96 20 00",
      "3F 00 00 00",
      "00 00 00 00",
      "00 00 00 00",  // 300.25, 0.5, 0, 0
      "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
      "02",
  };
  expected.insert(expected.end(), readout1Rest.begin(), readout1Rest.end());

  const ByteBuffer bytes = fileBytes("level_1c.nadir_00");
  EXPECT_EQ(61u + 245 + 336, bytes.size());
  EXPECT_EQ(fields(expected), bytes);
}

// An occultation state writes the limb geolocation block; a state without clusters writes no cluster block.
TEST(Level1bProductRetrievalFiles, EarthFileOfAnOccultationStateHasTheLimbBlock) {
  PelvaneTest::InTempDir here;
  EarthProduct f;
  InMemoryState state(earthState(PelvaneSample::OCCULTATION, {16}, {}, 0), 1);
  Level1b::L1GeolocationLimb& g = state.limb()->measurements[0].geolocation;
  g.asmPosition = 1.5;
  g.esmPosition = -2.25;
  setScanPart(g);
  g.subSatellitePoint = Coordinate(10.5, 20.25);
  g.tangentPosition.groundPoints = {Coordinate(1, 2), Coordinate(3, 4), Coordinate(-45.5, 359.9999999)};
  g.tangentPosition.heights = {10, 11, 12};
  g.trailingValue = 0.75;

  f.product.writeLevel1cEarth(state.state(), 12, 9999);
  const ByteBuffer bytes = fileBytes("level_1c.nadir_12");
  ASSERT_EQ(61u + 13 + 120 + 4 + 1, bytes.size());
  EXPECT_EQ(fields({
                "00 00 00 01",
                "10",                       // r + 1, scan position 16
                "40 BC 89 80 00 C2 2E 45",  // start + 1 / 86400
                "3F F8 00 00 00 00 00 00",  // ASM 1.5
                "C0 02 00 00 00 00 00 00",  // ESM -2.25
                "41 F0 00 00",
                "41 F8 00 00",
                "42 00 00 00",
                "42 C8 00 00",
                "42 CA 00 00",
                "42 CC 00 00",
                "41 20 00 00",
                "41 30 00 00",
                "41 40 00 00",
                "43 48 00 00",
                "43 49 00 00",
                "43 4A 00 00",
                "44 48 00 00",
                "45 C7 18 00",  // height, radius
                "00 A0 37 A0",
                "01 34 FD 90",  // sub-satellite point
                "00 0F 42 40",
                "00 1E 84 80",
                "00 2D C6 C0",
                "00 3D 09 00",
                "FD 49 B9 A0",
                "15 75 29 FF",
                "41 20 00 00",
                "41 30 00 00",
                "41 40 00 00",  // tangent heights
                "3F 40 00 00",  // the record's last value
                "00 00 00 00",  // P
                "00",           // no cluster blocks
            }),
            slice(bytes, 61, bytes.size() - 61));
}

TEST(Level1bProductRetrievalFiles, EarthFileNamesAndReadoutCounts) {
  struct Case {
    const char* name;
    std::uint16_t fileNumber;
    std::uint16_t measurements;
    std::uint16_t lastReadout;
    const char* fileName;
    std::size_t readouts;
    const char* readoutsField;  // R in the header
  };
  const Case cases[] = {
      {"all readouts", 0, 5, 9999, "level_1c.nadir_00", 5, "00 00 00 05"},
      {"up to readout 2", 9, 5, 2, "level_1c.nadir_09", 3, "00 00 00 03"},
      {"the last readout 65535 counts in 32 bits", 10, 5, 65535, "level_1c.nadir_10", 5, "00 00 00 05"},
      {"only readout 0", 99, 5, 0, "level_1c.nadir_99", 1, "00 00 00 01"},
      {"no measurements: the header alone", 65535, 0, 9999, "level_1c.nadir_65535", 0, "00 00 00 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PelvaneTest::InTempDir here;
    EarthProduct f;
    InMemoryState state(earthState(PelvaneSample::NADIR, {16}, {}, 0), c.measurements);
    f.product.writeLevel1cEarth(state.state(), c.fileNumber, c.lastReadout);
    const ByteBuffer bytes = fileBytes(c.fileName);
    EXPECT_EQ(hex(c.readoutsField), slice(bytes, 57, 4));
    // 126 bytes a readout: 13, the nadir block, P and C.
    EXPECT_EQ(61 + 126 * c.readouts, bytes.size());
  }
}

TEST(Level1bProductRetrievalFiles, EarthFileScanPositionsRepeatEvery80Ticks) {
  PelvaneTest::InTempDir here;
  EarthProduct f;
  InMemoryState state(earthState(PelvaneSample::NADIR, {16}, {}, 0), 6);
  f.product.writeLevel1cEarth(state.state(), 1, 9999);
  const ByteBuffer bytes = fileBytes("level_1c.nadir_01");
  const std::vector<Readout> readouts = walkReadouts(bytes, 108);
  ASSERT_EQ(6u, readouts.size());
  const unsigned char scans[] = {16, 32, 48, 64, 80, 16};
  for (std::size_t r = 0; r < 6; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(scans[r], bytes[readouts[r].offset + 4]);
  }
}

// PMD readout k holds the value k in PMD 0.
TEST(Level1bProductRetrievalFiles, EarthFilePmdReadoutsPerReadout) {
  struct Case {
    const char* name;
    std::uint16_t measurements;
    std::uint16_t pmdReadouts;
    ByteBuffer readout1;  // P and the PMD values of readout 1
  };
  const Case cases[] = {
      {"two a readout", 5, 10,
       fields({"00 00 00 02", "40 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
               "40 40 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"})},
      {"10 / 6 = 1 a readout", 6, 10,
       fields({"00 00 00 01", "3F 80 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"})},
      {"fewer PMD readouts than measurements: none", 5, 4, hex("00 00 00 00")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PelvaneTest::InTempDir here;
    EarthProduct f;
    InMemoryState state(earthState(PelvaneSample::NADIR, {16}, {}, c.pmdReadouts), c.measurements);
    state.state().integratedPmds.resize(c.pmdReadouts);
    for (std::uint16_t k = 0; k < c.pmdReadouts; ++k) state.state().integratedPmds[k].values[0] = k;
    f.product.writeLevel1cEarth(state.state(), 2, 9999);
    const ByteBuffer bytes = fileBytes("level_1c.nadir_02");
    const std::vector<Readout> readouts = walkReadouts(bytes, 108);
    ASSERT_EQ(c.measurements, readouts.size());
    EXPECT_EQ(c.readout1, slice(bytes, readouts[1].offset + 13 + 108, c.readout1.size()));
  }
}

TEST(Level1bProductRetrievalFiles, EarthFileWritesClustersAtTheirReadouts) {
  struct Case {
    const char* name;
    std::vector<std::uint16_t> integrationTimes;
    PelvaneSample::Cluster cluster;
    bool selected;
    std::uint16_t measurements;
    std::vector<unsigned> expected;  // cluster blocks per readout
  };
  const Case cases[] = {
      // IT_c = 4 x 1.0 s x 16 = 64 = 4 x IT: readouts 3, 7, 11.
      {"every fourth readout",
       {64, 16},
       earthCluster(1, 1, 0, 1, 1.0f, 4),
       true,
       12,
       {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}},
      {"every readout", {16}, earthCluster(1, 1, 0, 1, 0.0f, 1), true, 3, {1, 1, 1}},
      {"flag off in clusterMask", {16}, earthCluster(1, 1, 0, 1, 0.0f, 1), false, 3, {0, 0, 0}},
      // IT 40000: the counter is 40000, then 80000 - 65536 = 14464, the cluster's own period (904 s).
      {"the 16-bit counter wraps", {40000}, earthCluster(1, 1, 0, 1, 904.0f, 1), true, 3, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PelvaneTest::InTempDir here;
    EarthProduct f;
    f.product.clusterMask[0] = c.selected;
    InMemoryState state(earthState(PelvaneSample::NADIR, c.integrationTimes, {c.cluster}, 0), c.measurements);
    f.product.writeLevel1cEarth(state.state(), 0, 9999);
    const ByteBuffer bytes = fileBytes("level_1c.nadir_00");
    std::vector<unsigned> found;
    for (const Readout& readout : walkReadouts(bytes, 108)) found.push_back(readout.clusters);
    EXPECT_EQ(c.expected, found);
  }
}

// The calibration error comes from the spectral calibration of the state's orbit phase, looked up when the
// first cluster block is written.
TEST(Level1bProductRetrievalFiles, EarthFileNeedsASpectralCalibrationForClusterBlocksOnly) {
  PelvaneTest::InTempDir here;
  Level1bProduct product;
  InMemoryState state(earthState(PelvaneSample::NADIR, {16}, {earthCluster(1, 1, 0, 1, 0.0f, 1)}, 0), 2);
  product.clusterMask[0] = false;
  product.writeLevel1cEarth(state.state(), 0, 9999);
  EXPECT_EQ(61u + 2 * 126, fileBytes("level_1c.nadir_00").size());

  product.clusterMask[0] = true;
  const Generic::GenericException e = PelvaneTest::expectThrown<Generic::OutOfRangeException>(
      [&] { product.writeLevel1cEarth(state.state(), 0, 9999); }, "Index in getWavelengthGrid out of range");
  EXPECT_EQ("$Revision: 8100 $_src/classes/Level1b/L1Product/Level1bProductAux_384", e.getErrNum());
  // The header is written; readout 0 is not, since a record goes out whole.
  EXPECT_EQ(61u, fileBytes("level_1c.nadir_00").size());
}

TEST(Level1bProductRetrievalFiles, EarthFileRefusesWhatItCannotWriteBeforeWriting) {
  using PelvaneSample::NADIR;
  struct Case {
    const char* name;
    PelvaneSample::State description;
    std::string expected;
    int line;
  };
  const Case cases[] = {
      {"no integration times", earthState(NADIR, {}, {}, 0), "State without integration times: state ID 263", 1120},
      {"co-adding 0",
       earthState(NADIR, {16}, {earthCluster(1, 1, 0, 4, 0.25f, 1), earthCluster(2, 1, 4, 4, 0.25f, 0)}, 0),
       "Cluster integration time of 0: cluster 1 (from 0), co-adding 0, pixel exposure time 0.250000 s", 1124},
      {"past the last pixel", earthState(NADIR, {16}, {earthCluster(1, 1, 1000, 25, 0.25f, 1)}, 0),
       "Cluster ends past pixel 1023: cluster 0 (from 0), start pixel 1000, length 25", 1128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PelvaneTest::InTempDir here;
    EarthProduct f;
    // The cluster's flag is off: the refusal does not depend on the selection.
    f.product.clusterMask.assign(64, false);
    InMemoryState state(c.description, 2);
    const Generic::GenericException e = PelvaneTest::expectThrown<Generic::InvalidL1FileException>(
        [&] { f.product.writeLevel1cEarth(state.state(), 0, 9999); }, c.expected);
    EXPECT_EQ("$Revision: 8100 $_src/classes/Level1b/L1Product/Level1bProductAux_" + std::to_string(c.line),
              e.getErrNum());
    EXPECT_EQ("Check input file.", e.getAction());
    EXPECT_FALSE(PelvaneTest::fileExists("level_1c.nadir_00"));
  }
}

TEST(Level1bProductRetrievalFiles, EarthFileRefusesAStateOfTheWrongKind) {
  PelvaneTest::InTempDir here;
  EarthProduct f;
  InMemoryState nadir(earthState(PelvaneSample::NADIR, {16}, {}, 0), 1);
  InMemoryState limb(earthState(PelvaneSample::LIMB, {16}, {}, 0), 1);
  const std::string path = "src/classes/Level1b/L1Product/Level1bProductAux_";

  // A limb state object under a nadir record, a nadir object under a limb record, a monitoring state; each
  // refused before the file is made.
  Level1b::Level1bLimbState limbObject;
  limbObject.stateInfo = &nadir.info();
  limbObject.corners = nadir.state().corners;
  limbObject.measurements.resize(1);
  Level1b::Level1bNadirState nadirObject;
  nadirObject.stateInfo = &limb.info();
  nadirObject.corners = limb.state().corners;
  nadirObject.measurements.resize(1);
  Level1b::Level1bMonitoringState monitoring;
  monitoring.stateInfo = &nadir.info();
  monitoring.corners = nadir.state().corners;
  Level1b::Level1bNadirState withoutInfo;
  Level1b::Level1bNadirState withoutCorners;
  withoutCorners.stateInfo = &nadir.info();
  // Four PMD readouts over two readouts, two a readout; three held.
  InMemoryState shortOfPmds(earthState(PelvaneSample::NADIR, {16}, {}, 4), 2);
  shortOfPmds.state().integratedPmds.resize(3);

  struct Case {
    const char* name;
    const Level1b::GenericLevel1bState* state;
    std::string expected;
  };
  const Case cases[] = {
      {"limb object, nadir record", &limbObject, path + "1110: failed assertion `nadirState'"},
      {"nadir object, limb record", &nadirObject, path + "1112: failed assertion `limbState'"},
      {"monitoring state", &monitoring, path + "1110: failed assertion `nadirState'"},
      {"no STATES record", &withoutInfo, path + "1106: failed assertion `state.stateInfo'"},
      {"no ground corners", &withoutCorners,
       path + "1116: failed assertion `state.corners && state.corners->coordinates.size() >= 4'"},
      {"fewer PMD readouts than the records take", &shortOfPmds.state(),
       "src/classes/Level1b/L1Product/GenericLevel1bState_202: failed assertion `_idx < integratedPmds.size()'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PelvaneTest::expectAssertion(c.expected, [&] { f.product.writeLevel1cEarth(*c.state, 0, 9999); });
    EXPECT_FALSE(PelvaneTest::fileExists("level_1c.nadir_00"));
  }
}

// Each output name is taken by a directory, so that it cannot be opened.
TEST(Level1bProductRetrievalFiles, AFileThatCannotBeOpenedIsLoggedAndRaised) {
  struct Case {
    const char* fileName;
    int line;
    std::function<void(Level1bProduct&, const Level1b::GenericLevel1bState&)> write;
  };
  const Case cases[] = {
      {"level_1c.slit", 1010, [](Level1bProduct& p, const Level1b::GenericLevel1bState&) { p.writeLevel1cSlit(); }},
      {"level_1c.sun", 1076, [](Level1bProduct& p, const Level1b::GenericLevel1bState&) { p.writeLevel1cSun(); }},
      {"level_1c.nadir_03", 1194,
       [](Level1bProduct& p, const Level1b::GenericLevel1bState& s) { p.writeLevel1cEarth(s, 3, 9999); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileName);
    PelvaneTest::InTempDir here;
    PelvaneTest::LogCapture log(1);
    std::filesystem::create_directory(c.fileName);
    EarthProduct f;
    useSpectra(f.product, 1, {0, 0, 0, 0, 0, 0, 0, 0});
    InMemoryState state(earthState(PelvaneSample::NADIR, {16}, {}, 0), 1);
    log.clear();
    const Generic::GenericException e = PelvaneTest::expectThrown<Generic::FileOpenException>(
        [&] { c.write(f.product, state.state()); }, std::string("File open failed ") + c.fileName);
    EXPECT_EQ("Level1b.L1Product.Level1bProductAux", e.getSubsystem());
    EXPECT_EQ("$Revision: 8100 $_src/classes/Level1b/L1Product/Level1bProductAux_" + std::to_string(c.line),
              e.getErrNum());
    EXPECT_EQ(Generic::SEVERITY_ERROR, e.getSeverity());
    EXPECT_EQ("", e.getAction());
    // The output file's own record, then ours.
    const std::vector<LogRecord> records = PelvaneTest::logRecords(log.text());
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ("Generic.FileIO.OutFile", records[0].subsystem);
    EXPECT_EQ((LogRecord{",", ",", "ERROR", std::string("File open failed ") + c.fileName, ""}), records[1]);
    EXPECT_TRUE(std::filesystem::is_directory(c.fileName));
  }
}
