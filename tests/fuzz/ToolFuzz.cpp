// libFuzzer target of the tool's processing behind the reader: every input is a product file, run as
// `pelvane -type all -cal all -pmd -fracpol -ascii PREFIX` runs it, without the software version check:
// calibration data read, the sun spectrum applied, then in each pass every readable state read, calibrated
// with every step, its level-1c records and its ASCII state file written, and the level-1c file finished.
// An input of even size runs without m-factor file and with the etalon step (as -compat 2 adds it), one of
// odd size with the builder's m-factor file and its D0 correction (-mfactorfile NAME -compat 5). The
// project's exceptions are the expected end of a bad product, of a state or of the run; anything else is a
// finding, as in the reader's target.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <list>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "classes/Generic/FileIO/InFile.h"
#include "classes/Generic/FileIO/OutFile.h"
#include "classes/Generic/FileIO/ProductInfo/Level1bDSD.h"
#include "classes/Generic/GenericException.h"
#include "classes/Generic/Log/Logger.h"
#include "classes/InputData/Observation/SunObservation.h"
#include "classes/Level1b/L1Product/L1bStateInfo.h"
#include "classes/Level1b/L1Product/Level1bLimbState.h"
#include "classes/Level1b/L1Product/Level1bMonitoringState.h"
#include "classes/Level1b/L1Product/Level1bNadirState.h"
#include "SampleProduct/SampleProduct.h"
#include "support/ProductReading.h"
#include "tools/Pelvane/CommandLine.h"
#include "tools/Pelvane/OmyrLevel1cProduct.h"
#include "tools/Pelvane/ToolConfig.h"

namespace {

// Compatibility ids 2 and 5 in vecCompat.
const std::size_t COMPAT_ETALON = 1;
const std::size_t COMPAT_D0 = 4;

std::string workDir;
std::string productPath;
std::string mFactorPath;
std::ostream discard(nullptr);
// The two configurations of a run, parsed once: every input runs with a fresh copy of one.
ToolConfig etalonConfig;
ToolConfig mFactorConfig;

void removeFiles() { std::filesystem::remove_all(workDir); }

[[noreturn]] void finding(const std::string& what) {
  std::fprintf(stderr, "pelvane-fuzz-tool: %s\n", what.c_str());
  removeFiles();
  std::abort();
}

// The state objects are the run's: deleted after each state, and whatever a failure leaves.
void deleteStates(MyLevel1bProduct& product) {
  delete product.l1bNadirState;
  product.l1bNadirState = nullptr;
  delete product.l1bLimbState;
  product.l1bLimbState = nullptr;
  delete product.m_pMonitoringState;
  product.m_pMonitoringState = nullptr;
}

// One run of the tool on the input, as its main drives the product.
class ToolRun {
 public:
  ToolRun(ToolConfig& runConfig, const std::string& mFactorFile)
      : config(runConfig), product(new MyLevel1bProduct(&config, mFactorFile)) {}
  // The product first, as the tool's failure handler does: it removes an unfinished level-1c file.
  ~ToolRun() {
    deleteStates(*product);
    product.reset();
  }
  ToolRun(const ToolRun&) = delete;
  ToolRun& operator=(const ToolRun&) = delete;

  void execute() {
    in.reset(new Generic::InFile(config.strInputFile, std::ios::binary));
    product->readHeaders(*in);
    product->readStateInfo(*in);
    const std::size_t stateCount = product->state_summary.size();
    config.vecStates.clear();
    for (std::uint32_t v = 0; v < stateCount && v <= 0xFFFF; ++v) config.vecStates.push_back(v);
    product->readCalibrationData(*in);
    InputData::SunObservation sun;
    std::uint32_t d0Index = 0;
    if (product->findSmrD0(nullptr, &d0Index) && product->useMFactors(false) && config.vecCompat[COMPAT_D0] &&
        product->testMfSmrId(static_cast<std::uint16_t>(d0Index), "D0")) {
      std::map<std::uint16_t, bool> channels;
      for (std::uint16_t c = 0; c < 8; ++c) channels[c] = true;
      config.vecFlags[ToolConfig::FLAG_D0_MFACTOR_APPLIED] = product->applyMFactorsToSmr(d0Index, channels);
    }
    product->applySunSpectrum(sun, 0);
    product->setSlitFunctionWavelengths(sun);
    out = product->createOutputFile();
    orderStates();
    product->writeStage(*in, out.get(), 0, nullptr);
    mdsDsds.assign(11, Generic::Level1bDSD());
    for (std::size_t k = 1; k < mdsDsds.size(); ++k) {
      const auto id = static_cast<Generic::L1DataSetId>(Generic::L1DSN_NADIR + k - 1);
      mdsDsds[k].setName(Generic::Level1bDSD::getDataSetName(id));
    }
    const std::list<MdsKind> kinds = config.listMdsKinds;
    for (MdsKind kind : kinds) {
      if (kind == MDS_KIND_MAIN && !config.vecStagesDone[2]) product->writeStage(*in, out.get(), 2, &mdsDsds);
      runPass(kind);
      const unsigned int stage = kind == MDS_KIND_PMD ? 1 : kind == MDS_KIND_FRAC_POL ? 2 : 3;
      product->writeStage(*in, out.get(), stage, &mdsDsds);
    }
    product->writeStage(*in, out.get(), MyLevel1bProduct::LAST_STAGE, &mdsDsds);
    in->close();
    out->close();
  }

 private:
  void orderStates() {
    std::vector<std::uint32_t> ordered;
    for (std::int32_t type : config.vecTypes) {
      for (std::uint32_t v : config.vecStates) {
        const Level1b::L1bStateInfo& info = product->getStateInfo(static_cast<std::uint16_t>(v));
        if (info.getMdsType() != type) continue;
        const std::size_t category = info.getCategory();
        // The tool's run ends here with its assertion; the target leaves the state out and goes on.
        if (category == 0 || category > config.vecCategory.size()) continue;
        if (config.vecCategory[category - 1] == -1) ordered.push_back(v);
      }
    }
    config.vecStates.swap(ordered);
  }

  void runPass(MdsKind kind) {
    int previousType = -1;
    for (std::uint32_t v : config.vecStates) {
      const int type = product->getStateInfo(static_cast<std::uint16_t>(v)).getMdsType();
      if (type != previousType && type >= Level1b::NADIR && type <= Level1b::MONITORING) {
        Generic::Level1bDSD& dsd = mdsDsds[type];
        dsd.setFileName(std::string(62, ' '));
        dsd.setOffset(0);
        dsd.setSize(0);
        dsd.setNumDsr(0);
        dsd.setDsrSize(0);
      }
      previousType = type;
      try {
        processState(kind, static_cast<std::uint16_t>(v));
      } catch (const Generic::GenericException&) {
        // The tool logs the state's failure and goes on with the next state.
      }
      deleteStates(*product);
    }
  }

  void processState(MdsKind kind, std::uint16_t v) {
    const Level1b::L1bStateInfo& info = product->getStateInfo(v);
    if (info.getNumDsr() == 0 || info.getDsrLength() == 0 ||
        info.getMdsDsdIndex() == Level1b::L1bStateInfo::NO_MDS_DSD || info.getAttachmentFlag() != 0) {
      return;
    }
    const int type = info.getMdsType();
    const std::vector<std::uint8_t>* clusters = nullptr;
    switch (type) {
      case Level1b::NADIR:
        product->readNadirMds(*in, v);
        clusters = &config.vecNadirClusters;
        break;
      case Level1b::LIMB:
        product->readLimbMds(*in, v);
        clusters = &config.vecLimbClusters;
        break;
      case Level1b::OCCULTATION:
        product->readOccultationMds(*in, v);
        clusters = &config.vecOccultationClusters;
        break;
      case Level1b::MONITORING:
        product->readMonitoringState(*in, v);
        clusters = &config.vecMonitoringClusters;
        break;
      default:
        return;
    }
    product->clearSelections();
    for (std::uint16_t j = 0; j < info.getNoOfClusters(); ++j) {
      if (!ToolConfig::isClusterSelected(*clusters, info.getClusterConfiguration(j).clusterId)) continue;
      if (type == Level1b::MONITORING)
        product->selectStateCluster(product->m_pMonitoringState, j, true);
      else
        product->selectCluster(j, true);
    }
    product->prepareStateCalibration(v);
    calibrate(kind, type);
    product->writeStateAscii(v);
    if (kind == MDS_KIND_MAIN) {
      product->writeStateMds(*in, *out, v, mdsDsds[type]);
    } else if (type != Level1b::MONITORING) {
      const Level1b::GenericLevel1bState* state =
          type == Level1b::NADIR ? static_cast<const Level1b::GenericLevel1bState*>(product->l1bNadirState)
                                 : static_cast<const Level1b::GenericLevel1bState*>(product->l1bLimbState);
      if (kind == MDS_KIND_PMD)
        product->writePmdMds(state, *out, mdsDsds[type + 4]);
      else
        product->writeFracPolMds(state, *out, mdsDsds[type + 7]);
    }
  }

  void calibrate(MdsKind kind, int type) {
    if (kind == MDS_KIND_FRAC_POL) return;
    product->runMemoryEffect(type);
    product->runLeakage(type);
    if (kind != MDS_KIND_MAIN) {
      product->runRadiometricPmd(type);
      return;
    }
    product->runPpgEtalon(type, true);
    // The tool refuses the etalon step beside m-factors.
    if (config.vecCalibrations[ToolConfig::CAL_ETALON] && config.vecCompat[COMPAT_ETALON] &&
        !product->useMFactors(false)) {
      product->runPpgEtalon(type, false);
    }
    product->runStraylight(type);
    product->runErrorCalculation(type);
    product->runPolarisation(type);
    product->runRadiometric(type);
    product->runRadiometricPmd(type);
  }

  ToolConfig& config;
  std::unique_ptr<MyLevel1bProduct> product;
  std::unique_ptr<Generic::InFile> in;
  std::unique_ptr<Generic::OutFile> out;
  std::vector<Generic::Level1bDSD> mdsDsds;
};

}  // namespace

// The run's command line with extra options before the product; false when it is refused.
bool parse(const std::vector<std::string>& extra, ToolConfig& config) {
  std::vector<std::string> words = {"pelvane", "-type", "all", "-cal", "all", "-pmd", "-fracpol", "-ascii",
                                    workDir + "/state"};
  words.insert(words.end(), extra.begin(), extra.end());
  words.push_back(productPath);
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(&word[0]);
  argv.push_back(nullptr);
  std::ostringstream said;
  if (parseCommandLine(static_cast<int>(words.size()), argv.data(), config, said).action != CommandLineResult::RUN) {
    return false;
  }
  config.strOutputFile = workDir + "/product.child";
  return true;
}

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
  if (!parse({"-compat", "2"}, etalonConfig) || !parse({"-mfactorfile", mFactorPath, "-compat", "5"}, mFactorConfig)) {
    finding("a command line of the target is refused");
  }
  // -cal all leaves the etalon step out; -compat 2 runs it when asked for.
  etalonConfig.vecCalibrations[ToolConfig::CAL_ETALON] = true;
  Generic::Logger& logger = Generic::globalLogger;
  logger.setStream(&discard);
  logger.minSeverity = 0;
  // The tool's own lines go nowhere: the engine's output stays readable.
  std::cout.rdbuf(nullptr);
  std::cerr.rdbuf(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream out(productPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) finding("cannot write " + productPath);
  }
  const std::string what = PelvaneTest::findingOfCappedRun(size, [size] {
    try {
      ToolConfig config = size % 2 == 0 ? etalonConfig : mFactorConfig;
      ToolRun run(config, size % 2 == 0 ? std::string() : mFactorPath);
      run.execute();
    } catch (const Generic::GenericException&) {
    }
  });
  if (!what.empty()) finding(what);
  return 0;
}
