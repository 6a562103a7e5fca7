// Level1bProduct: the sun reference spectrum as a sun observation and the slit-function wavelengths. Texts
// of the unit Level1bProduct.
#include <cstdint>
#include <string>
#include <vector>

#include "classes/Generic/DateTime/DateTime.h"
#include "classes/Generic/GenericException.h"
#include "classes/InputData/Cluster/Cluster.h"
#include "classes/InputData/Cluster/SunDetectorPixel.h"
#include "classes/InputData/Observation/SunObservation.h"
#include "classes/Level1b/L1Product/Level1bProduct.h"
#include "classes/Level1b/L1Product/Level1bProductUnit.h"
#include "utilities/General/Util.h"

namespace Level1b {

namespace {
using ProductUnit::raiseOutOfRange;

// Raised without a record: the tool reports them as a failed run.
using Generic::ErrorSite;
const ErrorSite SPECTRUM_INDEX{0, 840, Generic::SEVERITY_ERROR, "Index for sun reference spectrum out of range", ""};
const ErrorSite SLIT_PIXEL{0, 880, Generic::SEVERITY_ERROR, "Invalid slit function GADS in level 1b product.", ""};

constexpr std::uint32_t LAST_DETECTOR_PIXEL = Generic::NR_OF_CHANNELS * Generic::DETECTOR_PIXELS - 1;
}  // namespace

void Level1bProduct::applySunSpectrum(InputData::SunObservation& observation, std::uint32_t index) const {
  // The index is taken as signed: a negative one is out of range as well.
  const std::int32_t signedIndex = static_cast<std::int32_t>(index);
  if (signedIndex < 0 || static_cast<std::size_t>(signedIndex) >= sunReferenceSpectra.size()) {
    raiseOutOfRange(SPECTRUM_INDEX);
  }
  const SunReferenceSpectrum& spectrum = sunReferenceSpectra[signedIndex];
  std::vector<double> meanPmd(SunReferenceSpectrum::NR_OF_PMDS);
  for (std::uint16_t j = 0; j < SunReferenceSpectrum::NR_OF_PMDS; ++j) meanPmd[j] = spectrum.getMeanPmd(j);
  observation.time = Generic::DateTime();
  const std::uint16_t channels = spectrum.wavelength.getNoOfChannels();
  for (std::uint16_t j = 0; j < channels; ++j) {
    InputData::Cluster<InputData::SunDetectorPixel> cluster;
    cluster.id = j;
    cluster.startPixel = static_cast<std::uint16_t>(j * Generic::DETECTOR_PIXELS);
    cluster.startWavelength = spectrum.wavelength(j, 0);
    cluster.endWavelength = spectrum.wavelength(j, Generic::DETECTOR_PIXELS - 1);
    cluster.noOfPixels = Generic::DETECTOR_PIXELS;
    cluster.pixels.resize(Generic::DETECTOR_PIXELS);
    // Element access checks every pixel: a channel shorter than 1024 pixels is an assertion, not a read past it.
    for (std::uint16_t k = 0; k < Generic::DETECTOR_PIXELS; ++k) {
      InputData::SunDetectorPixel& pixel = cluster.pixels[k];
      pixel.wavelength = spectrum.wavelength(j, k);
      pixel.value = spectrum.meanSunSpectrum(j, k);
      pixel.precision = spectrum.precision(j, k);
      pixel.absoluteError = pixel.precision * pixel.value;
      pixel.flag = 0;
    }
    observation.clusters[j] = cluster;
  }
  for (std::vector<double>& entry : observation.pmdReflectance) entry = meanPmd;
}

void Level1bProduct::setSlitFunctionWavelengths(const InputData::SunObservation& observation) {
  for (InputData::L1bSlitFuncParam& slit : slitFunctionParams) {
    const std::uint32_t position = slit.pixelId;
    if (position > LAST_DETECTOR_PIXEL) raiseOutOfRange(SLIT_PIXEL);
    const InputData::Cluster<InputData::SunDetectorPixel>& cluster =
        observation.getCluster(position / Generic::DETECTOR_PIXELS);
    slit.wavelength = cluster.getPixel(static_cast<std::uint16_t>(position % Generic::DETECTOR_PIXELS)).wavelength;
  }
}

}  // namespace Level1b
