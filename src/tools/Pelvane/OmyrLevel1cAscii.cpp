// MyLevel1bProduct: the ASCII outputs. Texts of the unit OmyrLevel1cProduct.
#include "tools/Pelvane/OmyrLevel1cProduct.h"

#include <cstdint>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <string>
#include <vector>

#include "classes/Generic/Container/ChannelVector.h"
#include "classes/Generic/GenericException.h"
#include "classes/Generic/Log/Logger.h"
#include "classes/Level1b/L1Product/StepFrame.h"
#include "tools/Pelvane/OmyrLevel1cProductUnit.h"

using Generic::ErrorSite;

namespace {
const Generic::UnitName UNIT = OmyrLevel1cProductUnit::UNIT;

// Our own: the dump that cannot be written says so, on standard output and in the log; the file name
// follows the description.
const ErrorSite SMR_NOT_OPENED{2466, 0, Generic::SEVERITY_ERROR, "Cannot open file for writing ",
                               "Check the file name and the permissions of its directory."};
const ErrorSite SMR_NOT_WRITTEN{2474, 0, Generic::SEVERITY_ERROR, "Failed writing file ",
                                "Check the free space of the file system."};

const char* const ERROR_PREFIX = "ERROR: ";
const std::uint32_t SUN_SPECTRUM_WIDTH = 8;
}  // namespace

bool MyLevel1bProduct::writeSunSpectrumAscii(std::uint32_t index, const std::string& fileName) {
  if (index >= sunReferenceSpectra.size()) return false;
  const Generic::ChannelVector<double>& spectrum = sunReferenceSpectra[index].meanSunSpectrum;
  // A spectrum of fewer channels or pixels fails the channel vector's assertion before a file is made.
  std::vector<const double*> channels;
  for (std::uint16_t c = 0; c < Generic::NR_OF_CHANNELS; ++c) {
    channels.push_back(Level1b::StepFrame::pixels(spectrum, c, Generic::DETECTOR_PIXELS));
  }

  const ErrorSite* failure = &SMR_NOT_OPENED;
  std::ofstream file(fileName, std::ios::out | std::ios::trunc);
  if (file) {
    // A fresh stream: default notation, precision 6.
    std::uint32_t i = 0;
    for (const double* values : channels) {
      for (std::uint16_t p = 0; p < Generic::DETECTOR_PIXELS; ++p, ++i) {
        file << i << ' ' << std::setw(SUN_SPECTRUM_WIDTH) << values[p] << '\n';
      }
    }
    file.close();
    if (!file.fail()) return true;
    failure = &SMR_NOT_WRITTEN;
  }
  const std::string description = failure->description + fileName;
  std::cout << ERROR_PREFIX << description << '\n';
  Generic::globalLogger().log(UNIT.loggerName, Generic::errorNumber(UNIT, failure->logLine), failure->severity,
                              description, failure->action);
  return false;
}
