#pragma once

#include <cstdint>
#include <string>

#include "utilities/General/Util.h"

// Who the files of the unit Level1bProduct are in its texts: one logger name, revision and source path,
// whichever file holds an operation.
namespace Level1b {

class Level1bProduct;
class SunReferenceSpectrum;

namespace ProductUnit {

constexpr Generic::UnitName UNIT{"Level1b.L1Product.Level1bProduct", "$Revision: 8165 $_",
                                 "src/classes/Level1b/L1Product/Level1bProduct"};
// The second unit of the product's operations: grids, bookkeeping, selections, wavelengths.
constexpr Generic::UnitName AUX_UNIT{"Level1b.L1Product.Level1bProductAux", "$Revision: 8100 $_",
                                     "src/classes/Level1b/L1Product/Level1bProductAux"};

// Generic::OutOfRangeException of the site; no record.
[[noreturn]] void raiseOutOfRange(const Generic::ErrorSite& site);
// The site's record with this description.
void record(const Generic::ErrorSite& site, const std::string& description);

// Start of the description of the steps' own refusal of a channel without its sun reference spectrum:
// "No sun reference spectrum for channel <c> (from 0): <reason>", action "Check input file.".
constexpr const char* NO_SUN_SPECTRUM = "No sun reference spectrum for channel ";
constexpr const char* CHECK_INPUT_FILE = "Check input file.";
// The sun reference spectrum that serves key-data channel c by INSTRUMENT_PARAMS; without a record,
// Generic::OutOfRangeException of the site for a channel beyond 7, an unread record or an index beyond the
// spectra held.
const SunReferenceSpectrum& servingSunSpectrum(const Level1bProduct& product, std::uint16_t c,
                                               const Generic::ErrorSite& site);

}  // namespace ProductUnit
}  // namespace Level1b
