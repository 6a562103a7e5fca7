// Level1bProduct: the straylight correction and the error estimate that closes the error chain. Texts of the
// unit Level1bProduct.
#include <cmath>
#include <cstdint>
#include <vector>

#include "classes/Level1b/L1Product/GenericLevel1bState.h"
#include "classes/Level1b/L1Product/Level1bProduct.h"
#include "classes/Level1b/L1Product/ReadoutSweep.h"
#include "classes/Level1b/L1Product/StepFrame.h"
#include "classes/Level1b/Measurement/GenericMeasurement.h"
#include "utilities/General/Util.h"

namespace Level1b {

namespace {
const char* const STRAYLIGHT_DONE = "Straylight correction applied for ";
const char* const ERRORS_DONE = "Errors calculated for ";
// The PPG step's record; its unit writes the same text.
const char* const PPG_CHAIN_DONE = "PPG applied for ";

// Straylight bytes are tenths of a count, scaled per channel.
constexpr double STRAYLIGHT_UNIT = 10.0;
// The readout's quantisation: 0.5 counts squared, added to every error.
constexpr double QUANTISATION_VARIANCE = 0.25;

// The relative total error of one cluster's readout; written in place, the output is the dark error it reads,
// pixel by pixel.
PELVANE_PIXEL_LOOP
void relativeErrorRun(const double* __restrict signal, const double* __restrict noise, const double* dark,
                      std::uint16_t start, std::uint16_t end, double* error) {
  for (std::uint16_t p = start; p < end; ++p) {
    const double s = signal[p];
    // Worked out for every pixel, so that the choice is a select; a signal of 0 takes 0 instead. A NaN signal
    // counts as not 0 and gives a NaN error.
    const double relative = std::sqrt(noise[p] * noise[p] + dark[p] * dark[p] + QUANTISATION_VARIANCE) / s;
    error[p] = s != 0.0 ? relative : 0.0;
  }
}
// One cluster's readout of the straylight step; written in place, the output is the error it reads.
PELVANE_PIXEL_LOOP
void straylightRun(const unsigned char* __restrict straylight, double scale, double relativeError,
                   const double* error, std::uint16_t start, std::uint16_t end, double* __restrict signal,
                   double* buffer) {
  for (std::uint16_t p = start; p < end; ++p) {
    const double stray = (scale * straylight[p]) / STRAYLIGHT_UNIT;
    signal[p] = signal[p] - stray;
    buffer[p] = std::sqrt(relativeError * relativeError * stray * stray + error[p] * error[p]);
  }
}
// The PPG step, the straylight step and the error estimate on one pixel run, each with its operations in its
// order: the values of the three steps one after the other.
struct ChainRun {
  const double* factor;
  const unsigned char* straylight;
  const double* noise;
  double ppgRelativeError;
  double straylightScale;
  double straylightRelativeError;
};

PELVANE_PIXEL_LOOP
void chainRun(const ChainRun& in, std::uint16_t start, std::uint16_t end, double* __restrict signal,
              double* __restrict error) {
  const double* __restrict factor = in.factor;
  const unsigned char* __restrict straylight = in.straylight;
  const double* __restrict noise = in.noise;
  const double ppgRelative = in.ppgRelativeError;
  const double scale = in.straylightScale;
  const double strayRelative = in.straylightRelativeError;
  for (std::uint16_t p = start; p < end; ++p) {
    // PPG
    const double s = signal[p] / factor[p];
    const double e0 = error[p];
    const double e1 = std::sqrt(e0 * e0 + (s * ppgRelative) * (s * ppgRelative));
    // Straylight
    const double stray = (scale * straylight[p]) / STRAYLIGHT_UNIT;
    const double corrected = s - stray;
    const double e2 = std::sqrt(strayRelative * strayRelative * stray * stray + e1 * e1);
    signal[p] = corrected;
    // Error estimate
    const double relative = std::sqrt(noise[p] * noise[p] + e2 * e2 + QUANTISATION_VARIANCE) / corrected;
    error[p] = corrected != 0.0 ? relative : 0.0;
  }
}

}  // namespace

bool sameClusters(const StepFrame& a, const StepFrame& b) {
  const std::vector<StepFrame::Cluster>& x = a.getClusters();
  const std::vector<StepFrame::Cluster>& y = b.getClusters();
  if (x.size() != y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (x[i].index != y[i].index) return false;
  }
  return true;
}

// Both steps write the error buffer at the signal channel m and read the state's errors at e; the buffer is
// shared by the measurements of a call and never cleared between them, so a pixel not read out in a
// measurement keeps the value of its latest readout in the call.
void Level1bProduct::applyStraylight(GenericLevel1bState& state, bool perChannel, std::uint16_t channel) {
  const StepFrame frame(*this, state, perChannel, channel, STRAYLIGHT_BIT);
  const std::uint32_t n = frame.getNoOfMeasurements();
  // A product without INSTRUMENT_PARAMS keeps the default relative error 0; nothing is indexed by it.
  const double relativeError = instrumentParam.straylightRelativeError;

  // Sized from measurement 0, so a state without measurements fails here, before anything changes.
  ErrorTarget target(frame, state.darkSignalSubtractionError,
                     state.getDarkSignalSubtractionError(0).getNoOfChannels(), ErrorTarget::AT_SIGNAL_CHANNEL, true,
                     !readoutErrorsOnly());
  const std::vector<StepFrame::Cluster>& clusters = frame.getClusters();
  std::vector<const StepFrame::Cluster*> readOut;
  readOut.reserve(clusters.size());
  std::uint32_t counter = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    counter += frame.getShortestIntegrationTime();
    const std::uint16_t index = static_cast<std::uint16_t>(i);
    GenericMeasurement& measurement = state.getGenericMeasurement(index);
    // Every run is checked before the first pixel changes, so a failing measurement stays as it was.
    readOut.clear();
    for (const StepFrame::Cluster& cluster : clusters) {
      if (counter % cluster.period != 0) continue;
      const std::uint16_t m = cluster.signalChannel;
      measurement.getSignalRun(m, cluster.end);
      measurement.getStraylightScale(m);
      StepFrame::pixels(measurement.straylightValues, m, cluster.end);
      StepFrame::pixels(state.getDarkSignalSubtractionError(index), frame.errorChannel(cluster.keyChannel),
                        cluster.end);
      target.check(cluster);
      readOut.push_back(&cluster);
    }
    Generic::ChannelVector<double>& errorBuffer = target.open(i, readOut);
    // In place the buffer is the measurement's own vector, which holds the errors read at each run.
    const Generic::ChannelVector<double>& errors = state.getDarkSignalSubtractionError(index);
    for (const StepFrame::Cluster* cluster : readOut) {
      const std::uint16_t m = cluster->signalChannel;
      double* signal = measurement.getSignalRun(m, cluster->end);
      const double scale = measurement.getStraylightScale(m);
      const unsigned char* straylight = measurement.straylightValues[m].data();
      const double* error = errors[frame.errorChannel(cluster->keyChannel)].data();
      double* buffer = errorBuffer[m].data();
      straylightRun(straylight, scale, relativeError, error, cluster->start, cluster->end, signal, buffer);
    }
    if (!target.isInPlace()) state.setDarkSignalSubtractionError(index, errorBuffer);
  }
  StepFrame::logEnd(STRAYLIGHT_DONE, perChannel, channel);
}

void Level1bProduct::calculateErrors(GenericLevel1bState& state, bool perChannel, std::uint16_t channel) {
  const StepFrame frame(*this, state, perChannel, channel, ERRORS_BIT);
  const std::uint32_t n = frame.getNoOfMeasurements();

  // Sized from measurement 0, so a state without measurements fails here, before anything changes.
  ErrorTarget target(frame, state.darkSignalSubtractionError,
                     state.getDarkSignalSubtractionError(0).getNoOfChannels(), ErrorTarget::AT_SIGNAL_CHANNEL, true,
                     !readoutErrorsOnly());
  const std::vector<StepFrame::Cluster>& clusters = frame.getClusters();
  std::vector<const StepFrame::Cluster*> readOut;
  readOut.reserve(clusters.size());
  std::uint32_t counter = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    counter += frame.getShortestIntegrationTime();
    const std::uint16_t index = static_cast<std::uint16_t>(i);
    GenericMeasurement& measurement = state.getGenericMeasurement(index);
    const Generic::ChannelVector<double>& noise = state.getNoiseError(index);
    readOut.clear();
    for (const StepFrame::Cluster& cluster : clusters) {
      if (counter % cluster.period != 0) continue;
      const std::uint16_t e = frame.errorChannel(cluster.keyChannel);
      measurement.getSignalRun(cluster.signalChannel, cluster.end);
      StepFrame::pixels(noise, e, cluster.end);
      StepFrame::pixels(state.getDarkSignalSubtractionError(index), e, cluster.end);
      target.check(cluster);
      readOut.push_back(&cluster);
    }
    Generic::ChannelVector<double>& errorBuffer = target.open(i, readOut);
    // In place the buffer is the measurement's own vector, which holds the errors read at each run.
    const Generic::ChannelVector<double>& dark = state.getDarkSignalSubtractionError(index);
    for (const StepFrame::Cluster* cluster : readOut) {
      const std::uint16_t e = frame.errorChannel(cluster->keyChannel);
      const double* signal = measurement.getSignalRun(cluster->signalChannel, cluster->end);
      const double* noiseRun = noise[e].data();
      const double* darkRun = dark[e].data();
      double* buffer = errorBuffer[cluster->signalChannel].data();
      relativeErrorRun(signal, noiseRun, darkRun, cluster->start, cluster->end, buffer);
    }
    // Only the errors change: the measurement is not stored back.
    if (!target.isInPlace()) state.setDarkSignalSubtractionError(index, errorBuffer);
  }
  StepFrame::logEnd(ERRORS_DONE, perChannel, channel);
}

void checkPpgStraylightErrors(const Level1bProduct& product, GenericLevel1bState& state, const StepFrame& frame,
                              ErrorTarget& target) {
  const std::uint32_t n = frame.getNoOfMeasurements();
  const std::vector<StepFrame::Cluster>& clusters = frame.getClusters();
  const Generic::ChannelVector<double>& factors = product.ppgEtalon.ppgFactor;
  for (int step = 0; step < 3; ++step) {
    std::uint32_t counter = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
      counter += frame.getShortestIntegrationTime();
      const std::uint16_t index = static_cast<std::uint16_t>(i);
      GenericMeasurement& measurement = state.getGenericMeasurement(index);
      const Generic::ChannelVector<double>* noise = step == 2 ? &state.getNoiseError(index) : nullptr;
      for (const StepFrame::Cluster& cluster : clusters) {
        if (counter % cluster.period != 0) continue;
        const std::uint16_t e = frame.errorChannel(cluster.keyChannel);
        const std::uint16_t m = cluster.signalChannel;
        measurement.getSignalRun(m, cluster.end);
        if (step == 0) {
          StepFrame::pixels(factors, cluster.keyChannel, cluster.end);
        } else if (step == 1) {
          measurement.getStraylightScale(m);
          StepFrame::pixels(measurement.straylightValues, m, cluster.end);
        } else {
          StepFrame::pixels(*noise, e, cluster.end);
        }
        StepFrame::pixels(state.getDarkSignalSubtractionError(index), e, cluster.end);
        target.check(cluster);
      }
    }
    // Nothing can fail once the step's checks have passed: its record is where the step would write it.
    StepFrame::logEnd(step == 0 ? PPG_CHAIN_DONE : step == 1 ? STRAYLIGHT_DONE : ERRORS_DONE, false, 0);
  }
}

void ppgStraylightErrorsReadout(const Level1bProduct& product, GenericMeasurement& measurement,
                                const StepFrame& frame, const std::vector<const StepFrame::Cluster*>& readOut,
                                const Generic::ChannelVector<double>& noise, Generic::ChannelVector<double>& errors) {
  const Generic::ChannelVector<double>& factors = product.ppgEtalon.ppgFactor;
  const double straylightRelativeError = product.instrumentParam.straylightRelativeError;
  for (const StepFrame::Cluster* cluster : readOut) {
    const std::uint16_t e = frame.errorChannel(cluster->keyChannel);
    const std::uint16_t m = cluster->signalChannel;
    const ChainRun in{factors[cluster->keyChannel].data(), measurement.straylightValues[m].data(), noise[e].data(),
                      product.instrumentParam.ppgRelativeError, static_cast<double>(measurement.getStraylightScale(m)),
                      straylightRelativeError};
    chainRun(in, cluster->start, cluster->end, measurement.getSignalRun(m, cluster->end), errors[e].data());
  }
}

namespace {
// The three steps as one sweep (applyPpgStraylightErrors).
void sweepPpgStraylightErrors(Level1bProduct& product, GenericLevel1bState& state, const StepFrame& frame,
                              ErrorTarget& target) {
  // Every check of the three steps first, in their order, with their records: the first failure and the log
  // are those of the steps one after the other, before any pixel changes.
  checkPpgStraylightErrors(product, state, frame, target);
  // A state without measurements fails here in the steps one after the other; it is not fused.
  std::vector<const StepFrame::Cluster*> readOut;
  readOut.reserve(frame.getClusters().size());
  std::uint32_t counter = 0;
  for (std::uint32_t i = 0; i < frame.getNoOfMeasurements(); ++i) {
    counter += frame.getShortestIntegrationTime();
    const std::uint16_t index = static_cast<std::uint16_t>(i);
    frame.readOutAt(counter, readOut);
    Generic::ChannelVector<double>& errors = target.open(i, readOut);
    ppgStraylightErrorsReadout(product, state.getGenericMeasurement(index), frame, readOut, state.getNoiseError(index),
                               errors);
  }
}
}  // namespace

void Level1bProduct::applyPpgStraylightErrors(GenericLevel1bState& state) {
  const std::uint32_t n = state.getNoOfMeasurements();
  // The three planned as they would be one after the other; each plan adds missing channels to
  // channelFlagWords as its step would.
  bool fused = readoutErrorsOnly() && n > 0;
  if (fused) {
    const StepFrame ppgFrame(*this, state, false, 0, PPG_BIT);
    const StepFrame straylightFrame(*this, state, false, 0, STRAYLIGHT_BIT);
    const StepFrame errorsFrame(*this, state, false, 0, ERRORS_BIT);
    const std::uint16_t channels = ppgFrame.getErrorChannels();
    ErrorTarget target(ppgFrame, state.darkSignalSubtractionError, channels, ErrorTarget::AT_ERROR_CHANNEL, true,
                       false);
    ErrorTarget straylightTarget(straylightFrame, state.darkSignalSubtractionError, channels,
                                 ErrorTarget::AT_SIGNAL_CHANNEL, true, false);
    fused = target.isInPlace() && straylightTarget.isInPlace() && sameClusters(ppgFrame, straylightFrame) &&
            sameClusters(ppgFrame, errorsFrame);
    if (fused) {
      sweepPpgStraylightErrors(*this, state, ppgFrame, target);
      return;
    }
  }
  applyPpgEtalon(state, false, 0, 1);
  applyStraylight(state, false, 0);
  calculateErrors(state, false, 0);
}


}  // namespace Level1b
