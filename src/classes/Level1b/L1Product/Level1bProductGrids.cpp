#include "classes/Level1b/L1Product/Level1bProductGrids.h"

#include <algorithm>
#include <numeric>

#include "classes/Generic/GenericException.h"
#include "classes/Level1b/Calibration/KeyDataCodec.h"

namespace Level1b {

namespace {
const Generic::UnitName UNIT{"Level1b.L1Product.Level1bProductAux", "$Revision: 8100 $_",
                             "src/classes/Level1b/L1Product/Level1bProductAux"};

// Grid failures are raised without a record; the calibration-data reader logs them.
using Generic::ErrorSite;
const ErrorSite ASM_FASTEST_NO_GRID{0, 209, Generic::SEVERITY_ERROR, "No valid ESM/ASM angle grids in DSD ", ""};
const ErrorSite ESM_FASTEST_NO_GRID{0, 249, Generic::SEVERITY_ERROR, "No valid ESM/ASM angle grids in DSD ", ""};
const ErrorSite UNKNOWN_GRID{0, 267, Generic::SEVERITY_ERROR, "Unknown problem in ESM/ASM angle grid in DSD ", ""};

using Generic::AssertSite;
const AssertSite NADIR_RECORDS{101, "_n > 0"};
const AssertSite LIMB_RECORDS{159, "_n > 0"};
// Our own checks of the interpolation: a grid to bracket on, tables and arrays of the grid's shape.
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
  if (position + sizeof(float) > buffer.size()) {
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
  for (std::uint32_t r = 2; r < n && angleAt(buffer, recordSize, r, field) == first; ++r) k = r + 1;
  return k;
}
}  // namespace

void sortWithPermutation(std::vector<double>& values, std::vector<std::uint32_t>& order) {
  const std::uint16_t n = static_cast<std::uint16_t>(values.size());
  order.resize(n);
  std::iota(order.begin(), order.end(), 0u);
  if (n <= 1) return;
  // Stable, so equal angles keep their data set order; values are never NaN (the codec reads NaN as 0).
  std::stable_sort(order.begin(), order.end(),
                   [&values](std::uint32_t a, std::uint32_t b) { return values[a] < values[b]; });
  const std::vector<double> unsorted(values.begin(), values.begin() + n);
  for (std::uint16_t k = 0; k < n; ++k) values[k] = unsorted[order[k]];
}

EsmAngleGrid::EsmAngleGrid(const ByteBuffer& buffer, std::uint32_t recordSize, std::uint16_t n) {
  if (n == 0) raise(NADIR_RECORDS);
  esmAngles.resize(n);
  for (std::uint16_t i = 0; i < n; ++i) esmAngles[i] = angleAt(buffer, recordSize, i, OFF_ESM_ANGLE);
  sortWithPermutation(esmAngles, esmOrder);
}

EsmAsmAngleGrid::EsmAsmAngleGrid(const ByteBuffer& buffer, std::uint32_t recordSize, std::uint16_t n,
                                 const std::string& dataSetName) {
  if (n == 0) raise(LIMB_RECORDS);
  const double esm0 = angleAt(buffer, recordSize, 0, OFF_ESM_ANGLE);
  const double asm0 = angleAt(buffer, recordSize, 0, OFF_ASM_ANGLE);
  const double esm1 = angleAt(buffer, recordSize, 1, OFF_ESM_ANGLE);
  const double asm1 = angleAt(buffer, recordSize, 1, OFF_ASM_ANGLE);
  // The fast axis runs along the first row (or column); the slow axis is sampled at every k-th record.
  std::uint32_t fastField = 0;
  std::uint32_t slowField = 0;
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
  const std::uint32_t k = leadingRun(buffer, recordSize, n, slowField);
  if (k == n || n % k != 0)
    Generic::raiseInvalidL1File(UNIT, esmFastest ? ESM_FASTEST_NO_GRID : ASM_FASTEST_NO_GRID, dataSetName);
  std::vector<double> fast(k);
  for (std::uint32_t r = 0; r < k; ++r) fast[r] = angleAt(buffer, recordSize, r, fastField);
  std::vector<double> slow(n / k);
  for (std::uint32_t j = 0; j < n / k; ++j) slow[j] = angleAt(buffer, recordSize, j * k, slowField);
  esmAngles = esmFastest ? fast : slow;
  asmAngles = esmFastest ? slow : fast;
  sortWithPermutation(esmAngles, esmOrder);
  sortWithPermutation(asmAngles, asmOrder);
}

GridBracket bracketOnGrid(const std::vector<double>& _grid, double x) {
  const std::size_t m = _grid.size();
  if (m == 0) raise(EMPTY_GRID);
  if (m == 1) return GridBracket{0, 0, 0.0};
  std::size_t c = static_cast<std::size_t>(std::lower_bound(_grid.begin(), _grid.end(), x) - _grid.begin());
  c = std::min(std::max<std::size_t>(c, 1), m - 1);
  const double below = _grid[c - 1];
  const double above = _grid[c];
  // Repeated angles: the lower slot's values, not a division by zero.
  const double weight = above == below ? 0.0 : (x - below) / (above - below);
  return GridBracket{c - 1, c, weight};
}

namespace GridDetail {
std::vector<std::uint32_t> slotsOf(const std::vector<std::uint32_t>& order) {
  std::vector<std::uint32_t> slots(order.size());
  for (std::uint32_t k = 0; k < order.size(); ++k) slots[order[k]] = k;
  return slots;
}

void raiseShortChannel() { raise(CHANNEL_PIXELS); }
void raiseShortChannelMask() { raise(CHANNEL_MASK); }

void requireSlots(std::size_t tableSlots, std::size_t gridSlots) {
  if (tableSlots != gridSlots) raise(TABLE_SLOTS);
}
}  // namespace GridDetail

}  // namespace Level1b
