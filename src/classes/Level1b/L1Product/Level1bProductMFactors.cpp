// Level1bProduct: m-factor files and the m-factor correction of a sun reference spectrum. Texts of the unit
// Level1bProduct.
#include <cstdint>
#include <ios>
#include <map>
#include <string>
#include <vector>

#include "classes/Generic/FileIO/InFile.h"
#include "classes/Generic/GenericException.h"
#include "classes/Generic/Log/Logger.h"
#include "classes/Level1b/L1Product/Level1bProduct.h"
#include "classes/Level1b/L1Product/Level1bProductUnit.h"
#include "utilities/General/Util.h"

namespace Level1b {

namespace {
using Generic::ErrorSite;
using ProductUnit::record;
// Both load failures are logged and turned into a return value of false; neither is raised.
const ErrorSite LOAD_FAILED{745, 0, Generic::SEVERITY_ERROR, "Exception caught while loading m-factor file.", ""};
const ErrorSite LOAD_FAILED_OTHER{750, 0, Generic::SEVERITY_ERROR,
                                  "Undefined exception caught while loading m-factor file.", ""};
const ErrorSite NO_SMR{795, 0, Generic::SEVERITY_WARNING, "No SMR with requested ID found.", ""};
// Our own refusal: the product's own m-factor data sets can have replaced the vector whose completeness was
// cached at construction.
const ErrorSite INCOMPLETE_M_FACTORS{799, 0, Generic::SEVERITY_WARNING,
                                     "M-factors are NOT applied to sun mean reference vector number ",
                                     "Correct m-factor file."};
// The text states the condition that must hold; applyMFactorsToSmr tests its negation.
const Generic::AssertSite SPECTRUM_CHANNEL{803, "channel < NR_OF_CHANNELS && pixels.size() == DETECTOR_PIXELS"};
}  // namespace

// An m-factor file is read like a product, into a temporary one. The headers come first because
// readCalibrationData finds the data sets through the descriptors.
bool Level1bProduct::loadMFactorFile(const std::string& fileName) {
  try {
    Level1bProduct source;
    Generic::InFile file(fileName, std::ios::binary);
    source.readHeaders(file);
    source.readStateInfo(file);
    source.readCalibrationData(file);
    // The source's own mFactorsEnabled is false by now, which doesn't matter: copyMFactors looks
    // at the flag of the receiving product and only at the vector sizes of the source.
    return copyMFactors(source);
  } catch (const Generic::GenericException&) {
    record(LOAD_FAILED, LOAD_FAILED.description);
  } catch (...) {
    record(LOAD_FAILED_OTHER, LOAD_FAILED_OTHER.description);
  }
  return false;
}

bool Level1bProduct::copyMFactors(const Level1bProduct& source) {
  // Refused once this product has run readCalibrationData, so vectors from its own data sets are
  // not overwritten.
  if (!mFactorsEnabled) return false;
  if (!source.hasCompleteMFactors()) return false;
  // The cached answer belongs to the old vectors. The caller must run useMFactors(true)
  // afterwards, or applyMFactorsToSmr will do nothing.
  mFactorsValid = false;
  mFactorsCal = source.mFactorsCal;
  mFactorsNadir = source.mFactorsNadir;
  mFactorsLimb = source.mFactorsLimb;
  return true;
}

// Tests the counts only, so a vector with a value of 0 or below still passes as complete.
bool Level1bProduct::hasCompleteMFactors() const {
  return mFactorsCal.size() == M_FACTOR_VALUES && mFactorsNadir.size() == M_FACTOR_VALUES &&
         mFactorsLimb.size() == M_FACTOR_VALUES;
}

// Without recheck the cached answer is returned, even if the vectors have changed since. With
// recheck on a product whose m-factors are disabled, the result is false and the cache stays as it
// was.
bool Level1bProduct::useMFactors(bool recheck) {
  if (!recheck) return mFactorsValid;
  if (!mFactorsEnabled) return false;
  mFactorsValid = hasCompleteMFactors();
  return mFactorsValid;
}

// Multiplies the mean sun spectrum by the calibration vector, for the channels marked true. It
// starts from the spectrum as it stands, so a second call for the same index applies the factors
// again.
bool Level1bProduct::applyMFactorsToSmr(std::uint32_t index, const std::map<std::uint16_t, bool>& channels) {
  if (!useMFactors(false)) return false;
  bool anyChannel = false;
  // An empty map gives the same result as one with every channel false.
  for (const auto& channel : channels) anyChannel = anyChannel || channel.second;
  if (!anyChannel) {
    Generic::globalLogger.logMessage("M-factors are NOT applied to sun mean reference vector number " +
                                           std::to_string(index) +
                                           ", because none of the fit windows require m-factors.",
                                       Generic::SEVERITY_INFO);
    return false;
  }
  if (index >= sunReferenceSpectra.size()) {
    record(NO_SMR, NO_SMR.description);
    return false;
  }
  if (mFactorsCal.size() != M_FACTOR_VALUES) {
    record(INCOMPLETE_M_FACTORS, INCOMPLETE_M_FACTORS.description + std::to_string(index) + ": M_FACTOR_CAL holds " +
                                     std::to_string(mFactorsCal.size()) + " values, " +
                                     std::to_string(M_FACTOR_VALUES) + " expected.");
    return false;
  }
  SunReferenceSpectrum& spectrum = sunReferenceSpectra[index];
  // Works on a copy, so that an assertion in a later channel leaves the stored spectrum untouched.
  Generic::ChannelVector<double> corrected = spectrum.meanSunSpectrum;
  for (const auto& channel : channels) {
    if (!channel.second) continue;
    std::vector<double>& pixels = corrected[channel.first];
    // Keeps every index of the loop inside the 8192 m-factors.
    if (channel.first >= Generic::NR_OF_CHANNELS || pixels.size() != Generic::DETECTOR_PIXELS) {
      Generic::raiseAssertion(ProductUnit::UNIT.sourcePath, SPECTRUM_CHANNEL);
    }
    // The factors lie channel after channel, DETECTOR_PIXELS for each: channel 0 starts at 0,
    // channel 2 at 2 * DETECTOR_PIXELS.
    const double* factors = mFactorsCal.data() + static_cast<std::size_t>(channel.first) * Generic::DETECTOR_PIXELS;
    for (std::size_t p = 0; p < Generic::DETECTOR_PIXELS; ++p) pixels[p] *= factors[p];
  }
  spectrum.setMeanSunSpectrum(corrected);
  Generic::globalLogger.logMessage(
      "M-factors are applied to sun mean reference vector number " + std::to_string(index) + ".",
      Generic::SEVERITY_INFO);
  return true;
}

}  // namespace Level1b
