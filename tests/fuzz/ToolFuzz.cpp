// libFuzzer target of the tool's run behind the reader: every input is a product file, run by the tool's own
// Run as
//   pelvane -type all -cal all -pmd -fracpol -ascii PREFIX -ascii-smr FILE -out DIR EXTRA PRODUCT
// with EXTRA, for an input of even size "-cal 3 -compat 2" (the etalon step), for one of odd size "-mfactorfile
// NAME -compat 5,6" (the builder's m-factor file with its D0 correction, no software version check): calibration
// data read, the sun spectrum applied, then in each pass every readable state read, calibrated with every step,
// its level-1c records and its ASCII state file written, and the level-1c file finished. The run takes the
// project's exceptions itself, into its status and log; one outside the project's family ends it in its handler
// of undefined exceptions, and that is a finding, as in the reader's target.
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "SampleProduct/SampleProduct.h"
#include "classes/Generic/Log/Logger.h"
#include "support/ProductReading.h"
#include "tools/Pelvane/CommandLine.h"
#include "tools/Pelvane/Run.h"
#include "tools/Pelvane/ToolConfig.h"

namespace {

// The error number of the run's record "Undefined Exception caught".
const char* const UNDEFINED_EXCEPTION_RECORD = "errnum=\"$Revision: 8248 $_src/tools/Pelvane/Pelvane_1806\"";

std::string workDir;
std::string productPath;
std::string mFactorPath;
// The two command lines of a run, parsed once: every input runs with a fresh copy of one.
ToolConfig etalonConfig;
ToolConfig mFactorConfig;
// The log of the current input.
std::ostringstream logText;
// The mask that the run's last stage leaves blocked for the rest of a process, put back after every input.
sigset_t signalMask;

// Takes every character, so that the tool's lines are formatted whole and go nowhere.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c == traits_type::eof() ? traits_type::not_eof(c) : c; }
};
NullBuffer nullBuffer;

void removeFiles() { std::filesystem::remove_all(workDir); }

[[noreturn]] void finding(const std::string& what) {
  std::fprintf(stderr, "pelvane-fuzz-tool: %s\n", what.c_str());
  removeFiles();
  std::abort();
}

// The run's command line with extra options before the product; false when it is refused.
bool parse(const std::vector<std::string>& extra, ToolConfig& config) {
  std::vector<std::string> words = {"pelvane", "-type", "all", "-cal", "all", "-pmd", "-fracpol"};
  const std::string files[] = {"-ascii", workDir + "/state", "-ascii-smr", workDir + "/sun.txt", "-out", workDir};
  words.insert(words.end(), std::begin(files), std::end(files));
  words.insert(words.end(), extra.begin(), extra.end());
  words.push_back(productPath);
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(&word[0]);
  argv.push_back(nullptr);
  std::ostringstream said;
  return parseCommandLine(static_cast<int>(words.size()), argv.data(), config, said).action == CommandLineResult::RUN;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  // One directory per process: parallel jobs of the engine never share a file.
  workDir = (std::filesystem::temp_directory_path() / ("pelvane-fuzz-tool-" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(workDir);
  std::atexit(removeFiles);
  productPath = workDir + "/product";
  mFactorPath = workDir + "/" + PelvaneSample::coveringMFactorFileName();
  PelvaneSample::writeProduct(
      PelvaneSample::mFactorProduct(PelvaneSample::MFactorKind::VALID, PelvaneSample::coveringMFactorFileName()),
      mFactorPath);
  if (!parse({"-cal", "3", "-compat", "2"}, etalonConfig) ||
      !parse({"-mfactorfile", mFactorPath, "-compat", "5,6"}, mFactorConfig)) {
    finding("a command line of the target is refused");
  }
  sigprocmask(SIG_SETMASK, nullptr, &signalMask);
  Generic::Logger& logger = Generic::globalLogger;
  logger.setStream(&logText);
  logger.minSeverity = 0;
  // The tool's own lines go nowhere: the engine's output stays readable.
  std::cout.rdbuf(&nullBuffer);
  std::cerr.rdbuf(&nullBuffer);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const bool withMFactors = size % 2 == 1;
  {
    std::ofstream out(productPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) finding("cannot write " + productPath);
  }
  logText.str("");
  logText.clear();
  std::string what = PelvaneTest::findingOfCappedRun(size, [withMFactors] {
    ToolConfig config = withMFactors ? mFactorConfig : etalonConfig;
    Run run(config);
    run.execute();
  });
  sigprocmask(SIG_SETMASK, &signalMask, nullptr);
  if (what.empty() && logText.str().find(UNDEFINED_EXCEPTION_RECORD) != std::string::npos) {
    what = "the run ended with \"Undefined Exception caught\": an exception outside the project's family";
  }
  if (!what.empty()) finding(what);
  return 0;
}
