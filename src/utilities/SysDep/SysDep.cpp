#include "utilities/SysDep/SysDep.h"

#include <unistd.h>

#include "classes/Generic/GenericException.h"
#include "classes/Generic/Log/Logger.h"
#include "utilities/General/Util.h"

namespace {
const char* const LOGGER_NAME = "utilities.SysDep";
const char* const REVISION = "$Revision: 8148 $_";
const char* const SOURCE_PATH = "src/utilities/SysDep/SysDep";

struct ErrorSite {
  int line;
  const char* description;
  const char* action;
};
const ErrorSite NO_PROCESS_ID{96, "Process Id could not be determined!", "Check OS environment."};
}  // namespace

namespace SysDep {

std::string getHostName() { return "localhost"; }

int getProcessId() {
  int id = static_cast<int>(::getpid());
  if (id == -1) {
    Generic::SystemAccessException e(LOGGER_NAME, Generic::errorNumber(REVISION, SOURCE_PATH, NO_PROCESS_ID.line),
                                     NO_PROCESS_ID.description, NO_PROCESS_ID.action);
    // While the global logger is still being built it has no target: the failure then reaches
    // standard error through the caller alone.
    if (Generic::globalLoggerReady()) {
      try {
        Generic::globalLogger().logException(e);
      } catch (const Generic::LoggingException&) {
      }
    }
    throw e;
  }
  return id;
}

}  // namespace SysDep
