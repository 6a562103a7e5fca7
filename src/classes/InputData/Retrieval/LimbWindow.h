#pragma once

#include "classes/InputData/Retrieval/FitWindow.h"

namespace InputData {

// A fit window of limb states.
class LimbWindow : public FitWindow {
 public:
  const char* getKind() const override { return "limb"; }
};

}  // namespace InputData
