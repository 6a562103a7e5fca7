/*
 * Places an in-memory state in a product as state 0, has the product write that state's records to
 * a temporary file and returns the bytes read back. The remaining helpers prepare the readouts,
 * build the head of an expected record and compare expected with written bytes.
 */
#include "support/OneStateRun.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "classes/Generic/FileIO/InFile.h"
#include "classes/Generic/FileIO/OutFile.h"
#include "support/RecordBytes.h"

namespace PelvaneTest {

using InputData::Coordinate;

// The product receives pointers to config and to the state in memory. Both members are declared
// before product, so they exist first and are destroyed after it.
OneStateRun::OneStateRun(const PelvaneSample::State& description, std::uint16_t readouts)
    : memory(description, readouts), product(&config, "") {
  product.state_summary.push_back(memory.info());
  if (memory.nadir() != nullptr) product.l1bNadirState = memory.nadir();
  if (memory.limb() != nullptr) product.l1bLimbState = memory.limb();
  product.m_pMonitoringState = memory.monitoring();
  // Gives write() an existing input file to open; its content is no product.
  PelvaneTest::writeFile(inputPath, "unused");
}

ByteBuffer OneStateRun::write() {
  {
    // The inner block closes both files before the output is read back; otherwise bytes still
    // buffered in out could be missing.
    Generic::InFile in(inputPath, std::ios::binary);
    Generic::OutFile out(outputPath, std::ios::binary);
    product.writeStateMds(in, out, 0, dsd);
  }
  return fileBytes(outputPath);
}

// A file that cannot be opened gives an empty buffer.
ByteBuffer fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return ByteBuffer(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void expectBytes(const ByteBuffer& expected, const ByteBuffer& written) {
  // On unequal sizes this leaves the function, so the loop stays inside both buffers.
  ASSERT_EQ(expected.size(), written.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(static_cast<int>(expected[i]), static_cast<int>(written[i])) << "byte " << i;
  }
}

// The buffer must already have the record's full length, since its size is written at offset 12.
// The fields are packed: the single byte at 16 puts the float at 17, and the head ends at 25.
void putRecordHead(ByteBuffer& bytes, const PelvaneSample::State& d) {
  putU32(bytes, 0, static_cast<std::uint32_t>(d.startTime.days));
  putU32(bytes, 4, d.startTime.seconds);
  putU32(bytes, 8, d.startTime.microseconds);
  putU32(bytes, 12, static_cast<std::uint32_t>(bytes.size()));
  putU8(bytes, 16, 0);
  putFloat(bytes, 17, d.orbitPhase);
  putU16(bytes, 21, d.category);
  putU16(bytes, 23, d.stateId);
}

void setNadirReadout(Level1b::Level1bNadirState& state, std::uint16_t j, double longitude) {
  Level1b::L1GeolocationNadir& g = state.measurements.at(j).geolocation;
  g.esmPosition = j + 1.0;
  // The steps are quarters, which a double holds exactly: readout 2 gets sun zeniths 12, 12.25 and
  // 12.5.
  for (unsigned i = 0; i < 3; ++i) {
    g.angles.sunZenith[i] = 10 + j + i / 4.0;
    g.angles.setSunAzimuth(i, 20 + j + i / 4.0);
    g.angles.losZenith[i] = 30 + j + i / 4.0;
    g.angles.setLosAzimuth(i, 40 + j + i / 4.0);
  }
  g.height = 800 + 2.0 * j;
  g.radius = 6371 + j;
  g.subSatellitePoint = Coordinate(-10.0 - j, longitude);
  g.footprint.setBottomLeft(Coordinate(j, 20 + j));
  g.footprint.setTopLeft(Coordinate(j + 1, 20 + j));
  g.footprint.setBottomRight(Coordinate(j, 21 + j));
  g.footprint.setTopRight(Coordinate(j + 1, 21 + j));
  g.footprint.setCenter(Coordinate(j + 0.5, 20.5 + j));
}

// Only the new readouts lack arrays; those already there keep theirs. Error vectors and
// polarisation slots are not extended along with them.
void addReadoutsWithoutPixels(Level1b::Level1bNadirState& state, std::uint16_t n) {
  Level1b::Measurement<Level1b::L1GeolocationNadir> withoutArrays;
  withoutArrays.signal.clear();
  withoutArrays.straylightValues.clear();
  withoutArrays.memoryEffectValues.clear();
  state.measurements.resize(state.measurements.size() + n, withoutArrays);
}

}  // namespace PelvaneTest
