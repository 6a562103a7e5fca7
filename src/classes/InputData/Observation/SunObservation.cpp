#include "classes/InputData/Observation/SunObservation.h"

#include <string>

#include "classes/Generic/Container/ChannelVector.h"
#include "classes/Generic/GenericException.h"
#include "classes/Generic/Log/Logger.h"
#include "utilities/General/Util.h"

namespace InputData {

namespace {
const Generic::UnitName UNIT{"InputData.Observation", "$Revision: 6710 $_",
                             "src/classes/InputData/Observation/SunObservation"};

using Generic::AssertSite;
const AssertSite GET_CLUSTER{54, "it != clusters.end()"};
const AssertSite FIRST_WAVELENGTH{112, "wl_low < _window.getStart()"};
const AssertSite PIXEL_COUNT{146, "no_wl == DETECTOR_PIXELS"};

// Also raised, with the same record, for a window whose low bound is not below its high bound.
const Generic::ErrorSite WINDOW_NOT_FOUND{127, 127, Generic::SEVERITY_ERROR,
                                          "Fit window not found in sun spectrum, will be ignored.",
                                          "Check if sun spectrum is corrupted."};

// Seconds per pixel index of the pixel time offset.
const double PIXEL_TIME_STEP = 0.00045;
// Channels above it have no pixel time offset.
const std::uint16_t LAST_OFFSET_CHANNEL = 5;
// The one channel whose pixels are read out from its last one.
const std::uint16_t REVERSED_CHANNEL = 2;

[[noreturn]] void raiseWindowNotFound() {
  const Generic::ErrorSite& site = WINDOW_NOT_FOUND;
  const ObservationException exception(UNIT.loggerName, Generic::errorNumber(UNIT, site.raiseLine), site.description,
                                       site.action);
  Generic::globalLogger.logException(exception);
  throw exception;
}
}  // namespace

SunObservation::~SunObservation() = default;

Cluster<SunDetectorPixel>& SunObservation::getCluster(std::uint32_t key) {
  auto it = clusters.find(key);
  if (it == clusters.end()) Generic::raiseAssertion(UNIT.sourcePath, GET_CLUSTER);
  return it->second;
}

const Cluster<SunDetectorPixel>& SunObservation::getCluster(std::uint32_t key) const {
  auto it = clusters.find(key);
  if (it == clusters.end()) Generic::raiseAssertion(UNIT.sourcePath, GET_CLUSTER);
  return it->second;
}

double SunObservation::getMeanSampling(double low, double high) const {
  // An empty or inverted window would divide from a step it never found.
  if (!(low < high)) raiseWindowNotFound();
  for (auto it = clusters.rbegin(); it != clusters.rend(); ++it) {
    const Cluster<SunDetectorPixel>& cluster = it->second;
    if (!(cluster.startWavelength <= low && high <= cluster.endWavelength)) continue;
    // An empty cluster fails the pixel accessor's own assertion.
    const double first = cluster.getPixel(0).wavelength;
    Generic::check(first < low, UNIT.sourcePath, FIRST_WAVELENGTH);
    const std::vector<SunDetectorPixel>& pixels = cluster.pixels;
    std::size_t u = 0;
    double v = 0.0;
    for (std::size_t i = 1; i < pixels.size(); ++i) {
      const double t = pixels[i - 1].wavelength;
      const double w = pixels[i].wavelength;
      if (t <= low && low < w) {
        u = i - 1;
        v = t;
      }
      // The divisor counts the pixels from u to i, both included.
      if (t < high && high <= w) return (w - v) / static_cast<double>(i - u + 1);
    }
  }
  raiseWindowNotFound();
}

double SunObservation::getPixelTimeOffset(double low, double high, std::uint16_t channel) const {
  if (channel > LAST_OFFSET_CHANNEL) return 0.0;
  const double centre = (low + high) * 0.5;
  // Channel 0 asks for key 65535, which no cluster has.
  const Cluster<SunDetectorPixel>& cluster = getCluster(static_cast<std::uint16_t>(channel - 1));
  Generic::check(cluster.pixels.size() == Generic::DETECTOR_PIXELS, UNIT.sourcePath, PIXEL_COUNT);
  const std::vector<SunDetectorPixel>& pixels = cluster.pixels;
  std::uint16_t lo = 0;
  std::uint16_t hi = Generic::DETECTOR_PIXELS - 1;
  while (hi - lo > 1) {
    const std::uint16_t mid = static_cast<std::uint16_t>((lo + hi) / 2);
    if (pixels[mid].wavelength > centre) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  // A tie takes hi.
  std::uint16_t idx = pixels[hi].wavelength - centre > centre - pixels[lo].wavelength ? lo : hi;
  if (channel == REVERSED_CHANNEL) idx = static_cast<std::uint16_t>(Generic::DETECTOR_PIXELS - 1 - idx);
  return idx * PIXEL_TIME_STEP;
}

}  // namespace InputData
