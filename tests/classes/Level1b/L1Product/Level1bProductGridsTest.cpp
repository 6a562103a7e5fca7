/*
 * Checks the path from raw sensitivity records to interpolated detector arrays, with the records
 * built as bytes in memory. A grid constructor reads the angles, sorts them and remembers which
 * record each slot comes from; fillTable then places the records by that order, and
 * interpolateKeyData combines grid and table. A table therefore has to be filled through the grid
 * that was built from the same bytes. Cell values are chosen so that expected results follow by
 * hand from the angles. Refusals are compared by their complete message text, which includes a
 * source position, so moving the asserting code changes the expected strings.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "classes/Generic/GenericException.h"
#include "classes/Level1b/Calibration/PolSensParamLimb.h"
#include "classes/Level1b/Calibration/RadSensParamLimb.h"
#include "classes/Level1b/L1Product/Level1bProduct.h"
#include "classes/Level1b/L1Product/Level1bProductGrids.h"
#include "support/ExpectThrown.h"
#include "support/RecordBytes.h"

using Generic::ChannelVector;
typedef Level1b::Level1bProduct::EsmAngleGrid EsmAngleGrid;
typedef Level1b::Level1bProduct::EsmAsmAngleGrid EsmAsmAngleGrid;
using Level1b::PolSensParamLimb;
using Level1b::PolSensParamNadir;
using Level1b::RadSensParamLimb;
using Level1b::RadSensParamNadir;
using PelvaneTest::expectThrown;
using PelvaneTest::putFloat;

namespace {

// Start of the location in assertion messages; a test appends the position and the failed
// condition. The same string also forms the middle of the error number of a refused grid, after
// the revision text.
const std::string AUX = "src/classes/Level1b/L1Product/Level1bProductAux_";
// Blank-padded to 28 characters. The refusal messages end with the name exactly as it was passed
// in, so the padding is part of the expected text.
const std::string NAME = "RAD_SENS_LIMB               ";
const std::string NADIR_NAME = "RAD_SENS_NADIR              ";
// The grids take the product they belong to but read nothing from it.
const Level1b::Level1bProduct PRODUCT;
// interpolateKeyData takes a nadir table and a limb table in one call. These empty ones fill the
// argument that the chosen grid does not use, and their element type still has to be of the same
// kind, radiance or polarisation, as the table in use.
const std::vector<std::vector<RadSensParamLimb>> NO_LIMB_TABLE;
const std::vector<RadSensParamNadir> NO_NADIR_TABLE;
const std::vector<std::vector<PolSensParamLimb>> NO_POL_LIMB_TABLE;

// Fills every cell of an array of 8 x 1024 floats starting at offset.
void putArray(ByteBuffer& bytes, std::size_t offset, float value) {
  // The array takes 8 x 1024 x 4 = 32768 bytes, so the caller's buffer must reach at least to
  // offset + 32768.
  for (std::size_t cell = 0; cell < 8 * 1024; ++cell) putFloat(bytes, offset + 4 * cell, value);
}

// RAD_SENS_NADIR records with the given ESM angles and every sensitivity cell of record r set to values[r].
ByteBuffer radNadir(const std::vector<float>& angles, const std::vector<float>& values) {
  // A record is one float angle followed by one array: 4 + 32768 = 32772 bytes. Both lists are
  // indexed by record without a check, so values needs at least as many entries as angles.
  ByteBuffer bytes(angles.size() * 32772, 0);
  for (std::size_t r = 0; r < angles.size(); ++r) {
    putFloat(bytes, 32772 * r, angles[r]);
    putArray(bytes, 32772 * r + 4, values[r]);
  }
  return bytes;
}

// POL_SENS_NADIR records: mu2 of record r is values[r], mu3 ten times it.
ByteBuffer polNadir(const std::vector<float>& angles, const std::vector<float>& values) {
  // Two arrays follow the angle: 4 + 2 x 32768 = 65540 bytes. The second one, mu3, therefore
  // starts at 4 + 32768 = 32772 within the record.
  ByteBuffer bytes(angles.size() * 65540, 0);
  for (std::size_t r = 0; r < angles.size(); ++r) {
    putFloat(bytes, 65540 * r, angles[r]);
    putArray(bytes, 65540 * r + 4, values[r]);
    putArray(bytes, 65540 * r + 32772, 10 * values[r]);
  }
  return bytes;
}

typedef std::vector<std::pair<float, float>> AnglePairs;  // (ESM, ASM) per record, in data set order

// RAD_SENS_LIMB records with the given angle pairs; every sensitivity cell holds 10 ESM + ASM, a plane
// that bilinear interpolation reproduces exactly.
ByteBuffer radLimb(const AnglePairs& angles) {
  // Two float angles precede the array, which makes 8 + 32768 = 32776 bytes a record. The pair (3,
  // 7) fills its array with 10 x 3 + 7 = 37, so a cell value tells which record it came from.
  ByteBuffer bytes(angles.size() * 32776, 0);
  for (std::size_t r = 0; r < angles.size(); ++r) {
    putFloat(bytes, 32776 * r, angles[r].first);
    putFloat(bytes, 32776 * r + 4, angles[r].second);
    putArray(bytes, 32776 * r + 8, 10 * angles[r].first + angles[r].second);
  }
  return bytes;
}

// POL_SENS_LIMB records with the given angle pairs: mu2 holds the plane 10 ESM + ASM, mu3 ten times it.
ByteBuffer polLimb(const AnglePairs& angles) {
  // The record holds two angles and two arrays, 8 + 2 x 32768 = 65544 bytes, with mu3 starting at
  // 8 + 32768 = 32776.
  ByteBuffer bytes(angles.size() * 65544, 0);
  for (std::size_t r = 0; r < angles.size(); ++r) {
    const float plane = 10 * angles[r].first + angles[r].second;
    putFloat(bytes, 65544 * r, angles[r].first);
    putFloat(bytes, 65544 * r + 4, angles[r].second);
    putArray(bytes, 65544 * r + 8, plane);
    putArray(bytes, 65544 * r + 32776, 10 * plane);
  }
  return bytes;
}

// ESM-fastest and ASM-fastest orders of the same unsorted grid: ESM 3, 1, 2 and ASM 7, 5.
const AnglePairs ESM_FASTEST = {{3, 7}, {1, 7}, {2, 7}, {3, 5}, {1, 5}, {2, 5}};
// Holds the same six pairs as the list above, so both must give identical slots although the
// record behind a slot differs. ESM 1 with ASM 5 is record 4 when ESM runs fastest (1 + 3 x 1) and
// record 3 when ASM does (2 x 1 + 1).
const AnglePairs ASM_FASTEST = {{3, 7}, {3, 5}, {1, 7}, {1, 5}, {2, 7}, {2, 5}};

// Builds grid and table from one buffer and hands the grid back through the reference, because the
// tests need both. The record count comes from the buffer size, so the buffer must hold whole
// 32776-byte records, at most 65535 of them.
std::vector<std::vector<RadSensParamLimb>> limbTable(const ByteBuffer& bytes, EsmAsmAngleGrid& grid) {
  grid = EsmAsmAngleGrid(PRODUCT, bytes, 32776, static_cast<std::uint16_t>(bytes.size() / 32776), NAME);
  std::vector<std::vector<RadSensParamLimb>> table;
  Level1b::fillTable(grid, bytes, table);
  return table;
}

}  // namespace

// The permutation answers where a sorted value stood before: order[k] is the original index of the
// value now at k. Sorting 30, 10, 20 gives 10, 20, 30 with order 1, 2, 0. Equal values must keep
// their original sequence, because that decides which of two records with the same angle gets the
// lower slot.
TEST(SortWithPermutation, SortsStablyAndRemembersPositions) {
  struct Case {
    const char* name;
    std::vector<double> values;
    std::vector<double> sorted;
    std::vector<std::uint32_t> order;
  };
  const Case cases[] = {
      // Eighteen equal angles between two others: more than an unstable sort keeps in order.
      {"eighteen equal angles",
       {25, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 5},
       {5, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 25},
       {19, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 0}},
      {"unsorted", {30, 10, 20}, {10, 20, 30}, {1, 2, 0}},
      {"equal angles keep their order", {10, 10, 20}, {10, 10, 20}, {0, 1, 2}},
      {"equal angles after sorting", {5, 1, 5, 1, -2}, {-2, 1, 1, 5, 5}, {4, 1, 3, 0, 2}},
      {"one value", {7}, {7}, {0}},
      {"none", {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> values = c.values;
    // Seven stale entries go in to prove that the sort replaces the old content and length. The
    // empty case must come back with an empty order, and the case of twenty values with twenty
    // entries.
    std::vector<std::uint32_t> order{99, 98, 97, 96, 95, 94, 93};
    Level1b::sortWithPermutation(values, order);
    EXPECT_EQ(c.sorted, values);
    EXPECT_EQ(c.order, order);
    // The same sort as the product's own operation.
    std::vector<double> productValues = c.values;
    std::vector<std::uint32_t> productOrder;
    Level1b::Level1bProduct::sortWithPermutation(productValues, productOrder);
    EXPECT_EQ(c.sorted, productValues);
    EXPECT_EQ(c.order, productOrder);
  }
}

TEST(EsmAngleGrid, OrdersTheRecordsByAngle) {
  const ByteBuffer bytes = radNadir({30, 10, 20}, {3, 1, 2});
  const EsmAngleGrid grid(PRODUCT, bytes, 32772, 3, NADIR_NAME);
  EXPECT_EQ((std::vector<double>{10, 20, 30}), grid.esmAngles);
  EXPECT_EQ((std::vector<std::uint32_t>{1, 2, 0}), grid.esmOrder);
  // The table starts with five entries for three records, so fillTable also has to shorten it.
  std::vector<RadSensParamNadir> table(5);
  Level1b::fillTable(grid, bytes, table);
  // Slot 0 holds record 1, slot 1 record 2, slot 2 record 0.
  ASSERT_EQ(3u, table.size());
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(grid.esmAngles[k], table[k].esmAngle);
    // Record r was filled with 3, 1, 2 for the angles 30, 10, 20, so slot k must hold 1 + k.
    // Reading the last cell of the last channel shows that the record was decoded to its end.
    EXPECT_EQ(1.0 + k, table[k].sensitivity[7][1023]);
  }
}

// With no records and an empty buffer, the count check must fail first; otherwise the message
// would be that of the codec's bounds check.
TEST(EsmAngleGrid, NoRecordsIsAnAssertion) {
  expectThrown<Generic::AssertException>([] { EsmAngleGrid(nullptr, ByteBuffer(), 32772, 0, NADIR_NAME); },
                                         AUX + "101: failed assertion `_n > 0'");
}

// The flag esmFastest tells which angle changes from one record to the next; the other one changes
// after a full run of the first. It affects how a slot is turned into a record index, but the
// sorted angles, both orders and the filled table must not depend on it.
TEST(EsmAsmAngleGrid, BothFastAxesGiveTheSameSlots) {
  struct Case {
    const char* name;
    AnglePairs angles;
    bool esmFastest;
    std::vector<std::uint32_t> esmOrder;
    std::vector<std::uint32_t> asmOrder;
  };
  // ESM values in file order 3, 1, 2 and ASM values 7, 5 in both orders.
  const Case cases[] = {
      {"ESM fastest", ESM_FASTEST, true, {1, 2, 0}, {1, 0}},
      {"ASM fastest", ASM_FASTEST, false, {1, 2, 0}, {1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EsmAsmAngleGrid grid;
    const std::vector<std::vector<RadSensParamLimb>> table = limbTable(radLimb(c.angles), grid);
    EXPECT_EQ(c.esmFastest, grid.esmFastest);
    EXPECT_EQ((std::vector<double>{1, 2, 3}), grid.esmAngles);
    EXPECT_EQ((std::vector<double>{5, 7}), grid.asmAngles);
    EXPECT_EQ(c.esmOrder, grid.esmOrder);
    EXPECT_EQ(c.asmOrder, grid.asmOrder);
    ASSERT_EQ(3u, table.size());
    for (std::size_t p = 0; p < 3; ++p) {
      ASSERT_EQ(2u, table[p].size());
      for (std::size_t q = 0; q < 2; ++q) {
        SCOPED_TRACE(testing::Message() << "slot " << p << "," << q);
        EXPECT_EQ(grid.esmAngles[p], table[p][q].esmAngle);
        EXPECT_EQ(grid.asmAngles[q], table[p][q].asmAngle);
        // The comparison can be exact because the plane takes small whole numbers, at most 10 x 3
        // + 7 = 37, which float and double both hold without rounding.
        EXPECT_EQ(10 * grid.esmAngles[p] + grid.asmAngles[q], table[p][q].sensitivity[4][512]);
      }
    }
  }
}

// Here the angles are already ascending, so slot and file position agree. With rows of three ESM
// values, record 4 has ESM index 4 mod 3 = 1 and ASM index 4 / 3 = 1, which is slot [1][1] with
// the angles 2 and 7.
TEST(EsmAsmAngleGrid, SortedSixRecordsPutRecord4InSlot11) {
  EsmAsmAngleGrid grid;
  const auto table = limbTable(radLimb({{1, 5}, {2, 5}, {3, 5}, {1, 7}, {2, 7}, {3, 7}}), grid);
  EXPECT_TRUE(grid.esmFastest);
  EXPECT_EQ(2.0, table[1][1].esmAngle);
  EXPECT_EQ(7.0, table[1][1].asmAngle);
}

// Records 0 and 1 decide which refusal is expected. If ESM alone changes, a bad row layout ends in
// 249; if ASM alone changes, a bad column layout ends in 209; if neither or both change, no fast
// axis can be told and 267 results. A grid needs at least two values on both axes and a count that
// fills its rows: five records in rows of two leave one over, and a single row of three has just
// one ASM value.
TEST(EsmAsmAngleGrid, RecordsThatFormNoGridAreRefusedByName) {
  struct Case {
    const char* name;
    AnglePairs angles;
    int line;
    const char* description;
  };
  const Case cases[] = {
      {"five records in rows of two",
       {{1, 5}, {2, 5}, {1, 7}, {2, 7}, {1, 9}},
       249,
       "No valid ESM/ASM angle grids in DSD "},
      {"one row of three", {{1, 5}, {2, 5}, {3, 5}}, 249, "No valid ESM/ASM angle grids in DSD "},
      {"three records in columns of two", {{1, 5}, {1, 7}, {2, 5}}, 209, "No valid ESM/ASM angle grids in DSD "},
      {"one column of two", {{1, 5}, {1, 7}}, 209, "No valid ESM/ASM angle grids in DSD "},
      {"same angles in records 0 and 1",
       {{1, 5}, {1, 5}, {2, 7}, {2, 7}},
       267,
       "Unknown problem in ESM/ASM angle grid in DSD "},
      {"both angles change", {{1, 5}, {2, 7}, {3, 9}, {4, 11}}, 267, "Unknown problem in ESM/ASM angle grid in DSD "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ByteBuffer bytes = radLimb(c.angles);
    const Generic::GenericException e = expectThrown<Generic::InvalidL1FileException>(
        [&] { EsmAsmAngleGrid(PRODUCT, bytes, 32776, static_cast<std::uint16_t>(c.angles.size()), NAME); },
        c.description + NAME);
    EXPECT_EQ("Level1b.L1Product.Level1bProductAux", e.getSubsystem());
    // The error number joins the revision text, the source path and the position. It has to be
    // adapted when either the revision or the position of the throwing code changes.
    EXPECT_EQ("$Revision: 8100 $_" + AUX + std::to_string(c.line), e.getErrNum());
    EXPECT_EQ(3, e.getSeverity());
    EXPECT_EQ("", e.getAction());
  }
}

TEST(EsmAsmAngleGrid, NoRecordOrOneRecordIsAnAssertion) {
  expectThrown<Generic::AssertException>([] { EsmAsmAngleGrid(nullptr, ByteBuffer(), 32776, 0, NAME); },
                                         AUX + "159: failed assertion `_n > 0'");
  // Record 1 does not exist: the codec's bounds check.
  const ByteBuffer one = radLimb({{1, 5}});
  // The buffer is 32776 bytes long, so any field of record 1 would start at or beyond its end. The
  // count check lets one record through, and the offset check of the codec is what stops the
  // construction.
  expectThrown<Generic::AssertException>(
      [&] { EsmAsmAngleGrid(PRODUCT, one, 32776, 1, NAME); },
      "src/utilities/General/Util_352: failed assertion `_offset + sizeof(DataType) <= _buffer->size()'");
}

// A bracket names two neighbouring slots and the share of the upper one. Outside the grid the
// outermost interval is extended, so the weight leaves the range 0 to 1: for 40 on 10, 20, 30 it
// is (40 - 20) / 10 = 2. Where both slots carry the same angle, or there is a single slot, the
// quotient would divide by zero, and the weight is 0 instead, which selects the lower slot.
TEST(GridBracket, BracketsInsideAndExtrapolatesOutside) {
  struct Case {
    const char* name;
    std::vector<double> grid;
    double x;
    std::size_t lo;
    std::size_t hi;
    double weight;  // (x - g[lo]) / (g[hi] - g[lo])
  };
  const Case cases[] = {
      {"between", {10, 20, 30}, 15, 0, 1, 0.5},
      {"at an inner point: the interval below", {10, 20, 30}, 20, 0, 1, 1.0},
      {"at the first point", {10, 20, 30}, 10, 0, 1, 0.0},
      {"below the grid", {10, 20, 30}, 5, 0, 1, -0.5},
      {"above the grid", {10, 20, 30}, 40, 1, 2, 2.0},
      {"one point", {10}, 99, 0, 0, 0.0},
      {"repeated angles: the lower slot", {10, 10, 20}, 10, 0, 1, 0.0},
      {"repeated angles below", {10, 10, 20}, 5, 0, 1, 0.0},
      {"after repeated angles", {10, 10, 20}, 15, 1, 2, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Level1b::GridBracket bracket = Level1b::bracketOnGrid(c.grid, c.x);
    EXPECT_EQ(c.lo, bracket.lo);
    EXPECT_EQ(c.hi, bracket.hi);
    // Exact equality works because the expected weights are multiples of one half.
    EXPECT_EQ(c.weight, bracket.weight);
  }
}

TEST(InterpolateKeyData, LinearInEsmForNadir) {
  // Angles 30, 10, 20 in file order with values 3, 1, 2: the grid 10, 20, 30 carries 1, 2, 3.
  const ByteBuffer bytes = radNadir({30, 10, 20}, {3, 1, 2});
  const EsmAngleGrid grid(PRODUCT, bytes, 32772, 3, NADIR_NAME);
  std::vector<RadSensParamNadir> table;
  Level1b::fillTable(grid, bytes, table);
  struct Case {
    double esm;
    double expected;
  };
  // Angles off the grid continue the nearest interval. ESM 5 has weight -0.5 between the values 1
  // and 2, giving 0.5; ESM 40 has weight 2 between 2 and 3, giving 4.
  const Case cases[] = {{15, 1.5}, {5, 0.5}, {40, 4.0}, {10, 1.0}, {20, 2.0}, {30, 3.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.esm);
    ChannelVector<double> result1(8);
    ChannelVector<double> result2(8);
    result2[0][0] = -7.0;
    // The ASM angle of 99 must have no effect, since a nadir grid has no ASM axis and the ASM grid
    // pointer is null. The last argument selects the kind of data: 0 for radiance, 1 for
    // polarisation.
    PRODUCT.interpolateKeyData(result1, result2, c.esm, 99.0, table, NO_LIMB_TABLE, grid, nullptr, 0);
    EXPECT_EQ(c.expected, result1[0][0]);
    EXPECT_EQ(c.expected, result1[7][1023]);
    EXPECT_EQ(-7.0, result2[0][0]);  // radiance leaves result 2 alone
  }
}

TEST(InterpolateKeyData, PolarisationFillsMu2AndMu3) {
  const ByteBuffer bytes = polNadir({20, 10}, {2, 1});
  // The grid needs the record size to step from angle to angle. The name passed is the radiance
  // one although the records hold polarisation data, and the result does not depend on it.
  const EsmAngleGrid grid(PRODUCT, bytes, 65540, 2, NADIR_NAME);
  std::vector<PolSensParamNadir> table;
  Level1b::fillTable(grid, bytes, table);
  ChannelVector<double> mu2(8);
  ChannelVector<double> mu3(8);
  PRODUCT.interpolateKeyData(mu2, mu3, 12.5, 0.0, table, NO_POL_LIMB_TABLE, grid, nullptr, 1);
  EXPECT_EQ(1.25, mu2[2][100]);  // 1 + (2 - 1) x 0.25
  EXPECT_EQ(12.5, mu3[2][100]);  // 10 + (20 - 10) x 0.25
}

// Shows how degenerate brackets act on table values. A single record gives its value at any angle.
// With the angles 10, 10, 20 and the values 1, 2, 3, an angle of 10 or less takes slot 0 without
// extrapolation, while 15 lies between slots 1 and 2 and gives 2 + (3 - 2) x 0.5 = 2.5.
TEST(InterpolateKeyData, OneRecordOrRepeatedAnglesTakeASlotsValues) {
  struct Case {
    const char* name;
    std::vector<float> angles;
    std::vector<float> values;
    double esm;
    double expected;
  };
  const Case cases[] = {
      {"one record, below", {10}, {4}, -50, 4.0},
      {"one record, above", {10}, {4}, 50, 4.0},
      {"repeated angles at the repeated value", {10, 10, 20}, {1, 2, 3}, 10, 1.0},
      {"repeated angles below the grid", {10, 10, 20}, {1, 2, 3}, 0, 1.0},
      {"after repeated angles", {10, 10, 20}, {1, 2, 3}, 15, 2.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ByteBuffer bytes = radNadir(c.angles, c.values);
    const EsmAngleGrid grid(PRODUCT, bytes, 32772, static_cast<std::uint16_t>(c.angles.size()), NADIR_NAME);
    std::vector<RadSensParamNadir> table;
    Level1b::fillTable(grid, bytes, table);
    ChannelVector<double> result1(8);
    ChannelVector<double> result2(8);
    PRODUCT.interpolateKeyData(result1, result2, c.esm, 0.0, table, NO_LIMB_TABLE, grid, nullptr, 0);
    EXPECT_EQ(c.expected, result1[5][5]);
  }
}

TEST(InterpolateKeyData, BilinearForLimbInEitherFastAxisOrder) {
  struct Case {
    double esm;
    double asmAngle;
    double expected;  // the plane 10 ESM + ASM
  };
  // The points lie inside a cell, on grid corners and beyond both ends of the axes. Extrapolation
  // keeps to the plane as well: ESM 4 with ASM 8 gives 10 x 4 + 8 = 48.
  const Case cases[] = {
      {1.5, 6.0, 21.0}, {2.0, 7.0, 27.0}, {1.0, 5.0, 15.0}, {2.5, 5.5, 30.5}, {4.0, 8.0, 48.0}, {0.0, 4.0, 4.0},
  };
  for (const AnglePairs* angles : {&ESM_FASTEST, &ASM_FASTEST}) {
    EsmAsmAngleGrid grid;
    const std::vector<std::vector<RadSensParamLimb>> table = limbTable(radLimb(*angles), grid);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "esmFastest " << grid.esmFastest << " at " << c.esm << "," << c.asmAngle);
      ChannelVector<double> result1(8);
      ChannelVector<double> result2(8);
      // The same grid goes in twice, first as the ESM axis and then, by pointer, as the ASM axis.
      // The non-null pointer goes with the limb table, and the nadir table stays empty.
      PRODUCT.interpolateKeyData(result1, result2, c.esm, c.asmAngle, NO_NADIR_TABLE, table, grid, &grid, 0);
      EXPECT_DOUBLE_EQ(c.expected, result1[0][0]);
      EXPECT_DOUBLE_EQ(c.expected, result1[7][1023]);
    }
  }
}

TEST(InterpolateKeyData, PolarisationLimbFillsMu2AndMu3Bilinearly) {
  const ByteBuffer bytes = polLimb(ASM_FASTEST);
  // This data set name comes with the limb record type: limb and occultation records share one
  // layout, so the same table type serves both.
  const EsmAsmAngleGrid grid(PRODUCT, bytes, 65544, 6, "POL_SENS_OCC                ");
  std::vector<std::vector<PolSensParamLimb>> table;
  Level1b::fillTable(grid, bytes, table);
  const std::vector<PolSensParamNadir> noNadir;
  ChannelVector<double> mu2(8);
  ChannelVector<double> mu3(8);
  PRODUCT.interpolateKeyData(mu2, mu3, 2.5, 6.5, noNadir, table, grid, &grid, 1);
  EXPECT_DOUBLE_EQ(31.5, mu2[6][700]);   // 10 x 2.5 + 6.5
  EXPECT_DOUBLE_EQ(315.0, mu3[6][700]);  // ten times the plane
}

TEST(InterpolateKeyData, OnlyTheChannelsOfTheProductsMaskChange) {
  const ByteBuffer bytes = radNadir({10, 20}, {1, 2});
  const EsmAngleGrid grid(PRODUCT, bytes, 32772, 2, NADIR_NAME);
  std::vector<RadSensParamNadir> table;
  Level1b::fillTable(grid, bytes, table);
  // A separate product is needed here because the shared PRODUCT is constant and has its default
  // mask.
  Level1b::Level1bProduct product;
  product.channelMask.assign(8, false);
  product.channelMask[3] = true;  // channel index 3, that is channel 4
  ChannelVector<double> result1(8);
  ChannelVector<double> result2(8);
  // The result is sized and marked beforehand, so that a channel outside the mask shows both that
  // it was not written and that it kept its 1024 pixels.
  for (std::uint16_t c = 0; c < 8; ++c) result1[c].assign(1024, -1.0);
  product.interpolateKeyData(result1, result2, 15.0, 0.0, table, NO_LIMB_TABLE, grid, nullptr, 0);
  for (std::uint16_t c = 0; c < 8; ++c) {
    SCOPED_TRACE(c);
    const double expected = c == 3 ? 1.5 : -1.0;
    EXPECT_EQ(expected, result1[c][0]);
    EXPECT_EQ(expected, result1[c][1023]);
  }
}

// Given pixels: only they change, overlapping ranges included, a range past the detector is cut at it, and
// the whole call's checks stay, also for a channel without ranges.
TEST(InterpolateKeyData, OnlyTheGivenPixelsChange) {
  const ByteBuffer bytes = radNadir({10, 20}, {1, 2});
  const EsmAngleGrid grid(PRODUCT, bytes, 32772, 2, NADIR_NAME);
  std::vector<RadSensParamNadir> table;
  Level1b::fillTable(grid, bytes, table);
  Level1b::KeyDataPixels pixels;
  // The ranges exclude their end: 2 to 4 and 3 to 6 together cover pixels 2, 3, 4 and 5. Pixel 3
  // lies in both and must still get 1.5, so computing it twice may not add anything up.
  pixels.ranges[0] = {{2, 4}, {3, 6}};
  // Cut at 1024, this range covers pixels 1020 to 1023. The comparison below starts at pixel 1019
  // to show the untouched neighbour.
  pixels.ranges[7] = {{1020, 1030}};
  ChannelVector<double> result1(8);
  ChannelVector<double> result2(8);
  for (std::uint16_t c = 0; c < 8; ++c) result1[c].assign(1024, -1.0);
  PRODUCT.interpolateKeyData(result1, result2, 15.0, 0.0, table, NO_LIMB_TABLE, grid, nullptr, 0, &pixels);
  const std::vector<double> channel0 = {-1, -1, 1.5, 1.5, 1.5, 1.5, -1};
  EXPECT_EQ(channel0, std::vector<double>(result1[0].begin(), result1[0].begin() + 7));
  EXPECT_EQ(-1.0, result1[0][1023]);
  EXPECT_EQ(std::vector<double>(1024, -1.0), result1[3]);
  EXPECT_EQ((std::vector<double>{-1, 1.5, 1.5, 1.5, 1.5}), std::vector<double>(result1[7].begin() + 1019, result1[7].end()));

  ChannelVector<double> shortChannels(8);
  // Channel 2 has no ranges in pixels, yet its wrong length must still be refused. The size check
  // thus covers the selected channels, not just the ranges to be written.
  shortChannels[2].resize(1000);
  expectThrown<Generic::AssertException>(
      [&] {
        PRODUCT.interpolateKeyData(shortChannels, shortChannels, 15.0, 0.0, table, NO_LIMB_TABLE, grid, nullptr, 0,
                                   &pixels);
      },
      AUX + "335: failed assertion `pixels.size() == DETECTOR_PIXELS'");
}

TEST(InterpolateKeyData, RefusesWhatCannotBeInterpolated) {
  const ByteBuffer bytes = radNadir({10, 20}, {1, 2});
  const EsmAngleGrid grid(PRODUCT, bytes, 32772, 2, NADIR_NAME);
  std::vector<RadSensParamNadir> table;
  Level1b::fillTable(grid, bytes, table);
  // The prepared inputs break one condition at a time: a table one entry short of its grid, a
  // polarisation table of the matching length 2, and results or a mask of the wrong size. The
  // wrong kind is thus the sole reason for the second case to fail.
  const std::vector<RadSensParamNadir> shortTable(table.begin(), table.begin() + 1);
  const std::vector<PolSensParamNadir> polTable(2);
  ChannelVector<double> result(8);
  ChannelVector<double> oneChannel(1);
  ChannelVector<double> shortChannels(8);
  shortChannels[2].resize(1000);
  Level1b::Level1bProduct sevenChannels;
  sevenChannels.channelMask.assign(7, true);
  struct Case {
    const char* name;
    // The calls capture the locals by reference and run in the loop below, so what they use must
    // stay alive and unchanged until then.
    std::function<void()> call;
    std::string description;
  };
  const Case cases[] = {
      {"radiance tables named polarisation",
       [&] { PRODUCT.interpolateKeyData(result, result, 15.0, 0.0, table, NO_LIMB_TABLE, grid, nullptr, 1); },
       AUX + "306: failed assertion `keyDataKind == 0'"},
      {"polarisation tables named radiance",
       [&] { PRODUCT.interpolateKeyData(result, result, 15.0, 0.0, polTable, NO_POL_LIMB_TABLE, grid, nullptr, 0); },
       AUX + "304: failed assertion `keyDataKind == 1'"},
      {"no data set: empty grid and table",
       [&] {
         // A default-constructed grid stands for a data set that the product does not contain. Its
         // size of 0 is refused before any bracket is looked up.
         PRODUCT.interpolateKeyData(result, result, 15.0, 0.0, NO_NADIR_TABLE, NO_LIMB_TABLE, EsmAngleGrid(), nullptr,
                                    0);
       },
       AUX + "312: failed assertion `_grid.size() > 0'"},
      {"table shorter than its grid",
       [&] { PRODUCT.interpolateKeyData(result, result, 15.0, 0.0, shortTable, NO_LIMB_TABLE, grid, nullptr, 0); },
       AUX + "331: failed assertion `table.size() == grid.size()'"},
      {"result of one channel",
       [&] { PRODUCT.interpolateKeyData(oneChannel, oneChannel, 15.0, 0.0, table, NO_LIMB_TABLE, grid, nullptr, 0); },
       "src/classes/Generic/Container/ChannelVector_128: failed assertion `_idx < this->size()'"},
      {"result channel of 1000 pixels",
       [&] {
         PRODUCT.interpolateKeyData(shortChannels, shortChannels, 15.0, 0.0, table, NO_LIMB_TABLE, grid, nullptr, 0);
       },
       AUX + "335: failed assertion `pixels.size() == DETECTOR_PIXELS'"},
      {"mask of seven channels",
       [&] { sevenChannels.interpolateKeyData(result, result, 15.0, 0.0, table, NO_LIMB_TABLE, grid, nullptr, 0); },
       AUX + "339: failed assertion `channelMask.size() >= NR_OF_CHANNELS'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectThrown<Generic::AssertException>(c.call, c.description);
  }
}
