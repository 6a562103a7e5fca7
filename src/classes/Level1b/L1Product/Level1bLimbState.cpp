/*
 * Makes one-channel limb state copies; a unique_ptr owns each until release, so a throwing
 * copyChannelTo leaks nothing.
 */
#include "classes/Level1b/L1Product/Level1bLimbState.h"

#include <memory>

namespace Level1b {

Level1bLimbState::~Level1bLimbState() = default;

Level1bLimbState* Level1bLimbState::newChannelState(std::uint16_t channel) const {
  std::unique_ptr<Level1bLimbState> copy(new Level1bLimbState());
  copyChannelTo(*copy, channel);
  return copy.release();
}

}  // namespace Level1b
