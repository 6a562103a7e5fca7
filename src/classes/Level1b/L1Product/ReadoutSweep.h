#pragma once

#include <cstdint>
#include <vector>

#include "classes/Generic/Container/ChannelVector.h"
#include "classes/Level1b/L1Product/GenericLevel1bState.h"
#include "classes/Level1b/L1Product/StepFrame.h"

namespace Level1b {

class GenericMeasurement;
class Level1bProduct;

// The PPG or etalon step, the straylight step and the error estimate one readout at a time. Each step's own
// loop calls them, and so do the sweeps that take each readout through several steps in one pass
// (Level1bProduct::applyPpgStraylightErrors and applyDarkAndErrorChain). A step's Runs function picks the
// clusters read out with a readout counter and makes the step's checks on them, cluster by cluster in plan
// order, replacing readOut; its Readout function then calibrates those runs. errors is the measurement's error
// vector the step reads, at the error channel; errorBuffer is where it writes (in place, the same vector).

// What the PPG or etalon step reads besides the readouts, for one call.
struct PpgEtalonPlan {
  const StepFrame& frame;
  const Generic::ChannelVector<double>& factors;  // PPG or etalon, by key-data channel
  bool isPpg;
  double relativeError;  // of the PPG factors; 0 for the etalon
};
void ppgEtalonRuns(const PpgEtalonPlan& plan, const GenericLevel1bState& state, std::uint16_t index,
                   GenericMeasurement& measurement, std::uint32_t counter, ErrorTarget& target,
                   std::vector<const StepFrame::Cluster*>& readOut);
void ppgEtalonReadout(const PpgEtalonPlan& plan, GenericMeasurement& measurement,
                      const std::vector<const StepFrame::Cluster*>& readOut,
                      const Generic::ChannelVector<double>& errors, Generic::ChannelVector<double>& errorBuffer);

// What the straylight step reads besides the readouts, for one call.
struct StraylightPlan {
  const StepFrame& frame;
  double relativeError;
};
void straylightRuns(const StraylightPlan& plan, const GenericLevel1bState& state, std::uint16_t index,
                    GenericMeasurement& measurement, std::uint32_t counter, ErrorTarget& target,
                    std::vector<const StepFrame::Cluster*>& readOut);
void straylightReadout(const StraylightPlan& plan, GenericMeasurement& measurement,
                       const std::vector<const StepFrame::Cluster*>& readOut,
                       const Generic::ChannelVector<double>& errors, Generic::ChannelVector<double>& errorBuffer);

// The error estimate; noise holds the measurement's noise errors, read at the error channel.
void errorEstimateRuns(const StepFrame& frame, const GenericLevel1bState& state, std::uint16_t index,
                       GenericMeasurement& measurement, const Generic::ChannelVector<double>& noise,
                       std::uint32_t counter, ErrorTarget& target, std::vector<const StepFrame::Cluster*>& readOut);
void errorEstimateReadout(const StepFrame& frame, GenericMeasurement& measurement,
                          const std::vector<const StepFrame::Cluster*>& readOut,
                          const Generic::ChannelVector<double>& noise, const Generic::ChannelVector<double>& errors,
                          Generic::ChannelVector<double>& errorBuffer);

// A step's checks on every readout of a state, in order, then its end record: once its checks have passed
// nothing can fail, so the record stands where the step would write it. runs(index, measurement, counter)
// makes the checks of one readout.
template <typename Runs>
void checkEveryReadout(GenericLevel1bState& state, const StepFrame& frame, const char* done, Runs runs) {
  std::uint32_t counter = 0;
  for (std::uint32_t i = 0; i < frame.getNoOfMeasurements(); ++i) {
    counter += frame.getShortestIntegrationTime();
    const std::uint16_t index = static_cast<std::uint16_t>(i);
    runs(index, state.getGenericMeasurement(index), counter);
  }
  StepFrame::logEnd(done, false, 0);
}

// The PPG step (kind 1), the straylight step and the error estimate planned on a state (perChannel false) as
// each plans itself: each frame adds missing channels to channelFlagWords as its step would. The error
// targets are those of the PPG and the straylight step without carrying; the error estimate writes as the
// straylight step does.
struct PpgStraylightErrorsPlan {
  PpgStraylightErrorsPlan(Level1bProduct& product, GenericLevel1bState& state);
  PpgStraylightErrorsPlan(const PpgStraylightErrorsPlan&) = delete;
  PpgStraylightErrorsPlan& operator=(const PpgStraylightErrorsPlan&) = delete;

  // The three calibrate the same clusters and write the state's error vectors in place: each readout can go
  // through the three in one pass.
  bool fitsOneSweep() const;

  const StepFrame ppgFrame;
  const StepFrame straylightFrame;
  const StepFrame errorsFrame;
  const std::uint16_t channels;  // of the error vectors
  ErrorTarget ppgTarget;
  ErrorTarget straylightTarget;
  const PpgEtalonPlan ppg;
  const StraylightPlan straylight;
};

// The two frames plan the same clusters.
bool sameClusters(const StepFrame& a, const StepFrame& b);
// Every check of the three steps on the state, step by step over all readouts, in their order, each step's
// end record after its checks.
void checkPpgStraylightErrors(GenericLevel1bState& state, PpgStraylightErrorsPlan& plan);

}  // namespace Level1b
