// pelvane-state-read-benchmark write FILE [MB]: writes a level-1b product of about MB megabytes (default 500)
//   of nadir, limb, occultation and monitoring states with realistic cluster tables and readout counts.
// pelvane-state-read-benchmark read FILE: reads every state of it one after the other, deleting each, and
//   prints the rate and the peak memory beside the time `cat` takes for the same warm file in the same run.
//   Both times are the best of three runs, so that a busy machine does not favour either. Not a test: run it
//   on a Release build.
// pelvane-state-read-benchmark digest FILE: prints one digest of every value the state readers decode, to
//   compare two builds of the reader on the same product.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <ios>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "SampleProduct/SampleProduct.h"
#include "StateReadBenchmark/BenchmarkProduct.h"
#include "StateReadBenchmark/StateDigest.h"
#include "classes/Generic/FileIO/InFile.h"
#include "classes/Generic/GenericException.h"
#include "classes/Generic/Log/Logger.h"
#include "classes/Level1b/L1Product/Level1bLimbState.h"
#include "classes/Level1b/L1Product/Level1bMonitoringState.h"
#include "classes/Level1b/L1Product/Level1bNadirState.h"
#include "classes/Level1b/L1Product/Level1bProduct.h"

namespace {

// Runs of cat and of the reader each; the best of them counts.
constexpr int RUNS = 3;

long peakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

int writeProduct(const std::string& path, std::uint64_t megabytes) {
  const PelvaneSample::ProductDescription description = BenchmarkProduct::largeProduct(megabytes * 1000000);
  PelvaneSample::writeProduct(description, path);
  std::cout << path << ": " << description.states.size() << " states, "
            << PelvaneSample::layoutOf(description).totalSize << " bytes\n";
  return 0;
}

// Runs `cat FILE > /dev/null` from an argument vector (no shell, so no file name can change the command);
// true when it ends with status 0.
bool runCat(const std::string& path) {
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    const int devNull = open("/dev/null", O_WRONLY);
    if (devNull < 0 || dup2(devNull, STDOUT_FILENO) < 0) _exit(127);
    char* const arguments[] = {const_cast<char*>("cat"), const_cast<char*>(path.c_str()), nullptr};
    execv("/bin/cat", arguments);
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Seconds that one `cat` of the file takes, or -1 when it fails.
double catSeconds(const std::string& path) {
  const auto begin = std::chrono::steady_clock::now();
  if (!runCat(path)) return -1.0;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

struct OpenProduct {
  explicit OpenProduct(const std::string& path) : file(path, std::ios::binary) {
    Generic::globalLogger.setLogFile(path + ".log");
    product.readHeaders(file);
    product.readStateInfo(file);
    product.readCalibrationData(file);
  }
  Generic::InFile file;
  Level1b::Level1bProduct product;
};

// What one pass over every state read.
struct Pass {
  std::uint64_t recordBytes = 0;
  std::size_t statesRead = 0;
  std::size_t readouts = 0;
  long peakAfterFirstRound = 0;
  double seconds = 0.0;
};

Pass readAllStates(Generic::InFile& file, Level1b::Level1bProduct& product) {
  Pass pass;
  const auto begin = std::chrono::steady_clock::now();
  // A 16-bit counter would never end on a product of 65,536 states.
  for (std::size_t index = 0; index < product.state_summary.size(); ++index) {
    const std::uint16_t s = static_cast<std::uint16_t>(index);
    const Level1b::L1bStateInfo& info = product.getStateInfo(s);
    if (!info.isReadable(0)) continue;
    std::unique_ptr<Level1b::GenericLevel1bState> state;
    switch (info.getMdsType()) {
      case Level1b::NADIR:
        product.readNadirMds(file, s);
        state.reset(product.l1bNadirState);
        product.l1bNadirState = nullptr;
        break;
      case Level1b::LIMB:
      case Level1b::OCCULTATION:
        if (info.getMdsType() == Level1b::LIMB) {
          product.readLimbMds(file, s);
        } else {
          product.readOccultationMds(file, s);
        }
        state.reset(product.l1bLimbState);
        product.l1bLimbState = nullptr;
        break;
      default: {
        // As the tool's monitoring reader does it.
        const Generic::Level1bDSD dsd = product.getDsd(info.getMdsDsdIndex());
        std::unique_ptr<Level1b::Level1bMonitoringState> monitoring(new Level1b::Level1bMonitoringState());
        monitoring->stateInfo = &info;
        monitoring->corners = &product.getStateCorners(s);
        monitoring->readMds(file, product.getMdsPosition(s, Level1b::MONITORING, dsd).offset);
        state = std::move(monitoring);
        break;
      }
    }
    pass.recordBytes += static_cast<std::uint64_t>(info.getNumDsr()) * info.getDsrLength();
    pass.readouts += state->getNoOfMeasurements();
    ++pass.statesRead;
    if (pass.statesRead == 8) pass.peakAfterFirstRound = peakKilobytes();
  }
  pass.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  return pass;
}

int readProduct(const std::string& path) {
  // The first cat warms the page cache; then cat and the reader take turns, so that both meet the same load.
  bool catFailed = catSeconds(path) < 0.0;
  double cat = 0.0;
  OpenProduct opened(path);
  Generic::InFile& file = opened.file;
  Level1b::Level1bProduct& product = opened.product;
  Pass best;
  long peakAfterFirstRound = 0;
  for (int run = 0; run < RUNS; ++run) {
    if (!catFailed) {
      const double catRun = catSeconds(path);
      catFailed = catRun < 0.0;
      cat = run == 0 ? catRun : std::min(cat, catRun);
    }
    const Pass pass = readAllStates(file, product);
    if (run == 0) peakAfterFirstRound = pass.peakAfterFirstRound;
    if (run == 0 || pass.seconds < best.seconds) best = pass;
  }
  const std::size_t statesRead = best.statesRead;
  const std::size_t readouts = best.readouts;
  const double seconds = best.seconds;
  const double megabytes = static_cast<double>(best.recordBytes) / 1e6;
  const double fileMegabytes = static_cast<double>(file.getSize()) / 1e6;
  std::printf("states read:                  %zu (%zu readouts)\n", statesRead, readouts);
  std::printf("measurement records read:     %.1f MB in %.3f s (best of %d)\n", megabytes, seconds, RUNS);
  std::printf("rate:                         %.1f MB/s\n", megabytes / seconds);
  if (!catFailed && cat > 0.0) {
    std::printf("cat of the whole file:        %.1f MB in %.3f s (best of %d), %.1f MB/s\n", fileMegabytes, cat, RUNS,
                fileMegabytes / cat);
    std::printf("time of the reader / of cat:  %.1f\n", seconds / cat);
  } else {
    std::printf("cat of the whole file:        failed\n");
  }
  std::printf("peak memory after 8 states:   %.1f MB\n", static_cast<double>(peakAfterFirstRound) / 1024.0);
  std::printf("peak memory after all states: %.1f MB\n", static_cast<double>(peakKilobytes()) / 1024.0);
  return 0;
}

int digestProduct(const std::string& path) {
  OpenProduct opened(path);
  std::size_t read = 0;
  std::size_t failed = 0;
  const std::uint64_t digest = StateDigest::digestProduct(opened.product, opened.file, read, failed);
  std::printf("%s %zu states read, %zu failed\n", StateDigest::hex(digest).c_str(), read, failed);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  try {
    if (command == "write" && (argc == 3 || argc == 4)) {
      return writeProduct(argv[2], argc == 4 ? std::strtoull(argv[3], nullptr, 10) : 500);
    }
    if (command == "read" && argc == 3) return readProduct(argv[2]);
    if (command == "digest" && argc == 3) return digestProduct(argv[2]);
  } catch (const Generic::GenericException& e) {
    std::cerr << "pelvane-state-read-benchmark: " << e.getDescription() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "pelvane-state-read-benchmark: " << e.what() << "\n";
    return 1;
  }
  std::cerr << "usage: pelvane-state-read-benchmark write FILE [MB] | read FILE | digest FILE\n";
  return 2;
}
