#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "classes/Generic/Container/ChannelVector.h"
#include "utilities/General/Util.h"

namespace Level1b {

class Level1bProduct;

// Sorts values ascending, stably, and sets order so that order[k] is the position before sorting of the
// value now at position k.
void sortWithPermutation(std::vector<double>& values, std::vector<std::uint32_t>& order);

// The ESM angles of a nadir sensitivity data set, ascending; esmOrder[k] is the data set position of the
// record (or grid row) of esmAngles[k]. Repeated angles stay repeated.
class EsmAngleGrid {
 public:
  // Empty.
  EsmAngleGrid() = default;
  // From the leading float of each of the n records of size recordSize in the data set's buffer. n = 0
  // raises Generic::AssertException. The product and the name take no part: the two grids are built alike.
  EsmAngleGrid(const Level1bProduct* product, const ByteBuffer& buffer, std::uint32_t recordSize, std::uint16_t n,
               const std::string& dataSetName);
  EsmAngleGrid(const Level1bProduct& product, const ByteBuffer& buffer, std::uint32_t recordSize, std::uint16_t n,
               const std::string& dataSetName)
      : EsmAngleGrid(&product, buffer, recordSize, n, dataSetName) {}

  std::vector<double> esmAngles;  // degrees
  std::vector<std::uint32_t> esmOrder;
};

// The ESM x ASM grid of a limb or occultation sensitivity data set, stored row by row with one angle varying
// fastest. Extends the ESM grid, so it serves wherever an ESM grid is expected.
class EsmAsmAngleGrid : public EsmAngleGrid {
 public:
  // Empty.
  EsmAsmAngleGrid() = default;
  // From the ESM (byte 0) and ASM (byte 4) floats of the n records. n = 0 raises Generic::AssertException, a
  // single record the codec's bounds assertion; records that form no grid raise
  // Generic::InvalidL1FileException naming dataSetName. The product takes no part.
  EsmAsmAngleGrid(const Level1bProduct* product, const ByteBuffer& buffer, std::uint32_t recordSize, std::uint16_t n,
                  const std::string& dataSetName);
  EsmAsmAngleGrid(const Level1bProduct& product, const ByteBuffer& buffer, std::uint32_t recordSize, std::uint16_t n,
                  const std::string& dataSetName)
      : EsmAsmAngleGrid(&product, buffer, recordSize, n, dataSetName) {}

  std::vector<double> asmAngles;  // degrees
  std::vector<std::uint32_t> asmOrder;
  bool esmFastest = false;  // true: the ESM angle varies fastest in data set order
};

// The two grid slots around a value and the weight of the upper one: lo = c - 1, hi = c with c the number
// of grid values below x, clamped to 1 .. m - 1. A grid of one value gives slot 0 twice, and equal
// bracketing values give the lower slot; both with weight 0.
struct GridBracket {
  std::size_t lo;
  std::size_t hi;
  double weight;
};
GridBracket bracketOnGrid(const std::vector<double>& grid, double x);

// Pixel ranges [first, end) of each channel's sensitivity arrays that a caller of
// Level1bProduct::interpolateKeyData needs; ranges may overlap, and a range past the detector is cut at it.
struct KeyDataPixels {
  std::vector<std::pair<std::uint16_t, std::uint16_t>> ranges[Generic::NR_OF_CHANNELS];
};

// What the sensitivity tables handed to Level1bProduct::interpolateKeyData hold.
constexpr int RADIANCE_KEY_DATA = 0;
constexpr int POLARISATION_KEY_DATA = 1;

namespace GridDetail {
// Data set position to table slot.
std::vector<std::uint32_t> slotsOf(const std::vector<std::uint32_t>& order);
}  // namespace GridDetail

// Fills a one-dimensional table from the data set the grid was built from: slot k receives the record at
// data set position esmOrder[k]. Each record is decoded once, in data set order; the table is replaced only
// when every record has been decoded.
template <typename Record>
void fillTable(const EsmAngleGrid& grid, const ByteBuffer& buffer, std::vector<Record>& table) {
  const std::vector<std::uint32_t> slots = GridDetail::slotsOf(grid.esmOrder);
  std::vector<Record> filled(slots.size());
  std::uint32_t offset = 0;
  for (const std::uint32_t slot : slots) filled[slot].read(buffer, offset);
  table.swap(filled);
}

// Fills a two-dimensional table [ESM slot][ASM slot] the same way, following the data set's row structure.
template <typename Record>
void fillTable(const EsmAsmAngleGrid& grid, const ByteBuffer& buffer, std::vector<std::vector<Record>>& table) {
  const std::vector<std::uint32_t> esmSlots = GridDetail::slotsOf(grid.esmOrder);
  const std::vector<std::uint32_t> asmSlots = GridDetail::slotsOf(grid.asmOrder);
  const std::size_t nEsm = esmSlots.size();
  const std::size_t nAsm = asmSlots.size();
  std::vector<std::vector<Record>> filled(nEsm, std::vector<Record>(nAsm));
  std::uint32_t offset = 0;
  for (std::size_t r = 0; r < nEsm * nAsm; ++r) {
    const std::size_t esmPosition = grid.esmFastest ? r % nEsm : r / nAsm;
    const std::size_t asmPosition = grid.esmFastest ? r / nEsm : r % nAsm;
    filled[esmSlots[esmPosition]][asmSlots[asmPosition]].read(buffer, offset);
  }
  table.swap(filled);
}

}  // namespace Level1b
