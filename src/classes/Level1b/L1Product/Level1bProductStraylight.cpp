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
}  // namespace

void straylightRuns(const StraylightPlan& plan, const GenericLevel1bState& state, std::uint16_t index,
                    GenericMeasurement& measurement, std::uint32_t counter, ErrorTarget& target,
                    std::vector<const StepFrame::Cluster*>& readOut) {
  plan.frame.readOutAt(counter, readOut);
  for (const StepFrame::Cluster* cluster : readOut) {
    const std::uint16_t m = cluster->signalChannel;
    measurement.getSignalRun(m, cluster->end);
    measurement.getStraylightScale(m);
    StepFrame::pixels(measurement.straylightValues, m, cluster->end);
    StepFrame::pixels(state.getDarkSignalSubtractionError(index), plan.frame.errorChannel(cluster->keyChannel),
                      cluster->end);
    target.check(*cluster);
  }
}

void straylightReadout(const StraylightPlan& plan, GenericMeasurement& measurement,
                       const std::vector<const StepFrame::Cluster*>& readOut,
                       const Generic::ChannelVector<double>& errors, Generic::ChannelVector<double>& errorBuffer) {
  for (const StepFrame::Cluster* cluster : readOut) {
    const std::uint16_t m = cluster->signalChannel;
    double* signal = measurement.getSignalRun(m, cluster->end);
    const double scale = measurement.getStraylightScale(m);
    const unsigned char* straylight = measurement.straylightValues[m].data();
    const double* error = errors[plan.frame.errorChannel(cluster->keyChannel)].data();
    double* buffer = errorBuffer[m].data();
    straylightRun(straylight, scale, plan.relativeError, error, cluster->start, cluster->end, signal, buffer);
  }
}

// Both steps write the error buffer at the signal channel m and read the state's errors at e; the buffer is
// shared by the measurements of a call and never cleared between them, so a pixel not read out in a
// measurement keeps the value of its latest readout in the call.
void Level1bProduct::applyStraylight(GenericLevel1bState& state, bool perChannel, std::uint16_t channel) {
  const StepFrame frame(*this, state, perChannel, channel, STRAYLIGHT_BIT);
  const std::uint32_t n = frame.getNoOfMeasurements();
  // A product without INSTRUMENT_PARAMS keeps the default relative error 0; nothing is indexed by it.
  const StraylightPlan plan{frame, instrumentParam.straylightRelativeError};

  // Sized from measurement 0, so a state without measurements fails here, before anything changes.
  ErrorTarget target(frame, state.darkSignalSubtractionError,
                     state.getDarkSignalSubtractionError(0).getNoOfChannels(), ErrorTarget::AT_SIGNAL_CHANNEL, true,
                     !readoutErrorsOnly());
  std::vector<const StepFrame::Cluster*> readOut;
  readOut.reserve(frame.getClusters().size());
  std::uint32_t counter = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    counter += frame.getShortestIntegrationTime();
    const std::uint16_t index = static_cast<std::uint16_t>(i);
    GenericMeasurement& measurement = state.getGenericMeasurement(index);
    // Every run is checked before the first pixel changes, so a failing measurement stays as it was.
    straylightRuns(plan, state, index, measurement, counter, target, readOut);
    Generic::ChannelVector<double>& errorBuffer = target.open(i, readOut);
    // In place the buffer is the measurement's own vector, which holds the errors read at each run.
    straylightReadout(plan, measurement, readOut, state.getDarkSignalSubtractionError(index), errorBuffer);
    if (!target.isInPlace()) state.setDarkSignalSubtractionError(index, errorBuffer);
  }
  StepFrame::logEnd(STRAYLIGHT_DONE, perChannel, channel);
}

void errorEstimateRuns(const StepFrame& frame, const GenericLevel1bState& state, std::uint16_t index,
                       GenericMeasurement& measurement, const Generic::ChannelVector<double>& noise,
                       std::uint32_t counter, ErrorTarget& target, std::vector<const StepFrame::Cluster*>& readOut) {
  frame.readOutAt(counter, readOut);
  for (const StepFrame::Cluster* cluster : readOut) {
    const std::uint16_t e = frame.errorChannel(cluster->keyChannel);
    measurement.getSignalRun(cluster->signalChannel, cluster->end);
    StepFrame::pixels(noise, e, cluster->end);
    StepFrame::pixels(state.getDarkSignalSubtractionError(index), e, cluster->end);
    target.check(*cluster);
  }
}

void errorEstimateReadout(const StepFrame& frame, GenericMeasurement& measurement,
                          const std::vector<const StepFrame::Cluster*>& readOut,
                          const Generic::ChannelVector<double>& noise, const Generic::ChannelVector<double>& errors,
                          Generic::ChannelVector<double>& errorBuffer) {
  for (const StepFrame::Cluster* cluster : readOut) {
    const std::uint16_t e = frame.errorChannel(cluster->keyChannel);
    const double* signal = measurement.getSignalRun(cluster->signalChannel, cluster->end);
    const double* noiseRun = noise[e].data();
    const double* darkRun = errors[e].data();
    double* buffer = errorBuffer[cluster->signalChannel].data();
    relativeErrorRun(signal, noiseRun, darkRun, cluster->start, cluster->end, buffer);
  }
}

void Level1bProduct::calculateErrors(GenericLevel1bState& state, bool perChannel, std::uint16_t channel) {
  const StepFrame frame(*this, state, perChannel, channel, ERRORS_BIT);
  const std::uint32_t n = frame.getNoOfMeasurements();

  // Sized from measurement 0, so a state without measurements fails here, before anything changes.
  ErrorTarget target(frame, state.darkSignalSubtractionError,
                     state.getDarkSignalSubtractionError(0).getNoOfChannels(), ErrorTarget::AT_SIGNAL_CHANNEL, true,
                     !readoutErrorsOnly());
  std::vector<const StepFrame::Cluster*> readOut;
  readOut.reserve(frame.getClusters().size());
  std::uint32_t counter = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    counter += frame.getShortestIntegrationTime();
    const std::uint16_t index = static_cast<std::uint16_t>(i);
    GenericMeasurement& measurement = state.getGenericMeasurement(index);
    const Generic::ChannelVector<double>& noise = state.getNoiseError(index);
    errorEstimateRuns(frame, state, index, measurement, noise, counter, target, readOut);
    Generic::ChannelVector<double>& errorBuffer = target.open(i, readOut);
    // In place the buffer is the measurement's own vector, which holds the errors read at each run.
    errorEstimateReadout(frame, measurement, readOut, noise, state.getDarkSignalSubtractionError(index), errorBuffer);
    // Only the errors change: the measurement is not stored back.
    if (!target.isInPlace()) state.setDarkSignalSubtractionError(index, errorBuffer);
  }
  StepFrame::logEnd(ERRORS_DONE, perChannel, channel);
}

bool sameClusters(const StepFrame& a, const StepFrame& b) {
  const std::vector<StepFrame::Cluster>& x = a.getClusters();
  const std::vector<StepFrame::Cluster>& y = b.getClusters();
  if (x.size() != y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (x[i].index != y[i].index) return false;
  }
  return true;
}

PpgStraylightErrorsPlan::PpgStraylightErrorsPlan(Level1bProduct& product, GenericLevel1bState& state)
    : ppgFrame(product, state, false, 0, Level1bProduct::PPG_BIT),
      straylightFrame(product, state, false, 0, Level1bProduct::STRAYLIGHT_BIT),
      errorsFrame(product, state, false, 0, Level1bProduct::ERRORS_BIT),
      channels(ppgFrame.getErrorChannels()),
      ppgTarget(ppgFrame, state.darkSignalSubtractionError, channels, ErrorTarget::AT_ERROR_CHANNEL, true, false),
      straylightTarget(straylightFrame, state.darkSignalSubtractionError, channels, ErrorTarget::AT_SIGNAL_CHANNEL,
                       true, false),
      ppg{ppgFrame, product.ppgEtalon.ppgFactor, true, product.instrumentParam.ppgRelativeError},
      straylight{straylightFrame, product.instrumentParam.straylightRelativeError} {}

bool PpgStraylightErrorsPlan::fitsOneSweep() const {
  return ppgTarget.isInPlace() && straylightTarget.isInPlace() && sameClusters(ppgFrame, straylightFrame) &&
         sameClusters(ppgFrame, errorsFrame);
}

void checkPpgStraylightErrors(GenericLevel1bState& state, PpgStraylightErrorsPlan& plan) {
  std::vector<const StepFrame::Cluster*> readOut;
  readOut.reserve(plan.ppgFrame.getClusters().size());
  checkEveryReadout(state, plan.ppgFrame, PPG_CHAIN_DONE,
                    [&](std::uint16_t index, GenericMeasurement& measurement, std::uint32_t counter) {
                      ppgEtalonRuns(plan.ppg, state, index, measurement, counter, plan.ppgTarget, readOut);
                    });
  checkEveryReadout(state, plan.straylightFrame, STRAYLIGHT_DONE,
                    [&](std::uint16_t index, GenericMeasurement& measurement, std::uint32_t counter) {
                      straylightRuns(plan.straylight, state, index, measurement, counter, plan.straylightTarget,
                                     readOut);
                    });
  checkEveryReadout(state, plan.errorsFrame, ERRORS_DONE,
                    [&](std::uint16_t index, GenericMeasurement& measurement, std::uint32_t counter) {
                      errorEstimateRuns(plan.errorsFrame, state, index, measurement, state.getNoiseError(index),
                                        counter, plan.straylightTarget, readOut);
                    });
}

namespace {
// The three steps as one sweep (applyPpgStraylightErrors).
void sweepPpgStraylightErrors(GenericLevel1bState& state, PpgStraylightErrorsPlan& plan) {
  // Every check of the three steps first, in their order, with their records: the first failure and the log
  // are those of the steps one after the other, before any pixel changes.
  checkPpgStraylightErrors(state, plan);
  // A state without measurements fails here in the steps one after the other; it is not fused.
  const StepFrame& frame = plan.ppgFrame;
  std::vector<const StepFrame::Cluster*> readOut;
  readOut.reserve(frame.getClusters().size());
  std::uint32_t counter = 0;
  for (std::uint32_t i = 0; i < frame.getNoOfMeasurements(); ++i) {
    counter += frame.getShortestIntegrationTime();
    const std::uint16_t index = static_cast<std::uint16_t>(i);
    frame.readOutAt(counter, readOut);
    Generic::ChannelVector<double>& errors = plan.ppgTarget.open(i, readOut);
    GenericMeasurement& measurement = state.getGenericMeasurement(index);
    const Generic::ChannelVector<double>& noise = state.getNoiseError(index);
    ppgEtalonReadout(plan.ppg, measurement, readOut, errors, errors);
    straylightReadout(plan.straylight, measurement, readOut, errors, errors);
    errorEstimateReadout(plan.errorsFrame, measurement, readOut, noise, errors, errors);
  }
}
}  // namespace

void Level1bProduct::applyPpgStraylightErrors(GenericLevel1bState& state) {
  const std::uint32_t n = state.getNoOfMeasurements();
  // The three planned as they would be one after the other; each plan adds missing channels to
  // channelFlagWords as its step would.
  bool fused = readoutErrorsOnly() && n > 0;
  if (fused) {
    PpgStraylightErrorsPlan plan(*this, state);
    fused = plan.fitsOneSweep();
    if (fused) {
      sweepPpgStraylightErrors(state, plan);
      return;
    }
  }
  applyPpgEtalon(state, false, 0, 1);
  applyStraylight(state, false, 0);
  calculateErrors(state, false, 0);
}

}  // namespace Level1b
