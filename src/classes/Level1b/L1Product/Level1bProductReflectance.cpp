// Level1bProduct: calibrated radiances to sun-normalised reflectances. Texts of the unit Level1bProduct.
#include <cstdint>
#include <vector>

#include "classes/Generic/GenericException.h"
#include "classes/Generic/Interpolation/AkimaInterpolation.h"
#include "classes/Level1b/L1Product/GenericLevel1bState.h"
#include "classes/Level1b/L1Product/Level1bProduct.h"
#include "classes/Level1b/L1Product/Level1bProductUnit.h"
#include "classes/Level1b/L1Product/StepFrame.h"
#include "classes/Level1b/Measurement/GenericMeasurement.h"

namespace Level1b {

namespace {
// Our own refusal, without a record: a channel whose sun reference spectrum the product does not hold.
const Generic::ErrorSite NO_SUN_SPECTRUM{0, 3020, Generic::SEVERITY_ERROR, ProductUnit::NO_SUN_SPECTRUM,
                                         ProductUnit::CHECK_INPUT_FILE};

constexpr double PI = 3.141592653589793;
}  // namespace

// Works in place: the signals of the state are overwritten, so a second call on the same state
// would scale them again. With perChannel set, only the channel passed in gets a sun spectrum;
// otherwise channelMask decides which channels take part.
void Level1bProduct::computeReflectance(GenericLevel1bState& state, bool perChannel, std::uint16_t channel) {
  const StepFrame frame(*this, state, perChannel, channel, StepFrame::EVERY_CLUSTER);
  if (frame.getNoOfMeasurements() == 0) return;

  // The sun spectrum of every channel with a calibration entry, on the state's pixel wavelengths.
  Generic::ChannelVector<double> sun(Generic::NR_OF_CHANNELS);
  // Marks the channels whose sun run has been filled. The readout filter below tests it, so a
  // cluster of another channel is not divided by an unfilled run.
  bool hasSun[Generic::NR_OF_CHANNELS] = {};
  Generic::AkimaInterpolation<double> akima;
  for (const auto& entry : calibrationInfos) {
    const std::uint16_t b = perChannel ? channel : entry.second.channel;
    if (!perChannel && !(b < channelMask.size() && channelMask[b])) continue;
    const SunReferenceSpectrum& spectrum = ProductUnit::servingSunSpectrum(*this, b, NO_SUN_SPECTRUM);
    sun[b] = akima.interpolate(spectrum.wavelength[b], spectrum.meanSunSpectrum[b], currentWavelength[b]);
    hasSun[b] = true;
  }

  const std::vector<StepFrame::Cluster>& clusters = frame.getClusters();
  std::vector<const StepFrame::Cluster*> readOut;
  readOut.reserve(clusters.size());
  std::uint32_t counter = 0;
  for (std::uint32_t i = 0; i < frame.getNoOfMeasurements(); ++i) {
    // Advanced before use, so each measurement is looked up at its end: with a shortest time of 4,
    // measurement 0 is read at 4 and measurement 2 at 12.
    counter += frame.getShortestIntegrationTime();
    GenericMeasurement& measurement = state.getGenericMeasurement(static_cast<std::uint16_t>(i));
    frame.readOutAt(counter, readOut,
                    [&hasSun](const StepFrame::Cluster& cluster) { return hasSun[cluster.keyChannel]; });
    // This pass drops the pointers it gets. It reaches every run of the measurement before the
    // next loop changes a pixel, so an exception from either accessor leaves these signals
    // unscaled.
    for (const StepFrame::Cluster* cluster : readOut) {
      measurement.getSignalRun(cluster->signalChannel, cluster->end);
      StepFrame::pixels(sun, cluster->keyChannel, cluster->end);
    }
    for (const StepFrame::Cluster* cluster : readOut) {
      double* signal = measurement.getSignalRun(cluster->signalChannel, cluster->end);
      const double* sunRun = sun[cluster->keyChannel].data();
      // The end pixel is exclusive. A signal of 2 over a sun value of 4 becomes PI * 2 / 4, about
      // 1.571.
      for (std::uint16_t p = cluster->start; p < cluster->end; ++p) signal[p] = PI * signal[p] / sunRun[p];
    }
  }
}

}  // namespace Level1b
