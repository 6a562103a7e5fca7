/*
 * Binds the shared state template to nadir geolocation; all behaviour beyond construction and
 * destruction comes from Level1bState.
 */
#pragma once

#include "classes/Level1b/L1Geolocation/L1GeolocationNadir.h"
#include "classes/Level1b/L1Product/Level1bState.h"

namespace Level1b {

// A NADIR state.
class Level1bNadirState : public Level1bState<L1GeolocationNadir> {
 public:
  Level1bNadirState() = default;
  ~Level1bNadirState() override = default;
};

}  // namespace Level1b
