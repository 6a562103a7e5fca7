// Level1bProduct: text dumps of a state's PMD values and signals, for a developer to look at. Texts of the
// unit Level1bProductAux.
#include <cstdint>
#include <fstream>
#include <iomanip>
#include <ios>
#include <iostream>
#include <string>

#include "classes/Generic/GenericException.h"
#include "classes/Level1b/L1Product/GenericLevel1bState.h"
#include "classes/Level1b/L1Product/L1bStateInfo.h"
#include "classes/Level1b/L1Product/Level1bProduct.h"
#include "classes/Level1b/L1Product/Level1bProductUnit.h"
#include "classes/Level1b/L1Product/StepFrame.h"
#include "classes/Level1b/Measurement/GenericMeasurement.h"
#include "utilities/General/Util.h"

namespace Level1b {

namespace {
// A dump that cannot be opened is logged through Logger::logMessage, which writes no error number, and
// raised; the description goes on with the file name.
using Generic::ErrorSite;
const ErrorSite PMD_OPEN_FAILED{0, 1262, Generic::SEVERITY_ERROR, "File open failed ", ""};
const ErrorSite CHANNEL_OPEN_FAILED{0, 1290, Generic::SEVERITY_ERROR, "File open failed ", ""};
const ErrorSite SPECTRA_OPEN_FAILED{0, 1318, Generic::SEVERITY_ERROR, "File open failed ", ""};
// The number of PMD readouts comes from the state's STATES record.
const Generic::AssertSite PMD_STATE_INFO{1258, "state.stateInfo"};

const char* const STARTED = "writing debug data ...";
const char* const FINISHED = "...finished";
const char* const SUFFIX = ".dbg";

std::ofstream openDump(const std::string& name, const ErrorSite& site) {
  const std::string fileName = name + SUFFIX;
  std::ofstream out(fileName, std::ios::out | std::ios::trunc);
  if (!out.is_open()) ProductUnit::raiseOpenFailed(ProductUnit::AUX_UNIT, site, fileName);
  return out;
}
}  // namespace

void Level1bProduct::writePmdDebugFile(const std::string& name, const GenericLevel1bState& state) const {
  std::cerr << STARTED << std::endl;
  Generic::check(state.stateInfo != nullptr, ProductUnit::AUX_UNIT.sourcePath, PMD_STATE_INFO);
  std::ofstream out = openDump(name, PMD_OPEN_FAILED);
  out << std::scientific << std::setprecision(9);
  const std::uint16_t pmdReadouts = state.stateInfo->getNumPmd();
  for (std::uint16_t i = 0; i < pmdReadouts; ++i) {
    const PmdValues& pmd = state.getIntegratedPmd(i);
    for (int k = 0; k < NR_OF_PMDS; ++k) out << std::setw(15) << pmd.getValue(k) << ' ';
    out << std::endl;
  }
  std::cerr << FINISHED << std::endl;
}

void Level1bProduct::writeChannelDebugFile(const std::string& name, const GenericLevel1bState* state,
                                           std::uint16_t channel) const {
  if (state == nullptr) return;
  std::ofstream out = openDump(name, CHANNEL_OPEN_FAILED);
  const std::uint32_t readouts = state->getNoOfMeasurements();
  for (std::uint32_t r = 0; r < readouts; ++r) {
    const GenericMeasurement& measurement = state->getGenericMeasurement(static_cast<std::uint16_t>(r));
    const std::uint16_t channels = measurement.signal.getNoOfChannels();
    for (std::uint16_t j = 0; j < channels; ++j) {
      // A one-channel copy holds its channel as channel 0; its wavelengths are those of the channel asked for.
      const std::uint16_t w = channels == 1 ? channel : j;
      const double* wavelength = StepFrame::pixels(currentWavelength, w, Generic::DETECTOR_PIXELS);
      const double* signal = measurement.getSignalRun(j, Generic::DETECTOR_PIXELS);
      for (std::uint16_t p = 0; p < Generic::DETECTOR_PIXELS; ++p) {
        out << std::fixed << std::setprecision(3) << std::setw(8) << wavelength[p] << ' ' << std::scientific
            << std::setprecision(8) << std::setw(15) << signal[p] << std::endl;
      }
    }
  }
  std::cerr << FINISHED << std::endl;
}

void Level1bProduct::writeSpectraDebugFile(const std::string& name, const GenericLevel1bState* state) const {
  if (state == nullptr) return;
  std::cerr << STARTED << std::endl;
  std::ofstream out = openDump(name, SPECTRA_OPEN_FAILED);
  const double* wavelength[Generic::NR_OF_CHANNELS];
  const double* signal[Generic::NR_OF_CHANNELS];
  const std::uint32_t readouts = state->getNoOfMeasurements();
  for (std::uint32_t r = 0; r < readouts; ++r) {
    out << std::endl << "pck" << r << std::endl << "index lambda detector" << std::endl;
    const GenericMeasurement& measurement = state->getGenericMeasurement(static_cast<std::uint16_t>(r));
    // Checked before the first line: a one-channel copy stops at channel 1 of its signals.
    for (std::uint16_t c = 0; c < Generic::NR_OF_CHANNELS; ++c) {
      wavelength[c] = StepFrame::pixels(currentWavelength, c, Generic::DETECTOR_PIXELS);
      signal[c] = measurement.getSignalRun(c, Generic::DETECTOR_PIXELS);
    }
    for (std::uint16_t p = 0; p < Generic::DETECTOR_PIXELS; ++p) {
      for (std::uint16_t c = 0; c < Generic::NR_OF_CHANNELS; ++c) {
        out << std::setw(5) << p << ' ' << std::fixed << std::setprecision(3) << std::setw(8) << wavelength[c][p] << ' '
            << std::scientific << std::setprecision(5) << std::setw(12) << signal[c][p] << ' ';
      }
      out << std::endl;
    }
  }
  std::cerr << FINISHED << std::endl;
}

}  // namespace Level1b
