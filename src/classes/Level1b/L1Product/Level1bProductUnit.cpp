#include "classes/Level1b/L1Product/Level1bProductUnit.h"

#include "classes/Generic/GenericException.h"
#include "classes/Generic/Log/Logger.h"

namespace Level1b {
namespace ProductUnit {

void raiseOutOfRange(const Generic::ErrorSite& site) {
  throw Generic::OutOfRangeException(UNIT.loggerName, Generic::errorNumber(UNIT, site.raiseLine), site.description,
                                     site.action);
}

void record(const Generic::ErrorSite& site, const std::string& description) {
  Generic::globalLogger().log(UNIT.loggerName, Generic::errorNumber(UNIT, site.logLine), site.severity, description,
                              site.action);
}

void raiseOpenFailed(const Generic::UnitName& unit, const Generic::ErrorSite& site, const std::string& fileName) {
  const std::string description = site.description + fileName;
  Generic::globalLogger().logMessage(description, site.severity);
  throw Generic::FileOpenException(unit.loggerName, Generic::errorNumber(unit, site.raiseLine), site.severity,
                                   description, site.action);
}

}  // namespace ProductUnit
}  // namespace Level1b
