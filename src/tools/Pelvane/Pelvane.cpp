#include <unistd.h>

#include <iostream>
#include <string>

#include "classes/Generic/GenericException.h"
#include "classes/Generic/Log/Logger.h"
#include "tools/Pelvane/BatchMode.h"
#include "tools/Pelvane/CommandLine.h"
#include "tools/Pelvane/ToolConfig.h"
#include "utilities/General/Util.h"

namespace {
const char* const LOGGER_NAME = "Tools.Pelvane";
const char* const REVISION = "$Revision: 8248 $_";
const char* const SOURCE_PATH = "src/tools/Pelvane/Pelvane";

const Generic::ErrorSite STARTUP{1093, 0, Generic::SEVERITY_INFO, "Program startup information follows...",
                                 "No action is needed."};

const char* const LOG_FILE = "pelvane-main.log";
const char* const BANNER_START = "Pelvane version 3.2 based on L0-1 8+. Compiled on ";
const char* const BANNER_END = " with NRT.";
const char* const DEFAULT_PROGRAM_NAME = "pelvane";
const char* const GENERIC_FAILURE = "ERROR: Generic Exception caught";

std::string startupText(int argc, char* argv[]) {
  std::string text = STARTUP.description;
  for (int j = 0; j < argc; ++j) text += "\nArgument " + toString(j) + ": " + argv[j];
  return text;
}
}  // namespace

int main(int argc, char* argv[]) {
  std::cout << BANNER_START << __DATE__ << " " << __TIME__ << BANNER_END << "\n\n";
  ToolConfig config;
  const CommandLineResult commandLine = parseCommandLine(argc, argv, config, std::cout);
  if (commandLine.action == CommandLineResult::EXIT) return commandLine.exitStatus;
  if (commandLine.action == CommandLineResult::BATCH) {
    return runBatchFile(commandLine.batchFile, argc > 0 ? argv[0] : DEFAULT_PROGRAM_NAME, std::cout);
  }
  try {
    if (config.vecFlags[ToolConfig::FLAG_CLEAR_LOG]) unlink(LOG_FILE);
    Generic::Logger& logger = Generic::globalLogger();
    logger.setLogFile(LOG_FILE);
    logger.minSeverity = Generic::SEVERITY_INFO;
    logger.log(LOGGER_NAME, Generic::errorNumber(REVISION, SOURCE_PATH, STARTUP.logLine), STARTUP.severity,
               startupText(argc, argv), STARTUP.action);
  } catch (const Generic::GenericException&) {
    std::cout << GENERIC_FAILURE << std::endl;
    return EXIT_USAGE;
  }
  // The run itself (m-factor choice, product, passes over the states) is not built yet: the program ends
  // here with the status a run starts with.
  return 0;
}
