/*
 * Gives index-checked access to the descriptor list, with getNoOfDsds as the one bound that both
 * getDsd overloads test.
 */
#include "classes/Generic/FileIO/ProductInfo/Level1bProductInformation.h"

#include "utilities/General/Util.h"

namespace Generic {

namespace {
const char* const SOURCE_PATH = "src/classes/Generic/FileIO/ProductInfo/Level1bProductInformation";

const AssertSite INDEX_CONST{71, "_idx < getNoOfDsds()"};
const AssertSite INDEX_WRITABLE{77, "_idx < getNoOfDsds()"};
}  // namespace

// The cast keeps the low 16 bits: a list of 70000 entries would count as 4464, so the list has to
// stay within 65535 entries.
std::uint16_t Level1bProductInformation::getNoOfDsds() const { return static_cast<std::uint16_t>(dsdList.size()); }

const Level1bDSD& Level1bProductInformation::getDsd(std::uint16_t _idx) const {
  if (!(_idx < getNoOfDsds())) raiseAssertion(SOURCE_PATH, INDEX_CONST.line, INDEX_CONST.expression);
  return dsdList[_idx];
}

Level1bDSD& Level1bProductInformation::getDsd(std::uint16_t _idx) {
  if (!(_idx < getNoOfDsds())) raiseAssertion(SOURCE_PATH, INDEX_WRITABLE.line, INDEX_WRITABLE.expression);
  return dsdList[_idx];
}

}  // namespace Generic
