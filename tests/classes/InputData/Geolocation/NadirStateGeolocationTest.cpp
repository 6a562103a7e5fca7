#include "classes/InputData/Geolocation/NadirStateGeolocation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "classes/Generic/DateTime/DateTime.h"
#include "classes/Generic/GenericException.h"
#include "classes/InputData/Geolocation/Coordinate.h"
#include "classes/InputData/Geolocation/GeolocationAngles.h"
#include "support/ExpectThrown.h"
#include "support/LogRecords.h"
#include "support/TestFiles.h"

using Generic::DateTime;
using InputData::Coordinate;
using InputData::Footprint;
using InputData::GeolocationAngles;
using InputData::GroundCorners;
using InputData::NadirGeolocation;
using InputData::NadirStateGeolocation;
using InputData::PmdGeolocation;
using PelvaneTest::expectAssertion;
using PelvaneTest::LogRecord;

namespace {

// Readout i of every fixture: a footprint 2 degrees wide between latitudes -1 and 1, left edge at longitude
// 352 + 2i (so readout 4 starts at 0), the angles below, radius 6370 + i, height 800 + 2i, and a time one
// second after readout i - 1. Azimuths wrap through 360; zeniths run from 10 to about 130.
double leftLongitude(unsigned i) { return std::fmod(352.0 + 2.0 * i, 360.0); }
double rightLongitude(unsigned i) { return std::fmod(354.0 + 2.0 * i, 360.0); }
double sunZenith(unsigned i, unsigned k) { return 30.0 + 40.0 * k + i; }
double sunAzimuth(unsigned i, unsigned k) { return std::fmod(340.0 + 5.0 * i + 3.0 * k, 360.0); }
double losZenith(unsigned k) { return 10.0 + 5.0 * k; }
double losAzimuth(unsigned i, unsigned k) { return std::fmod(100.0 + 90.0 * k + 7.0 * i, 360.0); }
DateTime readoutTime(unsigned i) { return DateTime(100, 36000 + i, 0); }

NadirGeolocation readout(unsigned i) {
  NadirGeolocation g;
  g.position.setBottomLeft(Coordinate(-1.0, leftLongitude(i)));
  g.position.setTopLeft(Coordinate(1.0, leftLongitude(i)));
  g.position.setBottomRight(Coordinate(-1.0, rightLongitude(i)));
  g.position.setTopRight(Coordinate(1.0, rightLongitude(i)));
  g.position.setCenter(Coordinate(0.0, leftLongitude(i)));
  GeolocationAngles angles;
  for (unsigned k = 0; k < 3; ++k) {
    angles.sunZenith[k] = sunZenith(i, k);
    angles.sunAzimuth[k] = sunAzimuth(i, k);
    angles.losZenith[k] = losZenith(k);
    angles.losAzimuth[k] = losAzimuth(i, k);
  }
  g.setAngles(angles);
  g.setEarthRadius(6370.0 + i);
  g.setSatelliteHeight(800.0 + 2.0 * i);
  g.setTime(readoutTime(i));
  return g;
}

NadirStateGeolocation state(std::uint16_t readouts, std::uint16_t length) {
  NadirStateGeolocation geolocation(readouts, length);
  for (std::uint16_t i = 0; i < readouts; ++i) geolocation.setGeolocation(i, readout(i));
  return geolocation;
}

const double TOLERANCE = 1e-9;

double angleDifference(double expected, double actual) {
  const double difference = std::fabs(expected - actual);
  return difference > 180.0 ? 360.0 - difference : difference;
}

struct Point {
  double latitude;
  double longitude;
};

void expectPoint(const Point& expected, const Coordinate& actual) {
  EXPECT_NEAR(expected.latitude, actual.getLatitude(), TOLERANCE);
  EXPECT_NEAR(0.0, angleDifference(expected.longitude, actual.getLongitude()), TOLERANCE);
}

struct Entry {
  double sunZenith;
  double sunAzimuth;
  double losZenith;
  double losAzimuth;
};

void expectEntry(const Entry& expected, const GeolocationAngles& angles, unsigned k) {
  SCOPED_TRACE(testing::Message() << "entry " << k);
  EXPECT_NEAR(expected.sunZenith, angles.sunZenith[k], TOLERANCE);
  EXPECT_NEAR(0.0, angleDifference(expected.sunAzimuth, angles.sunAzimuth[k]), TOLERANCE);
  EXPECT_NEAR(expected.losZenith, angles.losZenith[k], TOLERANCE);
  EXPECT_NEAR(0.0, angleDifference(expected.losAzimuth, angles.losAzimuth[k]), TOLERANCE);
  // Every entry of the result is stale: the relative azimuth follows the azimuths.
  const double relative = angleDifference(angles.sunAzimuth[k], angles.losAzimuth[k]);
  EXPECT_NEAR(relative, angles.getRelativeAzimuth(k), TOLERANCE);
}

// The readouts of the fixture as they were built, field by field: failures leave the container unchanged.
void expectUnchanged(NadirStateGeolocation& geolocation, std::uint16_t readouts) {
  ASSERT_EQ(readouts, geolocation.getNoOfGeolocations());
  for (std::uint16_t i = 0; i < readouts; ++i) {
    const NadirGeolocation& g = geolocation.getGeolocation(i);
    EXPECT_EQ(rightLongitude(i), g.position.coordinates[GroundCorners::TOP_RIGHT].getLongitude());
    EXPECT_EQ(leftLongitude(i), g.position.coordinates[GroundCorners::BOTTOM_LEFT].getLongitude());
    EXPECT_EQ(sunZenith(i, 2), g.getAngles().sunZenith[2]);
    EXPECT_EQ(6370.0 + i, g.getEarthRadius());
  }
}

const std::string PATH = "src/classes/InputData/Geolocation/NadirStateGeolocation_";
std::string assertion(int line, const char* expression) {
  return PATH + std::to_string(line) + ": failed assertion `" + expression + "'";
}
const std::string READOUT_INDEX = assertion(118, "_idx < nadirGeolocations.size()");
const std::string ADDRESSES = assertion(
    389, "(uint16) _startAddress % observationLength == 0 && (uint16) _endAddress % observationLength == 0");
const std::string OBSERVATION_LENGTH = assertion(
    392,
    "(observationLength >= SCAN_TIME && SCAN_TIME % observationLength == 0) || (FORWARD_SCAN_TIME % "
    "observationLength == 0 && BACKWARD_SCAN_TIME % observationLength == 0)");
const std::string EMPTY_OBSERVATION = assertion(395, "(uint16) _startAddress < (uint16) _endAddress");
const std::string SHIFT = assertion(396, "_shift >= 0.0 && std::isfinite(_shift)");
const std::string USED_READOUTS =
    assertion(420, "start < nadirGeolocations.size() && end < nadirGeolocations.size()");
const std::string CENTER = assertion(468, "2 * center == start + end - 1");
const std::string USED_SPAN = assertion(540, "start <= end");

const LogRecord INTEGRATION_TIME_RECORD{
    "InputData.Geolocation", "$Revision: 6603 $_src/classes/InputData/Geolocation/NadirStateGeolocation_572",
    "ERROR", "Illegal integration time in cluster, invalid footprint.", ""};

}  // namespace

TEST(NadirStateGeolocation, ConstructionSizesTheLists) {
  struct Case { std::uint16_t n; std::uint16_t length; std::size_t pmd; };
  const Case cases[] = {
      {0, 16, 0},
      {3, 16, 96},
      {12, 1, 24},
      // 2 x 1000 x 80 = 160000 needs more than 16 bits.
      {1000, 80, 160000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " x " << c.length);
    const NadirStateGeolocation geolocation(c.n, c.length);
    EXPECT_EQ(c.n, geolocation.getNoOfGeolocations());
    EXPECT_EQ(c.length, geolocation.observationLength);
    EXPECT_EQ(c.pmd, geolocation.pmdGeoloc.size());
    EXPECT_EQ(4u, geolocation.corners.coordinates.size());
    if (c.pmd > 0) {
      EXPECT_EQ(0.0, geolocation.pmdGeoloc.back().sunZenith);
    }
  }
}

TEST(NadirStateGeolocation, AccessorsCheckTheIndex) {
  NadirStateGeolocation geolocation(2, 16);
  Footprint footprint;
  footprint.setTopLeft(Coordinate(3.0, 4.0));
  geolocation.setFootprint(1, footprint);
  EXPECT_EQ(4.0, geolocation.getFootprint(1).coordinates[GroundCorners::TOP_LEFT].getLongitude());
  NadirGeolocation g = readout(5);
  geolocation.setGeolocation(0, g);
  EXPECT_EQ(6375.0, geolocation.getGeolocation(0).getEarthRadius());
  // setFootprint changes only the footprint.
  geolocation.setFootprint(0, footprint);
  EXPECT_EQ(6375.0, geolocation.getGeolocation(0).getEarthRadius());
  EXPECT_EQ(3.0, geolocation.getFootprint(0).coordinates[GroundCorners::TOP_LEFT].getLatitude());

  expectAssertion(READOUT_INDEX, [&] { geolocation.getGeolocation(std::uint16_t(2)); });
  expectAssertion(READOUT_INDEX, [&] { geolocation.getFootprint(2); });
  expectAssertion(READOUT_INDEX, [&] { geolocation.setGeolocation(2, g); });
  expectAssertion(READOUT_INDEX, [&] { geolocation.setFootprint(65535, footprint); });

  PmdGeolocation pmd;
  pmd.coordinate = Coordinate(-5.0, 359.0);
  pmd.sunZenith = 170.0;
  pmd.losZenith = 2.5;
  geolocation.setPmdGeoloc(63, pmd);
  EXPECT_EQ(359.0, geolocation.pmdGeoloc[63].coordinate.getLongitude());
  EXPECT_EQ(170.0, geolocation.pmdGeoloc[63].sunZenith);
  expectAssertion(
      "src/classes/Level1b/../InputData/Geolocation/NadirStateGeolocation_152: failed assertion "
      "`_idx < pmdGeoloc.size()'",
      [&] { geolocation.setPmdGeoloc(64, pmd); });
}

TEST(NadirStateGeolocation, ResizeKeepsTheFirstEntries) {
  NadirStateGeolocation geolocation = state(3, 8);
  PmdGeolocation pmd;
  pmd.sunZenith = 12.0;
  geolocation.setPmdGeoloc(47, pmd);
  geolocation.resize(5);
  EXPECT_EQ(5u, geolocation.getNoOfGeolocations());
  EXPECT_EQ(80u, geolocation.pmdGeoloc.size());
  EXPECT_EQ(6372.0, geolocation.getGeolocation(2).getEarthRadius());
  EXPECT_EQ(0.0, geolocation.getGeolocation(4).getEarthRadius());
  EXPECT_EQ(12.0, geolocation.pmdGeoloc[47].sunZenith);
  geolocation.resize(1);
  EXPECT_EQ(1u, geolocation.getNoOfGeolocations());
  EXPECT_EQ(16u, geolocation.pmdGeoloc.size());
  EXPECT_EQ(6370.0, geolocation.getGeolocation(0).getEarthRadius());

  // Assignment copies all four fields.
  NadirStateGeolocation copy(7, 1);
  copy = geolocation;
  EXPECT_EQ(1u, copy.getNoOfGeolocations());
  EXPECT_EQ(8, copy.observationLength);
  EXPECT_EQ(16u, copy.pmdGeoloc.size());
}

TEST(NadirStateGeolocation, SingleReadoutIsACopy) {
  struct Case { const char* name; std::uint16_t length; double start; double end; unsigned idx; };
  const Case cases[] = {
      {"readout 1 of a forward sweep", 16, 16.0, 32.0, 1},
      {"readout 4, the backward sweep", 16, 64.0, 80.0, 4},
      {"a whole scan of L = 80", 80, 80.0, 160.0, 1},
      {"fractional addresses are truncated", 16, 16.9, 32.5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NadirStateGeolocation geolocation = state(6, c.length);
    double start = c.start;
    double end = c.end;
    const NadirGeolocation result = geolocation.getGeolocation(start, end, 0.0);
    const NadirGeolocation expected = readout(c.idx);
    EXPECT_EQ(expected.getEarthRadius(), result.getEarthRadius());
    EXPECT_EQ(expected.getSatelliteHeight(), result.getSatelliteHeight());
    EXPECT_TRUE(expected.getTime() == result.getTime());
    for (unsigned k = 0; k < 3; ++k) {
      EXPECT_EQ(expected.getAngles().sunAzimuth[k], result.getAngles().sunAzimuth[k]);
      EXPECT_EQ(expected.getAngles().losZenith[k], result.getAngles().losZenith[k]);
    }
    for (unsigned j = 0; j < 7; ++j) {
      EXPECT_EQ(expected.position.coordinates[j].getLongitude(), result.position.coordinates[j].getLongitude());
    }
    // Left as they were.
    EXPECT_EQ(c.start, start);
    EXPECT_EQ(c.end, end);
  }
}

// Expected values: the used readouts, fractions and scan case follow from the rules by hand (written per
// case); the positions from those by spherical geometry done independently of the code: slerp of the unit
// vectors for a point at a fraction of an arc, the normalised sum for midpoints and centres.
TEST(NadirStateGeolocation, ObservationFollowsTheScan) {
  struct Case {
    const char* name;
    std::uint16_t length;
    std::uint16_t readouts;
    double start;
    double end;
    double shift;
    double usedStart;
    double usedEnd;
    unsigned first;     // the readouts averaged, first to last
    unsigned lastUsed;
    double timeShift;   // seconds after readout first
    Point bottomLeft, topLeft, bottomRight, topRight, centre;
    Entry entry0, entry1, entry2;
  };
  const Case cases[] = {
      // Forward sweep, 4 readouts: edges of readouts 0 and 3, centre the right-edge middle of readout 1,
      // entry 1 that of readout 1's entry 2.
      {"forward sweep 0 to 64", 16, 12, 0.0, 64.0, 0.0, 0.0, 64.0, 0, 3, 0.0,
       {-1, 352}, {1, 352}, {-1, 0}, {1, 0}, {0, 356},
       {30, 340, 10, 100}, {111, 351, 20, 287}, {113, 1, 20, 301}},
      {"two readouts", 16, 12, 16.0, 48.0, 0.0, 16.0, 48.0, 1, 2, 0.0,
       {-1, 354}, {1, 354}, {-1, 358}, {1, 358}, {0, 356},
       {31, 345, 10, 107}, {111, 351, 20, 287}, {112, 356, 20, 294}},
      // Backward sweep with L = 8: readouts 8 and 9, 64 to 80; endPos 80 - d 16 >= 64.
      {"backward sweep, L = 8", 8, 20, 64.0, 80.0, 0.0, 64.0, 80.0, 8, 9, 0.0,
       {-1, 8}, {1, 8}, {-1, 12}, {1, 12}, {0, 10},
       {38, 20, 10, 156}, {118, 26, 20, 336}, {119, 31, 20, 343}},
      // L = 8, shift 4 on the backward sweep 64 to 80: f = 0.5, first 8, the shift takes the end to readout 10
      // with endFrac 0.5; but the shifted end (80 + 4 + 1) mod 80 = 5 falls into the next scan, so the end goes
      // back to readout 9 without fraction while the start keeps its half readout. Entry 0's line of sight
      // runs over the pole: (80, 156) to (70, 336) is 30 degrees, half way is (85, 336).
      {"a shifted backward sweep keeps its end in the scan", 8, 20, 64.0, 80.0, 4.0, 68.0, 80.0, 8, 9, 0.5,
       {-1.00015229710421, 9}, {1.00015229710421, 9}, {-1, 12}, {1, 12}, {0, 10},
       {77.9845198081681, 23.5355423111807, 5, 336}, {118, 26, 20, 336}, {119, 31, 20, 343}},
      // Shift 16 = 1 readout: first 1, last 2, no fractions; time of readout 1.
      {"shift by one readout", 16, 12, 0.0, 32.0, 16.0, 16.0, 48.0, 1, 2, 0.0,
       {-1, 354}, {1, 354}, {-1, 358}, {1, 358}, {0, 356},
       {31, 345, 10, 107}, {111, 351, 20, 287}, {112, 356, 20, 294}},
      // Shift 8 on 0 to 48: f = 0.5, first 0, last 2 + 1 = 3, both fractions 0.5; shifted end (48 + 8 + 1) mod 80
      // = 57 stays in the sweep. Left edge half way across readout 0, right edge half way from readout 2's
      // right edge to 3's, centre from readout (0 + 3 - 1) / 2 = 1; time half way to readout 1.
      {"half a readout later", 16, 12, 0.0, 48.0, 8.0, 8.0, 56.0, 0, 3, 0.5,
       {-1.00015229710421, 353}, {1.00015229710421, 353}, {-1.00015229710421, 359}, {1.00015229710421, 359},
       {0, 356},
       {69.9770937829989, 343.916981778934, 5, 280}, {111, 351, 20, 287},
       {112.519295709612, 358.490957293177, 19.9656457379956, 297.5}},
      // Near the end of a 12-readout state: last shifted 11 is the last readout, so 11 is used and endFrac is 0.
      {"shift limited at the last readout", 16, 12, 160.0, 192.0, 8.0, 168.0, 192.0, 10, 11, 0.5,
       {-1.00015229710421, 13}, {1.00015229710421, 13}, {-1, 16}, {1, 16}, {0, 14},
       {79.9868490218798, 33.4442648845797, 5, 350}, {120, 36, 20, 350}, {121, 41, 20, 357}},
      // Shifted end (64 + 8 + 1) mod 80 = 73 in the backward sweep; forward part 64 + 64 - 73 = 55 > backward
      // 4 x 9 = 36: the end stays at readout 3 unshifted, the start keeps its shift.
      {"the end left unshifted", 16, 12, 0.0, 64.0, 8.0, 8.0, 64.0, 0, 3, 0.5,
       {-1.00015229710421, 353}, {1.00015229710421, 353}, {-1, 0}, {1, 0}, {0, 356},
       {69.9770937829989, 343.916981778934, 5, 280}, {111, 351, 20, 287}, {113, 1, 20, 301}},
      // L = 8, shift 15: f = 1.875, first 1, last 8 + 1, used to 9 with endFrac 0.875; shifted end (64 + 15 + 1)
      // mod 80 = 0, taken as 80: forward 64 + 64 - 80 = 48 <= backward 64, so the start moves to readout 8,
      // the first of the backward sweep (8 x 8 = 64), without fraction.
      {"the start moved to the backward sweep", 8, 20, 0.0, 64.0, 15.0, 64.0, 79.0, 8, 9, 0.0,
       {-1, 8}, {1, 8}, {-1.0000666290311, 11.7500000101502}, {1.0000666290311, 11.7500000101502}, {0, 10},
       {38, 20, 10, 156}, {118, 26, 20, 336}, {118.885086597022, 30.3698960776865, 19.9849772870452,
                                                  342.126262025563}},
      // Two whole scans: i1 = (0 + 64) / 16 - 1 = 3, i2 = (160 - 16) / 16 = 9, last 9. Corners BL of 0, TR of
      // 9 as TL, BR of 3, TL of 9 as TR; entry 0 from readout 0's entry 0 and 9's entry 2, entry 2 from 3's
      // entry 2 and 9's entry 0, entry 1 their middle.
      {"two whole scans", 16, 12, 0.0, 160.0, 0.0, 0.0, 160.0, 0, 9, 0.0,
       {-1, 352}, {1, 12}, {-1, 0}, {1, 10}, {0, 3.50862407857973},
       {73.0544210059421, 12.9062510834851, 9.01407658047663, 13.4504440000469},
       {74.3799150703466, 11.8025550472748, 5.21631102171398, 330.675158235358},
       {75.7108511951853, 10.7130751348452, 7.18498879896306, 272.384262451312}},
      // One whole scan: i1 = 3, i2 = 4, last 4; entry 2 is readout 3's entry 2.
      {"one whole scan", 16, 12, 0.0, 80.0, 0.0, 0.0, 80.0, 0, 4, 0.0,
       {-1, 352}, {1, 2}, {-1, 0}, {1, 0}, {0, 358.502860070351},
       {71.5972839476669, 356.864035370285, 6.0966234721789, 331.365722986678},
       {92.3001380679297, 358.900635076218, 12.731368185933, 308.057587354504}, {113, 1, 20, 301}},
      // Shifted whole scans: the bottom-left corner and entry 0's start point move half way to readout 1; the end
      // stays at readout 9 without fraction.
      {"two whole scans half a readout later", 16, 12, 0.0, 160.0, 8.0, 8.0, 160.0, 0, 9, 0.5,
       {-1.00015229710421, 353}, {1, 12}, {-1, 0}, {1, 10}, {-3.84198906698295e-05, 3.75624903275106},
       {73.4534587355906, 13.5933509846761, 8.70570821353195, 13.450555019216},
       {74.5775154013761, 12.145386506738, 5.10318705745185, 329.505287189441},
       {75.7108511951853, 10.7130751348452, 7.18498879896306, 272.384262451312}},
      // With L = 80 one readout spans a whole scan, so the last readout of the first forward sweep is the
      // first readout itself (i1 = (0 + 63) / 80 = 0, not (0 + 64) / 80 - 1 = -1); i2 = (160 - 16) / 80 = 1.
      // Corners BL of 0, TR of 1 as TL, BR of 0, TL of 1 as TR; entry 0 from 0's entry 0 and 1's entry 2,
      // entry 2 from 0's entry 2 and 1's entry 0.
      {"two whole readouts of L = 80", 80, 6, 0.0, 160.0, 0.0, 0.0, 160.0, 0, 1, 0.0,
       {-1, 352}, {1, 356}, {-1, 354}, {1, 354}, {0, 354},
       {70.4243265860288, 347.168108906754, 5.07707659363202, 294.10975411814},
       {70.4602560415195, 346.406857469033, 4.9907211364032, 283.5},
       {70.4993720007742, 345.645959801557, 5.07707659363202, 272.89024588186}},
      // From readout 1: i1 = (80 + 63) / 80 = 1, the observation's own first readout, not readout 0 before it.
      {"two whole readouts of L = 80 from readout 1", 80, 6, 80.0, 240.0, 0.0, 80.0, 240.0, 1, 2, 0.0,
       {-1, 354}, {1, 358}, {-1, 356}, {1, 356}, {0, 356},
       {71.4268448131732, 352.07619052786, 5.07707659363202, 301.10975411814},
       {71.4617587147509, 351.356898982972, 4.9907211364032, 290.5},
       {71.4993934495463, 350.637912782759, 5.07707659363202, 279.89024588186}},
      // One readout of L = 80 half a readout later: a whole scan with i1 = i2 = 0 and d = 80, so entry 2 is
      // readout 0's entry 2; the bottom-left corner and entry 0's start point move half way to readout 1, the
      // end stays at readout 0.
      {"one whole readout of L = 80 half a readout later", 80, 6, 0.0, 80.0, 40.0, 40.0, 80.0, 0, 0, 0.5,
       {-1.00015229710421, 353}, {1, 354}, {-1, 354}, {1, 352}, {-3.80782627573554e-05, 353.250014282839},
       {70.2304927973586, 344.786261742361, 5.02846669319925, 276.417350618108},
       {90.1152528635686, 345.392689343521, 12.5103864916386, 279.269382081804}, {110, 346, 20, 280}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NadirStateGeolocation geolocation = state(c.readouts, c.length);
    double start = c.start;
    double end = c.end;
    const NadirGeolocation result = geolocation.getGeolocation(start, end, c.shift);
    EXPECT_EQ(c.usedStart, start);
    EXPECT_EQ(c.usedEnd, end);
    // Radius 6370 + i and height 800 + 2i averaged over first to lastUsed.
    EXPECT_DOUBLE_EQ(6370.0 + (c.first + c.lastUsed) / 2.0, result.getEarthRadius());
    EXPECT_DOUBLE_EQ(800.0 + (c.first + c.lastUsed), result.getSatelliteHeight());
    EXPECT_NEAR(readoutTime(c.first).getMjd() + c.timeShift / 86400.0, result.getTime().getMjd(), 1e-11);
    const Footprint& footprint = result.position;
    expectPoint(c.bottomLeft, footprint.coordinates[GroundCorners::BOTTOM_LEFT]);
    expectPoint(c.topLeft, footprint.coordinates[GroundCorners::TOP_LEFT]);
    expectPoint(c.bottomRight, footprint.coordinates[GroundCorners::BOTTOM_RIGHT]);
    expectPoint(c.topRight, footprint.coordinates[GroundCorners::TOP_RIGHT]);
    expectPoint(c.centre, footprint.getCenter());
    EXPECT_EQ(0.0, footprint.subSatellitePoint.getLongitude());
    expectEntry(c.entry0, result.getAngles(), 0);
    expectEntry(c.entry1, result.getAngles(), 1);
    expectEntry(c.entry2, result.getAngles(), 2);
    expectUnchanged(geolocation, c.readouts);
  }
}

TEST(NadirStateGeolocation, BrokenArgumentsRaiseAssertions) {
  struct Case {
    const char* name;
    std::uint16_t length;
    std::uint16_t readouts;
    double start;
    double end;
    double shift;
    const std::string& expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {"end not a multiple of L", 16, 12, 0.0, 40.0, 0.0, ADDRESSES},
      {"start not a multiple of L", 16, 12, 8.0, 48.0, 0.0, ADDRESSES},
      // The addresses are tested before the length.
      {"end not a multiple of L = 12", 12, 12, 0.0, 20.0, 0.0, ADDRESSES},
      // 65536 + 4 reduces to 4 as a 16-bit number.
      {"end a multiple only before the reduction", 16, 12, 0.0, 65540.0, 0.0, ADDRESSES},
      {"start not a number", 16, 12, nan, 32.0, 0.0, ADDRESSES},
      {"end infinite", 16, 12, 0.0, infinity, 0.0, ADDRESSES},
      {"L = 12", 12, 12, 0.0, 24.0, 0.0, OBSERVATION_LENGTH},
      {"L = 32", 32, 12, 0.0, 64.0, 0.0, OBSERVATION_LENGTH},
      {"L = 160", 160, 12, 0.0, 160.0, 0.0, OBSERVATION_LENGTH},
      {"L = 0", 0, 12, 0.0, 16.0, 0.0, OBSERVATION_LENGTH},
      {"end equals start", 16, 12, 32.0, 32.0, 0.0, EMPTY_OBSERVATION},
      {"end equals start at 0", 16, 12, 0.0, 0.0, 16.0, EMPTY_OBSERVATION},
      {"end before start", 16, 12, 96.0, 80.0, 0.0, EMPTY_OBSERVATION},
      {"negative shift", 16, 12, 0.0, 32.0, -8.0, SHIFT},
      {"shift not a number", 16, 12, 0.0, 32.0, nan, SHIFT},
      {"infinite shift", 16, 12, 0.0, 32.0, infinity, SHIFT},
      // Three readouts have no middle edge.
      {"three readouts", 16, 12, 0.0, 48.0, 0.0, CENTER},
      // Shift 8 on 0 to 32: readouts 0 to 2 with fractions 0.5, an odd number.
      {"two readouts half a readout later", 16, 12, 0.0, 32.0, 8.0, CENTER},
      // Shift 32 near the end: first and last limited to readout 11, one readout.
      {"shift beyond the last readout", 16, 12, 160.0, 192.0, 32.0, CENTER},
      {"beyond the last readout", 16, 10, 160.0, 192.0, 0.0, USED_READOUTS},
      {"empty state", 16, 0, 0.0, 32.0, 8.0, USED_READOUTS},
      // Shift 48 on 0 to 16: first 3; shifted end 16 + 48 + 1 = 65, forward part 15 > backward 4, so the end
      // goes back to readout 0, before the start.
      {"shift past the end of the span", 16, 12, 0.0, 16.0, 48.0, USED_SPAN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NadirStateGeolocation geolocation = state(c.readouts, c.length);
    double start = c.start;
    double end = c.end;
    expectAssertion(c.expected, [&] { geolocation.getGeolocation(start, end, c.shift); });
    if (std::isnan(c.start)) {
      EXPECT_TRUE(std::isnan(start));
    } else {
      EXPECT_EQ(c.start, start);
    }
    EXPECT_EQ(c.end, end);
    expectUnchanged(geolocation, c.readouts);
  }
}

TEST(NadirStateGeolocation, ObservationAcrossSweepsIsAnIllegalIntegrationTime) {
  struct Case { const char* name; std::uint16_t length; std::uint16_t readouts; double start; double end; double shift; };
  const Case cases[] = {
      // Ends in the backward sweep after starting in the forward one: 80 - 32 = 48 < 64.
      {"crosses into the backward sweep", 16, 12, 48.0, 80.0, 0.0},
      // Ends at 16 of the next scan, 32 long: starts in the previous scan.
      {"starts in the previous scan", 16, 12, 64.0, 96.0, 0.0},
      {"most of two scans", 16, 12, 0.0, 112.0, 0.0},
      {"L = 8 across the sweeps", 8, 20, 56.0, 72.0, 0.0},
      // Shift 56 on 0 to 16 in a 3-readout state: first and last limited to 2; the shifted end 73 lies in the
      // backward sweep and asks for its first readout (index 4), which the state does not reach.
      {"no backward sweep to start from", 16, 3, 0.0, 16.0, 56.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PelvaneTest::LogCapture log(1);
    NadirStateGeolocation geolocation = state(c.readouts, c.length);
    double start = c.start;
    double end = c.end;
    const Generic::GenericException e = PelvaneTest::expectThrown<Generic::IntegrationTimeException>(
        [&] { geolocation.getGeolocation(start, end, c.shift); },
        "Illegal integration time in cluster, invalid footprint.");
    EXPECT_EQ(INTEGRATION_TIME_RECORD.subsystem, e.getSubsystem());
    EXPECT_EQ(INTEGRATION_TIME_RECORD.errnum, e.getErrNum());
    EXPECT_EQ(Generic::SEVERITY_ERROR, e.getSeverity());
    EXPECT_EQ("", e.getAction());
    EXPECT_EQ(std::vector<LogRecord>{INTEGRATION_TIME_RECORD}, PelvaneTest::logRecords(log.text()));
    EXPECT_EQ(c.start, start);
    EXPECT_EQ(c.end, end);
    expectUnchanged(geolocation, c.readouts);
  }
}

TEST(NadirStateGeolocation, AnglesThatAreNoPointRaise) {
  struct Case {
    const char* name;
    double start;
    double end;
    double shift;
    std::function<void(GeolocationAngles&)> patch;  // applied to readout 0
    const char* expected;
  };
  const char* const latitude =
      "src/classes/InputData/Geolocation/Coordinate_197: failed assertion `_latitude >= -90.0 && _latitude <= 90.0'";
  const char* const longitude =
      "src/classes/InputData/Geolocation/Coordinate_207: failed assertion `_longitude >= 0.0 && _longitude < 360.0'";
  const Case cases[] = {
      // Entry 0 of the result lies half way between readout 0's entries 0 and 2.
      {"a sun zenith above 180 in a sweep", 0.0, 48.0, 8.0, [](GeolocationAngles& a) { a.sunZenith[2] = 180.5; },
       latitude},
      {"a line-of-sight azimuth of 360 in a sweep", 0.0, 48.0, 8.0,
       [](GeolocationAngles& a) { a.losAzimuth[0] = 360.0; }, longitude},
      // Whole scans take readout 0's entry 0 as a point even without a shift.
      {"a negative zenith in whole scans", 0.0, 160.0, 0.0, [](GeolocationAngles& a) { a.losZenith[0] = -0.5; },
       latitude},
      {"a negative azimuth in whole scans", 0.0, 160.0, 0.0, [](GeolocationAngles& a) { a.sunAzimuth[0] = -1.0; },
       longitude},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NadirStateGeolocation geolocation = state(12, 16);
    GeolocationAngles angles = geolocation.getGeolocation(std::uint16_t(0)).getAngles();
    c.patch(angles);
    geolocation.getGeolocation(std::uint16_t(0)).setAngles(angles);
    double start = c.start;
    double end = c.end;
    expectAssertion(c.expected, [&] { geolocation.getGeolocation(start, end, c.shift); });
    EXPECT_EQ(c.end, end);
  }
  // Zeniths of exactly 0 and 180 are points (the poles): a sweep over them succeeds.
  NadirStateGeolocation geolocation = state(12, 16);
  GeolocationAngles angles = geolocation.getGeolocation(std::uint16_t(0)).getAngles();
  angles.sunZenith[0] = 0.0;
  angles.losZenith[2] = 180.0;
  geolocation.getGeolocation(std::uint16_t(0)).setAngles(angles);
  double start = 0.0;
  double end = 48.0;
  geolocation.getGeolocation(start, end, 8.0);
  EXPECT_EQ(8.0, start);
}
