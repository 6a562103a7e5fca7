/*
 * Turns the ESM and ASM mirror angles stored in sensitivity records into sorted angle grids, and
 * interpolates per-pixel sensitivities between the records around a requested angle. A grid is
 * built first; its constructor reads the angles out of the raw record bytes, sorts them ascending
 * and keeps the sort order. That order, or its inverse, links a record's position in the data set
 * to its slot in the grid. Interpolation then expects tables laid out in grid slot order, because
 * the bracket found on the grid is used directly as table index. It writes into result arrays that
 * already have their full size.
 */
#include "classes/Level1b/L1Product/Level1bProductGrids.h"

#include <algorithm>
#include <numeric>
#include <type_traits>

#include "classes/Generic/Container/ChannelVector.h"
#include "classes/Generic/GenericException.h"
#include "classes/Level1b/Calibration/KeyDataCodec.h"
#include "classes/Level1b/L1Product/Level1bProductUnit.h"
#include "classes/Level1b/L1Product/Level1bProduct.h"

namespace Level1b {

namespace {
const Generic::UnitName& UNIT = ProductUnit::AUX_UNIT;

// Grid failures are raised without a record; the calibration-data reader logs them.
using Generic::ErrorSite;
// This site and the next carry the same text, so only the site number tells which angle varied
// fastest in the rejected data set.
const ErrorSite ASM_FASTEST_NO_GRID{0, 209, Generic::SEVERITY_ERROR, "No valid ESM/ASM angle grids in DSD ", ""};
const ErrorSite ESM_FASTEST_NO_GRID{0, 249, Generic::SEVERITY_ERROR, "No valid ESM/ASM angle grids in DSD ", ""};
// Raised when between records 0 and 1 both angles change or neither does, so that no fast axis can
// be named.
const ErrorSite UNKNOWN_GRID{0, 267, Generic::SEVERITY_ERROR, "Unknown problem in ESM/ASM angle grid in DSD ", ""};

using Generic::AssertSite;
const AssertSite NADIR_RECORDS{101, "_n > 0"};
const AssertSite LIMB_RECORDS{159, "_n > 0"};
// Our own checks of the interpolation: tables of the kind named, a grid to bracket on, tables and arrays of
// the grid's shape.
const AssertSite POLARISATION_KIND{304, "keyDataKind == 1"};
const AssertSite RADIANCE_KIND{306, "keyDataKind == 0"};
const AssertSite EMPTY_GRID{312, "_grid.size() > 0"};
const AssertSite TABLE_SLOTS{331, "table.size() == grid.size()"};
const AssertSite CHANNEL_PIXELS{335, "pixels.size() == DETECTOR_PIXELS"};
const AssertSite CHANNEL_MASK{339, "channelMask.size() >= NR_OF_CHANNELS"};

constexpr std::uint32_t OFF_ESM_ANGLE = 0;  // float  degrees, first field of every sensitivity record
constexpr std::uint32_t OFF_ASM_ANGLE = 4;  // float  degrees, limb and occultation records

[[noreturn]] void raise(const AssertSite& site) { Generic::raiseAssertion(UNIT.sourcePath, site); }

// The angle at a field of record r. The position is formed in 64 bits: 65535 records of 65544 bytes pass
// 4 GiB, and a wrapped offset would read another record's bytes.
double angleAt(const ByteBuffer& buffer, std::uint32_t recordSize, std::uint32_t r, std::uint32_t field) {
  const std::uint64_t position = static_cast<std::uint64_t>(recordSize) * r + field;
  // The end of the four-byte field is tested on the 64-bit position, before the position is
  // narrowed to the 32-bit offset used for reading.
  if (position + sizeof(float) > buffer.size()) {
    // A read past the end is reported under the codec's source path and site, not under UNIT, like
    // a failed read of a single value there.
    Generic::raiseAssertion(Generic::CodecDetail::SOURCE_PATH, Generic::CodecDetail::LINE_READ,
                            Generic::CodecDetail::EXPR_SINGLE);
  }
  std::uint32_t offset = static_cast<std::uint32_t>(position);
  return Generic::readFloat(&buffer, offset);
}

// Length of the leading run of records sharing the angle at field with record 0; records 0 and 1 are known
// to share it.
std::uint32_t leadingRun(const ByteBuffer& buffer, std::uint32_t recordSize, std::uint16_t n, std::uint32_t field) {
  const double first = angleAt(buffer, recordSize, 0, field);
  std::uint32_t k = 2;
  // The comparison is exact and stops at the first record that differs. With 12 records whose slow
  // angle first changes at record 4, k ends as 4; with n of 2 the loop does not run and k stays 2.
  for (std::uint32_t r = 2; r < n && angleAt(buffer, recordSize, r, field) == first; ++r) k = r + 1;
  return k;
}

// The per-pixel arrays a sensitivity record kind offers for interpolation, in result order.
template <typename Record>
struct SensitivityArrays;

// Polarisation records offer two arrays: mu2 goes to the first result and mu3 to the second.
template <>
struct SensitivityArrays<PolSensParamNadir> {
  static constexpr int COUNT = 2;
  static const Generic::ChannelVector<double>& get(const PolSensParamNadir& record, int k) {
    return k == 0 ? record.mu2 : record.mu3;
  }
};

// Radiance records offer one array, so the second result is never written for them.
template <>
struct SensitivityArrays<RadSensParamNadir> {
  static constexpr int COUNT = 1;
  static const Generic::ChannelVector<double>& get(const RadSensParamNadir& record, int /*k*/) {
    return record.sensitivity;
  }
};

// The interpolation indexes its tables with bracket slots through the unchecked operator[]. Equal
// sizes are what keeps those slots within the table.
void requireSlots(std::size_t tableSlots, std::size_t gridSlots) {
  if (tableSlots != gridSlots) raise(TABLE_SLOTS);
}

// Checked once per channel, so that the pixel loops run on bare pointers.
const double* pixelsOf(const Generic::ChannelVector<double>& array, std::uint16_t channel) {
  const std::vector<double>& pixels = array[channel];
  if (pixels.size() != Generic::DETECTOR_PIXELS) raise(CHANNEL_PIXELS);
  return pixels.data();
}

// The result array is not resized here: the caller must have given each selected channel
// DETECTOR_PIXELS values beforehand.
double* outputPixelsOf(Generic::ChannelVector<double>& array, std::uint16_t channel) {
  std::vector<double>& pixels = array[channel];
  if (pixels.size() != Generic::DETECTOR_PIXELS) raise(CHANNEL_PIXELS);
  return pixels.data();
}

// Both kinds of key data: the bracketing once per call, then per selected channel and array the pixel loop.
template <typename NadirRecord, typename LimbRecord>
void interpolateSensitivity(Generic::ChannelVector<double>& result1, Generic::ChannelVector<double>& result2,
                            double esmAngle, double asmAngle, const std::vector<NadirRecord>& nadirTable,
                            const std::vector<std::vector<LimbRecord>>& limbTable, const EsmAngleGrid& esmGrid,
                            const EsmAsmAngleGrid* limbGrid, const std::vector<bool>& channelMask,
                            const KeyDataPixels* pixels) {
  // Limb records are passed to the accessor written for the nadir record, which works only through
  // this base class relation.
  static_assert(std::is_base_of<NadirRecord, LimbRecord>::value, "a limb record extends its nadir record");
  typedef SensitivityArrays<NadirRecord> Arrays;
  if (channelMask.size() < Generic::NR_OF_CHANNELS) raise(CHANNEL_MASK);
  const GridBracket esm = bracketOnGrid(esmGrid.esmAngles, esmAngle);
  // Stays at zero for nadir, where no ASM angle takes part.
  GridBracket asmBracket{0, 0, 0.0};
  // A null limbGrid selects the nadir case, and asmAngle and limbTable are then ignored. Otherwise
  // nadirTable is ignored, and limbTable is indexed by ESM slot first and ASM slot second.
  if (limbGrid == nullptr) {
    requireSlots(nadirTable.size(), esmGrid.esmAngles.size());
  } else {
    asmBracket = bracketOnGrid(limbGrid->asmAngles, asmAngle);
    requireSlots(limbTable.size(), esmGrid.esmAngles.size());
    // Each row is checked, since rows are separate vectors and could differ in length.
    for (const std::vector<LimbRecord>& row : limbTable) requireSlots(row.size(), limbGrid->asmAngles.size());
  }
  // Index k is the array number in SensitivityArrays, so the order here must match the order used
  // there.
  Generic::ChannelVector<double>* results[2] = {&result1, &result2};
  // Ranges are half-open: the first pixel is included, the second is not. This single range stands
  // in when the caller names no pixels.
  const std::vector<std::pair<std::uint16_t, std::uint16_t>> everyPixel{{0, Generic::DETECTOR_PIXELS}};
  for (std::uint16_t c = 0; c < Generic::NR_OF_CHANNELS; ++c) {
    // Channels that are not selected keep whatever the results held before, and so do pixels
    // outside the ranges.
    if (!channelMask[c]) continue;
    const std::vector<std::pair<std::uint16_t, std::uint16_t>>& ranges =
        pixels == nullptr ? everyPixel : pixels->ranges[c];
    for (int k = 0; k < Arrays::COUNT; ++k) {
      double* out = outputPixelsOf(*results[k], c);
      if (limbGrid == nullptr) {
        const double* lo = pixelsOf(Arrays::get(nadirTable[esm.lo], k), c);
        const double* hi = pixelsOf(Arrays::get(nadirTable[esm.hi], k), c);
        const double w = esm.weight;
        for (const auto& range : ranges) {
          // A range reaching past the detector is cut at its last pixel, and one that starts
          // beyond it gives an empty loop.
          const std::size_t end = std::min<std::size_t>(range.second, Generic::DETECTOR_PIXELS);
          // Linear between the two records: values 2 and 4 with weight 0.25 give 2.5. A weight
          // below 0 or above 1 continues the same line outside the grid.
          for (std::size_t p = range.first; p < end; ++p) out[p] = lo[p] + (hi[p] - lo[p]) * w;
        }
      } else {
        // The ESM bracket picks two rows, and the ASM bracket picks two records in each, giving
        // the four corners around the requested angles. In the pointer names the first part is the
        // ESM side, the second the ASM side.
        const std::vector<LimbRecord>& rowLo = limbTable[esm.lo];
        const std::vector<LimbRecord>& rowHi = limbTable[esm.hi];
        const double* loLo = pixelsOf(Arrays::get(rowLo[asmBracket.lo], k), c);
        const double* loHi = pixelsOf(Arrays::get(rowLo[asmBracket.hi], k), c);
        const double* hiLo = pixelsOf(Arrays::get(rowHi[asmBracket.lo], k), c);
        const double* hiHi = pixelsOf(Arrays::get(rowHi[asmBracket.hi], k), c);
        const double wA = asmBracket.weight;
        const double wE = esm.weight;
        for (const auto& range : ranges) {
          const std::size_t end = std::min<std::size_t>(range.second, Generic::DETECTOR_PIXELS);
          for (std::size_t p = range.first; p < end; ++p) {
            // Interpolates along ASM within each row, then along ESM between the two rows. Corners
            // 1 and 3 with wA 0.5 give tLo 2, corners 5 and 7 give tHi 6, and wE 0.25 then yields
            // 3.
            const double tLo = loLo[p] + (loHi[p] - loLo[p]) * wA;
            const double tHi = hiLo[p] + (hiHi[p] - hiLo[p]) * wA;
            out[p] = tLo + (tHi - tLo) * wE;
          }
        }
      }
    }
  }
}
}  // namespace

// Sorts values ascending and leaves in order[k] the former index of the value now at slot k. For
// 30, 10, 20 the values become 10, 20, 30 and order becomes 1, 2, 0. The count is held in 16 bits,
// which suits grids built from a 16-bit number of records.
void sortWithPermutation(std::vector<double>& values, std::vector<std::uint32_t>& order) {
  const std::uint16_t n = static_cast<std::uint16_t>(values.size());
  order.resize(n);
  std::iota(order.begin(), order.end(), 0u);
  if (n <= 1) return;
  // Stable, so equal angles keep their data set order; values are never NaN (the codec reads NaN as 0).
  std::stable_sort(order.begin(), order.end(),
                   [&values](std::uint32_t a, std::uint32_t b) { return values[a] < values[b]; });
  // The copy is needed because writing the sorted values in place would overwrite some that later
  // slots still have to read.
  const std::vector<double> unsorted(values.begin(), values.begin() + n);
  for (std::uint16_t k = 0; k < n; ++k) values[k] = unsorted[order[k]];
}

// Nadir case: each record contributes one ESM angle, and repeated angles stay as separate slots.
// The grid therefore has n slots, and esmOrder holds record numbers.
EsmAngleGrid::EsmAngleGrid(const Level1bProduct* /*product*/, const ByteBuffer& buffer, std::uint32_t recordSize,
                           std::uint16_t n, const std::string& /*dataSetName*/) {
  if (n == 0) raise(NADIR_RECORDS);
  esmAngles.resize(n);
  for (std::uint16_t i = 0; i < n; ++i) esmAngles[i] = angleAt(buffer, recordSize, i, OFF_ESM_ANGLE);
  sortWithPermutation(esmAngles, esmOrder);
}

// Recovers the two axes of a limb or occultation grid whose records are stored row by row, with
// one angle running fast and the other constant within a row. Records 0 and 1 show which angle is
// the fast one. At least two rows of two records are needed, so a single record always ends in an
// exception.
EsmAsmAngleGrid::EsmAsmAngleGrid(const Level1bProduct* /*product*/, const ByteBuffer& buffer,
                                 std::uint32_t recordSize, std::uint16_t n, const std::string& dataSetName) {
  if (n == 0) raise(LIMB_RECORDS);
  const double esm0 = angleAt(buffer, recordSize, 0, OFF_ESM_ANGLE);
  const double asm0 = angleAt(buffer, recordSize, 0, OFF_ASM_ANGLE);
  const double esm1 = angleAt(buffer, recordSize, 1, OFF_ESM_ANGLE);
  const double asm1 = angleAt(buffer, recordSize, 1, OFF_ASM_ANGLE);
  // The fast axis runs along the first row (or column); the slow axis is sampled at every k-th record.
  std::uint32_t fastField = 0;
  std::uint32_t slowField = 0;
  // Exactly one angle may change from record 0 to record 1, and that one is the fast axis. The
  // other is then known to be equal in both records, which leadingRun relies on.
  if (esm0 != esm1 && asm0 == asm1) {
    esmFastest = true;
    fastField = OFF_ESM_ANGLE;
    slowField = OFF_ASM_ANGLE;
  } else if (esm0 == esm1 && asm0 != asm1) {
    esmFastest = false;
    fastField = OFF_ASM_ANGLE;
    slowField = OFF_ESM_ANGLE;
  } else {
    Generic::raiseInvalidL1File(UNIT, UNKNOWN_GRID, dataSetName);
  }
  // The slow angle stays constant for one whole row, so its leading run is the row length.
  const std::uint32_t k = leadingRun(buffer, recordSize, n, slowField);
  // A run over all records means the slow angle never changes and there is no second axis; a
  // remainder means the last row is incomplete. With 12 records, k of 4 gives three rows, while k
  // of 5 or 12 is rejected.
  if (k == n || n % k != 0)
    Generic::raiseInvalidL1File(UNIT, esmFastest ? ESM_FASTEST_NO_GRID : ASM_FASTEST_NO_GRID, dataSetName);
  std::vector<double> fast(k);
  // The first row supplies the whole fast axis. For k of 4 and n of 12 these are records 0 to 3,
  // while the slow axis comes from records 0, 4 and 8.
  for (std::uint32_t r = 0; r < k; ++r) fast[r] = angleAt(buffer, recordSize, r, fastField);
  std::vector<double> slow(n / k);
  for (std::uint32_t j = 0; j < n / k; ++j) slow[j] = angleAt(buffer, recordSize, j * k, slowField);
  esmAngles = esmFastest ? fast : slow;
  asmAngles = esmFastest ? slow : fast;
  // The axes are sorted separately, so both orders hold positions along their own axis, not record
  // numbers. The record at fast position f and slow position s is s * k + f.
  sortWithPermutation(esmAngles, esmOrder);
  sortWithPermutation(asmAngles, asmOrder);
}

// Finds the two neighbouring slots around x and the weight of the upper one. The grid must be
// ascending. On 10, 20, 40 an x of 25 gives slots 1 and 2 with weight 0.25.
GridBracket bracketOnGrid(const std::vector<double>& _grid, double x) {
  const std::size_t m = _grid.size();
  if (m == 0) raise(EMPTY_GRID);
  // A single angle has no neighbour, so its values apply unchanged for every x.
  if (m == 1) return GridBracket{0, 0, 0.0};
  std::size_t c = static_cast<std::size_t>(std::lower_bound(_grid.begin(), _grid.end(), x) - _grid.begin());
  // Keeps both slots inside the grid when x lies outside it, so the end interval is extrapolated.
  // On 10, 20, 40 an x of 5 gives weight -0.5 on slots 0 and 1, and 50 gives 1.5 on slots 1 and 2.
  c = std::min(std::max<std::size_t>(c, 1), m - 1);
  const double below = _grid[c - 1];
  const double above = _grid[c];
  // Repeated angles: the lower slot's values, not a division by zero.
  const double weight = above == below ? 0.0 : (x - below) / (above - below);
  return GridBracket{c - 1, c, weight};
}

namespace GridDetail {
// Inverts the order from sortWithPermutation: the result tells, for each original position, the
// slot it was sorted to. An order of 1, 2, 0 gives 2, 0, 1. Each index must occur exactly once, or
// some slots would be left at 0 or overwritten.
std::vector<std::uint32_t> slotsOf(const std::vector<std::uint32_t>& order) {
  std::vector<std::uint32_t> slots(order.size());
  for (std::uint32_t k = 0; k < order.size(); ++k) slots[order[k]] = k;
  return slots;
}
}  // namespace GridDetail

// Polarisation data for all pixels: the null pixel selection makes the full overload use the whole
// detector.
void Level1bProduct::interpolateKeyData(Generic::ChannelVector<double>& result1,
                                        Generic::ChannelVector<double>& result2, double esmAngle, double asmAngle,
                                        const std::vector<PolSensParamNadir>& nadirTable,
                                        const std::vector<std::vector<PolSensParamLimb>>& limbTable,
                                        const EsmAngleGrid& esmGrid, const EsmAsmAngleGrid* limbGrid,
                                        int keyDataKind) const {
  interpolateKeyData(result1, result2, esmAngle, asmAngle, nadirTable, limbTable, esmGrid, limbGrid, keyDataKind,
                     nullptr);
}

// Fills result1 from mu2 and result2 from mu3 for the channels set in channelMask, which is not an
// argument. A null pixels pointer means every pixel.
void Level1bProduct::interpolateKeyData(Generic::ChannelVector<double>& result1,
                                        Generic::ChannelVector<double>& result2, double esmAngle, double asmAngle,
                                        const std::vector<PolSensParamNadir>& nadirTable,
                                        const std::vector<std::vector<PolSensParamLimb>>& limbTable,
                                        const EsmAngleGrid& esmGrid, const EsmAsmAngleGrid* limbGrid,
                                        int keyDataKind, const KeyDataPixels* pixels) const {
  // The table type already fixes the kind, so the argument must agree with it; a mismatch raises
  // before any result is changed.
  if (keyDataKind != POLARISATION_KEY_DATA) raise(POLARISATION_KIND);
  interpolateSensitivity(result1, result2, esmAngle, asmAngle, nadirTable, limbTable, esmGrid, limbGrid, channelMask,
                         pixels);
}

// Radiance data for all pixels, forwarded in the same way as the polarisation overload.
void Level1bProduct::interpolateKeyData(Generic::ChannelVector<double>& result1,
                                        Generic::ChannelVector<double>& result2, double esmAngle, double asmAngle,
                                        const std::vector<RadSensParamNadir>& nadirTable,
                                        const std::vector<std::vector<RadSensParamLimb>>& limbTable,
                                        const EsmAngleGrid& esmGrid, const EsmAsmAngleGrid* limbGrid,
                                        int keyDataKind) const {
  interpolateKeyData(result1, result2, esmAngle, asmAngle, nadirTable, limbTable, esmGrid, limbGrid, keyDataKind,
                     nullptr);
}

// Only result1 is filled here. The second result is still accepted, which keeps the argument list
// the same as for polarisation data, but it is left as it was.
void Level1bProduct::interpolateKeyData(Generic::ChannelVector<double>& result1,
                                        Generic::ChannelVector<double>& result2, double esmAngle, double asmAngle,
                                        const std::vector<RadSensParamNadir>& nadirTable,
                                        const std::vector<std::vector<RadSensParamLimb>>& limbTable,
                                        const EsmAngleGrid& esmGrid, const EsmAsmAngleGrid* limbGrid,
                                        int keyDataKind, const KeyDataPixels* pixels) const {
  if (keyDataKind != RADIANCE_KEY_DATA) raise(RADIANCE_KIND);
  interpolateSensitivity(result1, result2, esmAngle, asmAngle, nadirTable, limbTable, esmGrid, limbGrid, channelMask,
                         pixels);
}

}  // namespace Level1b
