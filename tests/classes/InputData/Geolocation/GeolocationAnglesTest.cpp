/*
 * Pins down how sun and line-of-sight angles are stored in three entries, and when the relative
 * azimuth derived from them is recomputed. That value is cached per entry: writing an azimuth
 * array directly leaves the cached value standing until the entry is marked stale or updated,
 * while the azimuth setters, interpolateEntry and a copyEntry from another object do the marking
 * themselves. Interpolation treats a zenith and azimuth pair as a point on a sphere, so angles out
 * of range surface as latitude or longitude assertions.
 */
#include "classes/InputData/Geolocation/GeolocationAngles.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "classes/Generic/GenericException.h"
#include "classes/InputData/Geolocation/TangentPosition.h"
#include "support/ExpectThrown.h"

using InputData::GeolocationAngles;
using PelvaneTest::expectAssertion;

TEST(GeolocationAngles, DefaultIsAllZero) {
  const GeolocationAngles angles;
  for (unsigned i = 0; i < 3; ++i) {
    EXPECT_EQ(0.0, angles.sunZenith[i]);
    EXPECT_EQ(0.0, angles.losZenith[i]);
    EXPECT_EQ(0.0, angles.sunAzimuth[i]);
    EXPECT_EQ(0.0, angles.losAzimuth[i]);
    EXPECT_EQ(0.0, angles.getRelativeAzimuth(i));
  }
}

// The difference of the azimuths is folded at 180, so the order of sun and line of sight does not
// matter: |350 - 10| = 340 gives 20, 180 stays 180, and 180.5 gives 179.5.
TEST(GeolocationAngles, RelativeAzimuthIsTheSmallerAngleBetweenTheAzimuths) {
  struct Case { double sun; double los; double relative; };
  const Case cases[] = {
      {10.0, 350.0, 20.0},
      {0.0, 180.0, 180.0},
      {350.0, 10.0, 20.0},
      {100.0, 30.0, 70.0},
      {0.0, 180.5, 179.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sun << " " << c.los);
    GeolocationAngles angles;
    angles.sunAzimuth[1] = c.sun;
    angles.losAzimuth[1] = c.los;
    // The arrays were written directly, so without this call the cached 0 would be returned for
    // each case.
    angles.invalidateRelativeAzimuth();
    EXPECT_EQ(c.relative, angles.getRelativeAzimuth(1));
  }
}

TEST(GeolocationAngles, RelativeAzimuthIsRecomputedOnlyWhenStale) {
  GeolocationAngles angles;
  angles.sunAzimuth = {10.0, 20.0, 30.0};
  angles.losAzimuth = {0.0, 0.0, 0.0};
  // Not yet marked stale: the cached zeros stand.
  EXPECT_EQ(0.0, angles.getRelativeAzimuth(2));
  angles.invalidateRelativeAzimuth();
  // This read computes |30 - 0| = 30, stores it and clears the stale mark of entry 2.
  EXPECT_EQ(30.0, angles.getRelativeAzimuth(2));
  angles.sunAzimuth[2] = 40.0;
  // Entry 2 is fresh again, so the direct write of 40 goes unnoticed and the cached 30 is
  // returned.
  EXPECT_EQ(30.0, angles.getRelativeAzimuth(2));
  // Recomputes this one entry at once, without needing a stale mark.
  angles.updateRelativeAzimuth(2);
  EXPECT_EQ(40.0, angles.getRelativeAzimuth(2));

  // A copy carries the stale marks.
  angles.invalidateRelativeAzimuth();
  // Written after the marking but still honoured, because the value is worked out at the first
  // read and not when the mark is set.
  angles.sunAzimuth[0] = 50.0;
  const GeolocationAngles copy(angles);
  EXPECT_EQ(50.0, copy.getRelativeAzimuth(0));
}

TEST(GeolocationAngles, IndexBeyondTheThreeEntriesRaises) {
  const GeolocationAngles angles;
  try {
    angles.getRelativeAzimuth(3);
    // Reached only when no exception was thrown. Without it the test would pass silently in that
    // case.
    ADD_FAILURE() << "expected the index assertion";
  } catch (const Generic::AssertException& e) {
    // The whole text is compared, so the reported location and the wording of the condition are
    // both part of the expected behaviour.
    EXPECT_EQ("src/classes/InputData/Geolocation/GeolocationAngles_74: failed assertion `_idx < 3'",
              e.getDescription());
  }
}

TEST(GeolocationAngles, Prints) {
  GeolocationAngles angles;
  angles.sunZenith = {30.0, 31.5, 33.0};
  angles.sunAzimuth = {10.0, 100.0, 200.0};
  angles.losZenith = {5.0, 0.25, 5.0};
  angles.losAzimuth = {350.0, 280.0, 20.0};
  // Needed for the last row of the short form: |10 - 350| = 340 gives 20, while |100 - 280| and
  // |200 - 20| both give 180. Unmarked, the row would print zeros.
  angles.invalidateRelativeAzimuth();
  std::ostringstream shortForm;
  angles.print(shortForm);
  EXPECT_EQ(
      "sun angles\n"
      "  zenith:          30      31.5        33\n"
      "  azimuth:         10       100       200\n"
      "los angles\n"
      "  zenith:           5      0.25         5\n"
      "  azimuth:        350       280        20\n"
      "relative azimuth\n"
      "                   20       180       180\n",
      shortForm.str());

  std::ostringstream longForm;
  // The long form has no relative azimuth row, so its text does not depend on the stale marks.
  angles.printLong(longForm);
  EXPECT_EQ(
      " sun zenith angles:                              30          31.5            33\n"
      " sun azimuth angles:                             10           100           200\n"
      " line of sight zenith angles:                     5          0.25             5\n"
      " line of sight azimuth angles:                  350           280            20\n",
      longForm.str());
}

TEST(TangentPosition, DefaultIsAllZero) {
  const InputData::TangentPosition tangent;
  EXPECT_EQ(0.0, tangent.position.getLatitude());
  for (unsigned i = 0; i < 3; ++i) {
    EXPECT_EQ(0.0, tangent.groundPoints[i].getLatitude());
    EXPECT_EQ(0.0, tangent.groundPoints[i].getLongitude());
    EXPECT_EQ(0.0, tangent.heights[i]);
  }
}

namespace {

// Sun and line-of-sight angles of two readouts, azimuths in [0, 360) and zeniths in [0, 180].
GeolocationAngles sampleAngles(double base) {
  // The zeniths stay within [0, 180] for a base from 0 to 178. The azimuths are set without
  // marking, so the relative azimuths of the returned object still read 0.
  GeolocationAngles angles;
  angles.sunZenith = {base, base + 1.0, base + 2.0};
  angles.losZenith = {180.0 - base, 90.0, base / 2.0};
  angles.sunAzimuth = {359.9, 0.0, 120.0};
  angles.losAzimuth = {10.0, 180.0, 359.0};
  return angles;
}

// Compares the four stored angles exactly and leaves out the relative azimuth, whose cached value
// may differ between two objects with equal angles.
void expectEntry(const GeolocationAngles& expected, unsigned source, const GeolocationAngles& actual,
                 unsigned target) {
  EXPECT_EQ(expected.sunZenith[source], actual.sunZenith[target]);
  EXPECT_EQ(expected.losZenith[source], actual.losZenith[target]);
  EXPECT_EQ(expected.sunAzimuth[source], actual.sunAzimuth[target]);
  EXPECT_EQ(expected.losAzimuth[source], actual.losAzimuth[target]);
}

// Interpolation reports a bad zenith through this latitude check, since latitude is 90 minus
// zenith: a zenith of 180.5 becomes latitude -90.5, and -1 becomes 91.
const char* const LATITUDE_ASSERTION =
    "src/classes/InputData/Geolocation/Coordinate_197: failed assertion `_latitude >= -90.0 && _latitude <= 90.0'";
const char* const LONGITUDE_ASSERTION =
    "src/classes/InputData/Geolocation/Coordinate_207: failed assertion `_longitude >= 0.0 && _longitude < 360.0'";
const char* const INDEX_ASSERTION =
    "src/classes/InputData/Geolocation/GeolocationAngles_74: failed assertion `_idx < 3'";

}  // namespace

TEST(GeolocationAngles, CopyEntryCopiesFourAnglesAndMarksTheTargetStale) {
  // The cached relative azimuths of this source are 0, so the nonzero values expected below can
  // only come from recomputing in the target, not from copying the cache.
  const GeolocationAngles other = sampleAngles(30.0);
  struct Case { unsigned source; unsigned target; double relative; };
  // Relative azimuths of the copied entries: |359.9 - 10| = 349.9 gives 10.1; |0 - 180| = 180;
  // |120 - 359| = 239 gives 121.
  const Case cases[] = {{0, 0, 10.1}, {0, 2, 10.1}, {1, 0, 180.0}, {2, 1, 121.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.source << " -> " << c.target);
    GeolocationAngles angles;
    angles.copyEntry(c.source, c.target, other);
    expectEntry(other, c.source, angles, c.target);
    // A tolerance is needed because 359.9 has no exact binary form.
    EXPECT_NEAR(c.relative, angles.getRelativeAzimuth(c.target), 1e-12);
    // The other entries stay zero and fresh.
    for (unsigned i = 0; i < 3; ++i) {
      if (i == c.target) continue;
      EXPECT_EQ(0.0, angles.sunZenith[i]);
      EXPECT_EQ(0.0, angles.getRelativeAzimuth(i));
    }
  }
}

TEST(GeolocationAngles, CopyEntryOntoItselfChangesNothing) {
  // When source and target are the same object, copyEntry does nothing, even between different
  // entries: entry 2 keeps its sun zenith of 22 instead of taking 20 from entry 0. Nothing is
  // marked stale either, or entry 0 would read 10.1 below.
  GeolocationAngles angles = sampleAngles(20.0);
  // The azimuths were set without marking: the cached relative azimuths are still 0.
  angles.copyEntry(0, 2, angles);
  angles.copyEntry(1, 1, angles);
  const GeolocationAngles fresh = sampleAngles(20.0);
  for (unsigned i = 0; i < 3; ++i) {
    expectEntry(fresh, i, angles, i);
    EXPECT_EQ(0.0, angles.getRelativeAzimuth(i));
  }
}

TEST(GeolocationAngles, SetAzimuthMarksTheEntryStale) {
  GeolocationAngles angles;
  angles.setSunAzimuth(1, 350.0);
  EXPECT_EQ(350.0, angles.sunAzimuth[1]);
  // |350 - 0| = 350 folds to 10. The read clears the mark, so the next expectation also shows that
  // setLosAzimuth sets it again: |350 - 20| = 330 gives 30.
  EXPECT_EQ(10.0, angles.getRelativeAzimuth(1));
  angles.setLosAzimuth(1, 20.0);
  EXPECT_EQ(20.0, angles.losAzimuth[1]);
  EXPECT_EQ(30.0, angles.getRelativeAzimuth(1));
  EXPECT_EQ(0.0, angles.getRelativeAzimuth(0));
}

TEST(GeolocationAngles, InterpolateEntry) {
  GeolocationAngles a;
  GeolocationAngles b;
  // Sun points (60, 0) and (60, 90): the midpoint has longitude 45 and latitude atan(tan 60 / cos 45) =
  // 67.7923457014035, so zenith 22.207654298596495. Line-of-sight points on the equator at 350 and 10: the
  // midpoint is (0, 0), zenith 90 and azimuth 0 (or a hair below 360).
  a.sunZenith[1] = 30.0;
  b.sunZenith[1] = 30.0;
  a.sunAzimuth[1] = 0.0;
  b.sunAzimuth[1] = 90.0;
  a.losZenith[1] = 90.0;
  b.losZenith[1] = 90.0;
  a.losAzimuth[1] = 350.0;
  b.losAzimuth[1] = 10.0;
  GeolocationAngles angles;
  // Only entry 1 is read from a and b and written to the target. Sun and line of sight are
  // interpolated separately, each along its own great circle.
  angles.interpolateEntry(1, a, b, 0.5);
  EXPECT_NEAR(22.207654298596495, angles.sunZenith[1], 1e-9);
  EXPECT_NEAR(45.0, angles.sunAzimuth[1], 1e-9);
  EXPECT_NEAR(90.0, angles.losZenith[1], 1e-9);
  const double losAzimuth = angles.losAzimuth[1];
  // Folds a result just below 360 back to its distance from 0, so both outcomes that rounding can
  // give are accepted.
  EXPECT_NEAR(0.0, losAzimuth > 180.0 ? 360.0 - losAzimuth : losAzimuth, 1e-9);
  // Stale: |45 - 0| = 45.
  EXPECT_NEAR(45.0, angles.getRelativeAzimuth(1), 1e-9);
  EXPECT_EQ(0.0, angles.sunZenith[0]);
  EXPECT_EQ(0.0, angles.sunZenith[2]);
}

TEST(GeolocationAngles, InterpolateEntryAtTheEnds) {
  const GeolocationAngles a = sampleAngles(10.0);
  const GeolocationAngles b = sampleAngles(40.0);
  for (unsigned idx = 0; idx < 3; ++idx) {
    SCOPED_TRACE(idx);
    // Fraction 0 copies a's entry exactly, the azimuth 359.9 included.
    GeolocationAngles atStart;
    // The comparison after this call is exact, while the one for fraction 1 allows 1e-9, since
    // that end is reached by calculation.
    atStart.interpolateEntry(idx, a, b, 0.0);
    expectEntry(a, idx, atStart, idx);
    GeolocationAngles atEnd;
    atEnd.interpolateEntry(idx, a, b, 1.0);
    EXPECT_NEAR(b.sunZenith[idx], atEnd.sunZenith[idx], 1e-9);
    EXPECT_NEAR(b.losZenith[idx], atEnd.losZenith[idx], 1e-9);
    EXPECT_NEAR(b.sunAzimuth[idx], atEnd.sunAzimuth[idx], 1e-9);
    EXPECT_NEAR(b.losAzimuth[idx], atEnd.losAzimuth[idx], 1e-9);
  }
  // Fraction 0 marks the entry stale as well: |359.9 - 10| = 349.9 gives 10.1.
  GeolocationAngles angles;
  angles.interpolateEntry(0, a, b, 0.0);
  EXPECT_NEAR(10.1, angles.getRelativeAzimuth(0), 1e-12);
}

TEST(GeolocationAngles, InterpolateEntryChecksThePoints) {
  // Each case puts one bad angle into otherwise valid input. The flag sunWritten tells whether the
  // target's sun angles had already been stored when the assertion was raised.
  struct Case { const char* name; double aSunZenith; double bSunAzimuth; double bLosZenith; const char* expected; bool sunWritten; };
  const Case cases[] = {
      {"a's sun zenith above 180", 180.5, 10.0, 20.0, LATITUDE_ASSERTION, false},
      {"b's sun azimuth 360", 20.0, 360.0, 20.0, LONGITUDE_ASSERTION, false},
      {"b's sun azimuth negative", 20.0, -0.5, 20.0, LONGITUDE_ASSERTION, false},
      // The sun angles are written before the line of sight fails.
      {"b's line-of-sight zenith negative", 20.0, 10.0, -1.0, LATITUDE_ASSERTION, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GeolocationAngles a;
    GeolocationAngles b;
    a.sunZenith[2] = c.aSunZenith;
    b.sunZenith[2] = 20.0;
    b.sunAzimuth[2] = c.bSunAzimuth;
    b.losZenith[2] = c.bLosZenith;
    GeolocationAngles angles;
    expectAssertion(c.expected, [&] { angles.interpolateEntry(2, a, b, 0.5); });
    // The target starts at zero and the interpolated sun zenith is not zero, so a nonzero value
    // shows that the sun part was stored. A failed call can therefore leave an entry half updated.
    EXPECT_EQ(c.sunWritten, angles.sunZenith[2] != 0.0);
    EXPECT_EQ(0.0, angles.losZenith[2]);
  }
  // A zenith of 180 is the south pole: valid. Half way from it to (0, 359) along meridian 359 lies (-45, 359).
  GeolocationAngles a;
  GeolocationAngles b;
  a.sunZenith[0] = 180.0;
  // Zenith 90 is the equator, so the arc from the pole spans 90 degrees and its middle has zenith
  // 135. The azimuth of the pole, left at 0, has no influence on the result.
  b.sunZenith[0] = 90.0;
  b.sunAzimuth[0] = 359.0;
  GeolocationAngles angles;
  angles.interpolateEntry(0, a, b, 0.5);
  EXPECT_NEAR(135.0, angles.sunZenith[0], 1e-9);
  EXPECT_NEAR(359.0, angles.sunAzimuth[0], 1e-9);
}

TEST(GeolocationAngles, EntryOperationsCheckTheIndex) {
  const GeolocationAngles other = sampleAngles(10.0);
  GeolocationAngles angles;
  expectAssertion(INDEX_ASSERTION, [&] { angles.copyEntry(3, 0, other); });
  // Source and target index are checked separately, so a valid source does not excuse a target of
  // 3.
  expectAssertion(INDEX_ASSERTION, [&] { angles.copyEntry(0, 3, other); });
  expectAssertion(INDEX_ASSERTION, [&] { angles.interpolateEntry(3, other, other, 0.5); });
  expectAssertion(INDEX_ASSERTION, [&] { angles.setSunAzimuth(3, 1.0); });
  expectAssertion(INDEX_ASSERTION, [&] { angles.setLosAzimuth(7, 1.0); });
  // The index is checked before anything is written, so the rejected calls leave the target at
  // zero.
  for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(0.0, angles.sunZenith[i]);
}
