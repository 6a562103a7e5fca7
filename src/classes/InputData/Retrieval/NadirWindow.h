#pragma once

#include "classes/InputData/Retrieval/FitWindow.h"

namespace InputData {

// A fit window of nadir states.
class NadirWindow : public FitWindow {
 public:
  const char* getKind() const override { return "nadir"; }
};

}  // namespace InputData
