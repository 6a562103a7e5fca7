#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "classes/Generic/FileIO/ProductInfo/Level1bDSD.h"
#include "tools/Pelvane/ToolConfig.h"

namespace Generic {
class GenericException;
class InFile;
class OutFile;
struct ErrorSite;
}  // namespace Generic
namespace InputData {
class SunObservation;
}  // namespace InputData
class MyLevel1bProduct;

// One run of the tool on the configuration: the product, its files and the passes over the states. main
// parses the command line and installs the signal handlers first; execute does the rest and returns the
// run's exit status, having logged every failure.
class Run {
 public:
  explicit Run(ToolConfig& runConfig);
  ~Run();
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  int execute();

 private:
  std::string chooseMfactorFile();
  void openInput();
  void checkSoftwareVersion();
  std::uint16_t selectStates();
  void prepareSunSpectrum();
  void sunSpectrumBlock();
  void filterAndOrder();
  void filterByGeolocation();
  void filterByTime();
  void orderStates();
  void runPass(MdsKind kind);
  void processState(MdsKind kind, std::uint32_t stateIndex);
  void calibrate(MdsKind kind, int type);
  void runEtalon(int type);
  void writeRecords(MdsKind kind, int type, std::uint32_t stateIndex);
  void deleteState(int type);
  void finish();
  int fail(const Generic::ErrorSite& site, const Generic::GenericException* exception);
  template <typename Log>
  void logInHandler(Log log);
  void endIfLogLost();

  ToolConfig& config;
  std::unique_ptr<InputData::SunObservation> sunObservation;
  std::unique_ptr<MyLevel1bProduct> product;
  std::unique_ptr<Generic::InFile> in;
  std::unique_ptr<Generic::OutFile> out;
  std::vector<Generic::Level1bDSD> mdsDsds;
  // Whether a state has been counted in nCalibratedStates: once per state, whatever the passes.
  std::vector<bool> counted;
  int status;
  bool inStateLoop;
  std::uint32_t currentState;
  // The failure of a handler's logging, which ends the run once the handler is done.
  std::exception_ptr lostLog;
};
