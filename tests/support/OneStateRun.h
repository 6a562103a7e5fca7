#pragma once

#include <cstdint>
#include <string>

#include "SampleProduct/SampleProduct.h"
#include "classes/Generic/FileIO/ProductInfo/Level1bDSD.h"
#include "classes/Level1b/L1Product/Level1bNadirState.h"
#include "support/InMemoryState.h"
#include "support/TestFiles.h"
#include "tools/Pelvane/OmyrLevel1cProduct.h"
#include "tools/Pelvane/ToolConfig.h"
#include "utilities/General/Util.h"

// The one-state product of the level-1c record tests and the helpers around it. Only the tool's tests link it.
namespace PelvaneTest {

// A product holding one in-memory state as state 0, with a run configuration of defaults.
class OneStateRun {
 public:
  explicit OneStateRun(const PelvaneSample::State& description, std::uint16_t readouts);

  // The records writeStateMds appends for state 0.
  ByteBuffer write();

  InMemoryState memory;
  ToolConfig config;
  MyLevel1bProduct product;
  Generic::Level1bDSD dsd;
  std::string inputPath = PelvaneTest::tempPath("unused_input");
  std::string outputPath = PelvaneTest::tempPath("records");
};

ByteBuffer fileBytes(const std::string& path);

// Byte by byte, each difference with its offset.
void expectBytes(const ByteBuffer& expected, const ByteBuffer& written);

// The STATES fields every record starts with, from the builder's description of the state.
void putRecordHead(ByteBuffer& bytes, const PelvaneSample::State& d);

// Geolocation of nadir readout j: esm j + 1; angles 10, 20, 30, 40 + j + i/4 at i = 0, 1, 2; height 800 + 2j;
// radius 6371 + j; sub-satellite point (-10 - j, longitude); corners of the degree square at (j, 20 + j), centre
// in its middle.
void setNadirReadout(Level1b::Level1bNadirState& state, std::uint16_t j, double longitude);

// n readouts without pixel arrays, for states of many readouts whose pixels a test never reads.
void addReadoutsWithoutPixels(Level1b::Level1bNadirState& state, std::uint16_t n);

}  // namespace PelvaneTest
