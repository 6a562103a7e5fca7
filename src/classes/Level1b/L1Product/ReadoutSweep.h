#pragma once

#include <cstdint>
#include <vector>

#include "classes/Generic/Container/ChannelVector.h"
#include "classes/Level1b/L1Product/StepFrame.h"

namespace Level1b {

class GenericLevel1bState;
class GenericMeasurement;
class Level1bProduct;

// The PPG step (kind 1), the straylight step and the error estimate one readout at a time, for the sweeps that
// calibrate each readout in one pass (Level1bProduct::applyPpgStraylightErrors and applyDarkAndErrorChain).

// The two frames plan the same clusters.
bool sameClusters(const StepFrame& a, const StepFrame& b);
// Every check of the three steps on a state (perChannel false), step by step over all measurements, in their
// order, each step's end record after its checks; target is the error target of the PPG step, in place.
void checkPpgStraylightErrors(const Level1bProduct& product, GenericLevel1bState& state, const StepFrame& frame,
                              ErrorTarget& target);
// The three on the runs read out in one measurement, after their checks: noise holds the measurement's noise
// errors, errors is its error vector, read and written at the error channel.
void ppgStraylightErrorsReadout(const Level1bProduct& product, GenericMeasurement& measurement,
                                const StepFrame& frame, const std::vector<const StepFrame::Cluster*>& readOut,
                                const Generic::ChannelVector<double>& noise, Generic::ChannelVector<double>& errors);

}  // namespace Level1b
