// libFuzzer target of the tool's run behind the reader. Every input is a selector byte and a list of edits
// (support/ProductEdits.h) to one of six products that the sample-product builder makes once, in memory: the
// calibrated sample, the same with the m-factor data sets of its own, and with one state of each kind alone.
// The edited product is run by the tool's own Run as
//   pelvane -type all -cal all -pmd -fracpol -ascii PREFIX -ascii-smr FILE -out DIR EXTRA PRODUCT
// with EXTRA, also by the selector, either "-cal 3 -compat 2" (the etalon step) or "-mfactorfile NAME -compat
// 5,6" (the builder's m-factor file with its D0 correction, no software version check): calibration data read,
// the sun spectrum applied, then in each pass every readable state read, calibrated with every step, its
// level-1c records and its ASCII state file written, and the level-1c file finished. The run takes the
// project's exceptions itself, into its status and log; one outside the project's family ends it in its
// handler of undefined exceptions, and that is a finding, as in the reader's target.
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "SampleProduct/SampleProduct.h"
#include "classes/Generic/Log/Logger.h"
#include "support/ProductEdits.h"
#include "support/ProductReading.h"
#include "tools/Pelvane/CommandLine.h"
#include "tools/Pelvane/Run.h"
#include "tools/Pelvane/ToolConfig.h"

namespace {

// The error number of the run's record "Undefined Exception caught".
const char* const UNDEFINED_EXCEPTION_RECORD = "errnum=\"$Revision: 8248 $_src/tools/Pelvane/Pelvane_1806\"";
// The product is the selector modulo BASE_COUNT, the command line the selector divided by BASE_COUNT, modulo 2.
const std::size_t BASE_COUNT = 6;

std::string workDir;
std::string productPath;
std::string mFactorPath;
std::vector<PelvaneTest::ProductEdits> bases;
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

void addBases() {
  const PelvaneSample::ProductDescription calibrated = PelvaneSample::calibratedProduct();
  bases.emplace_back(calibrated);
  PelvaneSample::ProductDescription withMFactors = calibrated;
  const std::vector<PelvaneSample::DataSet> mFactors =
      PelvaneSample::mFactorDataSets(PelvaneSample::MFactorKind::VALID);
  // Before the measurement data sets, as the calibration data sets are.
  withMFactors.dataSets.insert(withMFactors.dataSets.begin() + 2, mFactors.begin(), mFactors.end());
  bases.emplace_back(withMFactors);
  // States 0 to 3 of the sample: NADIR, LIMB, OCCULTATION, MONITORING.
  for (std::size_t s = 0; s < 4; ++s) {
    PelvaneSample::ProductDescription single = calibrated;
    single.states.assign(1, calibrated.states[s]);
    bases.emplace_back(single);
  }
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
  addBases();
  if (bases.size() != BASE_COUNT || !parse({"-cal", "3", "-compat", "2"}, etalonConfig) ||
      !parse({"-mfactorfile", mFactorPath, "-compat", "5,6"}, mFactorConfig)) {
    finding("a product or command line of the target is refused");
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

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

// Half the mutations are the engine's own on the input, selector and edits; the other half append a patch that
// the engine has made of a window of the product.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed) {
  std::minstd_rand random(seed);
  if (size == 0 || maxSize < size || random() % 2 == 0) return LLVMFuzzerMutate(data, size, maxSize);
  const PelvaneTest::ProductEdits& base = bases[data[0] % BASE_COUNT];
  const std::size_t grown = base.appendMutatedWindow(data + 1, size - 1, maxSize - 1, random, LLVMFuzzerMutate) + 1;
  return grown == size ? LLVMFuzzerMutate(data, size, maxSize) : grown;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t selector = size == 0 ? 0 : data[0];
  const bool withMFactors = selector / BASE_COUNT % 2 == 1;
  std::size_t productSize = 0;
  {
    const PelvaneSample::Bytes product =
        bases[selector % BASE_COUNT].apply(data + (size == 0 ? 0 : 1), size == 0 ? 0 : size - 1);
    productSize = product.size();
    std::ofstream out(productPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(product.data()), static_cast<std::streamsize>(product.size()));
    if (!out) finding("cannot write " + productPath);
  }
  logText.str("");
  logText.clear();
  std::string what = PelvaneTest::findingOfCappedRun(productSize, [withMFactors] {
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
