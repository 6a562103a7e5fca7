/*
 * Exercises the three debug dumps of Level1bProduct by running them on small in-memory states and
 * comparing the resulting text files and the progress messages on standard error. Each test builds
 * a state, redirects standard error, calls one writer with a temporary base name, then reads back
 * that name with ".dbg" appended. Besides the exact number formats, the tests pin down how far a
 * dump gets when the state is null, holds less data than the writer walks through, or the file
 * cannot be opened. The capture has to start before the writer runs and be fetched afterwards,
 * since the messages are part of what is checked.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "classes/Generic/GenericException.h"
#include "classes/Level1b/L1Product/Level1bProduct.h"
#include "support/ExpectThrown.h"
#include "support/InMemoryState.h"
#include "support/LogRecords.h"
#include "support/TestFiles.h"

using Level1b::Level1bProduct;
using PelvaneTest::InMemoryState;
using PelvaneTest::LogRecord;
using PelvaneTest::stateDescription;

namespace {

// Blank lines are kept as empty entries, but the newline ending the last line adds none, so the
// size equals the number of lines written.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A nadir state of the given readouts and PMD readouts, with one cluster.
PelvaneSample::State dumpState(std::uint16_t pmdReadouts) {
  PelvaneSample::State description =
      stateDescription(PelvaneSample::NADIR, 1, 0.5f, {16}, {PelvaneTest::cluster(1, 0, 1024, 1.0f, 16, 1)});
  // Sets only the declared count. Tests with PMD readouts size integratedPmds themselves, so the
  // two can be made to disagree on purpose.
  description.numPmd = pmdReadouts;
  return description;
}

// Standard error of a completed PMD or spectra dump. A dump that fails midway leaves only the
// first line, and the channel dump prints only the second.
const char* const FRAME = "writing debug data ...\n...finished\n";

}  // namespace

TEST(Level1bProductDebugDumps, PmdDumpHasOneLinePerPmdReadout) {
  Level1bProduct product;
  InMemoryState state(dumpState(2), 1);
  state.state().integratedPmds.resize(2);
  // The width of 15 is a minimum: 1.500000000e+00 fills it exactly, while -2.000000000e+00 needs
  // 16 and pushes the later columns one to the right.
  state.state().integratedPmds[0].values = {1.5, -2.0, 0.0, 1e-10, 123456789.0, 0.25, 7.0};
  state.state().integratedPmds[1].values = {0, 0, 0, 0, 0, 0, -1.0};
  const std::string name = PelvaneTest::tempPath("pmd");
  testing::internal::CaptureStderr();
  product.writePmdDebugFile(name, state.state());
  EXPECT_EQ(FRAME, testing::internal::GetCapturedStderr());
  // Each value scientific with 9 digits in 15 characters, and a blank.
  EXPECT_EQ(
      "1.500000000e+00 -2.000000000e+00 0.000000000e+00 1.000000000e-10 1.234567890e+08 2.500000000e-01 "
      "7.000000000e+00 \n"
      "0.000000000e+00 0.000000000e+00 0.000000000e+00 0.000000000e+00 0.000000000e+00 0.000000000e+00 "
      "-1.000000000e+00 \n",
      PelvaneTest::readFile(name + ".dbg"));

  // No PMD readouts: an empty file, still framed.
  InMemoryState none(dumpState(0), 1);
  testing::internal::CaptureStderr();
  product.writePmdDebugFile(name, none.state());
  EXPECT_EQ(FRAME, testing::internal::GetCapturedStderr());
  EXPECT_TRUE(PelvaneTest::fileExists(name + ".dbg"));
  // The name is reused from the dump above, so an empty result also shows that the old two lines
  // are replaced, not appended to.
  EXPECT_EQ("", PelvaneTest::readFile(name + ".dbg"));
}

// Three readouts are declared but two are held: indices 0 and 1 are written, then index 2 fails
// the bounds check.
TEST(Level1bProductDebugDumps, PmdDumpStopsAtAMissingPmdReadout) {
  Level1bProduct product;
  InMemoryState state(dumpState(3), 1);
  state.state().integratedPmds.resize(2);
  const std::string name = PelvaneTest::tempPath("pmd");
  testing::internal::CaptureStderr();
  PelvaneTest::expectAssertion(
      "src/classes/Level1b/L1Product/GenericLevel1bState_202: failed assertion `_idx < integratedPmds.size()'",
      [&] { product.writePmdDebugFile(name, state.state()); });
  EXPECT_EQ("writing debug data ...\n", testing::internal::GetCapturedStderr());
  // The lines finished before the assertion must be in the file once the exception has reached the
  // test.
  EXPECT_EQ(2u, linesOf(PelvaneTest::readFile(name + ".dbg")).size());
}

TEST(Level1bProductDebugDumps, ChannelDumpHasOneLinePerPixel) {
  Level1bProduct product;
  product.currentWavelength[0][0] = 240.5;
  // Rounded to three decimals this becomes 1234.568, which fills the wavelength column of 8 with
  // no padding.
  product.currentWavelength[3][1023] = 1234.5678;
  product.currentWavelength[7][5] = -0.25;
  InMemoryState state(dumpState(0), 2);
  state.setSignal(0, 0, 0, 1234.5);
  state.setSignal(1, 7, 5, -0.000125);
  const std::string name = PelvaneTest::tempPath("channel");
  testing::internal::CaptureStderr();
  product.writeChannelDebugFile(name, &state.state(), 0);
  EXPECT_EQ("...finished\n", testing::internal::GetCapturedStderr());
  const std::vector<std::string> lines = linesOf(PelvaneTest::readFile(name + ".dbg"));
  // Readouts are the outer loop, then channels, then pixels: 2 * 8 * 1024 = 16384 lines.
  ASSERT_EQ(2u * 8 * 1024, lines.size());
  EXPECT_EQ(" 240.500  1.23450000e+03", lines[0]);
  EXPECT_EQ("   0.000  0.00000000e+00", lines[1]);
  EXPECT_EQ("1234.568  0.00000000e+00", lines[3 * 1024 + 1023]);
  EXPECT_EQ("  -0.250 -1.25000000e-04", lines[8 * 1024 + 7 * 1024 + 5]);

  // A one-channel copy: its channel 0 carries the wavelengths of the channel asked for.
  Level1b::Level1bNadirState copy;
  state.nadir()->copyChannelTo(copy, 3);
  testing::internal::CaptureStderr();
  product.writeChannelDebugFile(name, &copy, 3);
  testing::internal::GetCapturedStderr();
  const std::vector<std::string> copyLines = linesOf(PelvaneTest::readFile(name + ".dbg"));
  ASSERT_EQ(2u * 1024, copyLines.size());
  EXPECT_EQ("1234.568  0.00000000e+00", copyLines[1023]);
}

TEST(Level1bProductDebugDumps, SpectraDumpPutsTheChannelsSideBySide) {
  Level1bProduct product;
  // A different wavelength per channel, 200 to 207, makes a swapped column visible in the expected
  // row.
  for (std::uint16_t c = 0; c < 8; ++c) product.currentWavelength[c][1] = 200.0 + c;
  InMemoryState state(dumpState(0), 2);
  state.setSignal(1, 0, 1, 1.5);
  state.setSignal(1, 7, 1, -250000.0);
  const std::string name = PelvaneTest::tempPath("spectra");
  testing::internal::CaptureStderr();
  product.writeSpectraDebugFile(name, &state.state());
  EXPECT_EQ(FRAME, testing::internal::GetCapturedStderr());
  const std::vector<std::string> lines = linesOf(PelvaneTest::readFile(name + ".dbg"));
  ASSERT_EQ(2u * (3 + 1024), lines.size());
  EXPECT_EQ("", lines[0]);
  EXPECT_EQ("pck0", lines[1]);
  EXPECT_EQ("index lambda detector", lines[2]);
  EXPECT_EQ("", lines[1027]);
  EXPECT_EQ("pck1", lines[1028]);
  // Readout 1, pixel 1: p in 5, the wavelength fixed in 8, the signal scientific in 12, each with a blank.
  EXPECT_EQ(
      "    1  200.000  1.50000e+00     1  201.000  0.00000e+00     1  202.000  0.00000e+00     1  203.000  "
      "0.00000e+00     1  204.000  0.00000e+00     1  205.000  0.00000e+00     1  206.000  0.00000e+00     1  "
      "207.000 -2.50000e+05 ",
      lines[1030 + 1]);
}

// The copy has one signal channel, index 0, so the check fails as soon as the dump asks for
// channel 1, and the closing message is never printed.
TEST(Level1bProductDebugDumps, SpectraDumpOfAOneChannelCopyStopsAtChannel1) {
  Level1bProduct product;
  InMemoryState state(dumpState(0), 1);
  Level1b::Level1bNadirState copy;
  state.nadir()->copyChannelTo(copy, 2);
  const std::string name = PelvaneTest::tempPath("spectra");
  testing::internal::CaptureStderr();
  PelvaneTest::expectAssertion(
      "src/classes/Level1b/Measurement/GenericMeasurement_208: failed assertion "
      "`_channel < signal.getNoOfChannels() && _pixel < signal.getNoOfPixels()'",
      [&] { product.writeSpectraDebugFile(name, &copy); });
  EXPECT_EQ("writing debug data ...\n", testing::internal::GetCapturedStderr());
}

// The null check has to come before both the opening message and the opening of the file. The PMD
// dump takes its state by reference and has no such case.
TEST(Level1bProductDebugDumps, ANullStateWritesAndPrintsNothing) {
  Level1bProduct product;
  const std::string name = PelvaneTest::tempPath("none");
  testing::internal::CaptureStderr();
  product.writeChannelDebugFile(name, nullptr, 0);
  product.writeSpectraDebugFile(name, nullptr);
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
  EXPECT_FALSE(PelvaneTest::fileExists(name + ".dbg"));
}

TEST(Level1bProductDebugDumps, ADumpThatCannotBeOpenedIsLoggedAndRaised) {
  struct Case {
    const char* name;
    // Number expected at the end of the exception's error number, so each writer's failure can be
    // told apart.
    int line;
    const char* started;  // what standard error shows before the failure
    // The writers differ in their parameters, so each is wrapped to a common signature that the
    // loop can call.
    std::function<void(const Level1bProduct&, const std::string&, const Level1b::GenericLevel1bState&)> write;
  };
  const Case cases[] = {
      {"PMD dump", 1262, "writing debug data ...\n",
       [](const Level1bProduct& p, const std::string& n, const Level1b::GenericLevel1bState& s) {
         p.writePmdDebugFile(n, s);
       }},
      {"channel dump", 1290, "",
       [](const Level1bProduct& p, const std::string& n, const Level1b::GenericLevel1bState& s) {
         p.writeChannelDebugFile(n, &s, 0);
       }},
      {"spectra dump", 1318, "writing debug data ...\n",
       [](const Level1bProduct& p, const std::string& n, const Level1b::GenericLevel1bState& s) {
         p.writeSpectraDebugFile(n, &s);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Level1bProduct product;
    InMemoryState state(dumpState(0), 1);
    // Must exist before the writer runs, so that the record of the failure lands in it.
    PelvaneTest::LogCapture log(1);
    // A directory that does not exist.
    const std::string name = PelvaneTest::tempPath("missing/dump");
    testing::internal::CaptureStderr();
    const Generic::GenericException e = PelvaneTest::expectThrown<Generic::FileOpenException>(
        [&] { c.write(product, name, state.state()); }, "File open failed " + name + ".dbg");
    EXPECT_EQ(c.started, testing::internal::GetCapturedStderr());
    EXPECT_EQ("Level1b.L1Product.Level1bProductAux", e.getSubsystem());
    EXPECT_EQ("$Revision: 8100 $_src/classes/Level1b/L1Product/Level1bProductAux_" + std::to_string(c.line),
              e.getErrNum());
    EXPECT_EQ(Generic::SEVERITY_ERROR, e.getSeverity());
    EXPECT_EQ("", e.getAction());
    // Comparing the whole vector also demands that the failure is logged exactly once.
    EXPECT_EQ((std::vector<LogRecord>{{",", ",", "ERROR", "File open failed " + name + ".dbg", ""}}),
              PelvaneTest::logRecords(log.text()));
  }
}
