#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "SampleProduct/SampleProduct.h"
#include "support/Level1cFile.h"
#include "support/LogRecords.h"
#include "support/PelvaneBinary.h"
#include "support/RemoveTempDir.h"
#include "support/SunDump.h"
#include "support/TestFiles.h"

// Runs of the built pelvane on products made for them, whose written level-1c values are checked against
// values worked out here from the builder's known inputs.
namespace {

using PelvaneSample::Cluster;
using PelvaneSample::ProductDescription;
using PelvaneSample::State;
using PelvaneTest::ParsedDsd;
using PelvaneTest::ParsedFile;

const std::string INPUT = "input";
const std::string OUTPUT = "input.child";

// The sample's nadir states have integration times 4 and 2 (3 records of 2 readouts), its limb states 8 and 2
// (3 records of 4 readouts). A cluster of exposure 0.125 s and co-adding 1 has the period 2 and is read in
// every readout; its readout r of record d is readout g = d x R + r of the state.
const std::uint16_t NADIR_READOUTS = 2;
const std::uint16_t LIMB_READOUTS = 4;

// id, channel, pixels start to start + length - 1, read in every readout, of the given data type.
Cluster everyReadout(std::uint8_t id, std::uint8_t channel, std::uint16_t length, std::uint16_t readouts,
                     std::int8_t dataType) {
  return Cluster{id, channel, 0, length, 0.125f, 2, 1, readouts, dataType};
}

// A state of the calibrated sample, nadir state 7 or limb state 2, with other clusters; minute sets its start
// time and id as the builder does.
State withClusters(int mdsType, std::uint32_t minute, std::vector<Cluster> clusters) {
  const ProductDescription sample = PelvaneSample::calibratedProduct();
  State state = sample.states[mdsType == PelvaneSample::NADIR ? 6 : 1];
  state.startTime = PelvaneSample::MjdTime{1525, 25689 + 60 * minute, 250000};
  state.stateId = static_cast<std::uint16_t>(10 + minute);
  state.clusters = std::move(clusters);
  PelvaneSample::withPatternRecords(state);
  return state;
}

ProductDescription productOf(std::vector<State> states) {
  ProductDescription description = PelvaneSample::calibratedProduct();
  description.states = std::move(states);
  return description;
}

std::vector<unsigned char> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::uint32_t u32(const std::vector<unsigned char>& b, std::size_t at) {
  return static_cast<std::uint32_t>(b.at(at)) << 24 | static_cast<std::uint32_t>(b.at(at + 1)) << 16 |
         static_cast<std::uint32_t>(b.at(at + 2)) << 8 | b.at(at + 3);
}

std::uint16_t u16(const std::vector<unsigned char>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b.at(at) << 8 | b.at(at + 1));
}

float f32(const std::vector<unsigned char>& b, std::size_t at) {
  const std::uint32_t bits = u32(b, at);
  float value = 0.0f;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// One level-1c measurement record: the cluster id, and the signals of every observation.
struct ClusterRecord {
  int clusterId;
  std::uint32_t observations;
  std::uint32_t pixels;
  std::vector<float> signals;  // observation by observation
};

// The records of a measurement data set, read with the offsets of the record layout.
std::vector<ClusterRecord> clusterRecords(const std::vector<unsigned char>& file, const std::string& dataSet) {
  const ParsedFile f = PelvaneTest::parseLevel1c(file);
  const ParsedDsd* dsd = PelvaneTest::findDsd(f, dataSet);
  std::vector<ClusterRecord> records;
  if (dsd == nullptr) {
    ADD_FAILURE() << "no " << dataSet;
    return records;
  }
  std::size_t at = dsd->offset;
  for (std::uint64_t r = 0; r < dsd->numDsr; ++r) {
    ClusterRecord record{u16(file, at + 25), u16(file, at + 27), u16(file, at + 29), {}};
    const std::size_t signals = at + 32 + 10 * record.pixels;
    for (std::uint32_t k = 0; k < record.observations * record.pixels; ++k) {
      record.signals.push_back(f32(file, signals + 4 * k));
    }
    records.push_back(record);
    at += u32(file, at + 12);
  }
  return records;
}

// expected(k, i): the signal of observation k at pixel i of the cluster, within a float's precision. Reports the
// first value that differs and how many do.
void expectSignals(const ClusterRecord& record, int clusterId, std::uint32_t observations, std::uint32_t pixels,
                   const std::function<double(std::uint32_t, std::uint32_t)>& expected) {
  EXPECT_EQ(clusterId, record.clusterId);
  ASSERT_EQ(observations, record.observations);
  ASSERT_EQ(pixels, record.pixels);
  std::size_t differing = 0;
  std::ostringstream first;
  for (std::uint32_t k = 0; k < observations; ++k) {
    for (std::uint32_t i = 0; i < pixels; ++i) {
      const double value = expected(k, i);
      const float written = record.signals[k * pixels + i];
      if (std::fabs(written - value) <= 1e-6 * std::fmax(1.0, std::fabs(value))) continue;
      if (differing++ == 0) first << "observation " << k << ", pixel " << i << ": " << written << " for " << value;
    }
  }
  EXPECT_EQ(0u, differing) << "first: " << first.str();
}

// The pattern signal of cluster 0 (in table order) in readout r of record d, pixel i, in the 16-bit data types
// 1 and 3; the 24-bit types add 65536 x (cluster + 1).
double signal16(std::uint32_t d, std::uint32_t r, std::uint32_t i) { return 4096.0 * d + 16.0 * r + i; }

// The new memory-effect table (version OMYR/8.01) for channels 1 and 2: gain 1.25, offset -37. Data type 1
// carries the memory-effect byte -1 - i, type 3 none (0).
double memoryEffect(double signal, double byte) { return signal - (byte + 37.0) * 1.25; }

// The straylight of channel 8 (index 7) in readout r of record d, pixel i of cluster 0: the record's scale
// 8d + 7 + 1 times the byte r + i, over 10.
double straylight8(std::uint32_t d, std::uint32_t r, std::uint32_t i) { return (8.0 * d + 8.0) * (r + i) / 10.0; }

// The nadir radiance sensitivity of channel 8 (index 7) at pixel p, taken per pixel (INSTRUMENT_PARAMS skips its
// wavelength interpolation): [2 + e/64; 1/4; 1/4096] at the group's mean ESM angle e. The groups of period 2
// are single readouts g, whose ESM reading g/2 with the offset 360.25 gives e = 0.25 + g/4, inside the grid.
double nadirSensitivity8(std::uint32_t g, std::uint32_t p) {
  const double e = (360.25 - 360.0) + 0.5 * (g / 2.0);
  return 2.0 + e / 64.0 + 7 * 0.25 + p / 4096.0;
}

// Co-adding 1 times the exposure of 0.125 s less 0.00118125 s, as for every channel after the fifth.
const double EXPOSURE_8 = 0.125 - 0.00118125;

// The _M_FACTOR_DN value i = channel x 1024 + pixel of the sample m-factor file, as written.
double nadirMFactor(std::uint32_t i) { return std::stod("1.00" + std::to_string(i % 5) + "e+00"); }

std::vector<std::string> withInput(std::vector<std::string> arguments) {
  arguments.push_back(INPUT);
  return arguments;
}

// A later state of one type selects a channel that the earlier one did not. Each of the three places that
// look up every channel's flag word (the frame for a deselected cluster, the m-factors of the radiometric
// step, the limb-dark estimate) has met that channel before its entry exists; the entry's steps still apply.
TEST(PelvaneCalibration, AChannelFirstSelectedByALaterStateIsCalibrated) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string dir = PelvaneTest::tempDir();
  const std::string mFactorFile = PelvaneSample::coveringMFactorFileName();
  PelvaneSample::writeProduct(PelvaneSample::mFactorProduct(PelvaneSample::MFactorKind::VALID, mFactorFile),
                              PelvaneTest::tempPath(mFactorFile));
  using PelvaneSample::LIMB;
  using PelvaneSample::NADIR;
  typedef std::function<double(std::uint32_t, std::uint32_t)> Signals;
  struct Expected {
    int clusterId;
    std::uint32_t observations;
    std::uint32_t pixels;
    Signals signals;  // empty: not checked
  };
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    const char* dataSet;
    std::vector<State> states;
    std::vector<Expected> records;
  };
  const Case cases[] = {
      {"the frame meets channel 2 in a deselected cluster",
       {"-nadirclus", "1", "-cal", "0"},
       "NADIR",
       {withClusters(NADIR, 0,
                     {everyReadout(1, 1, 4, NADIR_READOUTS, 3), everyReadout(2, 2, 4, NADIR_READOUTS, 1)}),
        withClusters(NADIR, 1, {everyReadout(1, 2, 4, NADIR_READOUTS, 1)})},
       {{1, 6, 4, [](std::uint32_t k, std::uint32_t i) { return memoryEffect(signal16(k / 2, k % 2, i), 0.0); }},
        {1, 6, 4,
         [](std::uint32_t k, std::uint32_t i) {
           return memoryEffect(signal16(k / 2, k % 2, i), -1.0 - i);
         }}}},
      // The m-factors 1 + ((7168 + i) mod 5)/1000 divide the sensitivity before it is taken per pixel.
      {"the m-factors of the radiometric step meet channel 8",
       {"-cal", "4,7", "-mfactorfile", mFactorFile, "-compat", "4"},
       "NADIR",
       {withClusters(NADIR, 0, {everyReadout(1, 1, 4, NADIR_READOUTS, 3)}),
        withClusters(NADIR, 1, {everyReadout(1, 8, 4, NADIR_READOUTS, 3)})},
       // Channel 1 is interpolated onto the pixel wavelengths; the new channel 8 is worked out.
       {{1, 6, 4, nullptr},
        {1, 6, 4,
         [](std::uint32_t k, std::uint32_t i) {
           const std::uint32_t d = k / 2;
           const std::uint32_t r = k % 2;
           const double sensitivity = nadirSensitivity8(k, i) / nadirMFactor(7 * 1024 + i);
           return ((signal16(d, r, i) - straylight8(d, r, i)) / sensitivity) / EXPOSURE_8;
         }}}},
      // Limb category 2 with the limb dark of INSTRUMENT_PARAMS. The window is the last 24/2 = 12 readouts, all
      // of them; pixel i reads 65536 + 4096d + 16r + i, so the threshold is 500 above the second smallest,
      // 65552 + i, and only record 0's readouts are averaged: a dark of 65560 + i.
      {"the limb dark meets channel 4",
       {"-type", "limb", "-cal", "1"},
       "LIMB",
       {withClusters(LIMB, 0, {everyReadout(1, 3, 6, LIMB_READOUTS, 2)}),
        withClusters(LIMB, 1, {everyReadout(1, 4, 6, LIMB_READOUTS, 2)})},
       {{1, 12, 6, [](std::uint32_t k, std::uint32_t) { return 4096.0 * (k / 4) + 16.0 * (k % 4) - 24.0; }},
        {1, 12, 6, [](std::uint32_t k, std::uint32_t) { return 4096.0 * (k / 4) + 16.0 * (k % 4) - 24.0; }}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PelvaneSample::writeProduct(productOf(c.states), PelvaneTest::tempPath(INPUT));
    const PelvaneTest::ProgramRun run = PelvaneTest::runPelvane(withInput(c.arguments), dir);
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("ERROR")) << run.output;
    const std::vector<ClusterRecord> records = clusterRecords(fileBytes(dir + "/" + OUTPUT), c.dataSet);
    EXPECT_EQ(c.records.size(), records.size());
    for (std::size_t r = 0; r < std::min(records.size(), c.records.size()); ++r) {
      SCOPED_TRACE("record " + std::to_string(r));
      const Expected& e = c.records[r];
      if (e.signals) {
        expectSignals(records[r], e.clusterId, e.observations, e.pixels, e.signals);
      } else {
        EXPECT_EQ(e.clusterId, records[r].clusterId);
      }
    }
  }
}

// The PMD records carry the values normalised by the sun's mean PMD values when calibration 8 is asked for.
// State 1 of the sample: 2 records of 32 PMD readouts; value j of PMD readout q is 10q + j + 0.5, the mean PMD
// value j of sun reference spectrum 0 is 1000 + 100j, and the normalisation divides by 0.03125 x mean x 40.
TEST(PelvaneCalibration, PmdRecordsCarryTheSunNormalisedValues) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string dir = PelvaneTest::tempDir();
  PelvaneSample::writeProduct(PelvaneSample::calibratedProduct(), PelvaneTest::tempPath(INPUT));
  struct Case {
    const char* calibrations;
    bool normalised;
  };
  const Case cases[] = {{"8", true}, {"0,1", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.calibrations);
    const PelvaneTest::ProgramRun run =
        PelvaneTest::runPelvane(withInput({"-state", "1", "-pmd", "-cal", c.calibrations}), dir);
    EXPECT_EQ(0, run.status) << run.output;
    const std::vector<unsigned char> file = fileBytes(dir + "/" + OUTPUT);
    const ParsedFile parsed = PelvaneTest::parseLevel1c(file);
    const ParsedDsd* dsd = PelvaneTest::findDsd(parsed, "NADIR_PMD");
    ASSERT_NE(nullptr, dsd);
    ASSERT_EQ(1u, dsd->numDsr);
    ASSERT_EQ(7u * 64, u16(file, dsd->offset + 27));
    std::size_t differing = 0;
    for (std::uint32_t q = 0; q < 64; ++q) {
      for (std::uint32_t j = 0; j < 7; ++j) {
        const double raw = 10.0 * q + j + 0.5;
        const double value = c.normalised ? raw / ((0.03125 * (1000.0 + 100.0 * j)) * 40.0) : raw;
        const float written = f32(file, dsd->offset + 31 + 4 * (7 * q + j));
        if (written != static_cast<float>(value)) {
          if (differing == 0) {
            ADD_FAILURE() << "PMD readout " << q << ", PMD " << j << ": " << written << " for " << value;
          }
          ++differing;
        }
      }
    }
    EXPECT_EQ(0u, differing);
  }
}

// The clusters of an ASCII state file: per section its "CHANNEL CLUSTER NPIXELS INTTIME" line and the
// signals of its spectrum lines.
struct AsciiCluster {
  std::string header;
  std::vector<double> signals;
};

std::vector<AsciiCluster> asciiClusters(const std::string& text) {
  std::vector<AsciiCluster> clusters;
  const std::string label = "! CHANNEL CLUSTER NPIXELS INTTIME\n";
  for (std::size_t at = text.find(label); at != std::string::npos; at = text.find(label, at + 1)) {
    std::istringstream in(text.substr(at + label.size()));
    AsciiCluster cluster;
    std::getline(in, cluster.header);
    std::string line;
    while (std::getline(in, line) && line != "! SPECTRUM") {
    }
    while (std::getline(in, line) && !line.empty()) {
      std::istringstream items(line);
      double pixel = 0.0;
      double wavelength = 0.0;
      double signal = 0.0;
      items >> pixel >> wavelength >> signal;
      cluster.signals.push_back(signal);
    }
    clusters.push_back(cluster);
  }
  return clusters;
}

// A state whose cluster ids are not 1..N in table order: entry 0 has id 2 (channel 1, data type 3), entry 1
// id 1 (channel 2, data type 1). The cluster option names ids; the memory effect, the records, the ASCII
// file and CAL_OPTIONS all take the cluster of that id.
TEST(PelvaneCalibration, ClusterOptionsNameClusterIds) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string dir = PelvaneTest::tempDir();
  PelvaneSample::writeProduct(
      productOf({withClusters(PelvaneSample::NADIR, 0,
                              {everyReadout(2, 1, 4, NADIR_READOUTS, 3), everyReadout(1, 2, 4, NADIR_READOUTS, 1)})}),
      PelvaneTest::tempPath(INPUT));
  struct Case {
    const char* cluster;
    int id;
    std::string asciiHeader;  // channel, id, pixels, period
    std::function<double(std::uint32_t, std::uint32_t)> signals;
  };
  const Case cases[] = {
      {"1", 1, "2 1 4 2",
       [](std::uint32_t k, std::uint32_t i) { return memoryEffect(signal16(k / 2, k % 2, i) + 256.0, -1.0 - i); }},
      {"2", 2, "1 2 4 2",
       [](std::uint32_t k, std::uint32_t i) { return memoryEffect(signal16(k / 2, k % 2, i), 0.0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("-nadirclus ") + c.cluster);
    const PelvaneTest::ProgramRun run =
        PelvaneTest::runPelvane(withInput({"-nadirclus", c.cluster, "-cal", "0", "-ascii", "st"}), dir);
    EXPECT_EQ(0, run.status) << run.output;
    const std::vector<unsigned char> file = fileBytes(dir + "/" + OUTPUT);
    const std::vector<ClusterRecord> records = clusterRecords(file, "NADIR");
    EXPECT_EQ(1u, records.size());
    if (records.size() == 1) expectSignals(records[0], c.id, 6, 4, c.signals);

    const std::vector<AsciiCluster> sections = asciiClusters(PelvaneTest::readFile(dir + "/st001.dat"));
    ASSERT_EQ(6u, sections.size());
    for (std::uint32_t k = 0; k < sections.size(); ++k) {
      SCOPED_TRACE("readout " + std::to_string(k + 1));
      EXPECT_EQ(c.asciiHeader, sections[k].header);
      if (sections[k].header != c.asciiHeader) continue;
      ASSERT_EQ(4u, sections[k].signals.size());
      for (std::uint32_t i = 0; i < 4; ++i) EXPECT_NEAR(c.signals(k, i), sections[k].signals[i], 1e-6);
    }

    // Bytes 136 onwards: one per cluster id of the nadir mask.
    const ParsedFile parsed = PelvaneTest::parseLevel1c(file);
    const ParsedDsd* options = PelvaneTest::findDsd(parsed, "CAL_OPTIONS");
    ASSERT_NE(nullptr, options);
    EXPECT_EQ(c.id == 1 ? 0xFF : 0x00, file.at(options->offset + 136));
    EXPECT_EQ(c.id == 2 ? 0xFF : 0x00, file.at(options->offset + 137));
  }
}

// A level-1b product with m-factor data sets of its own, whose _M_FACTOR_CAL holds 8191 values, replaces the
// complete vectors of the m-factor file after their validity was taken: the correction of D0 is refused.
// CAL_OPTIONS then says that D0 was not corrected: byte 396 (etalon) and bit 0x02 of byte 399 (radiance),
// and the dump shows D0 as read, 1000 + 1/4 at pixel 1 of channel 1.
TEST(PelvaneCalibration, RefusedD0CorrectionIsNotFlagged) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string dir = PelvaneTest::tempDir();
  ProductDescription description = PelvaneSample::calibratedProduct();
  const std::vector<PelvaneSample::DataSet> own =
      PelvaneSample::mFactorDataSets(PelvaneSample::MFactorKind::VALUES_8191);
  description.dataSets.insert(description.dataSets.begin() + 2, own.begin(), own.end());
  PelvaneSample::writeProduct(description, PelvaneTest::tempPath(INPUT));
  const std::string mFactorFile = PelvaneSample::coveringMFactorFileName();
  PelvaneSample::writeProduct(PelvaneSample::mFactorProduct(PelvaneSample::MFactorKind::VALID, mFactorFile),
                              PelvaneTest::tempPath(mFactorFile));
  struct Case {
    const char* calibrations;
    const char* compat;
    std::uint8_t etalon;    // byte 396
    std::uint8_t radiance;  // byte 399
  };
  const Case cases[] = {
      // Radiance requested: 0xFF, exclusive-or 0x01 for calibration 8.
      {"4,7,8", "5", 0x00, 0xFE},
      // Etalon requested with compat 2: 0xFF; each state then fails on the etalon with m-factors.
      {"3", "2,5", 0xFF, 0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.calibrations);
    const PelvaneTest::ProgramRun run = PelvaneTest::runPelvane(
        withInput({"-mfactorfile", mFactorFile, "-compat", c.compat, "-cal", c.calibrations, "-state", "1", "-noclus",
                   "-ascii-smr", "sun.txt"}),
        dir);
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Applying m-factor corrections to SMR D0.\n")) << run.output;
    EXPECT_DOUBLE_EQ(1000.25, PelvaneTest::sunDumpValue(PelvaneTest::readFile(dir + "/sun.txt"), 1));
    const std::vector<unsigned char> file = fileBytes(dir + "/" + OUTPUT);
    const ParsedFile parsed = PelvaneTest::parseLevel1c(file);
    const ParsedDsd* options = PelvaneTest::findDsd(parsed, "CAL_OPTIONS");
    ASSERT_NE(nullptr, options);
    EXPECT_EQ(c.etalon, file.at(options->offset + 396));
    EXPECT_EQ(c.radiance, file.at(options->offset + 399));
  }
}

// Patches that mark every polarisation point of a pattern state invalid (q and u errors -1) and its curve
// parameters missing (-99), so that the polarisation correction divides by 1 + 0 + 0. The records follow the
// pattern record's head (25 bytes), R readout, R x C red-grass and R view flags, R geolocations, 72 x R bytes
// and 2L x 7 PMD floats; each holds q, q error, u, u error (12 floats each), 13 wavelengths and 3 parameters.
std::vector<PelvaneSample::Patch> withoutPolarisation(const ProductDescription& description, std::size_t k,
                                                      std::uint32_t geolocationSize) {
  const State& state = description.states.at(k);
  std::uint32_t readouts = 0;
  for (const Cluster& cluster : state.clusters) readouts = std::max<std::uint32_t>(readouts, cluster.readoutsPerDsr);
  const std::uint32_t clusters = static_cast<std::uint32_t>(state.clusters.size());
  const std::uint64_t first = 25 + readouts * (1 + clusters + 1 + geolocationSize + 72) +
                              2u * state.longestIntegrationTime * 7 * 4;
  std::uint32_t count = 0;
  for (std::uint16_t time : state.integrationTimes) count += state.longestIntegrationTime / time;
  const PelvaneSample::Layout layout = PelvaneSample::layoutOf(description);
  auto floatAt = [](std::uint64_t offset, float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return PelvaneSample::Patch::u32(offset, bits);
  };
  std::vector<PelvaneSample::Patch> patches;
  for (std::uint32_t d = 0; d < state.numDsr; ++d) {
    for (std::uint32_t n = 0; n < count; ++n) {
      const std::uint64_t record = layout.measurementRecord(k, d) + first + 256 * n;
      for (std::uint32_t i = 0; i < 12; ++i) {
        patches.push_back(floatAt(record + 4 * (12 + i), -1.0f));
        patches.push_back(floatAt(record + 4 * (36 + i), -1.0f));
      }
      for (std::uint32_t i = 0; i < 3; ++i) patches.push_back(floatAt(record + 4 * (61 + i), -99.0f));
    }
  }
  return patches;
}

// A deselected cluster whose readout period is 0 (co-adding 0) is none of the polarisation and radiometric
// steps' business: the state is calibrated and written. Cluster 1 of channel 8 is selected; its polarisation
// points are all invalid, so the polarisation correction leaves the straylight-corrected signal.
TEST(PelvaneCalibration, DeselectedClusterWithoutReadoutsDoesNotFailTheState) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string dir = PelvaneTest::tempDir();
  Cluster neverRead = everyReadout(2, 1, 4, NADIR_READOUTS, 1);
  neverRead.coAdding = 0;
  const ProductDescription description =
      productOf({withClusters(PelvaneSample::NADIR, 0, {everyReadout(1, 8, 4, NADIR_READOUTS, 3), neverRead})});
  PelvaneSample::writeBytes(PelvaneTest::tempPath(INPUT),
                            PelvaneSample::applyPatches(PelvaneSample::buildProduct(description),
                                                        withoutPolarisation(description, 0, 108)));
  struct Case {
    const char* calibrations;
    std::function<double(std::uint32_t, std::uint32_t)> signals;
  };
  const Case cases[] = {
      {"4,6",
       [](std::uint32_t k, std::uint32_t i) {
         return signal16(k / 2, k % 2, i) - straylight8(k / 2, k % 2, i);
       }},
      {"4,7",
       [](std::uint32_t k, std::uint32_t i) {
         const double corrected = signal16(k / 2, k % 2, i) - straylight8(k / 2, k % 2, i);
         return (corrected / nadirSensitivity8(k, i)) / EXPOSURE_8;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.calibrations);
    const PelvaneTest::ProgramRun run =
        PelvaneTest::runPelvane(withInput({"-nadirclus", "1", "-cal", c.calibrations}), dir);
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("ERROR")) << run.output;
    const std::vector<ClusterRecord> records = clusterRecords(fileBytes(dir + "/" + OUTPUT), "NADIR");
    EXPECT_EQ(1u, records.size());
    if (records.size() == 1) expectSignals(records[0], 1, 6, 4, c.signals);
  }
}

// A nadir state (integration times 4 and 2) whose selected cluster 2 of channel 1 has an exposure time of 0.5 s
// and co-adding 1, period floor(1 x 0.5 x 16 + 0.5) = 8: no pass of the polarisation and radiometric steps
// reads it out. The state fails, is reported and leaves no record; the run goes on to its end.
TEST(PelvaneCalibration, ClusterOfNoIntegrationTimeFailsItsState) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string dir = PelvaneTest::tempDir();
  Cluster noPass = everyReadout(2, 1, 4, NADIR_READOUTS, 1);
  noPass.pixelExposureTime = 0.5f;
  noPass.integrationTime = 8;
  PelvaneSample::writeProduct(
      productOf({withClusters(PelvaneSample::NADIR, 0, {everyReadout(1, 8, 4, NADIR_READOUTS, 3), noPass})}),
      PelvaneTest::tempPath(INPUT));
  // withClusters at minute 0 gives the state id 10.
  const PelvaneTest::LogRecord refusal{
      "Level1b.L1Product.Level1bProduct", "$Revision: 8165 $_src/classes/Level1b/L1Product/Level1bProduct_3160",
      "ERROR", "Readout period 8 of cluster 1 (from 0) is none of the integration times of state id 10: 4, 2 (1/16 s)",
      "Check input file."};
  const PelvaneTest::LogRecord handler{"Tools.Pelvane", "$Revision: 8248 $_src/tools/Pelvane/Pelvane_1688", "ERROR",
                                       "Exception caught while processing state 1 (from 1)", ""};
  // Polarisation and radiance each refuse it on their own.
  const char* const calibrations[] = {"0,1,2,4,6,7", "4,6", "4,7"};
  for (const char* c : calibrations) {
    SCOPED_TRACE(c);
    std::remove((dir + "/pelvane-main.log").c_str());
    const PelvaneTest::ProgramRun run = PelvaneTest::runPelvane(withInput({"-cal", c}), dir);
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_EQ(
        "Opening Level 1b file: input\n"
        "Reading product headers (MPH, SPH and DSDs).\n"
        "Reading STATES ADS.\n"
        "Verifying software version.\n"
        "Number of states in the product is 1.\n"
        "Reading calibration data.\n"
        "Applying sun spectrum.\n"
        "Applying slit function parameters.\n"
        "Opening Level 1c file: input.child\n"
        "index 1 id 10 cat 1 dur 12 oph 0.5 date 05-MAR-2004 07:08:09.250000\n"
        "ERROR: Exception caught while processing state 1 (from 1)\n"
        "Updating Level 1c header information.\n\n",
        run.output);
    // The step's own record, then the handler's, last in the log.
    const std::vector<PelvaneTest::LogRecord> records =
        PelvaneTest::logRecords(PelvaneTest::readFile(dir + "/pelvane-main.log"));
    ASSERT_LE(2u, records.size());
    EXPECT_EQ(refusal, records[records.size() - 2]);
    EXPECT_EQ(handler, records.back());
    const std::vector<unsigned char> file = fileBytes(dir + "/" + OUTPUT);
    const ParsedFile parsed = PelvaneTest::parseLevel1c(file);
    const ParsedDsd* nadir = PelvaneTest::findDsd(parsed, "NADIR");
    ASSERT_NE(nullptr, nadir);
    EXPECT_EQ(0u, nadir->numDsr);
    EXPECT_EQ(0u, nadir->size);
  }
}

// Without ASCII files the PMD and fractional-polarisation passes neither decode nor calibrate the detector
// pixels, which nothing they write holds. The level-1c file and every log record after the start-up record
// are those of a run that writes ASCII files, also with the limb dark, which reads the pixels.
TEST(PelvaneCalibration, PassesWithoutAsciiFilesWriteWhatTheyWriteWithThem) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string dir = PelvaneTest::tempDir();
  PelvaneSample::writeProduct(PelvaneSample::calibratedProduct(), PelvaneTest::tempPath(INPUT));
  const std::vector<std::vector<std::string>> optionSets = {
      {"-type", "all", "-cal", "all", "-pmd", "-fracpol"},
      {"-type", "all", "-cal", "0,1,4,8", "-darkflag", "LIMB", "-pmd", "-fracpol"},
  };
  for (const std::vector<std::string>& options : optionSets) {
    SCOPED_TRACE(options[3]);
    std::vector<unsigned char> files[2];
    std::vector<PelvaneTest::LogRecord> records[2];
    for (int ascii = 0; ascii < 2; ++ascii) {
      std::vector<std::string> arguments = options;
      if (ascii == 1) arguments.insert(arguments.end(), {"-ascii", "state"});
      std::remove((dir + "/pelvane-main.log").c_str());
      const PelvaneTest::ProgramRun run = PelvaneTest::runPelvane(withInput(arguments), dir);
      EXPECT_EQ(0, run.status) << run.output;
      files[ascii] = fileBytes(dir + "/" + OUTPUT);
      const std::vector<unsigned char> log = fileBytes(dir + "/pelvane-main.log");
      records[ascii] = PelvaneTest::logRecords(std::string(log.begin(), log.end()));
      ASSERT_LT(1u, records[ascii].size());
      records[ascii].erase(records[ascii].begin());
    }
    EXPECT_FALSE(files[0].empty());
    EXPECT_TRUE(files[0] == files[1]);
    EXPECT_EQ(records[1], records[0]);
  }
}

// One cluster section of an ASCII state file: the readout (its scan number, from 1) it follows, its
// "CHANNEL CLUSTER NPIXELS INTTIME" line, and the pixel numbers and signals of its spectrum lines.
struct SpectrumSection {
  std::uint32_t readout;
  std::string cluster;
  std::vector<int> pixels;
  std::vector<double> signals;
};

std::vector<SpectrumSection> spectrumSections(const std::string& text) {
  std::istringstream in(text);
  std::vector<SpectrumSection> sections;
  std::uint32_t readout = 0;
  std::string line;
  while (std::getline(in, line)) {
    if (line == "! SCAN_NUMBER ") {
      std::getline(in, line);
      readout = static_cast<std::uint32_t>(std::stoul(line));
    } else if (line == "! CHANNEL CLUSTER NPIXELS INTTIME") {
      sections.push_back(SpectrumSection{readout, "", {}, {}});
      std::getline(in, sections.back().cluster);
    } else if (line == "! SPECTRUM") {
      if (sections.empty()) {
        ADD_FAILURE() << "a spectrum before any cluster line";
        return sections;
      }
      while (std::getline(in, line) && !line.empty()) {
        std::istringstream items(line);
        int pixel = -1;
        double wavelength = 0.0;
        double signal = 0.0;
        items >> pixel >> wavelength >> signal;
        sections.back().pixels.push_back(pixel);
        sections.back().signals.push_back(signal);
      }
    }
  }
  return sections;
}

// A cluster of a pattern state as its ASCII file shows it before any calibration: its cluster line (channel,
// id, pixels, period P), the step of the readouts j (from 1) whose counter j x S ends a period (P / S), its
// first pixel number (channel index x 1024 + start pixel), its pixels, and its signal at readout j, pixel i.
struct RawCluster {
  std::string line;
  std::uint32_t every;
  int firstPixel;
  std::uint32_t pixels;
  std::function<double(std::uint32_t, std::uint32_t)> signal;
};

struct RawState {
  int number;              // from 1
  std::uint32_t readouts;  // N: records x R
  std::vector<RawCluster> clusters;
};

// The PMD pass decodes the detector pixels when ASCII files are asked for. Etalon with complete m-factors
// fails every state in the main pass before its ASCII file is written, so each file left is the one of the
// PMD pass, which calibrates nothing here (neither id 0 nor id 1 is asked for): its spectra are the signals as
// the builder wrote them.
//
// The builder's pattern signal of cluster c (table order) in its readout r of record d, pixel i, is
// 4096d + 256c + 16r + i, plus 65536(c + 1) in data types 2 and 4. A cluster read n times in a record of R
// readouts lands its readout r on the state's readout m = dR + (r + 1)R/n - 1; the ASCII file shows readout
// j = m + 1. The period P is co-adding x exposure x 16 and S the state's last integration time.
TEST(PelvaneCalibration, PmdPassDecodesThePixelsOfTheAsciiFiles) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string dir = PelvaneTest::tempDir();
  PelvaneSample::writeProduct(PelvaneSample::calibratedProduct(), PelvaneTest::tempPath(INPUT));
  const std::string mFactorFile = PelvaneSample::coveringMFactorFileName();
  PelvaneSample::writeProduct(PelvaneSample::mFactorProduct(PelvaneSample::MFactorKind::VALID, mFactorFile),
                              PelvaneTest::tempPath(mFactorFile));
  const RawState states[] = {
      // NADIR, R = 2, 3 records, S = 2. Cluster 1 (channel 1, type 3) read twice a record, cluster 2
      // (channel 2, type 1) once, on the record's last readout.
      {7,
       6,
       {{"1 1 4 2", 1, 0, 4,
         [](std::uint32_t j, std::uint32_t i) { return 4096.0 * ((j - 1) / 2) + 16.0 * ((j - 1) % 2) + i; }},
        {"2 2 4 4", 2, 1024, 4, [](std::uint32_t j, std::uint32_t i) { return 4096.0 * ((j - 1) / 2) + 256.0 + i; }}}},
      // LIMB, R = 4, 3 records, S = 2. Cluster 1 (channel 3, type 2) read four times a record, cluster 2
      // (channel 4 from pixel 1018, type 4) once.
      {2,
       12,
       {{"3 1 6 2", 1, 2048, 6,
         [](std::uint32_t j, std::uint32_t i) {
           return 65536.0 + 4096.0 * ((j - 1) / 4) + 16.0 * ((j - 1) % 4) + i;
         }},
        {"4 2 6 8", 4, 4090, 6,
         [](std::uint32_t j, std::uint32_t i) { return 131072.0 + 4096.0 * ((j - 1) / 4) + 256.0 + i; }}}},
      // OCCULTATION, R = 2, 2 records, S = 2: cluster 1 (channel 6 from pixel 500, type 1) read twice a record.
      {3,
       4,
       {{"6 1 8 2", 1, 5620, 8,
         [](std::uint32_t j, std::uint32_t i) { return 4096.0 * ((j - 1) / 2) + 16.0 * ((j - 1) % 2) + i; }}}},
      // MONITORING, R = 2, 2 records, S = 8. Cluster 1 (channel 7 from pixel 1000, type 3) read twice a record,
      // cluster 2 (channel 1, type 2) once.
      {4,
       4,
       {{"7 1 24 8", 1, 7144, 24,
         [](std::uint32_t j, std::uint32_t i) { return 4096.0 * ((j - 1) / 2) + 16.0 * ((j - 1) % 2) + i; }},
        {"1 2 2 16", 2, 0, 2,
         [](std::uint32_t j, std::uint32_t i) { return 131072.0 + 4096.0 * ((j - 1) / 2) + 256.0 + i; }}}},
  };
  const PelvaneTest::ProgramRun run = PelvaneTest::runPelvane(
      withInput({"-type", "all", "-state", "2,3,4,7", "-pmd", "-cal", "3", "-mfactorfile", mFactorFile, "-compat",
                 "4", "-ascii", "state"}),
      dir);
  EXPECT_EQ(0, run.status) << run.output;
  for (const RawState& state : states) {
    const std::string number = std::to_string(state.number);
    SCOPED_TRACE("state " + number);
    // Written once, in the PMD pass; the main pass refuses the state before its file.
    const std::string name = "state00" + number + ".dat";
    const std::string written = "writing " + name + "\n";
    const std::string failed = "ERROR: Exception caught while processing state " + number + " (from 1)\n";
    const std::size_t writtenAt = run.output.find(written);
    EXPECT_NE(std::string::npos, writtenAt) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find(written, writtenAt + 1)) << run.output;
    EXPECT_LT(writtenAt, run.output.find(failed)) << run.output;

    const std::vector<SpectrumSection> sections = spectrumSections(PelvaneTest::readFile(dir + "/" + name));
    std::size_t next = 0;
    std::size_t differing = 0;
    for (std::uint32_t j = 1; j <= state.readouts; ++j) {
      for (const RawCluster& cluster : state.clusters) {
        if (j % cluster.every != 0) continue;
        SCOPED_TRACE("readout " + std::to_string(j) + ", cluster " + cluster.line);
        ASSERT_LT(next, sections.size());
        const SpectrumSection& section = sections[next++];
        EXPECT_EQ(j, section.readout);
        EXPECT_EQ(cluster.line, section.cluster);
        ASSERT_EQ(cluster.pixels, section.signals.size());
        for (std::uint32_t i = 0; i < cluster.pixels; ++i) {
          EXPECT_EQ(cluster.firstPixel + static_cast<int>(i), section.pixels[i]);
          // Whole numbers below 2^18, which nine significant digits carry exactly.
          if (section.signals[i] == cluster.signal(j, i)) continue;
          if (differing++ == 0) {
            ADD_FAILURE() << "pixel " << i << ": " << section.signals[i] << " for " << cluster.signal(j, i);
          }
        }
      }
    }
    EXPECT_EQ(sections.size(), next);
    EXPECT_EQ(0u, differing);
  }
}

// The data sets whose records belong to one state each: measurements, PMD and fractional polarisation.
const char* const STATE_DATA_SETS[] = {"NADIR",          "LIMB",          "OCCULTATION",         "MONITORING",
                                       "NADIR_PMD",      "LIMB_PMD",      "OCCULTATION_PMD",
                                       "NADIR_FRAC_POL", "LIMB_FRAC_POL", "OCCULTATION_FRAC_POL"};

// One state's records: by data set, its records in file order, each as written.
typedef std::map<std::string, std::vector<std::vector<unsigned char>>> StateRecords;

// The whole file, read through its stream buffer at once: under the sanitizers many times faster than a
// byte iterator, which counts for files of some 650 kB read 35 times.
std::vector<unsigned char> wholeFile(const std::string& path) {
  const std::string text = PelvaneTest::readFile(path);
  return std::vector<unsigned char>(text.begin(), text.end());
}

// Every record of those data sets, by the state id at byte 23 of all three record layouts; a record's size
// is its field at byte 12. The records must fill each data set exactly. count: the records read.
std::map<std::uint16_t, StateRecords> recordsByState(const std::vector<unsigned char>& file, std::size_t& count) {
  const ParsedFile parsed = PelvaneTest::parseLevel1c(file);
  std::map<std::uint16_t, StateRecords> states;
  count = 0;
  for (const char* name : STATE_DATA_SETS) {
    const ParsedDsd* dsd = PelvaneTest::findDsd(parsed, name);
    if (dsd == nullptr) {
      ADD_FAILURE() << "no " << name;
      continue;
    }
    std::uint64_t at = dsd->offset;
    for (std::uint64_t r = 0; r < dsd->numDsr; ++r) {
      const std::uint32_t size = u32(file, at + 12);
      if (size < 25 || at + size > dsd->offset + dsd->size) {
        ADD_FAILURE() << name << " record " << r << " of " << size << " bytes at " << at << " leaves its data set";
        break;
      }
      states[u16(file, at + 23)][name].emplace_back(file.begin() + at, file.begin() + at + size);
      ++count;
      at += size;
    }
    EXPECT_EQ(dsd->offset + dsd->size, at) << name;
  }
  return states;
}

// Names the first record and byte where two states' records differ.
void expectSameRecords(const StateRecords& alone, const StateRecords& together) {
  for (const char* name : STATE_DATA_SETS) {
    const auto a = alone.find(name);
    const auto t = together.find(name);
    const std::size_t aloneCount = a == alone.end() ? 0 : a->second.size();
    const std::size_t togetherCount = t == together.end() ? 0 : t->second.size();
    EXPECT_EQ(aloneCount, togetherCount) << name << " records";
    for (std::size_t r = 0; r < std::min(aloneCount, togetherCount); ++r) {
      const std::vector<unsigned char>& x = a->second[r];
      const std::vector<unsigned char>& y = t->second[r];
      if (x == y) continue;
      std::size_t at = 0;
      while (at < std::min(x.size(), y.size()) && x[at] == y[at]) ++at;
      ADD_FAILURE() << name << " record " << r << " (" << x.size() << " bytes alone, " << y.size()
                    << " together) differs from byte " << at;
    }
  }
}

// Each state's records are the same whether the state is written alone or after states of other types and
// channels: nothing of the per-state calibration bookkeeping (channel entries, flag words, steps done,
// selections, pixel wavelengths, error vectors) leaks from one state into the next. The readable states in the
// order of -type all, with the channels they select: nadir 1 (1, 2, 5, 8), nadir 7 (1, 8), limb 2 and 8 (3, 4),
// occultation 3 (6), monitoring 4 (7, 1); each later type brings channels that no earlier state selected.
// The calibrated sample is changed so that a leak has something to show:
// - state 7 reads its second cluster on channel 8, which state 1 meets only in a deselected cluster under
//   -nadirclus 1,2;
// - state 8 lies at orbit phase 0.25, the others at 0.5, so its pixel wavelengths come from another spectral
//   calibration record;
// - state 8 has a third cluster of co-adding 0 (no readout period), which every run deselects with
//   -limbclus 1,2. A deselected cluster is none of the steps' business; left selected from state 1, whose
//   third cluster most cases select, it would make the polarisation and radiometric steps refuse the state.
TEST(PelvaneCalibration, StatesRunTogetherWriteTheRecordsTheyWriteAlone) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string dir = PelvaneTest::tempDir();
  const std::string input = PelvaneTest::tempPath(INPUT);
  ProductDescription description = PelvaneSample::calibratedProduct();
  description.states[6].clusters[1].channel = 8;
  State& limb = description.states[7];
  limb.orbitPhase = 0.25f;
  Cluster neverRead = everyReadout(3, 5, 2, LIMB_READOUTS, 1);
  neverRead.coAdding = 0;
  limb.clusters.push_back(neverRead);
  PelvaneSample::withPatternRecords(limb);
  PelvaneSample::writeProduct(description, input);
  const std::string mFactorFile = PelvaneTest::tempPath(PelvaneSample::coveringMFactorFileName());
  PelvaneSample::writeProduct(
      PelvaneSample::mFactorProduct(PelvaneSample::MFactorKind::VALID, PelvaneSample::coveringMFactorFileName()),
      mFactorFile);

  struct WrittenState {
    int number;           // from 1; its id is 9 + number
    const char* dataSet;  // of its measurement records
    bool polarisation;    // PMD and fractional-polarisation records in those passes
  };
  const WrittenState states[] = {{1, "NADIR", true},        {2, "LIMB", true},  {3, "OCCULTATION", true},
                                 {4, "MONITORING", false}, {7, "NADIR", true}, {8, "LIMB", true}};
  // Measurement records of the states above, in that order: one per selected cluster.
  const std::vector<std::uint32_t> everyCluster = {4, 2, 1, 2, 2, 2};
  const std::vector<std::uint32_t> nadirClustersOneAndTwo = {2, 2, 1, 2, 2, 2};
  struct Case {
    std::vector<std::string> options;
    bool pmd;
    bool fracPol;
    std::vector<std::uint32_t> clusterRecords;
  };
  const Case cases[] = {
      {{"-cal", "all"}, false, false, everyCluster},
      {{"-allcal", "-mfactorfile", mFactorFile, "-compat", "4"}, false, false, everyCluster},
      {{"-cal", "0,1,4", "-darkflag", "LIMB"}, false, false, everyCluster},
      {{"-cal", "all", "-pmd", "-fracpol"}, true, true, everyCluster},
      {{"-cal", "0,1,2,4,5", "-nadirclus", "1,2"}, false, false, nadirClustersOneAndTwo},
  };
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    std::string optionText;
    for (const std::string& option : c.options) optionText += " " + option;
    SCOPED_TRACE(optionText);

    // Every run in a directory of its own, all at once: the run of every state, then each state alone.
    std::vector<std::string> runDirs;
    std::vector<std::unique_ptr<PelvaneTest::RunningProgram>> runs;
    for (std::size_t s = 0; s <= std::size(states); ++s) {
      std::vector<std::string> arguments = {"-type", "all", "-limbclus", "1,2"};
      arguments.insert(arguments.end(), c.options.begin(), c.options.end());
      if (s > 0) arguments.insert(arguments.end(), {"-state", std::to_string(states[s - 1].number)});
      arguments.push_back(input);
      runDirs.push_back(dir + "/" + std::to_string(k) + "-" + std::to_string(s));
      std::filesystem::create_directories(runDirs.back());
      runs.push_back(PelvaneTest::startPelvane(arguments, runDirs.back()));
    }
    std::vector<std::map<std::uint16_t, StateRecords>> written;
    std::vector<std::size_t> counts;
    for (std::size_t s = 0; s < runs.size(); ++s) {
      const PelvaneTest::ProgramRun run = runs[s]->finish();
      EXPECT_EQ(0, run.status) << run.output;
      EXPECT_EQ(std::string::npos, run.output.find("ERROR")) << run.output;
      counts.push_back(0);
      written.push_back(recordsByState(wholeFile(runDirs[s] + "/" + OUTPUT), counts.back()));
    }

    std::size_t compared = 0;
    for (std::size_t s = 0; s < std::size(states); ++s) {
      const WrittenState& state = states[s];
      SCOPED_TRACE("state " + std::to_string(state.number));
      const std::uint16_t id = static_cast<std::uint16_t>(9 + state.number);
      const std::map<std::uint16_t, StateRecords>& alone = written[s + 1];
      // The run of the state alone writes its records and no other state's.
      if (alone.size() != 1 || alone.begin()->first != id) {
        ADD_FAILURE() << "the run of the state alone wrote records of " << alone.size() << " states";
        continue;
      }
      const StateRecords& records = alone.begin()->second;
      std::size_t expected = c.clusterRecords[s];
      EXPECT_EQ(expected, records.count(state.dataSet) ? records.at(state.dataSet).size() : 0u) << state.dataSet;
      for (const auto& pass : {std::make_pair(c.pmd, "_PMD"), std::make_pair(c.fracPol, "_FRAC_POL")}) {
        const std::string name = state.dataSet + std::string(pass.second);
        const std::size_t count = state.polarisation && pass.first ? 1 : 0;
        EXPECT_EQ(count, records.count(name) ? records.at(name).size() : 0u) << name;
        expected += count;
      }
      EXPECT_EQ(expected, counts[s + 1]);

      const auto together = written[0].find(id);
      if (together == written[0].end()) {
        ADD_FAILURE() << "no records in the run of every state";
        continue;
      }
      expectSameRecords(records, together->second);
      for (const auto& dataSet : together->second) compared += dataSet.second.size();
    }
    // Every record of the run of every state belongs to a state compared above.
    EXPECT_EQ(counts[0], compared);
  }
}

}  // namespace
