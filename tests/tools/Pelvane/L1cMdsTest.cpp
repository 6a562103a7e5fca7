#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "SampleProduct/SampleProduct.h"
#include "classes/Generic/FileIO/InFile.h"
#include "classes/Generic/FileIO/OutFile.h"
#include "classes/Generic/FileIO/ProductInfo/Level1bDSD.h"
#include "classes/Generic/GenericException.h"
#include "support/ExpectThrown.h"
#include "support/FileSizeLimit.h"
#include "support/LogRecords.h"
#include "support/HexBytes.h"
#include "support/InMemoryState.h"
#include "support/OneStateRun.h"
#include "support/RecordBytes.h"
#include "support/TestFiles.h"
#include "tools/Pelvane/L1cMds.h"
#include "tools/Pelvane/OmyrLevel1cProduct.h"
#include "tools/Pelvane/ToolConfig.h"

namespace {

using InputData::Coordinate;
using PelvaneTest::InMemoryState;
using PelvaneTest::OneStateRun;
using PelvaneTest::addReadoutsWithoutPixels;
using PelvaneTest::expectBytes;
using PelvaneTest::fileBytes;
using PelvaneTest::floatAt;
using PelvaneTest::putFloat;
using PelvaneTest::putRecordHead;
using PelvaneTest::putU16;
using PelvaneTest::putU32;
using PelvaneTest::putU8;
using PelvaneTest::setNadirReadout;
using PelvaneTest::u16At;
using PelvaneTest::u32At;

std::string pad(const std::string& name) { return name + std::string(28 - name.size(), ' '); }

// Micro-degrees as the record holds them: + 0.5, truncated toward zero; 180 degrees and more as negative.
std::uint32_t micro(double degrees) {
  if (degrees >= 180.0) degrees -= 360.0;
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(degrees * 1000000.0 + 0.5));
}

void putCoordinate(ByteBuffer& bytes, std::size_t offset, double latitude, double longitude) {
  putU32(bytes, offset, micro(latitude));
  putU32(bytes, offset + 4, micro(longitude));
}

// ---------------------------------------------------------------------------------------------------------
// Co-adding windows

struct WindowCase {
  const char* name;
  std::vector<std::uint16_t> integrationTimes;
  float exposureTime;
  std::uint16_t coAdding;
  std::uint16_t period;
  std::uint16_t ratio;
  // Of readouts 0 to 11, the ones that complete an observation.
  std::vector<std::uint32_t> completing;
};

TEST(L1cMdsCoadding, WindowsFollowTheReadoutPeriod) {
  const WindowCase cases[] = {
      // floor(1 x 0.25 x 16 + 0.5) = 4 = minIT: every readout is an observation of its own.
      {"ratio 1", {4}, 0.25f, 1, 4, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      // floor(3 x 0.25 x 16 + 0.5) = 12; counters 4, 8, 12: readout 2 completes the first.
      {"ratio 3", {12, 4}, 0.25f, 3, 12, 3, {2, 5, 8, 11}},
      // floor(4 x 0.25 x 16 + 0.5) = 16, minIT 4.
      {"ratio 4", {16, 4}, 0.25f, 4, 16, 4, {3, 7, 11}},
      // An exposure time below 1/16 s counts as 1/16 s: floor(2 x 0.0625 x 16 + 0.5) = 2.
      {"short exposure, ratio 2", {2, 1}, 0.01f, 2, 2, 2, {1, 3, 5, 7, 9, 11}},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.name);
    InMemoryState memory(PelvaneTest::stateDescription(PelvaneSample::NADIR, 1, 0.5f, c.integrationTimes,
                                                       {PelvaneTest::cluster(1, 0, 4, c.exposureTime, 4, c.coAdding)}),
                         12);
    const std::uint16_t minIT = L1cMds::shortestIntegrationTime(memory.info(), 0);
    EXPECT_EQ(c.integrationTimes.back(), minIT);
    const L1cMds::CoaddingWindow window = L1cMds::coaddingWindow(memory.info().getClusterConfiguration(0), minIT, 0);
    EXPECT_EQ(c.period, window.period);
    EXPECT_EQ(c.ratio, window.ratio);
    std::vector<std::uint32_t> completing;
    for (std::uint32_t j = 0; j < 12; ++j) {
      if (window.completesObservation(j)) completing.push_back(j);
    }
    EXPECT_EQ(c.completing, completing);
    for (std::uint32_t j : completing) EXPECT_EQ(j + 1 - c.ratio, window.firstReadout(j));
  }
}

struct RefusedCase {
  const char* name;
  std::vector<std::uint16_t> integrationTimes;
  PelvaneSample::Cluster cluster;
  std::string description;
};

const std::vector<RefusedCase>& refusedCases() {
  static const std::vector<RefusedCase> cases = {
      // The STATES reader refuses an integration time of 0: set below.
      {"shortest integration time 0",
       {8, 4},
       PelvaneTest::cluster(1, 0, 4, 0.25f, 4, 1),
       "Shortest integration time 0 in state 1 (from 1)"},
      {"co-adding 0",
       {4},
       PelvaneTest::cluster(1, 0, 4, 0.25f, 4, 0),
       "Cluster readout period unusable for level-1c records in state 1 (from 1), cluster id 1: period 0, shortest "
       "integration time 4"},
      // floor(1 x 0.125 x 16 + 0.5) = 2 < 4: ratio 0.
      {"period shorter than the shortest integration time",
       {4},
       PelvaneTest::cluster(1, 0, 4, 0.125f, 2, 1),
       "Cluster readout period unusable for level-1c records in state 1 (from 1), cluster id 1: period 2, shortest "
       "integration time 4"},
      // floor(1 x 0.375 x 16 + 0.5) = 6, no multiple of 4.
      {"period no multiple of the shortest integration time",
       {8, 4},
       PelvaneTest::cluster(1, 0, 4, 0.375f, 6, 1),
       "Cluster readout period unusable for level-1c records in state 1 (from 1), cluster id 1: period 6, shortest "
       "integration time 4"},
      {"cluster past pixel 1023",
       {4},
       PelvaneTest::cluster(3, 1000, 100, 0.25f, 4, 1),
       "Cluster outside the detector in state 1 (from 1), cluster id 1: channel 3, pixels 1000 + 100"},
  };
  return cases;
}

// The state is refused before any record is built: nothing in the file, the descriptor unchanged.
TEST(L1cMdsRecords, UnusableStatesAreRefusedWithoutARecord) {
  for (const RefusedCase& c : refusedCases()) {
    SCOPED_TRACE(c.name);
    // A good cluster first, so that a refusal after its record would show.
    OneStateRun run(PelvaneTest::stateDescription(PelvaneSample::NADIR, 1, 0.5f, c.integrationTimes,
                                                  {PelvaneTest::cluster(2, 0, 4, 0.25f, 4, 1), c.cluster}),
                    4);
    if (c.description.find("Shortest") == 0) {
      run.memory.info().setIntegrationTime(1, 0);
      run.product.state_summary[0] = run.memory.info();
    }
    PelvaneTest::expectThrown<Generic::InvalidL1FileException>([&] { run.write(); }, c.description);
    EXPECT_TRUE(fileBytes(run.outputPath).empty());
    EXPECT_EQ(0u, run.dsd.getSize());
    EXPECT_EQ(0u, run.dsd.getNumDsr());
  }
}

// A failure while the second record is built leaves the first out of the file too. A signal the cluster
// does not fit in fails the measurement's signal accessor.
TEST(L1cMdsRecords, AStateIsWrittenWholeOrNotAtAll) {
  struct Case {
    const char* name;
    std::uint16_t channels;  // of readout 1's signal
    std::uint16_t pixels;    // of its channel 8, when it has one
  };
  const Case cases[] = {
      {"channel 8 of 10 pixels", 8, 10},
      {"one channel only, as in a one-channel copy", 1, 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OneStateRun run(PelvaneTest::stateDescription(PelvaneSample::NADIR, 1, 0.5f, {4},
                                                  {PelvaneTest::cluster(1, 0, 4, 0.25f, 4, 1),
                                                   PelvaneTest::cluster(8, 0, 100, 0.25f, 4, 1)}),
                    2);
    Generic::ChannelVector<double>& signal = run.memory.nadir()->measurements[1].signal;
    signal.resize(c.channels);
    if (c.channels == 8) signal[7].resize(c.pixels);
    PelvaneTest::expectAssertion(
        "src/classes/Level1b/Measurement/GenericMeasurement_208: failed assertion "
        "`_channel < signal.getNoOfChannels() && _pixel < signal.getNoOfPixels()'",
        [&] { run.write(); });
    EXPECT_TRUE(fileBytes(run.outputPath).empty());
    EXPECT_EQ(0u, run.dsd.getNumDsr());
  }
}

// A write that fails partway, at a file size limit inside the second record, leaves none of the state's records
// counted, neither in the descriptor nor in the output's bytes written. (The run then ends and removes the
// file.)
TEST(L1cMdsRecords, AFailedWriteLeavesNoRecordOfTheStateCounted) {
  PelvaneTest::LogCapture log;
  // Two clusters of 1024 pixels, 2 readouts of ratio 1: 32 + 10240 + 8 x 1024 x 2 + 108 x 2 = 26872 bytes each.
  OneStateRun run(PelvaneTest::stateDescription(PelvaneSample::NADIR, 1, 0.5f, {4},
                                                {PelvaneTest::cluster(1, 0, 1024, 0.25f, 4, 1),
                                                 PelvaneTest::cluster(2, 0, 1024, 0.25f, 4, 1)}),
                  2);
  {
    Generic::InFile in(run.inputPath, std::ios::binary);
    Generic::OutFile out(run.outputPath, std::ios::binary);
    {
      const PelvaneTest::FileSizeLimit limit(26872 + 1000);
      PelvaneTest::expectThrown<Generic::FileWriteException>(
          [&] { run.product.writeStateMds(in, out, 0, run.dsd); }, "Write to file failed, file name = records");
    }
    EXPECT_EQ(0u, out.getSize());
  }
  EXPECT_EQ(0u, run.dsd.getNumDsr());
  EXPECT_EQ(0u, run.dsd.getSize());
}

// A state larger than a piece: one cluster of 1024 pixels over 200 readouts of ratio 1, 32 + 10240 +
// 8 x 1024 x 200 + 108 x 200 = 1670272 bytes, after 100 bytes of an earlier state.
struct PiecesRun {
  static constexpr std::uint32_t EARLIER = 100;
  static constexpr std::uint32_t STATE_BYTES = 1670272;

  explicit PiecesRun(std::vector<PelvaneSample::Cluster> clusters)
      : run(PelvaneTest::stateDescription(PelvaneSample::NADIR, 1, 0.5f, {4}, clusters), 200) {}

  // The file's length and first bytes while it is still open.
  std::uint64_t length() const { return std::filesystem::file_size(run.outputPath); }

  OneStateRun run;
  const ByteBuffer earlier = ByteBuffer(EARLIER, 0xab);
};

// The records of a state go out in pieces as they are built: a write failing after the first piece cuts the
// file back to the state's start, and counts nothing of the state.
TEST(L1cMdsRecords, AWriteFailingAfterTheFirstPieceCutsTheFileBack) {
  PelvaneTest::LogCapture log;
  PiecesRun pieces({PelvaneTest::cluster(1, 0, 1024, 0.25f, 4, 1)});
  OneStateRun& run = pieces.run;
  Generic::InFile in(run.inputPath, std::ios::binary);
  Generic::OutFile out(run.outputPath, std::ios::binary);
  out.write(pieces.earlier);
  {
    // A megabyte goes out before the limit, which lies inside the state's second piece.
    const PelvaneTest::FileSizeLimit limit(PiecesRun::EARLIER + (1 << 20) + 4096);
    PelvaneTest::expectThrown<Generic::FileWriteException>(
        [&] { run.product.writeStateMds(in, out, 0, run.dsd); }, "Write to file failed, file name = records");
  }
  EXPECT_EQ(PiecesRun::EARLIER, pieces.length());
  EXPECT_EQ(PiecesRun::EARLIER, out.getSize());
  EXPECT_EQ(0u, run.dsd.getNumDsr());
  EXPECT_EQ(0u, run.dsd.getSize());
  EXPECT_EQ(pieces.earlier, fileBytes(run.outputPath));
}

// A failure while the records are built, once a piece is out, cuts the file back as well; the file stays
// writable at the state's start for the next state. The second cluster's last readout lacks channel 2.
TEST(L1cMdsRecords, AFailureAfterTheFirstPieceLeavesNothingOfTheState) {
  PelvaneTest::LogCapture log;
  PiecesRun pieces({PelvaneTest::cluster(1, 0, 1024, 0.25f, 4, 1), PelvaneTest::cluster(2, 0, 1024, 0.25f, 4, 1)});
  OneStateRun& run = pieces.run;
  run.memory.nadir()->measurements[199].signal[1].clear();
  {
    Generic::InFile in(run.inputPath, std::ios::binary);
    Generic::OutFile out(run.outputPath, std::ios::binary);
    out.write(pieces.earlier);
    EXPECT_THROW(run.product.writeStateMds(in, out, 0, run.dsd), Generic::AssertException);
    EXPECT_EQ(PiecesRun::EARLIER, pieces.length());
    EXPECT_EQ(PiecesRun::EARLIER, out.getSize());
    EXPECT_EQ(0u, run.dsd.getNumDsr());
    out.write(ByteBuffer{1, 2, 3});
  }
  ByteBuffer expected = pieces.earlier;
  expected.insert(expected.end(), {1, 2, 3});
  EXPECT_EQ(expected, fileBytes(run.outputPath));
}

// On a device where even the cut-back fails (a character device cannot be truncated), a state's failure stays
// the one reported. A write that fails is the error, and the failed cut-back's record follows its record.
// A state that fails before any of its bytes reached the file is not cut back at all.
TEST(L1cMdsRecords, TheStatesOwnFailureStaysTheOneReported) {
  const std::string writeFailed = "Write to file failed, file name = full";
  const std::string cutBackFailed = "Cutting back file failed, file name = full: Invalid argument";
  {
    SCOPED_TRACE("the first piece fails on a full device");
    PelvaneTest::LogCapture log;
    PiecesRun pieces({PelvaneTest::cluster(1, 0, 1024, 0.25f, 4, 1)});
    OneStateRun& run = pieces.run;
    Generic::InFile in(run.inputPath, std::ios::binary);
    Generic::OutFile out("/dev/full", std::ios::binary);
    PelvaneTest::expectThrown<Generic::FileWriteException>(
        [&] { run.product.writeStateMds(in, out, 0, run.dsd); }, writeFailed);
    const std::vector<PelvaneTest::LogRecord> records = PelvaneTest::logRecords(log.text());
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ(writeFailed, records[0].description);
    EXPECT_EQ(cutBackFailed, records[1].description);
    EXPECT_EQ("$Revision: 7913 $_src/classes/Generic/FileIO/OutFile_391", records[1].errnum);
    EXPECT_EQ(0u, run.dsd.getNumDsr());
  }
  {
    SCOPED_TRACE("the second record fails while the first waits in the piece");
    PelvaneTest::LogCapture log;
    OneStateRun run(PelvaneTest::stateDescription(PelvaneSample::NADIR, 1, 0.5f, {4},
                                                  {PelvaneTest::cluster(1, 0, 4, 0.25f, 4, 1),
                                                   PelvaneTest::cluster(8, 0, 100, 0.25f, 4, 1)}),
                    2);
    run.memory.nadir()->measurements[1].signal.resize(1);
    Generic::InFile in(run.inputPath, std::ios::binary);
    Generic::OutFile out("/dev/full", std::ios::binary);
    PelvaneTest::expectAssertion(
        "src/classes/Level1b/Measurement/GenericMeasurement_208: failed assertion "
        "`_channel < signal.getNoOfChannels() && _pixel < signal.getNoOfPixels()'",
        [&] { run.product.writeStateMds(in, out, 0, run.dsd); });
    EXPECT_EQ(0, log.count());
    EXPECT_EQ("", out.getFailure());
  }
}

// Pieces join up to the state's records: the same bytes as one record written whole from the same fields.
TEST(L1cMdsRecords, PiecesHoldTheRecordsWhole) {
  PiecesRun pieces({PelvaneTest::cluster(1, 0, 1024, 0.25f, 4, 1)});
  OneStateRun& run = pieces.run;
  for (std::uint16_t j = 0; j < 200; ++j) {
    for (std::uint16_t i = 0; i < 1024; i += 7) run.memory.setSignal(j, 0, i, j * 1024.0 + i);
  }
  L1cMds records;
  {
    Generic::InFile in(run.inputPath, std::ios::binary);
    Generic::OutFile out(run.outputPath, std::ios::binary);
    records.build(run.product, run.config, in, out, 0, run.dsd);
  }
  const ByteBuffer built = fileBytes(run.outputPath);
  ASSERT_EQ(PiecesRun::STATE_BYTES, built.size());
  EXPECT_EQ(PiecesRun::STATE_BYTES, run.dsd.getSize());
  EXPECT_EQ(1u, run.dsd.getNumDsr());
  {
    Generic::OutFile out(run.outputPath, std::ios::binary);
    records.write(run.product, 0, out);
  }
  EXPECT_TRUE(built == fileBytes(run.outputPath));
  // Readout 199, pixel 1022 (1022 = 7 x 146): the last signal but one of the last observation.
  EXPECT_EQ(199 * 1024.0f + 1022, floatAt(built, 32 + 10 * 1024 + 4 * (199 * 1024 + 1022)));
}

// A state's checks come in readout order, whichever of its rows a readout fails: readout 1's error vector,
// 10 pixels of channel 1 for a cluster of 1024, is reported, not the missing signals of readout 3 behind it;
// nothing is written.
TEST(L1cMdsRecords, TheFirstFailingReadoutIsReported) {
  PelvaneTest::LogCapture log;
  OneStateRun run(PelvaneTest::stateDescription(PelvaneSample::NADIR, 1, 0.5f, {4},
                                                {PelvaneTest::cluster(1, 0, 1024, 0.25f, 4, 1)}),
                  4);
  Generic::ChannelVector<double> shortErrors(Generic::NR_OF_CHANNELS);
  shortErrors[0].resize(10);
  run.memory.state().setDarkSignalSubtractionError(1, shortErrors);
  run.memory.nadir()->measurements[3].signal[0].clear();
  PelvaneTest::expectAssertion(
      "src/classes/Generic/Container/ChannelVector_179: failed assertion `_pixIdx < getNoOfPixels(_chIdx)'",
      [&] { run.write(); });
  EXPECT_TRUE(fileBytes(run.outputPath).empty());
  EXPECT_EQ(0u, run.dsd.getNumDsr());
}

// One write takes a state's records from a buffer of 32-bit offsets: a state whose records pass 4294967295 bytes
// is refused before any is built. 64 clusters of 1024 pixels over 8193 readouts of ratio 1: 64 x (32 + 10240 +
// 8 x 1024 x 8193 + 108 x 8193) = 4352779008 bytes.
TEST(L1cMdsRecords, StateRecordsBeyond4GiBAreRefused) {
  const std::vector<PelvaneSample::Cluster> clusters(64, PelvaneTest::cluster(1, 0, 1024, 0.25f, 4, 1));
  OneStateRun run(PelvaneTest::stateDescription(PelvaneSample::NADIR, 1, 0.5f, {4}, clusters), 0);
  // Readouts without pixel storage: nothing of them is read before the refusal.
  addReadoutsWithoutPixels(*run.memory.nadir(), 8193);
  PelvaneTest::expectThrown<Generic::InvalidL1FileException>(
      [&] { run.write(); }, "Level-1c records beyond 4294967295 bytes in state 1 (from 1): 4352779008 bytes");
  EXPECT_TRUE(fileBytes(run.outputPath).empty());
  EXPECT_EQ(0u, run.dsd.getNumDsr());
}

struct NadirCoaddCase {
  const char* name;
  std::uint32_t first;
  std::uint32_t last;
  std::uint32_t middle;
  bool evenWindow;
  double longitudes[4];
  double expectedLongitude;
};

TEST(L1cMdsCoadding, NadirWindowCombinesItsReadouts) {
  const NadirCoaddCase cases[] = {
      {"two readouts", 0, 1, 1, true, {10, 11, 12, 13}, 10.5},
      {"three readouts: the middle one's centre", 0, 2, 1, false, {10, 11, 12, 13}, 11},
      {"four readouts: the left edge of readout 2", 0, 3, 2, true, {10, 11, 12, 13}, 11.5},
      {"across longitude 0", 0, 1, 1, true, {359.5, 0.5, 0, 0}, 0},
      // 350 - 360, 10, 20: sum 20.
      {"across longitude 0, mean east of it", 0, 2, 1, false, {350, 10, 20, 0}, 20.0 / 3},
      // 340 - 360, 359 - 360, 1: sum -20, mean -6.67 + 360.
      {"across longitude 0, mean west of it", 1, 3, 2, false, {0, 340, 359, 1}, 360 - 20.0 / 3},
      {"wide window away from 0", 0, 3, 2, true, {100, 200, 250, 170}, 180},
  };
  for (const NadirCoaddCase& c : cases) {
    SCOPED_TRACE(c.name);
    InMemoryState memory(PelvaneTest::stateDescription(PelvaneSample::NADIR, 1, 0.5f, {4}, {}), 4);
    for (std::uint16_t j = 0; j < 4; ++j) setNadirReadout(*memory.nadir(), j, c.longitudes[j]);
    Level1b::L1GeolocationNadir g;
    L1cMds::coaddNadirGeolocation(*memory.nadir(), c.first, c.last, g);
    const double meanIndex = (c.first + c.last) / 2.0;
    EXPECT_DOUBLE_EQ(meanIndex + 1, g.esmPosition);
    EXPECT_DOUBLE_EQ(800 + 2 * meanIndex, g.height);
    EXPECT_DOUBLE_EQ(6371 + meanIndex, g.radius);
    EXPECT_DOUBLE_EQ(-10 - meanIndex, g.subSatellitePoint.getLatitude());
    EXPECT_NEAR(c.expectedLongitude, g.subSatellitePoint.getLongitude(), 1e-12);
    // Triplets: left edge of first, left edge of middle, right edge of last.
    const double expectedZenith[3] = {10.0 + c.first, 10.0 + c.middle, 10.5 + c.last};
    const double expectedLosAzimuth[3] = {40.0 + c.first, 40.0 + c.middle, 40.5 + c.last};
    for (unsigned i = 0; i < 3; ++i) {
      EXPECT_DOUBLE_EQ(expectedZenith[i], g.angles.sunZenith[i]);
      EXPECT_DOUBLE_EQ(expectedZenith[i] + 10, g.angles.sunAzimuth[i]);
      EXPECT_DOUBLE_EQ(expectedZenith[i] + 20, g.angles.losZenith[i]);
      EXPECT_DOUBLE_EQ(expectedLosAzimuth[i], g.angles.losAzimuth[i]);
      // The relative azimuth, |sun - line of sight|, from the new azimuths.
      EXPECT_DOUBLE_EQ(20.0, g.angles.getRelativeAzimuth(i));
    }
    const std::vector<Coordinate>& corners = g.footprint.coordinates;
    EXPECT_DOUBLE_EQ(c.first, corners[InputData::Footprint::BOTTOM_LEFT].getLatitude());
    EXPECT_DOUBLE_EQ(c.first + 1.0, corners[InputData::Footprint::TOP_LEFT].getLatitude());
    EXPECT_DOUBLE_EQ(20.0 + c.first, corners[InputData::Footprint::TOP_LEFT].getLongitude());
    EXPECT_DOUBLE_EQ(c.last, corners[InputData::Footprint::BOTTOM_RIGHT].getLatitude());
    EXPECT_DOUBLE_EQ(21.0 + c.last, corners[InputData::Footprint::TOP_RIGHT].getLongitude());
    // An even window's centre is the middle of readout middle's left edge, (middle + 0.5, 20 + middle);
    // an odd window's the centre of readout middle, (middle + 0.5, 20.5 + middle).
    const Coordinate centre = g.footprint.getCenter();
    EXPECT_NEAR(c.middle + 0.5, centre.getLatitude(), 1e-9);
    EXPECT_NEAR(20.0 + c.middle + (c.evenWindow ? 0.0 : 0.5), centre.getLongitude(), 1e-9);
    // The edge middles come from the new corners: the right edge of readout last.
    EXPECT_NEAR(c.last + 0.5, g.footprint.getRightMiddle().getLatitude(), 1e-9);
    EXPECT_NEAR(21.0 + c.last, g.footprint.getRightMiddle().getLongitude(), 1e-9);
  }
}

// A window of one readout is that readout's geolocation, unchanged.
TEST(L1cMdsCoadding, SingleReadoutWindowCopiesTheReadout) {
  InMemoryState memory(PelvaneTest::stateDescription(PelvaneSample::NADIR, 1, 0.5f, {4}, {}), 3);
  for (std::uint16_t j = 0; j < 3; ++j) setNadirReadout(*memory.nadir(), j, 10.0 + j);
  Level1b::L1GeolocationNadir g;
  L1cMds::observationGeolocation(*memory.nadir(), 2, 2, g);
  EXPECT_EQ(3.0, g.esmPosition);
  EXPECT_EQ(12.25, g.angles.sunZenith[1]);
  EXPECT_EQ(12.5, g.angles.sunZenith[2]);
  EXPECT_EQ(2.5, g.footprint.getCenter().getLatitude());
  EXPECT_EQ(22.5, g.footprint.getCenter().getLongitude());
}

// ---------------------------------------------------------------------------------------------------------
// Golden records

// NADIR: integration times 8 and 4, a cluster of channel 2, pixels 10 and 11, co-adding 2 at 0.25 s: period 8,
// ratio 2; four readouts give two observations, of readouts 0-1 and 2-3.
// Each geolocation writer appends its record at the running offset and moves it by exactly the record's
// size, whichever form of the buffer argument the caller uses.
TEST(L1cMdsGeolocation, WritersAppendTheirRecordAtTheOffset) {
  Level1b::L1GeolocationCalibration monitoring;
  monitoring.esmPosition = 1.5;
  monitoring.asmPosition = -2.0;
  monitoring.sunZenith = 90.25;
  // 200 degrees is written as -160; both coordinates as the integer part of (value x 10^6 + 0.5).
  monitoring.subSatellitePoint = Coordinate(-45.5, 200.0);
  ByteBuffer expected(3, 0);
  const ByteBuffer fields = PelvaneTest::hex(
      "3F C0 00 00"    // ESM 1.5
      " C0 00 00 00"   // ASM -2.0
      " 42 B4 80 00"   // sun zenith 90.25
      " FD 49 B9 A1"   // latitude -45499999
      " F6 76 98 01"); // longitude -159999999
  expected.insert(expected.end(), fields.begin(), fields.end());
  expected.resize(expected.size() + 2, 0);
  for (bool byPointer : {false, true}) {
    SCOPED_TRACE(byPointer ? "buffer by pointer" : "buffer by reference");
    ByteBuffer buffer(25, 0);
    std::uint32_t offset = 3;
    if (byPointer)
      L1cMds::writeMonitoringGeolocation(monitoring, &buffer, offset);
    else
      L1cMds::writeMonitoringGeolocation(monitoring, buffer, offset);
    EXPECT_EQ(23u, offset);
    expectBytes(expected, buffer);

    ByteBuffer records(1 + 108 + 112, 0);
    offset = 1;
    if (byPointer) {
      L1cMds::writeNadirGeolocation(Level1b::L1GeolocationNadir(), &records, offset);
      EXPECT_EQ(109u, offset);
      L1cMds::writeLimbGeolocation(Level1b::L1GeolocationLimb(), &records, offset);
    } else {
      L1cMds::writeNadirGeolocation(Level1b::L1GeolocationNadir(), records, offset);
      EXPECT_EQ(109u, offset);
      L1cMds::writeLimbGeolocation(Level1b::L1GeolocationLimb(), records, offset);
    }
    EXPECT_EQ(221u, offset);
  }
}

// write serialises the object's own fields: an object filled by hand, or the last cluster build filled.
TEST(L1cMdsRecords, WriteSerialisesTheFilledFields) {
  const PelvaneSample::State d = PelvaneTest::stateDescription(PelvaneSample::MONITORING, 3, 0.5f, {4},
                                                               {PelvaneTest::cluster(3, 300, 2, 0.25f, 4, 1)});
  OneStateRun run(d, 2);
  run.memory.setSignal(0, 2, 300, 7.5);
  run.memory.setSignal(0, 2, 301, -1.0);
  run.memory.setSignal(1, 2, 300, 8.5);
  run.memory.setSignal(1, 2, 301, 3.0);
  run.memory.setDarkError(1, 2, 301, 0.125);
  L1cMds records;
  {
    Generic::InFile in(run.inputPath, std::ios::binary);
    Generic::OutFile out(run.outputPath, std::ios::binary);
    records.build(run.product, run.config, in, out, 0, run.dsd);
  }
  // Ratio 1: one observation per readout, pixel 300 first.
  ASSERT_EQ(2u, records.signals.size());
  EXPECT_EQ((std::vector<float>{7.5f, -1.0f}), records.signals[0]);
  EXPECT_EQ((std::vector<float>{8.5f, 3.0f}), records.signals[1]);
  ASSERT_EQ(2u, records.signalErrors.size());
  EXPECT_EQ((std::vector<float>{0.0f, 0.125f}), records.signalErrors[1]);

  // By hand: 2 pixels, 1 observation, MONITORING: 32 + 20 + 16 + 20 = 88 bytes.
  L1cMds byHand;
  byHand.mdsSize = 88;
  byHand.startTime = Generic::DateTime(1525, 25809, 250000);
  byHand.orbitPhase = 0.5f;
  byHand.category = 3;
  byHand.stateId = 9;
  byHand.clusterId = 4;
  byHand.noOfObservations = 1;
  byHand.noOfPixels = 2;
  byHand.radianceFlag = -1;
  byHand.pixelIds = {12, 13};
  byHand.wavelengths = {400.5f, 401.0f};
  byHand.wavelengthErrors = {0.25f, 0.25f};
  byHand.signals = {{1.5f, std::numeric_limits<float>::quiet_NaN()}};
  byHand.signalErrors = {{0.5f, -2.0f}};
  byHand.monitoringGeolocations.resize(1);
  byHand.monitoringGeolocations[0].esmPosition = 1.5;
  {
    Generic::OutFile out(run.outputPath, std::ios::binary);
    byHand.write(run.product, 0, out);
  }
  const ByteBuffer expected = PelvaneTest::hex(
      "00 00 05 F5  00 00 64 D1  00 03 D0 90"  // 05-MAR-2004 07:10:09.25
      " 00 00 00 58"                           // mdsSize 88
      " 00"                                    // quality
      " 3F 00 00 00"                           // orbit phase 0.5
      " 00 03  00 09  00 04  00 01  00 02"     // category, state id, cluster id, observations, pixels
      " FF"                                    // radiance flag -1
      " 00 0C  00 0D"                          // pixel ids
      " 43 C8 40 00  43 C8 80 00"              // wavelengths 400.5, 401
      " 3E 80 00 00  3E 80 00 00"              // wavelength errors 0.25
      " 3F C0 00 00  00 00 00 00"              // signals 1.5, NaN as 0
      " 3F 00 00 00  C0 00 00 00"              // signal errors 0.5, -2
      " 3F C0 00 00  00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00");  // geolocation: ESM 1.5
  expectBytes(expected, fileBytes(run.outputPath));
}

// A size the filled fields do not take exactly, larger or smaller, fails the size check; nothing is written.
TEST(L1cMdsRecords, WriteRefusesASizeTheFieldsDoNotFill) {
  const PelvaneSample::State d = PelvaneTest::stateDescription(PelvaneSample::MONITORING, 3, 0.5f, {4}, {});
  OneStateRun run(d, 1);
  // 1 pixel, 1 observation, MONITORING: 32 + 10 + 8 + 20 = 70 bytes.
  for (std::uint32_t size : {71u, 69u, 0u}) {
    SCOPED_TRACE(size);
    L1cMds record;
    record.mdsSize = size;
    record.noOfObservations = 1;
    record.noOfPixels = 1;
    record.pixelIds = {5};
    record.wavelengths = {0.0f};
    record.wavelengthErrors = {0.0f};
    record.signals = {{1.0f}};
    record.signalErrors = {{0.0f}};
    record.monitoringGeolocations.resize(1);
    {
      Generic::OutFile out(run.outputPath, std::ios::binary);
      PelvaneTest::expectAssertion("src/tools/Pelvane/L1cMds_455: failed assertion `offset == mdsSize'",
                                   [&] { record.write(run.product, 0, out); });
    }
    EXPECT_TRUE(fileBytes(run.outputPath).empty());
  }
}

TEST(L1cMdsRecords, NadirRecordBytes) {
  const PelvaneSample::State d = PelvaneTest::stateDescription(PelvaneSample::NADIR, 7, 0.375f, {8, 4},
                                                               {PelvaneTest::cluster(2, 10, 2, 0.25f, 8, 2)});
  OneStateRun run(d, 4);
  Level1b::Level1bNadirState& state = *run.memory.nadir();
  for (std::uint16_t j = 0; j < 4; ++j) {
    setNadirReadout(state, j, 200.0 + j / 2.0);
    run.memory.setSignal(j, 1, 10, 99);
    run.memory.setSignal(j, 1, 11, 99);
  }
  run.memory.setSignal(1, 1, 10, 1.5);
  run.memory.setSignal(1, 1, 11, std::numeric_limits<double>::quiet_NaN());
  run.memory.setSignal(3, 1, 10, -2.25);
  run.memory.setSignal(3, 1, 11, 1e40);  // beyond the float range
  run.memory.setDarkError(1, 1, 10, 0.125);
  run.memory.setDarkError(1, 1, 11, 0.25);
  run.memory.setDarkError(3, 1, 10, 0.375);
  run.memory.setDarkError(3, 1, 11, 0.5);

  const ByteBuffer written = run.write();
  // 32 + 10 x 2 + 8 x 2 x 2 + 108 x 2.
  ByteBuffer expected(300, 0);
  putRecordHead(expected, d);
  putU16(expected, 25, 1);   // cluster id
  putU16(expected, 27, 2);   // observations
  putU16(expected, 29, 2);   // pixels
  putU8(expected, 31, 0);    // no radiance calibration
  putU16(expected, 32, 10);  // pixel ids; wavelengths and their errors stay 0 without calibration
  putU16(expected, 34, 11);
  putFloat(expected, 52, 1.5f);  // observation 0: readout 1; NaN as 0
  putFloat(expected, 60, -2.25f);  // observation 1: readout 3; beyond the float range as 0
  putFloat(expected, 68, 0.125f);
  putFloat(expected, 72, 0.25f);
  putFloat(expected, 76, 0.375f);
  putFloat(expected, 80, 0.5f);
  for (std::size_t k = 0; k < 2; ++k) {
    const std::size_t at = 84 + 108 * k;
    const double first = 2.0 * k;  // readouts first = 2k, middle = last = 2k + 1
    const double last = first + 1;
    putFloat(expected, at, static_cast<float>(first + 1.5));  // ESM mean
    for (unsigned a = 0; a < 4; ++a) {
      putFloat(expected, at + 4 + 12 * a, static_cast<float>(10 * (a + 1) + first));
      putFloat(expected, at + 8 + 12 * a, static_cast<float>(10 * (a + 1) + last));
      putFloat(expected, at + 12 + 12 * a, static_cast<float>(10 * (a + 1) + last + 0.5));
    }
    putFloat(expected, at + 52, static_cast<float>(800 + 2 * first + 1));
    putFloat(expected, at + 56, static_cast<float>(6371 + first + 0.5));
    // (-10.5, 200.25) and (-12.5, 201.25): rounded by + 0.5 toward zero, the longitude 360 less.
    putCoordinate(expected, at + 60, -10.5 - first, 200.25 + first / 2);
    putCoordinate(expected, at + 68, first, 20 + first);       // bottom left of readout first
    putCoordinate(expected, at + 76, first + 1, 20 + first);   // top left
    putCoordinate(expected, at + 84, last, 21 + last);         // bottom right of readout last
    putCoordinate(expected, at + 92, last + 1, 21 + last);     // top right
    putCoordinate(expected, at + 100, last + 0.5, 20 + last);  // even window: left edge middle of readout last
  }
  expectBytes(expected, written);
  EXPECT_EQ(300u, run.dsd.getSize());
  EXPECT_EQ(1u, run.dsd.getNumDsr());
  EXPECT_EQ(-1, run.dsd.getDsrSize());
}

// LIMB: integration times 12 and 4, channel 8 pixels 1022 and 1023 (the detector's last), co-adding 3 at
// 0.25 s: period 12, ratio 3; three readouts give one observation, middle readout 1.
TEST(L1cMdsRecords, LimbRecordBytes) {
  const PelvaneSample::State d = PelvaneTest::stateDescription(PelvaneSample::LIMB, 2, 0.625f, {12, 4},
                                                               {PelvaneTest::cluster(8, 1022, 2, 0.25f, 12, 3)});
  OneStateRun run(d, 3);
  const double longitudes[3] = {359, 0.5, 1};
  for (std::uint16_t j = 0; j < 3; ++j) {
    Level1b::L1GeolocationLimb& g = run.memory.limb()->measurements[j].geolocation;
    g.esmPosition = j / 2.0;
    g.asmPosition = -j / 4.0;
    for (unsigned i = 0; i < 3; ++i) {
      g.angles.sunZenith[i] = 10 + j + i / 4.0;
      g.angles.sunAzimuth[i] = 20 + j + i / 4.0;
      g.angles.losZenith[i] = 30 + j + i / 4.0;
      g.angles.losAzimuth[i] = 40 + j + i / 4.0;
      g.tangentPosition.groundPoints[i] = Coordinate(10.0 * j + i, 50.0 + i);
      g.tangentPosition.heights[i] = 100.0 * j + i;
    }
    g.height = 800 + j;
    g.radius = 6371 + j;
    g.subSatellitePoint = Coordinate(1.0 + j, longitudes[j]);
    g.trailingValue = 7.5 + j;
  }
  run.memory.setSignal(2, 7, 1022, 3.0);
  run.memory.setSignal(2, 7, 1023, -0.0);
  run.memory.setDarkError(2, 7, 1022, 0.0625);
  run.memory.setDarkError(2, 7, 1023, 0.75);

  const ByteBuffer written = run.write();
  // 32 + 10 x 2 + 8 x 2 x 1 + 112 x 1.
  ByteBuffer expected(180, 0);
  putRecordHead(expected, d);
  putU16(expected, 25, 1);
  putU16(expected, 27, 1);
  putU16(expected, 29, 2);
  putU16(expected, 32, 1022);
  putU16(expected, 34, 1023);
  putFloat(expected, 52, 3.0f);
  putFloat(expected, 56, -0.0f);  // the sign stays
  putFloat(expected, 60, 0.0625f);
  putFloat(expected, 64, 0.75f);
  const std::size_t at = 68;
  putFloat(expected, at, 0.5f);     // ESM mean of 0, 0.5, 1
  putFloat(expected, at + 4, -0.25f);  // ASM mean
  for (unsigned a = 0; a < 4; ++a) {
    putFloat(expected, at + 8 + 12 * a, static_cast<float>(10 * (a + 1)));         // readout 0, left
    putFloat(expected, at + 12 + 12 * a, static_cast<float>(10 * (a + 1) + 1));    // readout 1, left
    putFloat(expected, at + 16 + 12 * a, static_cast<float>(10 * (a + 1) + 2.5));  // readout 2, right
  }
  putFloat(expected, at + 56, 801.0f);
  putFloat(expected, at + 60, 6372.0f);
  // 359 - 360, 0.5, 1: mean 1/6 degree, 166666.67 + 0.5 truncated.
  putU32(expected, at + 64, 2000000);
  putU32(expected, at + 68, 166667);
  putCoordinate(expected, at + 72, 0, 50);   // tangent point 0 of readout 0
  putCoordinate(expected, at + 80, 10, 50);  // point 0 of readout 1
  putCoordinate(expected, at + 88, 22, 52);  // point 2 of readout 2
  putFloat(expected, at + 96, 0.0f);
  putFloat(expected, at + 100, 100.0f);
  putFloat(expected, at + 104, 202.0f);
  putFloat(expected, at + 108, 8.5f);  // mean of 7.5, 8.5, 9.5
  expectBytes(expected, written);
}

// MONITORING: integration times 8 and 4, channel 1 pixel 0, co-adding 2 at 0.25 s: period 8, ratio 2; the
// windows straddle longitude 0 (359.5 and 0.5).
TEST(L1cMdsRecords, MonitoringRecordBytes) {
  const PelvaneSample::State d = PelvaneTest::stateDescription(PelvaneSample::MONITORING, 30, 0.125f, {8, 4},
                                                               {PelvaneTest::cluster(1, 0, 1, 0.25f, 8, 2)});
  OneStateRun run(d, 4);
  for (std::uint16_t j = 0; j < 4; ++j) {
    Level1b::L1GeolocationCalibration& g = run.memory.monitoring()->measurements[j].geolocation;
    g.esmPosition = j;
    g.asmPosition = -j;
    g.sunZenith = 30 + j;
    g.subSatellitePoint = Coordinate(5.0 * j, j % 2 == 0 ? 359.5 : 0.5);
  }
  run.memory.setSignal(1, 0, 0, 7.0);
  run.memory.setSignal(3, 0, 0, 8.0);
  run.memory.setDarkError(1, 0, 0, 0.5);
  run.memory.setDarkError(3, 0, 0, 0.25);

  const ByteBuffer written = run.write();
  // 32 + 10 x 1 + 8 x 1 x 2 + 20 x 2.
  ByteBuffer expected(98, 0);
  putRecordHead(expected, d);
  putU16(expected, 25, 1);
  putU16(expected, 27, 2);
  putU16(expected, 29, 1);
  putU16(expected, 32, 0);
  putFloat(expected, 42, 7.0f);
  putFloat(expected, 46, 8.0f);
  putFloat(expected, 50, 0.5f);
  putFloat(expected, 54, 0.25f);
  for (std::size_t k = 0; k < 2; ++k) {
    const std::size_t at = 58 + 20 * k;
    const double first = 2.0 * k;
    putFloat(expected, at, static_cast<float>(first + 0.5));
    putFloat(expected, at + 4, static_cast<float>(-first - 0.5));
    putFloat(expected, at + 8, static_cast<float>(30 + first + 0.5));
    putCoordinate(expected, at + 12, 5 * first + 2.5, 0);  // 359.5 - 360 and 0.5 average to 0
  }
  expectBytes(expected, written);
}

// A NADIR cluster of 1024 pixels, integration times 16 and 4, co-adding 4 at 0.25 s (ratio 4), 40 readouts:
// 10 observations, 32 + 10240 + 81920 + 1080 bytes.
TEST(L1cMdsRecords, FullChannelNadirRecordSize) {
  OneStateRun run(PelvaneTest::stateDescription(PelvaneSample::NADIR, 1, 0.5f, {16, 4},
                                                {PelvaneTest::cluster(4, 0, 1024, 0.25f, 16, 4)}),
                  40);
  for (std::uint16_t j = 0; j < 40; ++j) run.memory.setSignal(j, 3, 1023, j);
  const ByteBuffer written = run.write();
  ASSERT_EQ(93272u, written.size());
  EXPECT_EQ(93272u, u32At(written, 12));
  EXPECT_EQ(10u, u16At(written, 27));
  EXPECT_EQ(1024u, u16At(written, 29));
  EXPECT_EQ(1023u, u16At(written, 32 + 2 * 1023));
  // The last pixel of observations 0 and 9: readouts 3 and 39.
  const std::size_t signals = 32 + 10 * 1024;
  EXPECT_EQ(3.0f, floatAt(written, signals + 4 * 1023));
  EXPECT_EQ(39.0f, floatAt(written, signals + 4 * (9 * 1024 + 1023)));
  EXPECT_EQ(93272u, run.dsd.getSize());
}

// Clusters not selected for the state's type give no record; the records of a state follow in table order.
TEST(L1cMdsRecords, OnlySelectedClustersGetRecords) {
  OneStateRun run(PelvaneTest::stateDescription(PelvaneSample::NADIR, 1, 0.5f, {4},
                                                {PelvaneTest::cluster(1, 0, 4, 0.25f, 4, 1),
                                                 PelvaneTest::cluster(2, 0, 3, 0.25f, 4, 1),
                                                 PelvaneTest::cluster(3, 0, 2, 0.25f, 4, 1)}),
                  1);
  // The builder gives every cluster id 1; ids 1, 2, 3 here.
  for (std::uint16_t j = 0; j < 3; ++j) {
    Level1b::ClusterConfiguration cluster = run.memory.info().getClusterConfiguration(j);
    cluster.clusterId = static_cast<std::uint8_t>(j + 1);
    run.memory.info().setClusterConfiguration(j, cluster);
  }
  run.product.state_summary[0] = run.memory.info();
  run.config.vecNadirClusters[1] = ToolConfig::CLUSTER_OFF;
  // The limb mask does not apply to a NADIR state.
  run.config.vecLimbClusters[0] = ToolConfig::CLUSTER_OFF;
  const ByteBuffer written = run.write();
  // 32 + 10 x 4 + 8 x 4 + 108 = 212 for cluster 1, 32 + 20 + 16 + 108 = 176 for cluster 3.
  ASSERT_EQ(212u + 176u, written.size());
  EXPECT_EQ(1u, u16At(written, 25));
  EXPECT_EQ(3u, u16At(written, 212 + 25));
  EXPECT_EQ(2u, run.dsd.getNumDsr());
  EXPECT_EQ(388u, run.dsd.getSize());

  // A data set that is not selected gets nothing at all.
  OneStateRun unselected(PelvaneTest::stateDescription(PelvaneSample::NADIR, 1, 0.5f, {4},
                                                       {PelvaneTest::cluster(1, 0, 4, 0.25f, 4, 1)}),
                         1);
  unselected.config.dataSetSelection.setSelected(pad("NADIR"), false);
  EXPECT_TRUE(unselected.write().empty());
  EXPECT_EQ(0u, unselected.dsd.getNumDsr());
}

// ---------------------------------------------------------------------------------------------------------
// A level-1c file from the sample product, read back without the library.

// A run on a product of the sample builder: read as main reads it, output created, no stage run yet.
class SampleRun {
 public:
  explicit SampleRun(const PelvaneSample::ProductDescription& description, const std::vector<PelvaneSample::Patch>& patches = {})
      : layout(PelvaneSample::layoutOf(description)) {
    PelvaneSample::writeBytes(inputPath, PelvaneSample::applyPatches(PelvaneSample::buildProduct(description), patches));
    config.strOutputFile = PelvaneTest::tempPath("input.child");
    product.reset(new MyLevel1bProduct(&config, ""));
    in.reset(new Generic::InFile(inputPath, std::ios::binary));
    product->readHeaders(*in);
    product->readStateInfo(*in);
    product->readCalibrationData(*in);
  }

  std::string inputPath = PelvaneTest::tempPath("input");
  PelvaneSample::Layout layout;
  ToolConfig config;
  std::unique_ptr<MyLevel1bProduct> product;
  std::unique_ptr<Generic::InFile> in;
};

// DS_OFFSET, DS_SIZE and NUM_DSR of a descriptor of the level-1c file, from its text.
struct Placement {
  std::uint64_t offset;
  std::uint64_t size;
  std::uint64_t numDsr;
};

Placement placementOf(const ByteBuffer& file, const std::string& name) {
  const std::string text(file.begin(), file.end());
  const std::size_t at = text.find("DS_NAME=\"" + pad(name) + "\"");
  if (at == std::string::npos) {
    ADD_FAILURE() << "no descriptor " << name;
    return Placement{0, 0, 0};
  }
  auto number = [&](const std::string& key) {
    const std::size_t field = text.find(key, at);
    return static_cast<std::uint64_t>(std::stoll(text.substr(field + key.size(), 21)));
  };
  return Placement{number("DS_OFFSET="), number("DS_SIZE="), number("NUM_DSR=")};
}

// The builder's pixel wavelength at orbit phase 0.5 (SPECTRAL_CALIBRATION record 1): start(c) + 1/32 +
// step(c) p - p^2 / 2^22, plus the spectral base c/16 + p/65536; every term exact in double.
double sampleWavelength(std::uint16_t c, std::uint16_t p) {
  const double start[8] = {240, 304, 400, 592, 784, 976, 1936, 2240};
  const double step[8] = {1.0 / 16, 3.0 / 32, 3.0 / 16, 3.0 / 16, 3.0 / 16, 3.0 / 4, 1.0 / 8, 1.0 / 16};
  return start[c] + 1.0 / 32 + step[c] * p - p * p / 4194304.0 + c / 16.0 + p / 65536.0;
}

struct SampleCase {
  const char* name;
  int calibration;  // requested in vecCalibrations; -1 none
  bool wavelengthStep;
  std::uint8_t radianceFlag;
};

TEST(L1cMdsSampleFile, RecordsLieWhereTheStatesRecordsSay) {
  const SampleCase cases[] = {
      {"no calibration", -1, false, 0x00},
      {"wavelength step", ToolConfig::CAL_WAVELENGTH, true, 0x00},
      // Any calibration but the wavelength step leaves the wavelengths 0.
      {"radiance calibration", ToolConfig::CAL_RADIANCE, false, 0xFF},
  };
  const PelvaneSample::ProductDescription description = PelvaneSample::calibratedProduct();
  // The readable states in main's order, by type and within a type in state order: the records of one data
  // set follow each other.
  const std::vector<std::uint32_t> states = {0, 6, 1, 7, 2, 3};
  for (const SampleCase& c : cases) {
    SCOPED_TRACE(c.name);
    SampleRun run(description);
    run.config.vecStates = states;
    if (c.calibration >= 0) run.config.vecCalibrations[c.calibration] = true;
    std::vector<Generic::Level1bDSD> mdsDsds(11);
    {
      std::unique_ptr<Generic::OutFile> out = run.product->createOutputFile();
      run.product->writeStage(*run.in, out.get(), 2, &mdsDsds);
      for (std::uint32_t s : states) {
        const std::uint16_t index = static_cast<std::uint16_t>(s);
        MyLevel1bProduct& p = *run.product;
        const int type = p.getStateInfo(index).getMdsType();
        if (type == Level1b::NADIR) p.readNadirMds(*run.in, index);
        if (type == Level1b::LIMB) p.readLimbMds(*run.in, index);
        if (type == Level1b::OCCULTATION) p.readOccultationMds(*run.in, index);
        if (type == Level1b::MONITORING) p.readMonitoringState(*run.in, index);
        p.writeStateMds(*run.in, *out, index, mdsDsds[type]);
        if (type == Level1b::NADIR) delete p.l1bNadirState;
        if (type == Level1b::LIMB || type == Level1b::OCCULTATION) delete p.l1bLimbState;
        if (type == Level1b::MONITORING) delete p.m_pMonitoringState;
        p.l1bNadirState = nullptr;
        p.l1bLimbState = nullptr;
        p.m_pMonitoringState = nullptr;
      }
      run.product->writeStage(*run.in, out.get(), 4, &mdsDsds);
      run.product.reset();
    }
    const ByteBuffer input = fileBytes(run.inputPath);
    const ByteBuffer output = fileBytes(run.config.strOutputFile);
    const char* const names[] = {"NADIR", "LIMB", "OCCULTATION", "MONITORING"};
    std::size_t records = 0;
    for (int type = 1; type <= 4; ++type) {
      SCOPED_TRACE(names[type - 1]);
      const Placement placement = placementOf(output, names[type - 1]);
      const std::uint64_t geolocationSize = type == 1 ? 108 : type == 4 ? 20 : 112;
      std::uint64_t at = placement.offset;
      std::uint64_t count = 0;
      for (std::uint32_t s : states) {
        const PelvaneSample::State& state = description.states[s];
        if (state.mdsType != type) continue;
        std::uint16_t readoutsPerRecord = 0;
        for (const PelvaneSample::Cluster& cluster : state.clusters) {
          readoutsPerRecord = std::max(readoutsPerRecord, cluster.readoutsPerDsr);
        }
        const std::uint32_t readouts = readoutsPerRecord * state.numDsr;
        const std::uint16_t shortest = state.integrationTimes.back();
        for (const PelvaneSample::Cluster& cluster : state.clusters) {
          SCOPED_TRACE("state " + std::to_string(s) + ", cluster " + std::to_string(cluster.id));
          const std::uint32_t period = static_cast<std::uint32_t>(
              std::floor(cluster.coAdding * std::max(0.0625, static_cast<double>(cluster.pixelExposureTime)) * 16 + 0.5));
          const std::uint32_t observations = readouts / (period / shortest);
          const std::uint64_t length = cluster.length;
          const std::uint64_t size = 32 + 10 * length + 8 * length * observations + geolocationSize * observations;
          ASSERT_LE(at + size, output.size());
          // The STATES record's time, byte for byte.
          const std::uint64_t statesRecord = run.layout.stateRecord(s);
          EXPECT_TRUE(std::equal(input.begin() + statesRecord, input.begin() + statesRecord + 12, output.begin() + at));
          EXPECT_EQ(size, u32At(output, at + 12));
          EXPECT_EQ(cluster.id, u16At(output, at + 25));
          EXPECT_EQ(observations, u16At(output, at + 27));
          EXPECT_EQ(cluster.length, u16At(output, at + 29));
          EXPECT_EQ(c.radianceFlag, output[at + 31]);
          const std::uint16_t channel = static_cast<std::uint16_t>(cluster.channel - 1);
          const float error = c.wavelengthStep ? (channel + 1) / 64.0f : 0.0f;
          // Every pixel has its own wavelength and its channel's error.
          for (std::uint16_t i = 0; i < length; ++i) {
            const std::uint16_t pixel = static_cast<std::uint16_t>(cluster.startPixel + i);
            const float wavelength = c.wavelengthStep ? static_cast<float>(sampleWavelength(channel, pixel)) : 0.0f;
            EXPECT_EQ(pixel, u16At(output, at + 32 + 2 * i));
            EXPECT_EQ(wavelength, floatAt(output, at + 32 + 2 * length + 4 * i)) << "pixel " << pixel;
            EXPECT_EQ(error, floatAt(output, at + 32 + 6 * length + 4 * i)) << "pixel " << pixel;
          }
          at += size;
          ++count;
        }
      }
      EXPECT_EQ(at - placement.offset, placement.size);
      EXPECT_EQ(count, placement.numDsr);
      records += count;
    }
    // 4 + 2 NADIR, 2 + 2 LIMB, 1 OCCULTATION and 2 MONITORING clusters.
    EXPECT_EQ(13u, records);
  }
}

// ---------------------------------------------------------------------------------------------------------
// The MONITORING reader

TEST(MonitoringReader, ReadsTheStateFromItsRecords) {
  SampleRun run(PelvaneSample::measurementProduct());
  run.product->readMonitoringState(*run.in, 3);
  std::unique_ptr<Level1b::Level1bMonitoringState> state(run.product->m_pMonitoringState);
  ASSERT_NE(nullptr, state);
  EXPECT_EQ(&run.product->getStateInfo(3), state->stateInfo);
  EXPECT_EQ(&run.product->groundCorners[3], state->corners);
  // Two records of two readouts each (the largest readouts per record of its clusters).
  ASSERT_EQ(4u, state->getNoOfMeasurements());
  // The pattern: ESM g/2, ASM -g/4, sun zenith 10 + g, sub-satellite (g mod 80 - 40, 355 - g/1000).
  const Level1b::L1GeolocationCalibration& g = state->getMeasurement(3).geolocation;
  EXPECT_EQ(1.5, g.esmPosition);
  EXPECT_EQ(-0.75, g.asmPosition);
  EXPECT_EQ(13.0, g.sunZenith);
  EXPECT_NEAR(-37.0, g.subSatellitePoint.getLatitude(), 1e-9);
  EXPECT_NEAR(354.997, g.subSatellitePoint.getLongitude(), 1e-9);
}

// A state whose records are not in the file gets a state without readouts; nothing is read.
TEST(MonitoringReader, UnreadableStateStaysEmpty) {
  const PelvaneSample::ProductDescription description = PelvaneSample::measurementProduct();
  const std::uint64_t record = PelvaneSample::layoutOf(description).stateRecord(3);
  // Offsets in the STATES record: attachment flag 12, NUM_DSR 1381 (uint16), record length 1383 (uint32).
  const struct {
    const char* name;
    PelvaneSample::Patch patch;
  } cases[] = {{"attachment flag set", PelvaneSample::Patch::u8(record + 12, 1)},
               {"no records", PelvaneSample::Patch::u16(record + 1381, 0)},
               {"record length 0", PelvaneSample::Patch::u32(record + 1383, 0)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SampleRun run(description, {c.patch});
    run.product->readMonitoringState(*run.in, 3);
    std::unique_ptr<Level1b::Level1bMonitoringState> state(run.product->m_pMonitoringState);
    ASSERT_NE(nullptr, state);
    EXPECT_EQ(0u, state->getNoOfMeasurements());
    EXPECT_EQ(&run.product->getStateInfo(3), state->stateInfo);
    EXPECT_EQ(&run.product->groundCorners[3], state->corners);
  }
}

TEST(MonitoringReader, RefusesAStateOfAnotherKind) {
  SampleRun run(PelvaneSample::measurementProduct());
  PelvaneTest::expectAssertion(
      "src/tools/Pelvane/OmyrLevel1cProduct_2512: failed assertion `dsd.getDsnType() == L1DSN_MONITORING'",
      [&] { run.product->readMonitoringState(*run.in, 0); });
  EXPECT_EQ(nullptr, run.product->m_pMonitoringState);
}

// A damaged record length makes the state's reading fail; the failure names the state and its records.
TEST(MonitoringReader, FailedReadNamesTheState) {
  const PelvaneSample::ProductDescription description = PelvaneSample::measurementProduct();
  const PelvaneSample::Layout layout = PelvaneSample::layoutOf(description);
  PelvaneTest::LogCapture log;
  SampleRun run(description, {PelvaneSample::Patch::u32(layout.measurementRecord(3, 0) + 12, 7)});
  const Generic::GenericException e = PelvaneTest::expectThrown<Generic::GenericException>(
      [&] { run.product->readMonitoringState(*run.in, 3); },
      "Failed to read MDS for MONITORING state 4 (from 1). MDSRs for this state start at 0 (from 0). Number of "
      "MDSRs in the state: 2");
  EXPECT_EQ("Tools.Pelvane.OmyrLevel1cProduct", e.getSubsystem());
  EXPECT_EQ("$Revision: 8253 $_src/tools/Pelvane/OmyrLevel1cProduct_2548", e.getErrNum());
  EXPECT_EQ(Generic::SEVERITY_ERROR, e.getSeverity());
  EXPECT_EQ("", e.getAction());
  // The state's reader logs the record length, then the handler the exception it caught.
  EXPECT_EQ(2, log.count());
  const std::string text = log.text();
  EXPECT_NE(std::string::npos, text.find("<description>Failed to read MDSR record 0 (from 0)</description>\n"
                                         "  <action>Check input file.</action>\n</log>\n",
                                         text.find("Record lengths of ADS and MDS do not match,")));
  delete run.product->m_pMonitoringState;
}

}  // namespace
