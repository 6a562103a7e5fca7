/*
 * Stores the key, switches and state it is given, then takes the step names from a default
 * CalibrationFlags, so both classes share one list of names.
 */
#include "classes/Level1b/Calibration/ChannelCalibrationInfo.h"

namespace Level1b {

ChannelCalibrationInfo::ChannelCalibrationInfo(std::uint16_t _channel, std::uint32_t _channelId,
                                               CalibrationFlags* _flags, GenericLevel1bState* _state)
    : channel(_channel), channelId(_channelId), flags(_flags), state(_state), ownsState(false) {
  const CalibrationFlags defaults;
  for (const auto& step : defaults.getFlagsByName()) stepsDone[step.first] = false;
}

}  // namespace Level1b
