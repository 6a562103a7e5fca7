#include "classes/Level1b/L1Product/Level1bProductUnit.h"

#include "classes/Generic/GenericException.h"
#include "classes/Generic/Log/Logger.h"

namespace Level1b {
namespace ProductUnit {

std::string errorNumber(int line) { return Generic::errorNumber(REVISION, SOURCE_PATH, line); }

void raiseInvalid(const Generic::ErrorSite& site, const std::string& detail) {
  throw Generic::InvalidL1FileException(LOGGER_NAME, errorNumber(site.raiseLine), site.description + detail,
                                        site.action);
}

void raiseOutOfRange(const Generic::ErrorSite& site) {
  throw Generic::OutOfRangeException(LOGGER_NAME, errorNumber(site.raiseLine), site.description, site.action);
}

void record(const Generic::ErrorSite& site, const std::string& description) {
  Generic::globalLogger().log(LOGGER_NAME, errorNumber(site.logLine), site.severity, description, site.action);
}

}  // namespace ProductUnit
}  // namespace Level1b
