#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "classes/Generic/Container/ChannelVector.h"
#include "classes/Level1b/Calibration/PolSensParamNadir.h"
#include "classes/Level1b/Calibration/RadSensParamNadir.h"
#include "utilities/General/Util.h"

namespace Level1b {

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
  // raises Generic::AssertException.
  EsmAngleGrid(const ByteBuffer& buffer, std::uint32_t recordSize, std::uint16_t n);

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
  // Generic::InvalidL1FileException naming dataSetName.
  EsmAsmAngleGrid(const ByteBuffer& buffer, std::uint32_t recordSize, std::uint16_t n, const std::string& dataSetName);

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

namespace GridDetail {
// Data set position to table slot.
std::vector<std::uint32_t> slotsOf(const std::vector<std::uint32_t>& order);
// Generic::AssertException when a table and its grid disagree, an array is not a channel of 1024 pixels,
// or the channel mask has fewer than 8 entries.
void requireSlots(std::size_t tableSlots, std::size_t gridSlots);
[[noreturn]] void raiseShortChannel();
[[noreturn]] void raiseShortChannelMask();
}  // namespace GridDetail

// The per-pixel arrays a sensitivity record kind offers for interpolation, in result order.
template <typename Record>
struct SensitivityArrays;

template <>
struct SensitivityArrays<PolSensParamNadir> {
  static constexpr int COUNT = 2;
  static const Generic::ChannelVector<double>& get(const PolSensParamNadir& record, int k) {
    return k == 0 ? record.mu2 : record.mu3;
  }
};

template <>
struct SensitivityArrays<RadSensParamNadir> {
  static constexpr int COUNT = 1;
  static const Generic::ChannelVector<double>& get(const RadSensParamNadir& record, int /*k*/) {
    return record.sensitivity;
  }
};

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

namespace GridDetail {
inline const double* pixelsOf(const Generic::ChannelVector<double>& array, std::uint16_t channel) {
  const std::vector<double>& pixels = array[channel];
  if (pixels.size() != Generic::DETECTOR_PIXELS) raiseShortChannel();
  return pixels.data();
}

inline double* outputPixelsOf(Generic::ChannelVector<double>& array, std::uint16_t channel) {
  std::vector<double>& pixels = array[channel];
  if (pixels.size() != Generic::DETECTOR_PIXELS) raiseShortChannel();
  return pixels.data();
}
}  // namespace GridDetail

// The sensitivity arrays at the given mirror angles, for the channels set in channelMask (index = channel
// - 1); other channels of the results stay as they are. Without limbGrid: linear in ESM over nadirTable on
// esmGrid; with it: bilinear over limbTable, first along ASM, then along ESM. Result 1 takes mu2 or the
// radiance sensitivity, result 2 mu3 (untouched for radiance). The bracketing is done once per call.
template <typename NadirRecord, typename LimbRecord>
void interpolateSensitivity(Generic::ChannelVector<double>& result1, Generic::ChannelVector<double>& result2,
                            double esmAngle, double asmAngle, const std::vector<NadirRecord>& nadirTable,
                            const std::vector<std::vector<LimbRecord>>& limbTable, const EsmAngleGrid& esmGrid,
                            const EsmAsmAngleGrid* limbGrid, const std::vector<bool>& channelMask) {
  static_assert(std::is_base_of<NadirRecord, LimbRecord>::value, "a limb record extends its nadir record");
  typedef SensitivityArrays<NadirRecord> Arrays;
  if (channelMask.size() < Generic::NR_OF_CHANNELS) GridDetail::raiseShortChannelMask();
  const GridBracket esm = bracketOnGrid(esmGrid.esmAngles, esmAngle);
  GridBracket asmBracket{0, 0, 0.0};
  if (limbGrid == nullptr) {
    GridDetail::requireSlots(nadirTable.size(), esmGrid.esmAngles.size());
  } else {
    asmBracket = bracketOnGrid(limbGrid->asmAngles, asmAngle);
    GridDetail::requireSlots(limbTable.size(), esmGrid.esmAngles.size());
    for (const std::vector<LimbRecord>& row : limbTable)
      GridDetail::requireSlots(row.size(), limbGrid->asmAngles.size());
  }
  Generic::ChannelVector<double>* results[2] = {&result1, &result2};
  for (std::uint16_t c = 0; c < Generic::NR_OF_CHANNELS; ++c) {
    if (!channelMask[c]) continue;
    for (int k = 0; k < Arrays::COUNT; ++k) {
      double* out = GridDetail::outputPixelsOf(*results[k], c);
      if (limbGrid == nullptr) {
        const double* lo = GridDetail::pixelsOf(Arrays::get(nadirTable[esm.lo], k), c);
        const double* hi = GridDetail::pixelsOf(Arrays::get(nadirTable[esm.hi], k), c);
        const double w = esm.weight;
        for (std::size_t p = 0; p < Generic::DETECTOR_PIXELS; ++p) out[p] = lo[p] + (hi[p] - lo[p]) * w;
      } else {
        const std::vector<LimbRecord>& rowLo = limbTable[esm.lo];
        const std::vector<LimbRecord>& rowHi = limbTable[esm.hi];
        const double* loLo = GridDetail::pixelsOf(Arrays::get(rowLo[asmBracket.lo], k), c);
        const double* loHi = GridDetail::pixelsOf(Arrays::get(rowLo[asmBracket.hi], k), c);
        const double* hiLo = GridDetail::pixelsOf(Arrays::get(rowHi[asmBracket.lo], k), c);
        const double* hiHi = GridDetail::pixelsOf(Arrays::get(rowHi[asmBracket.hi], k), c);
        const double wA = asmBracket.weight;
        const double wE = esm.weight;
        for (std::size_t p = 0; p < Generic::DETECTOR_PIXELS; ++p) {
          const double tLo = loLo[p] + (loHi[p] - loLo[p]) * wA;
          const double tHi = hiLo[p] + (hiHi[p] - hiLo[p]) * wA;
          out[p] = tLo + (tHi - tLo) * wE;
        }
      }
    }
  }
}

}  // namespace Level1b
