#pragma once

#include "utilities/General/Util.h"

// Who the files of the unit OmyrLevel1cProduct are in its texts, whichever file holds an operation.
namespace OmyrLevel1cProductUnit {

constexpr Generic::UnitName UNIT{"Tools.Pelvane.OmyrLevel1cProduct", "$Revision: 8253 $_",
                                 "src/tools/Pelvane/OmyrLevel1cProduct"};

}  // namespace OmyrLevel1cProductUnit
