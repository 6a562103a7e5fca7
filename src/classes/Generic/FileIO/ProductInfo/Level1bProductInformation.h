#pragma once

#include <cstdint>
#include <vector>

#include "classes/Generic/FileIO/ProductInfo/Level1bDSD.h"
#include "classes/Generic/FileIO/ProductInfo/Level1bSPH.h"
#include "classes/Generic/FileIO/ProductInfo/MainProductHeader.h"

namespace Generic {

// The three header parts of one product file: its SPH, its MPH and its data set descriptors in file order
// (index 0 is the first descriptor after the SPH). The opened product fills them directly; later readers find
// data sets through getDsd.
class Level1bProductInformation {
 public:
  // Descriptor counts and indices are 16 bits wide: at most 65535 descriptors are addressed.
  std::uint16_t getNoOfDsds() const;
  // The descriptor at an index below getNoOfDsds(); any other index raises an assertion.
  const Level1bDSD& getDsd(std::uint16_t _idx) const;
  Level1bDSD& getDsd(std::uint16_t _idx);

  Level1bSPH sph;
  MainProductHeader mph;
  std::vector<Level1bDSD> dsdList;
};

}  // namespace Generic
