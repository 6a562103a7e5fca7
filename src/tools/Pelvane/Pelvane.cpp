#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>  // mallopt
#endif

#include <iostream>
#include <string>

#include "classes/Generic/GenericException.h"
#include "classes/Generic/Log/Logger.h"
#include "tools/Pelvane/BatchMode.h"
#include "tools/Pelvane/CommandLine.h"
#include "tools/Pelvane/Run.h"
#include "tools/Pelvane/PelvaneUnit.h"
#include "tools/Pelvane/RunSignals.h"
#include "tools/Pelvane/ToolConfig.h"
#include "utilities/General/Util.h"

using Generic::ErrorSite;
using Generic::GenericException;

namespace {
const char* const LOGGER_NAME = PelvaneUnit::UNIT.loggerName;
const char* const REVISION = PelvaneUnit::UNIT.revision;
const char* const SOURCE_PATH = PelvaneUnit::UNIT.sourcePath;

const ErrorSite STARTUP{1093, 0, Generic::SEVERITY_INFO, "Program startup information follows...",
                        "No action is needed."};

const char* const LOG_FILE = "pelvane-main.log";
const char* const BANNER_START = "Pelvane version 3.2 based on L0-1 8+. Compiled on ";
const char* const BANNER_END = " with NRT.";
const char* const DEFAULT_PROGRAM_NAME = "pelvane";
const char* const GENERIC_FAILURE = "ERROR: Generic Exception caught";

std::string errNum(int line) { return Generic::errorNumber(REVISION, SOURCE_PATH, line); }

std::string startupText(int argc, char* argv[]) {
  std::string text = STARTUP.description;
  for (int j = 0; j < argc; ++j) text += "\nArgument " + toString(j) + ": " + argv[j];
  return text;
}
}  // namespace


int main(int argc, char* argv[]) {
#ifdef __GLIBC__
  // The states are read, calibrated and freed one after the other, each pass anew. By default the allocator
  // gives the freed heap back to the system, and the next state faults the same pages in again, zero-filled:
  // a fifth of a calibrated run. Kept, they serve the next state; the peak stays that of the largest state.
  // Large buffers come from the heap as well (setting one threshold fixes the other at its default).
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
#endif
  std::cout << BANNER_START << __DATE__ << " " << __TIME__ << BANNER_END << "\n\n";
  ToolConfig config;
  const CommandLineResult commandLine = parseCommandLine(argc, argv, config, std::cout);
  if (commandLine.action == CommandLineResult::EXIT) return commandLine.exitStatus;
  if (commandLine.action == CommandLineResult::BATCH) {
    return runBatchFile(commandLine.batchFile, argc > 0 ? argv[0] : DEFAULT_PROGRAM_NAME, std::cout);
  }
  try {
    if (config.vecFlags[ToolConfig::FLAG_CLEAR_LOG]) unlink(LOG_FILE);
    Generic::Logger& logger = Generic::globalLogger;
    logger.setLogFile(LOG_FILE);
    logger.minSeverity = Generic::SEVERITY_INFO;
    logger.log(LOGGER_NAME, errNum(STARTUP.logLine), STARTUP.severity, startupText(argc, argv), STARTUP.action);
  } catch (const GenericException&) {
    std::cout << GENERIC_FAILURE << std::endl;
    return EXIT_USAGE;
  }
  RunSignals::install();
  Run run(config);
  return run.execute();
}
