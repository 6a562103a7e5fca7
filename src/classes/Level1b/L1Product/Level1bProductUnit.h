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
// Generic::InvalidL1FileException naming INSTRUMENT_PARAMS: a step indexes a list of the record by channel
// and the product holds too few entries, as a product without the data set does.
[[noreturn]] void raiseNoInstrumentParams();
// A file of the unit that cannot be opened: the record of the site's description followed by the file name,
// written through Generic::Logger::logMessage, then Generic::FileOpenException of the site with that text.
[[noreturn]] void raiseOpenFailed(const Generic::UnitName& unit, const Generic::ErrorSite& site,
                                  const std::string& fileName);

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
