/*
 * Checks how ground corners and nadir, limb and occultation states are read from a product file. A
 * test patches bytes of the sample product, opens it so that headers and STATES records are known,
 * reads the calibration data for the corners, and then asks for a state by index. The reader finds
 * where the state's records start, makes a state object and leaves it in a slot of the product:
 * one slot for nadir, one shared by limb and occultation. The failure tests compare the exception,
 * the log and what the slots hold afterwards.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ios>
#include <memory>
#include <string>
#include <vector>

#include "SampleProduct/SampleProduct.h"
#include "classes/Generic/FileIO/InFile.h"
#include "classes/Generic/GenericException.h"
#include "classes/Level1b/L1Product/Level1bLimbState.h"
#include "classes/Level1b/L1Product/Level1bNadirState.h"
#include "classes/Level1b/L1Product/Level1bProduct.h"
#include "support/ExpectThrown.h"
#include "support/LogRecords.h"
#include "support/TestFiles.h"

using Level1b::Level1bLimbState;
using Level1b::Level1bNadirState;
using Level1b::Level1bProduct;
using PelvaneSample::Patch;
using PelvaneTest::expectThrown;
using PelvaneTest::LogRecord;

namespace {

const std::string PRODUCT_SUBSYSTEM = "Level1b.L1Product.Level1bProduct";
const std::string PRODUCT_ERRNUM = "$Revision: 8165 $_src/classes/Level1b/L1Product/Level1bProduct_";
const std::string STATE_SUBSYSTEM = "Level1b.L1Product.Level1bState";
const std::string STATE_ERRNUM = "$Revision: 8184 $_src/classes/Level1b/L1Product/Level1bState_";
// The name keeps the blanks that fill its field, because the error messages quote the field
// untrimmed.
const std::string GEOLOCATION_28 = "GEOLOCATION                 ";

// Offsets of descriptor fields: "+" and 20 digits, "+" and 10 digits, sign and 10 digits.
constexpr std::uint64_t DS_SIZE_VALUE = 170;
// These offsets count from the start of a descriptor. A patch at one of them must have the full
// width of the field, sign included, or old digits stay behind it.
constexpr std::uint64_t NUM_DSR_VALUE = 207;
constexpr std::uint64_t DSR_SIZE_VALUE = 228;

// The message mixes two ways of counting: the state at index 6 is named 7, counted from 1, while
// the 5 records before it are counted from 0.
std::string expectedFailure(const char* kind, int state, int before, int records) {
  return std::string("Failed to read MDS for ") + kind + " state " + std::to_string(state) +
         " (from 1). MDSRs for this state start at " + std::to_string(before) +
         " (from 0). Number of MDSRs in the state: " + std::to_string(records);
}

// The measurement sample product on disk, opened as the tool opens it: headers, STATES records and the
// GEOLOCATION data set. The test owns the state objects the readers make.
class Level1bProductTest : public ::testing::Test {
 protected:
  Level1bProductTest()
      : description(PelvaneSample::measurementProduct()), layout(PelvaneSample::layoutOf(description)) {}
  // The destructor body runs before the members are destroyed, so the product that the states
  // point into still exists while they are deleted. A pointer may be in the list just once, or it
  // would be deleted twice.
  ~Level1bProductTest() override {
    for (Level1b::GenericLevel1bState* state : owned) delete state;
  }

  // Can be called again within one test: the file is built anew from the description, so the
  // patches of an earlier call are gone, and the product reads the headers of the new file.
  void open(const std::vector<Patch>& patches = {}, bool withStates = true) {
    const std::string path = PelvaneTest::tempPath("product");
    PelvaneSample::writeBytes(path, PelvaneSample::applyPatches(PelvaneSample::buildProduct(description), patches));
    file.reset(new Generic::InFile(path, std::ios::binary));
    product.readHeaders(*file);
    if (withStates) product.readStateInfo(*file);
    // Records logged while opening are dropped, so that later checks of the log cover just the
    // calls made after it.
    log.clear();
  }

  // States keep pointers into product.groundCorners, so the corners have to be read before the
  // states that are to use them.
  void openWithCorners(const std::vector<Patch>& patches = {}) {
    open(patches);
    product.readCalibrationData(*file);
  }

  // Reads with the given reader and takes the new state object over; the slot keeps pointing to it.
  template <typename State>
  State* read(void (Level1bProduct::*reader)(Generic::InFile&, std::uint16_t), std::uint16_t k,
              State* Level1bProduct::*slot) {
    State* before = product.*slot;
    (product.*reader)(*file, k);
    // A pointer equal to the one held before is not added, so that no object enters the list
    // twice. If the reader throws, this line is not reached, and the test has to hand over what is
    // left in the slot through adoptFailed.
    if (product.*slot != before) owned.push_back(product.*slot);
    return product.*slot;
  }
  // The reader and its slot go in as member pointers, so the bookkeeping in read serves the three
  // kinds of state alike.
  Level1bNadirState* readNadir(std::uint16_t k) {
    return read(&Level1bProduct::readNadirMds, k, &Level1bProduct::l1bNadirState);
  }
  Level1bLimbState* readLimb(std::uint16_t k) {
    return read(&Level1bProduct::readLimbMds, k, &Level1bProduct::l1bLimbState);
  }
  // Occultation states are held as Level1bLimbState and therefore use the limb slot.
  Level1bLimbState* readOccultation(std::uint16_t k) {
    return read(&Level1bProduct::readOccultationMds, k, &Level1bProduct::l1bLimbState);
  }
  // Nadir states 4 (records absent) and 5 (excluded) are not readable: each gets an empty object, bound to
  // its record and to the corners given, and nothing is logged.
  void expectEmptyNadirStates(const std::function<const InputData::GroundCorners*(std::uint16_t)>& corners) {
    for (std::uint16_t k : {4, 5}) {
      SCOPED_TRACE(k);
      Level1bNadirState* state = readNadir(k);
      ASSERT_NE(nullptr, state);
      EXPECT_EQ(0u, state->getNoOfMeasurements());
      EXPECT_EQ(&product.state_summary[k], state->stateInfo);
      // The expected corners come from a function because they depend on the test: the state's own
      // record, or null where the product has too few GEOLOCATION records.
      EXPECT_EQ(corners(k), state->corners);
    }
    EXPECT_EQ(0, log.count());
  }
  // Keeps a state made by a reader that then failed.
  void adoptFailed(Level1b::GenericLevel1bState* state) {
    // After a failed read the slot may be null, or may still hold the state adopted last if the
    // reader failed before replacing it. Neither must be added, the second because it would be
    // deleted twice.
    if (state != nullptr && (owned.empty() || owned.back() != state)) owned.push_back(state);
  }

  PelvaneTest::LogCapture log{1};
  // Must stay declared before layout: members are initialised in the order of declaration, and
  // layout is computed from this one.
  PelvaneSample::ProductDescription description;
  PelvaneSample::Layout layout;
  Level1bProduct product;
  std::unique_ptr<Generic::InFile> file;
  std::vector<Level1b::GenericLevel1bState*> owned;
};

}  // namespace

TEST_F(Level1bProductTest, StartsWithoutCornersAndStates) {
  EXPECT_EQ(0u, product.groundCorners.size());
  EXPECT_EQ(nullptr, product.l1bNadirState);
  EXPECT_EQ(nullptr, product.l1bLimbState);
}

TEST_F(Level1bProductTest, GroundCornersComeFromTheGeolocationRecords) {
  // Corner 1 of state 0 with longitude -10 degrees.
  openWithCorners({Patch::u32(layout.geolocationRecord(0) + 13 + 4, static_cast<std::uint32_t>(-10000000))});
  EXPECT_EQ(0, log.count());
  ASSERT_EQ(8u, product.groundCorners.size());
  // State s: latitudes 2s - 6 (bottom) and 2s - 5 (top), longitudes 10 (left) and 12 (right).
  const std::vector<InputData::Coordinate>& state3 = product.groundCorners[3].coordinates;
  struct Case {
    const char* name;
    unsigned corner;
    double latitude;
    double longitude;
  };
  const Case cases[] = {
      {"bottom left", InputData::GroundCorners::BOTTOM_LEFT, 0.0, 10.0},
      {"top left", InputData::GroundCorners::TOP_LEFT, 1.0, 10.0},
      {"bottom right", InputData::GroundCorners::BOTTOM_RIGHT, 0.0, 12.0},
      {"top right", InputData::GroundCorners::TOP_RIGHT, 1.0, 12.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.latitude, state3[c.corner].getLatitude());
    EXPECT_EQ(c.longitude, state3[c.corner].getLongitude());
  }
  EXPECT_EQ(-6.0, product.groundCorners[0].coordinates[0].getLatitude());
  // A negative longitude is brought into the range from 0 to 360 by adding 360: -10 becomes 350.
  EXPECT_EQ(350.0, product.groundCorners[0].coordinates[0].getLongitude());
  EXPECT_EQ(9.0, product.groundCorners[7].coordinates[InputData::GroundCorners::TOP_RIGHT].getLatitude());
}

TEST_F(Level1bProductTest, GeolocationAcceptsThePolesAndLongitudeZero) {
  struct Case {
    const char* name;
    std::size_t record;
    unsigned corner;      // in file order, the storage order of the ground corners
    std::uint32_t field;  // 0 latitude, 4 longitude
    std::int32_t value;   // 10^-6 degree
    double latitude;
    double longitude;
  };
  // State s has latitudes 2s - 6 (bottom) and 2s - 5 (top), longitudes 10 (left) and 12 (right).
  const Case cases[] = {
      {"latitude 90", 2, InputData::GroundCorners::TOP_LEFT, 0, 90000000, 90.0, 10.0},
      {"latitude -90", 3, InputData::GroundCorners::BOTTOM_RIGHT, 0, -90000000, -90.0, 12.0},
      {"longitude 0 stays 0", 4, InputData::GroundCorners::BOTTOM_LEFT, 4, 0, 2.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The corners start at byte 13 of a record and take 8 bytes each, the latitude in the first
    // four and the longitude in the last four.
    const std::uint64_t offset = layout.geolocationRecord(c.record) + 13 + 8 * c.corner + c.field;
    openWithCorners({Patch::u32(offset, static_cast<std::uint32_t>(c.value))});
    EXPECT_EQ(0, log.count());
    ASSERT_EQ(8u, product.groundCorners.size());
    const InputData::Coordinate& corner = product.groundCorners[c.record].coordinates[c.corner];
    EXPECT_EQ(c.latitude, corner.getLatitude());
    EXPECT_EQ(c.longitude, corner.getLongitude());
  }
}

TEST_F(Level1bProductTest, UnusedGeolocationDescriptorIsPassedOver) {
  // Offset 59 is 39 + 10 plus the 10 characters of FILENAME=" itself. The new text has 8 + 54 = 62
  // characters.
  const std::uint64_t descriptor = layout.dataSet("GEOLOCATION").descriptorOffset;
  // FILENAME=" follows the 39-byte name line and the 10-byte type line.
  openWithCorners({Patch::text(descriptor + 59, "NOT USED" + std::string(54, ' '))});
  EXPECT_EQ(0, log.count());
  EXPECT_EQ(0u, product.groundCorners.size());
}

TEST_F(Level1bProductTest, BadGeolocationDataSetsAreReportedByName) {
  const std::uint64_t descriptor = layout.dataSet("GEOLOCATION").descriptorOffset;
  struct Case {
    const char* name;
    std::vector<Patch> patches;
    bool withStates;  // the STATES reader checks sizes first; without it the data set reader meets them
    LogRecord cause;
  };
  // The coordinates lie right at the limits: a latitude fails one unit of 10^-6 degree beyond a
  // pole, and a longitude of exactly 360 fails although 0 is accepted. The offsets 16, 8 and 28
  // after byte 13 are the latitudes of corners 3 and 2 and the longitude of corner 4.
  const Case cases[] = {
      {"latitude of 90.000001 degrees in corner 3 of record 5",
       {Patch::u32(layout.geolocationRecord(5) + 13 + 16, 90000001)},
       true,
       {PRODUCT_SUBSYSTEM, PRODUCT_ERRNUM + "560", "ERROR", "Invalid latitudes/longitudes in DS " + GEOLOCATION_28,
        ""}},
      {"latitude of -90.000001 degrees",
       {Patch::u32(layout.geolocationRecord(6) + 13 + 8, static_cast<std::uint32_t>(-90000001))},
       true,
       {PRODUCT_SUBSYSTEM, PRODUCT_ERRNUM + "560", "ERROR", "Invalid latitudes/longitudes in DS " + GEOLOCATION_28,
        ""}},
      {"longitude of 360 degrees",
       {Patch::u32(layout.geolocationRecord(1) + 13 + 28, 360000000)},
       true,
       {PRODUCT_SUBSYSTEM, PRODUCT_ERRNUM + "560", "ERROR", "Invalid latitudes/longitudes in DS " + GEOLOCATION_28,
        ""}},
      {"records of 44 bytes",
       {Patch::text(descriptor + DSR_SIZE_VALUE, "+0000000044")},
       false,
       {PRODUCT_SUBSYSTEM, PRODUCT_ERRNUM + "520", "ERROR", "Invalid record size in DSD " + GEOLOCATION_28, ""}},
      {"more records than the data set holds",
       {Patch::text(descriptor + NUM_DSR_VALUE, "+0000000009")},
       false,
       {PRODUCT_SUBSYSTEM, PRODUCT_ERRNUM + "512", "ERROR", "Invalid sizes in DSD " + GEOLOCATION_28, ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A record has 13 + 4 x 8 = 45 bytes, so 44 is refused. Nine records of 45 bytes would need
    // 405 bytes, but the eight present take 360.
    open(c.patches, c.withStates);
    const Generic::GenericException e = expectThrown<Generic::GenericException>(
        [&] { product.readCalibrationData(*file); },
        "Exception caught in readCalibrationData while reading L1DSN_GEOLOCATION");
    // The failure shows at two levels. The precise cause, 560, 520 or 512, is found in the log
    // only; the exception that leaves readCalibrationData carries 610 and names just the data set.
    EXPECT_EQ(PRODUCT_SUBSYSTEM, e.getSubsystem());
    EXPECT_EQ(PRODUCT_ERRNUM + "610", e.getErrNum());
    EXPECT_EQ(3, e.getSeverity());
    EXPECT_EQ("", e.getAction());
    EXPECT_EQ(std::vector<LogRecord>{c.cause}, PelvaneTest::logRecords(log.text()));
  }
}

TEST_F(Level1bProductTest, ReaderBindsTheStateToItsRecordAndCorners) {
  openWithCorners();
  Level1bNadirState* state = readNadir(0);
  ASSERT_NE(nullptr, state);
  // Addresses are compared, not contents: the state points at the product's own record and corners
  // and holds no copies. The product must therefore outlive the use of its states.
  EXPECT_EQ(&product.state_summary[0], state->stateInfo);
  EXPECT_EQ(&product.groundCorners[0], state->corners);
  ASSERT_EQ(32u, state->getNoOfMeasurements());
  EXPECT_EQ(18, state->getMeasurement(17).readoutFlag);
  EXPECT_EQ(nullptr, product.l1bLimbState);
  EXPECT_EQ(0, log.count());
}

TEST_F(Level1bProductTest, StateRecordsFollowThoseOfEarlierStatesOfTheirType) {
  openWithCorners();
  const Generic::Level1bDSD& nadir = product.getDsd(2);
  const std::uint64_t start = layout.dataSet("NADIR").offset;
  struct Case {
    const char* name;
    std::uint16_t state;
    int mdsType;
    std::uint64_t offset;
    std::uint32_t before;
  };
  const Case cases[] = {
      {"first nadir state", 0, 1, start, 0},
      // Limb, occultation and monitoring states between take no room.
      {"state 4 after nadir state 0", 4, 1, start + 2 * 9901, 2},
      {"state 5: state 4's records are absent", 5, 1, start + 2 * 9901, 2},
      {"state 6: excluded state 5's records are present", 6, 1, start + 2 * 9901 + 3 * 1425, 5},
      {"monitoring type: monitoring state 3 with 2 records of 369 bytes", 6, 4, start + 2 * 369, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The position is the start of the data set plus the bytes of the earlier states of the given
    // type. For state 6 that is 2 x 9901 of state 0 and 3 x 1425 of state 5, 24077 bytes and 5
    // records. The type alone decides which states count; the descriptor gives the start, which is
    // why the last case can pass the nadir descriptor with the monitoring type.
    const Level1bProduct::MdsPosition position = product.getMdsPosition(c.state, c.mdsType, nadir);
    EXPECT_EQ(c.offset, position.offset);
    EXPECT_EQ(c.before, position.recordsBefore);
  }
  // State 6 is read from there: its first readout is g = 0 at its start time, without a time report.
  Level1bNadirState* state = readNadir(6);
  ASSERT_EQ(6u, state->getNoOfMeasurements());
  EXPECT_EQ(1, state->getMeasurement(0).readoutFlag);
  EXPECT_EQ(6, state->getMeasurement(5).readoutFlag);
  EXPECT_EQ(0, log.count());
}

TEST_F(Level1bProductTest, StateThatIsNotReadableGetsAnEmptyObject) {
  openWithCorners();
  expectEmptyNadirStates([&](std::uint16_t k) { return &product.groundCorners[k]; });
}

TEST_F(Level1bProductTest, LimbAndOccultationShareTheirSlot) {
  openWithCorners();
  Level1bLimbState* limb = readLimb(1);
  Level1bLimbState* occultation = readOccultation(2);
  // The second reader overwrites the shared slot without deleting the state it held. From here on
  // the limb state is reached only through pointers that the caller kept.
  EXPECT_NE(limb, occultation);
  EXPECT_EQ(occultation, product.l1bLimbState);
  EXPECT_EQ(4u, occultation->getNoOfMeasurements());
  // The limb state is still whole, and the caller's to delete.
  EXPECT_EQ(12u, limb->getNoOfMeasurements());
  // A deleted state is not looked at again: the next reader only replaces the slot.
  delete product.l1bLimbState;
  // The last entry is the occultation state just deleted; left in the list, it would be deleted
  // again by the fixture.
  owned.pop_back();
  Level1bLimbState* next = readLimb(7);
  EXPECT_EQ(4u, next->getNoOfMeasurements());
}

TEST_F(Level1bProductTest, ReaderOfAnotherKindIsAProgramFault) {
  openWithCorners();
  Level1bNadirState* nadir = readNadir(0);
  struct Case {
    const char* name;
    std::function<void()> call;
    std::string expected;
  };
  const Case cases[] = {
      {"nadir reader on a limb state", [&] { product.readNadirMds(*file, 1); },
       "src/classes/Level1b/L1Product/Level1bProduct_1290: failed assertion `dsd.getDsnType() == L1DSN_NADIR'"},
      {"limb reader on an occultation state", [&] { product.readLimbMds(*file, 2); },
       "src/classes/Level1b/L1Product/Level1bProduct_1350: failed assertion `dsd.getDsnType() == L1DSN_LIMB'"},
      {"occultation reader on a limb state", [&] { product.readOccultationMds(*file, 1); },
       "src/classes/Level1b/L1Product/Level1bProduct_1410: failed assertion "
       "`dsd.getDsnType() == L1DSN_OCCULTATION'"},
      {"state index beyond the states", [&] { product.readNadirMds(*file, 8); },
       "src/classes/Level1b/L1Product/Level1bProductBase_318: failed assertion `_idx < state_summary.size()'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectThrown<Generic::AssertException>(c.call, c.expected);
  }
  // The checks of kind and index come before the slot is touched, so a wrong call leaves the state
  // read earlier in place.
  EXPECT_EQ(nadir, product.l1bNadirState);
  EXPECT_EQ(nullptr, product.l1bLimbState);
  EXPECT_EQ(0, log.count());
}

TEST_F(Level1bProductTest, StateWithoutMeasurementDescriptorIsAProgramFault) {
  // Without a NADIR descriptor the nadir states have none.
  description.dataSets.erase(description.dataSets.begin() + 2);
  // The layout has to be computed again after the description changes, since it would otherwise
  // still describe the product with the removed data set.
  layout = PelvaneSample::layoutOf(description);
  openWithCorners();
  expectThrown<Generic::AssertException>(
      [&] { product.readNadirMds(*file, 0); },
      "src/classes/Generic/FileIO/ProductInfo/Level1bProductInformation_71: failed assertion `_idx < getNoOfDsds()'");
  // The lookup of the descriptor fails before an object is made, so there is nothing to take over
  // here.
  EXPECT_EQ(nullptr, product.l1bNadirState);
}

TEST_F(Level1bProductTest, StateBeyondTheGeolocationRecordsIsRefusedBeforeAnObjectIsMade) {
  // Both fields change together, 6 x 45 = 270 bytes, so that the descriptor stays consistent and
  // is accepted. Just the states at index 6 and 7 are then without corners.
  const std::uint64_t descriptor = layout.dataSet("GEOLOCATION").descriptorOffset;
  // Six GEOLOCATION records for eight states.
  openWithCorners({Patch::text(descriptor + DS_SIZE_VALUE, "+00000000000000000270"),
                   Patch::text(descriptor + NUM_DSR_VALUE, "+0000000006")});
  ASSERT_EQ(6u, product.groundCorners.size());
  const Generic::GenericException e = expectThrown<Generic::InvalidL1FileException>(
      [&] { product.readNadirMds(*file, 6); },
      "No GEOLOCATION record for state 7 (from 1): the product has 6 GEOLOCATION records");
  EXPECT_EQ(PRODUCT_SUBSYSTEM, e.getSubsystem());
  EXPECT_EQ(PRODUCT_ERRNUM + "1270", e.getErrNum());
  EXPECT_EQ("Check input file.", e.getAction());
  // A null slot means that this refusal leaves no object to delete, unlike a failure while the
  // measurement records are read.
  EXPECT_EQ(nullptr, product.l1bNadirState);
  // State 5 still has its corners.
  EXPECT_NE(nullptr, readNadir(5));
}

TEST_F(Level1bProductTest, UnreadableStateBeyondTheGeolocationRecordsGetsAnEmptyObject) {
  const std::uint64_t descriptor = layout.dataSet("GEOLOCATION").descriptorOffset;
  // Four GEOLOCATION records: nadir states 4 (records absent) and 5 (excluded) are not readable, 6 is.
  openWithCorners({Patch::text(descriptor + DS_SIZE_VALUE, "+00000000000000000180"),
                   Patch::text(descriptor + NUM_DSR_VALUE, "+0000000004")});
  ASSERT_EQ(4u, product.groundCorners.size());
  // Indices 4 and 5 lie past the four corner records, so these states must get a null pointer and
  // not an address beyond the end. The missing record is no error for them, since they have
  // nothing to read.
  expectEmptyNadirStates([](std::uint16_t) { return nullptr; });
  Level1bNadirState* const before = product.l1bNadirState;
  expectThrown<Generic::InvalidL1FileException>(
      [&] { product.readNadirMds(*file, 6); },
      "No GEOLOCATION record for state 7 (from 1): the product has 4 GEOLOCATION records");
  // The slot still holds the empty object of state 5, as the refusal of state 6 comes before any
  // replacement.
  EXPECT_EQ(before, product.l1bNadirState);
}

TEST_F(Level1bProductTest, FailedStateIsLoggedAndReportedWithItsPlace) {
  struct Case {
    const char* name;
    std::vector<Patch> patches;
    std::uint16_t state;
    std::string expected;
    std::string errnumLine;
    std::vector<LogRecord> log;
    // The number of measurements is set up before the records are read: nadir state 7 keeps all 6
    // although its third record fails. The wrong PMD count fails earlier and leaves 0.
    std::size_t measurementsLeft;
  };
  const std::string recordLengths = "Record lengths of ADS and MDS do not match,";
  const std::string nadirCounts = "Number of PMDs, scan duration and longest IT do not match in nadir MDS.";
  const Case cases[] = {
      {"third record of nadir state 7",
       {Patch::u32(layout.measurementRecord(6, 2) + 12, 1)},
       6,
       expectedFailure("NADIR", 7, 5, 3),
       "1302",
       {{STATE_SUBSYSTEM, STATE_ERRNUM + "379", "ERROR", recordLengths, ""},
        {STATE_SUBSYSTEM, STATE_ERRNUM + "554", "ERROR", "Failed to read MDSR record 2 (from 0)", "Check input file."}},
       6},
      {"nadir state 1 with a wrong PMD count",
       {Patch::u16(layout.stateRecord(0) + 1119, 1)},
       0,
       expectedFailure("NADIR", 1, 0, 2),
       "1302",
       {{STATE_SUBSYSTEM, STATE_ERRNUM + "572", "ERROR", nadirCounts, ""},
        {STATE_SUBSYSTEM, STATE_ERRNUM + "301", "ERROR", nadirCounts, ""}},
       0},
      {"limb state 8 after limb state 2",
       {Patch::u32(layout.measurementRecord(7, 0) + 12, 1)},
       7,
       expectedFailure("LIMB", 8, 3, 1),
       "1362",
       {{STATE_SUBSYSTEM, STATE_ERRNUM + "379", "ERROR", recordLengths, ""},
        {STATE_SUBSYSTEM, STATE_ERRNUM + "554", "ERROR", "Failed to read MDSR record 0 (from 0)", "Check input file."}},
       4},
      {"occultation state 3",
       {Patch::u32(layout.measurementRecord(2, 1) + 12, 1)},
       2,
       expectedFailure("OCCULTATION", 3, 0, 2),
       "1422",
       {{STATE_SUBSYSTEM, STATE_ERRNUM + "379", "ERROR", recordLengths, ""},
        {STATE_SUBSYSTEM, STATE_ERRNUM + "554", "ERROR", "Failed to read MDSR record 1 (from 0)", "Check input file."}},
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    openWithCorners(c.patches);
    // The type in the state's own record selects the reader: 1 for nadir, 2 for limb, 3 for
    // occultation.
    const int mdsType = product.getStateInfo(c.state).getMdsType();
    const std::function<void()> call = [&] {
      if (mdsType == 1) product.readNadirMds(*file, c.state);
      if (mdsType == 2) product.readLimbMds(*file, c.state);
      if (mdsType == 3) product.readOccultationMds(*file, c.state);
    };
    const Generic::GenericException e = expectThrown<Generic::GenericException>(call, c.expected);
    // The cast gives both branches the base type, so that one pointer can stand for either slot.
    Level1b::GenericLevel1bState* left =
        mdsType == 1 ? static_cast<Level1b::GenericLevel1bState*>(product.l1bNadirState) : product.l1bLimbState;
    // The readers were called directly, so nothing has taken over the new object yet. It has to
    // happen before the next case, whose reader may replace the pointer in the slot.
    adoptFailed(left);
    EXPECT_EQ(PRODUCT_SUBSYSTEM, e.getSubsystem());
    EXPECT_EQ(PRODUCT_ERRNUM + c.errnumLine, e.getErrNum());
    EXPECT_EQ(3, e.getSeverity());
    EXPECT_EQ("", e.getAction());
    // The log runs from the inside out: first the failed check, such as 379, then the read around
    // it, such as 554. The exception adds the state's place in the file under 1302, 1362 or 1422,
    // and that last message is not logged.
    EXPECT_EQ(c.log, PelvaneTest::logRecords(log.text()));
    // The partly read state stays attached.
    ASSERT_NE(nullptr, left);
    EXPECT_EQ(c.measurementsLeft, left->getNoOfMeasurements());
  }
}
