#pragma once

#include <string>

#include "utilities/General/Util.h"

// Who the files of the unit Level1bProduct are in its texts: one logger name, revision and source path,
// whichever file holds an operation.
namespace Level1b {
namespace ProductUnit {

constexpr const char* LOGGER_NAME = "Level1b.L1Product.Level1bProduct";
constexpr const char* REVISION = "$Revision: 8165 $_";
constexpr const char* SOURCE_PATH = "src/classes/Level1b/L1Product/Level1bProduct";

std::string errorNumber(int line);
// Generic::InvalidL1FileException of the site, its description completed with detail; no record.
[[noreturn]] void raiseInvalid(const Generic::ErrorSite& site, const std::string& detail);
// Generic::OutOfRangeException of the site; no record.
[[noreturn]] void raiseOutOfRange(const Generic::ErrorSite& site);
// The site's record with this description.
void record(const Generic::ErrorSite& site, const std::string& description);

}  // namespace ProductUnit
}  // namespace Level1b
