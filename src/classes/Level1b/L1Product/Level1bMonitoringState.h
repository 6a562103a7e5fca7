/*
 * Binds the shared state template to calibration geolocation, adding nothing of its own but a
 * defaulted constructor and destructor.
 */
#pragma once

#include "classes/Level1b/L1Geolocation/L1GeolocationCalibration.h"
#include "classes/Level1b/L1Product/Level1bState.h"

namespace Level1b {

// A MONITORING state.
class Level1bMonitoringState : public Level1bState<L1GeolocationCalibration> {
 public:
  Level1bMonitoringState() = default;
  ~Level1bMonitoringState() override = default;
};

}  // namespace Level1b
