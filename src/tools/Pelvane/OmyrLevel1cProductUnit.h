#pragma once

#include "utilities/General/Util.h"

// Who the files of the unit OmyrLevel1cProduct are in its texts, whichever file holds an operation.
namespace OmyrLevel1cProductUnit {

constexpr Generic::UnitName UNIT{"Tools.Pelvane.OmyrLevel1cProduct", "$Revision: 8253 $_",
                                 "src/tools/Pelvane/OmyrLevel1cProduct"};

// Raised by the writer's dispatchers and by the pass records when a state is not of the kind expected.
constexpr Generic::AssertSite CURRENT_STATE_CHECK{2371, "pState != 0"};

}  // namespace OmyrLevel1cProductUnit
