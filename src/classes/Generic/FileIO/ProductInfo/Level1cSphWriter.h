#pragma once

#include "classes/Generic/FileIO/ProductInfo/Level1bSPH.h"
#include "utilities/General/Util.h"

namespace Generic {

// Writes the SPH text of a level-1c product from sph into the first 697 bytes of the buffer. The level-1c
// tool's product calls it with its m_objSphNew whenever it writes the output headers; its assertions carry
// that writer's source path. COMP_DARK_STATES and INCOMP_DARK_STATES are always written as 0, and a quality
// still NOT_SET ends the write with an assertion.
void writeLevel1cSph(const Level1bSPH& sph, ByteBuffer* buffer);

}  // namespace Generic
