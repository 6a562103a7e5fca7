#pragma once

#include <cstdint>

#include "classes/Level1b/L1Geolocation/L1GeolocationLimb.h"
#include "classes/Level1b/L1Product/Level1bState.h"

namespace Level1b {

// A LIMB or OCCULTATION state.
class Level1bLimbState : public Level1bState<L1GeolocationLimb> {
 public:
  Level1bLimbState() = default;
  ~Level1bLimbState() override;

  // A one-channel copy of this state (copyChannelTo on a new empty state). Owning: caller deletes.
  Level1bLimbState* newChannelState(std::uint16_t channel) const;
};

}  // namespace Level1b
