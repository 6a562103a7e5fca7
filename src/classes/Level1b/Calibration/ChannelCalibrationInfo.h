#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "classes/InputData/Retrieval/CalibrationFlags.h"

namespace Level1b {

class GenericLevel1bState;

// One calibration entry of one channel and one flag word. The entry owns neither its switches nor its
// state: the product keeps both alive.
class ChannelCalibrationInfo {
 public:
  // Step name to done; strings order as their bytes, like the names of the switches.
  typedef std::map<std::string, bool> StepMap;

  // Every step name of the calibration switches, not done; no state copy of its own.
  ChannelCalibrationInfo(std::uint16_t _channel, std::uint32_t _channelId, CalibrationFlags* _flags,
                         GenericLevel1bState* _state);

  std::uint16_t channel;    // 0-based
  std::uint32_t channelId;  // channel | flag word << 16, the entry's key
  CalibrationFlags* flags;
  StepMap stepsDone;
  GenericLevel1bState* state;
  bool ownsState;  // state is a one-channel copy made for this entry
};

}  // namespace Level1b
