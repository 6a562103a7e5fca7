// Level1bProduct: the pixel wavelengths of a state's orbit phase. Texts of the unit Level1bProductAux.
#include <cstdint>

#include "classes/Generic/GenericException.h"
#include "classes/Level1b/L1Product/Level1bProduct.h"
#include "classes/Level1b/L1Product/Level1bProductUnit.h"
#include "utilities/General/Util.h"

namespace Level1b {

namespace {
// Raised without a record.
const Generic::ErrorSite NO_SPECTRAL_CALIBRATION{0, 384, Generic::SEVERITY_ERROR,
                                                 "Index in getWavelengthGrid out of range", ""};
}  // namespace

// The records are taken in the order read, as ascending phases; a NaN phase brackets nowhere and gets the
// last record.
std::uint16_t Level1bProduct::getWavelengthGrid(double orbitPhase) const {
  const std::size_t n = spectralCalibrations.size();
  if (n == 0) {
    const Generic::UnitName& unit = ProductUnit::AUX_UNIT;
    throw Generic::OutOfRangeException(unit.loggerName, Generic::errorNumber(unit, NO_SPECTRAL_CALIBRATION.raiseLine),
                                       NO_SPECTRAL_CALIBRATION.description, NO_SPECTRAL_CALIBRATION.action);
  }
  if (orbitPhase <= spectralCalibrations[0].orbitPhase) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    if (spectralCalibrations[i - 1].orbitPhase <= orbitPhase && orbitPhase < spectralCalibrations[i].orbitPhase) {
      return static_cast<std::uint16_t>(i - 1);
    }
  }
  return static_cast<std::uint16_t>(n - 1);
}

Generic::ChannelVector<double> Level1bProduct::getWavelength(double orbitPhase) const {
  Generic::ChannelVector<double> grid = spectralCalibrations[getWavelengthGrid(orbitPhase)].computeWavelengthGrid();
  for (std::uint16_t c = 0; c < Generic::NR_OF_CHANNELS; ++c) {
    // Checked reads: a base or grid of fewer channels or pixels fails the channel vector's assertions.
    for (std::uint16_t p = 0; p < Generic::DETECTOR_PIXELS; ++p) {
      const double value = spectralBase.baseWavelength(c, p) + grid(c, p);
      grid[c][p] = value;
    }
  }
  return grid;
}

}  // namespace Level1b
