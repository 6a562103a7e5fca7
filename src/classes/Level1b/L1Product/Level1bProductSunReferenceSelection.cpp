// Level1bProduct: the choice of sun reference spectra by their two-character ids. Texts of the unit
// Level1bProductAux.
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "classes/Generic/GenericException.h"
#include "classes/Generic/Log/Logger.h"
#include "classes/Level1b/L1Product/Level1bProduct.h"
#include "classes/Level1b/L1Product/Level1bProductUnit.h"
#include "utilities/General/Util.h"

namespace Level1b {

namespace {
// Logged, then raised; the descriptions go on with the names of the ids.
const Generic::ErrorSite INVALID_IDS{2231, 2231, Generic::SEVERITY_ERROR, "Invalid ID(s) for sun reference spectrum:",
                                     "Select one available in this product:"};

// The sun reference spectra by id; built before main, as the lookups of any phase expect.
const std::map<std::string, std::string> SunReferenceIdTable{
    {"D0", "SOL_ESM_CAL"},   {"D2", "SOL_ASM_CAL"},   {"S0", "SOL_SUB_CAL"},   {"O0", "SOL_OCC_CAL"},
    {"A0", "SOL_ASM_UNCAL"}, {"E0", "SOL_ESM_UNCAL"}, {"U0", "SOL_OCC_UNCAL"}, {"V0", "SOL_SUB_UNCAL"},
    {"D1", "SOL_D1"},
};

// The empty name for an id the table lacks.
std::string sunReferenceName(const std::string& id) {
  const auto it = SunReferenceIdTable.find(id);
  return it == SunReferenceIdTable.end() ? std::string() : it->second;
}
}  // namespace

std::map<std::string, std::uint16_t> Level1bProduct::selectSunReferenceSpectra(
    std::set<std::string>& requested) const {
  std::map<std::string, std::uint16_t> result;
  std::string available;
  for (std::size_t h = 0; h < sunReferenceSpectra.size(); ++h) {
    const std::string& id = sunReferenceSpectra[h].spectrumId;
    available += " " + sunReferenceName(id);
    const auto it = requested.find(id);
    if (it != requested.end()) {
      // Taken once: a later spectrum of the same id is not asked for any more.
      result.insert({id, static_cast<std::uint16_t>(h)});
      requested.erase(it);
    }
    // Kept as it always was: the empty id finds spectrum 0 whenever spectrum 0 was not requested.
    if (h == 0 && result.empty()) result.insert({std::string(), 0});
  }
  if (requested.empty()) return result;

  std::string description = INVALID_IDS.description;
  for (const std::string& id : requested) description += " " + sunReferenceName(id);
  const Generic::UnitName& unit = ProductUnit::AUX_UNIT;
  const Generic::OutOfRangeException exception(unit.loggerName, Generic::errorNumber(unit, INVALID_IDS.raiseLine),
                                               description, INVALID_IDS.action + available);
  Generic::globalLogger.logException(exception);
  throw exception;
}

}  // namespace Level1b
