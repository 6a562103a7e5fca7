/*
 * Turns error sites of the product's unit into exceptions or log records, and finds the sun
 * reference spectrum that serves a channel. An exception takes its number from the site's
 * raiseLine and a record from its logLine, so raising and recording stay separate steps that a
 * caller combines as needed. Only the failed file open does both in one call.
 */
#include "classes/Level1b/L1Product/Level1bProductUnit.h"

#include "classes/Generic/GenericException.h"
#include "classes/Generic/Log/Logger.h"
#include "classes/Level1b/L1Product/Level1bProduct.h"

namespace Level1b {
namespace ProductUnit {

void raiseOutOfRange(const Generic::ErrorSite& site) {
  throw Generic::OutOfRangeException(UNIT.loggerName, Generic::errorNumber(UNIT, site.raiseLine), site.description,
                                     site.action);
}

void record(const Generic::ErrorSite& site, const std::string& description) {
  Generic::globalLogger.log(UNIT.loggerName, Generic::errorNumber(UNIT, site.logLine), site.severity, description,
                              site.action);
}

void raiseOpenFailed(const Generic::UnitName& unit, const Generic::ErrorSite& site, const std::string& fileName) {
  const std::string description = site.description + fileName;
  // This call passes only text and severity; the error number and logger name travel with the
  // exception alone.
  Generic::globalLogger.logMessage(description, site.severity);
  throw Generic::FileOpenException(unit.loggerName, Generic::errorNumber(unit, site.raiseLine), site.severity,
                                   description, site.action);
}

namespace {
// Never returns, so the lookup below can index straight after each check.
[[noreturn]] void refuse(const Generic::ErrorSite& site, std::uint16_t c, const std::string& reason) {
  throw Generic::OutOfRangeException(UNIT.loggerName, Generic::errorNumber(UNIT, site.raiseLine),
                                     site.description + std::to_string(c) + " (from 0): " + reason, site.action);
}
}  // namespace

// The result refers into the product's own list, so it must not outlive the product or a resize of
// that list.
const SunReferenceSpectrum& servingSunSpectrum(const Level1bProduct& product, std::uint16_t c,
                                               const Generic::ErrorSite& site) {
  if (c >= Generic::NR_OF_CHANNELS) refuse(site, c, "no such channel");
  const InstrumentParam& param = product.instrumentParam;
  // A record read holds eight indices; one filled in code serves as well.
  if (c >= param.sunReferenceIndex.size()) refuse(site, c, "no INSTRUMENT_PARAMS record read");
  const std::uint16_t s = param.sunReferenceIndex[c];
  const std::size_t held = product.sunReferenceSpectra.size();
  // With 3 spectra held, index 2 is the last one served and 3 is refused.
  if (s >= held) refuse(site, c, "index " + std::to_string(s) + ", " + std::to_string(held) + " spectra held");
  return product.sunReferenceSpectra[s];
}

}  // namespace ProductUnit
}  // namespace Level1b
