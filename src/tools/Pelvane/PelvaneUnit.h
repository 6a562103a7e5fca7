#pragma once

#include "utilities/General/Util.h"

// Who the files of the tool's entry unit Pelvane are in its texts: main and the run it drives.
namespace PelvaneUnit {

constexpr Generic::UnitName UNIT{"Tools.Pelvane", "$Revision: 8248 $_", "src/tools/Pelvane/Pelvane"};

}  // namespace PelvaneUnit
