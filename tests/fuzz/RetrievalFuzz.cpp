// libFuzzer target of the retrieval-input export: every input is a list of edits (support/ProductEdits.h) to
// the calibrated sample, which the sample-product builder makes once, in memory. The edited product is opened
// as a retrieval application opens it (headers, STATES records, calibration data), then every nadir and limb
// state is read, calibrated for fixed fit windows and filled into a retrieval state, each nadir state also
// writing the files "level_1c.slit", "level_1c.sun" and "level_1c.nadir_00". The project's exceptions (its
// assertions included) are the expected end of a bad product; anything else is a finding, as for the reader's
// target. Most bytes of a calibrated product are key-data arrays: the edits' regions aim at the small parts the
// export reads field by field, the STATES and GEOLOCATION records, the measurement records and the small
// calibration data sets.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "SampleProduct/SampleProduct.h"
#include "classes/Generic/FileIO/InFile.h"
#include "classes/Generic/GenericException.h"
#include "classes/Generic/Log/Logger.h"
#include "classes/InputData/Orbit/LimbState.h"
#include "classes/InputData/Orbit/NadirState.h"
#include "classes/InputData/Retrieval/CalibrationFlags.h"
#include "classes/Level1b/L1Product/Level1bLimbState.h"
#include "classes/Level1b/L1Product/Level1bNadirState.h"
#include "classes/Level1b/L1Product/Level1bProduct.h"
#include "support/CalibratedSample.h"
#include "support/ProductEdits.h"
#include "support/ProductReading.h"

namespace {

// The retrieval files go to the working directory: each process works in a directory of its own.
std::filesystem::path workDir;
std::filesystem::path productPath;
std::filesystem::path startDir;
// The calibrated sample, made in LLVMFuzzerInitialize.
std::unique_ptr<PelvaneTest::ProductEdits> base;
// Takes every record and line without writing it, so that the texts of every failure are still built.
std::ostream discard(nullptr);

void removeWorkDir() {
  std::error_code ignored;
  std::filesystem::current_path(startDir, ignored);
  std::filesystem::remove_all(workDir, ignored);
}

[[noreturn]] void finding(const std::string& what) {
  std::fprintf(stderr, "pelvane-fuzz-retrieval: %s\n", what.c_str());
  removeWorkDir();
  std::abort();
}

// Switch sets of the windows: none, PPG only, PPG and etalon, and the default (every step but etalon and
// m-factors), so that the shared state and one-channel copies take every step.
struct Switches {
  Switches() { etalon.etalon = true; }
  CalibrationFlags none = PelvaneTest::flagsWith(false);
  CalibrationFlags ppg = PelvaneTest::flagsWith(true);
  CalibrationFlags etalon = PelvaneTest::flagsWith(true);
  CalibrationFlags all;
};

// The sample's clusters at its wavelengths: nadir channel 1 pixels 0 to 9 and channel 2 pixels 100 to 104,
// limb channel 3 pixels 0 to 5 and channel 4 pixels 1018 to 1023; one window covers most of channel 1, and
// one starts in a cluster and runs past it.
void setWindows(Level1b::Level1bProduct& product, Switches& switches) {
  using PelvaneTest::window;
  product.nadirWindows = {window<InputData::NadirWindow>(240.1, 240.4, &switches.ppg),
                          window<InputData::NadirWindow>(313.5, 313.8, &switches.none),
                          window<InputData::NadirWindow>(313.6, 313.7, &switches.all),
                          window<InputData::NadirWindow>(400.5, 400.9, &switches.etalon),
                          window<InputData::NadirWindow>(240.2, 290.0, &switches.all)};
  product.limbWindows = {window<InputData::LimbWindow>(400.5, 400.9, &switches.ppg),
                         window<InputData::LimbWindow>(783.0, 783.5, &switches.all),
                         window<InputData::LimbWindow>(400.2, 420.0, &switches.none)};
}

// Releases whatever a refused state left behind, as the application does before the next state.
void releaseStates(Level1b::Level1bProduct& product) {
  product.deleteState(product.l1bNadirState);
  product.deleteState(product.l1bLimbState);
}

void exportState(Level1b::Level1bProduct& product, Generic::InFile& file, std::uint16_t s) {
  switch (product.getStateInfo(s).getMdsType()) {
    case Level1b::NADIR: {
      product.readNadirMds(file, s);
      InputData::NadirState nadir;
      product.prepareNadirInput(&nadir, 0);
      break;
    }
    case Level1b::LIMB: {
      product.readLimbMds(file, s);
      InputData::LimbState limb;
      product.prepareLimbInput(&limb, 0);
      break;
    }
    default:
      break;
  }
}

void exportProduct(const std::string& path) {
  std::unique_ptr<Generic::InFile> file;
  Level1b::Level1bProduct product;
  Switches switches;
  if (!PelvaneTest::openProduct(path, file, product)) return;
  setWindows(product, switches);
  product.writeRetrievalFiles = true;
  // A 16-bit counter would never end on a product of 65,536 states.
  for (std::size_t index = 0; index < product.state_summary.size(); ++index) {
    const std::uint16_t s = static_cast<std::uint16_t>(index);
    if (!product.getStateInfo(s).isReadable(0)) continue;
    try {
      exportState(product, *file, s);
    } catch (const Generic::GenericException&) {
    }
    releaseStates(product);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  startDir = std::filesystem::current_path();
  workDir = std::filesystem::temp_directory_path() / ("pelvane-fuzz-retrieval-" + std::to_string(getpid()));
  productPath = workDir / "product";
  std::atexit(removeWorkDir);
  base.reset(new PelvaneTest::ProductEdits(PelvaneSample::calibratedProduct()));
  Generic::Logger& logger = Generic::globalLogger;
  logger.setStream(&discard);
  logger.minSeverity = 0;
  // The drivers name each file they write on the standard output, the earth file ends a line on the error
  // output: neither may flood the engine's report.
  std::cout.rdbuf(nullptr);
  std::cerr.rdbuf(nullptr);
  return 0;
}

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

// Half the mutations are the engine's own on the edit list; the other half append a patch that the engine has
// made of a window of the product.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed) {
  std::minstd_rand random(seed);
  if (random() % 2 == 0) return LLVMFuzzerMutate(data, size, maxSize);
  const std::size_t grown = base->appendMutatedWindow(data, size, maxSize, random, LLVMFuzzerMutate);
  return grown == size ? LLVMFuzzerMutate(data, size, maxSize) : grown;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Made and removed with every input: an engine that ends without the exit handlers leaves nothing behind
  // but the input it was running.
  std::filesystem::create_directories(workDir);
  std::size_t productSize = 0;
  {
    const PelvaneSample::Bytes product = base->apply(data, size);
    productSize = product.size();
    std::ofstream out(productPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(product.data()), static_cast<std::streamsize>(product.size()));
    if (!out) finding("cannot write " + productPath.string());
  }
  std::filesystem::current_path(workDir);
  const std::string what = PelvaneTest::findingOfCappedRun(productSize, [] { exportProduct(productPath.string()); });
  if (!what.empty()) finding(what);
  removeWorkDir();
  return 0;
}
