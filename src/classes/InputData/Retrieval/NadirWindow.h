#pragma once

#include "classes/InputData/Retrieval/FitWindow.h"

namespace InputData {

// A fit window of nadir states.
class NadirWindow : public FitWindow {};

}  // namespace InputData
