#include "classes/Generic/Interpolation/AkimaInterpolation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "classes/Generic/GenericException.h"

namespace {
typedef std::vector<double> List;
typedef Generic::AbstractInterpolation<double> Interpolation;

// Callers hold the interpolation through its base.
std::unique_ptr<Interpolation> makeAkima() { return std::make_unique<Generic::AkimaInterpolation<double> >(); }

// Both forms at every target; the list form with the targets in the given (ascending) order.
void expectBothForms(const List& x, const List& y, const List& targets, const List& expected, double tolerance) {
  std::unique_ptr<Interpolation> akima = makeAkima();
  const List values = akima->interpolate(x, y, targets);
  ASSERT_EQ(expected.size(), values.size());
  for (std::size_t i = 0; i < targets.size(); ++i) {
    SCOPED_TRACE(targets[i]);
    EXPECT_NEAR(expected[i], values[i], tolerance);
    EXPECT_NEAR(expected[i], akima->interpolate(x, y, targets[i]), tolerance);
  }
}

std::string assertionOf(void (*call)(Interpolation&)) {
  std::unique_ptr<Interpolation> akima = makeAkima();
  try {
    call(*akima);
  } catch (const Generic::AssertException& e) {
    return e.getDescription();
  }
  return "no exception";
}
}  // namespace

TEST(AkimaInterpolation, ReproducesAStraightLineInsideAndOutside) {
  const List x = {0, 1, 2, 3, 4};
  const List y = {1, 3, 5, 7, 9};  // y = 2x + 1
  expectBothForms(x, y, {-2, -0.5, 0, 0.3, 1, 1.5, 2.25, 3.99, 4, 6},
                  {-3, 0, 1, 1.6, 3, 4, 5.5, 8.98, 9, 13}, 1e-12);
}

TEST(AkimaInterpolation, CubicHitsTheKnotsAndMatchesAnIndependentAkima) {
  const List x = {0.0, 1.0, 2.5, 3.0, 4.5, 6.0, 7.0};
  const List y = {1.0, 0.0, -3.375, -2.0, 20.125, 85.0, 162.0};  // x^3 - 4x^2 + 2x + 1
  expectBothForms(x, y, x, y, 1e-12);

  // Computed with python3 by a textbook Akima written separately from this class: slopes of the
  // intervals, two extrapolated slopes at each end (m[-1] = 2 m[0] - m[1], ...), Akima's weighted
  // tangents and the cubic Hermite basis on each interval, the end intervals continued outside.
  const List between = {-1.0, 0.5, 1.7, 2.75, 3.9, 5.2, 6.5, 8.0};
  const List reference = {0.0,
                          0.609375,
                          -1.458069182389937,
                          -3.082459166431991,
                          8.190221923171032,
                          43.521722299032206,
                          119.10335090361446,
                          269.9036144578313};
  expectBothForms(x, y, between, reference, 1e-12);
}

// The calibration results depend on every rounding: the values were computed with python3 by a
// separate step-by-step program of the coefficient rule and both evaluation forms, in double
// arithmetic without fused multiply-add.
TEST(AkimaInterpolation, KeyDataTableComesOutBitForBit) {
  const List x = {240.17, 243.61, 251.02, 259.88, 262.4, 275.93, 281.05};
  const List y = {0.8131, 0.7922, 0.8467, 0.9013, 0.8876, 0.9345, 0.9127};
  const List targets = {238.5, 240.17, 244.003, 250.99, 261.1, 270.0, 281.05, 283.7};
  const List expected = {0.833136622884663,  0.8131,
                         0.7947171575847736, 0.8464982593626705,
                         0.8963602409104113, 0.9164873236935392,
                         0.9127,             0.8853152005406822};
  std::unique_ptr<Interpolation> akima = makeAkima();
  EXPECT_EQ(expected, akima->interpolate(x, y, targets));
  for (std::size_t i = 0; i < targets.size(); ++i) {
    EXPECT_EQ(expected[i], akima->interpolate(x, y, targets[i])) << "target " << targets[i];
  }
}

// The zero thresholds compare |d| for the slopes inside the table but the signed d for the slopes
// of the extra points, which only a falling table tells apart; and a target on an inner knot belongs
// to the interval that ends there, whose cubic need not give the ordinate to the last bit. Values
// from the same separate python3 program as above.
TEST(AkimaInterpolation, ThresholdsAndKnotsComeOutBitForBit) {
  struct Case {
    const char* name;
    List x;
    List y;
    List targets;
    List expected;
  };
  const Case cases[] = {
      {"inner knots end their interval",
       {240.17, 243.61, 251.02, 259.88, 262.4, 275.93, 281.05},
       {0.8131, 0.7922, 0.8467, 0.9013, 0.8876, 0.9345, 0.9127},
       {243.61, 251.02, 275.93},
       {0.7921999999999999, 0.8467, 0.9345000000000001}},
      {"falling abscissae",
       {3, 2, 1, 0},
       {1, 4, 2, 5},
       {-1, 0.5, 1.5, 2.5, 4},
       {-185.0, -25.953125, 2.265625, 2.359375, 191.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Interpolation> akima = makeAkima();
    EXPECT_EQ(c.expected, akima->interpolate(c.x, c.y, c.targets));
    for (std::size_t i = 0; i < c.targets.size(); ++i) {
      EXPECT_EQ(c.expected[i], akima->interpolate(c.x, c.y, c.targets[i])) << "target " << c.targets[i];
    }
  }
}

TEST(AkimaInterpolation, CubicOnUnitSpacingReturnsTheOrdinatesExactly) {
  std::unique_ptr<Interpolation> akima = makeAkima();
  const List x = {0, 1, 2, 3};
  const List y = {0, 1, 8, 27};
  EXPECT_EQ(y, akima->interpolate(x, y, x));
  for (std::size_t i = 0; i < x.size(); ++i) EXPECT_EQ(y[i], akima->interpolate(x, y, x[i]));
}

// Targets are expected in ascending order; a smaller one after a larger one keeps the interval
// the scan has reached (values of the textbook Akima in python3, as above).
TEST(AkimaInterpolation, ListScanNeverMovesBack) {
  std::unique_ptr<Interpolation> akima = makeAkima();
  const List x = {0, 1, 2, 3};
  const List y = {0, 1, 8, 27};
  const List values = akima->interpolate(x, y, List{2.5, 0.5});
  ASSERT_EQ(2u, values.size());
  EXPECT_NEAR(15.75, values[0], 1e-12);
  EXPECT_NEAR(20.75, values[1], 1e-12);  // the cubic of [2, 3] at 0.5
  EXPECT_NEAR(-0.125, akima->interpolate(x, y, 0.5), 1e-12);  // the cubic of [0, 1]
}

// The same cubic through setTable and interpolateRange: a range evaluates only its own targets, the scan
// carries over from the ranges before it and starts again for a range before its position.
TEST(AkimaInterpolation, RangesOfTargetsKeepTheListScan) {
  const List x = {0, 1, 2, 3};
  const List y = {0, 1, 8, 27};
  const List targets = {0.5, 2.5, 0.5, 2.5};
  struct Range {
    std::size_t from;
    std::size_t end;
  };
  struct Case {
    const char* name;
    std::vector<Range> ranges;
    List expected;  // 99: never written
  };
  const Case cases[] = {
      {"one range, the whole list", {{0, 4}}, {-0.125, 15.75, 20.75, 15.75}},
      {"a target skipped still moves the scan", {{1, 3}}, {99, 15.75, 20.75, 99}},
      {"pieces in order", {{0, 1}, {2, 3}, {3, 4}}, {-0.125, 99, 20.75, 15.75}},
      {"an empty range moves the scan too", {{2, 2}, {2, 3}}, {99, 99, 20.75, 99}},
      {"a range before the scan starts again", {{3, 4}, {0, 1}, {2, 3}}, {-0.125, 99, 20.75, 15.75}},
  };
  Generic::AkimaInterpolation<double> akima;
  akima.setTable(x, y);
  List maxima;
  Generic::AkimaInterpolation<double>::runningMaxima(targets, maxima);
  EXPECT_EQ((List{0.5, 2.5, 2.5, 2.5}), maxima);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    List result(targets.size(), 99);
    Generic::AkimaInterpolation<double>::Scan scan;
    for (const Range& range : c.ranges) {
      akima.interpolateRange(x, targets, maxima, range.from, range.end, scan, result.data());
    }
    for (std::size_t j = 0; j < targets.size(); ++j) {
      SCOPED_TRACE(j);
      EXPECT_NEAR(c.expected[j], result[j], 1e-12);
    }
  }

  // A NaN target moves nothing, before or inside a range.
  const List withNaN = {std::nan(""), 2.5, std::nan(""), 0.5};
  Generic::AkimaInterpolation<double>::runningMaxima(withNaN, maxima);
  EXPECT_EQ(-HUGE_VAL, maxima[0]);
  EXPECT_EQ((List{2.5, 2.5, 2.5}), List(maxima.begin() + 1, maxima.end()));
  List result(4, 99);
  Generic::AkimaInterpolation<double>::Scan scan;
  akima.interpolateRange(x, withNaN, maxima, 3, 4, scan, result.data());
  EXPECT_NEAR(20.75, result[3], 1e-12);
  scan = Generic::AkimaInterpolation<double>::Scan();
  akima.interpolateRange(x, withNaN, maxima, 0, 1, scan, result.data());
  EXPECT_TRUE(std::isnan(result[0]));
  akima.interpolateRange(x, withNaN, maxima, 3, 4, scan, result.data());
  EXPECT_NEAR(20.75, result[3], 1e-12);

  // Runs of targets on one interval, each ended by the target that moves the scan. The cubic of [2, 3] is
  // 8 + 11 t + 10 t^2 - 2 t^3 (t = v - 2): 8 at 0, 27 at 1, 15.75 at 0.5 and 20.75 at -1.5 as above.
  const List runs = {0.5, 0.5, 2.25, 0.5, 2.75, 4};
  Generic::AkimaInterpolation<double>::runningMaxima(runs, maxima);
  List onRuns(runs.size(), 99);
  scan = Generic::AkimaInterpolation<double>::Scan();
  akima.interpolateRange(x, runs, maxima, 0, runs.size(), scan, onRuns.data());
  const List expected = {-0.125, -0.125, 11.34375, 20.75, 21.03125, 54};
  for (std::size_t j = 0; j < runs.size(); ++j) {
    SCOPED_TRACE(j);
    EXPECT_NEAR(expected[j], onRuns[j], 1e-12);
  }

  // One point: its value everywhere.
  akima.setTable({2}, {5});
  const List spread = {-10, 2, 1e6};
  Generic::AkimaInterpolation<double>::runningMaxima(spread, maxima);
  List single(3, 99);
  scan = Generic::AkimaInterpolation<double>::Scan();
  akima.interpolateRange({2}, spread, maxima, 1, 3, scan, single.data());
  EXPECT_EQ((List{99, 5, 5}), single);

  std::string description = "no exception";
  try {
    akima.setTable({0, 1, 2}, {0, 1});
  } catch (const Generic::AssertException& e) {
    description = e.getDescription();
  }
  EXPECT_EQ("src/classes/Generic/Interpolation/AkimaInterpolation_172: failed assertion `_x.size() == _y.size()'",
            description);
}

// x 0, 0, 1, 2 and y 5, 1, 3, 5, by hand: the zero-width first interval gets slope 0, tangent -1
// and no quadratic or cubic term, so before the table the value is the straight line 5 - t; the
// intervals [0, 1] and [1, 2] have tangents 2 at both ends and are the line 2x + 1.
TEST(AkimaInterpolation, EqualAbscissaeGiveAFlatFirstInterval) {
  const List x = {0, 0, 1, 2};
  const List y = {5, 1, 3, 5};
  expectBothForms(x, y, {-2, -1, 0}, {7, 6, 5}, 0.0);
  expectBothForms(x, y, {0.5, 1.5, 3}, {2, 4, 7}, 0.0);
}

TEST(AkimaInterpolation, FewPointsStayInsideTheTable) {
  struct Case {
    const char* name;
    List x;
    List y;
    List targets;
    List expected;
  };
  const Case cases[] = {
      {"one point: its value everywhere", {2}, {5}, {-10, 2, 3, 1e6}, {5, 5, 5, 5}},
      {"two points: the line through them", {1, 3}, {2, 6}, {-1, 1, 2, 3, 5}, {-2, 2, 4, 6, 10}},
      {"two equal abscissae: the first value", {1, 1}, {2, 6}, {0, 1, 2}, {2, 2, 2}},
      {"no targets", {1, 3}, {2, 6}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectBothForms(c.x, c.y, c.targets, c.expected, 0.0);
  }
}

TEST(AkimaInterpolation, BadTablesAreAssertions) {
  struct Case {
    const char* name;
    void (*call)(Interpolation&);
    const char* expected;
  };
  const Case cases[] = {
      {"counts differ, one value", [](Interpolation& a) { a.interpolate({0, 1, 2}, {0, 1}, 0.5); },
       "src/classes/Generic/Interpolation/AkimaInterpolation_495: failed assertion `_x.size() == _y.size()'"},
      {"counts differ, list", [](Interpolation& a) { a.interpolate({0, 1, 2}, {0, 1}, List{0.5}); },
       "src/classes/Generic/Interpolation/AkimaInterpolation_172: failed assertion `_x.size() == _y.size()'"},
      {"empty table, one value", [](Interpolation& a) { a.interpolate({}, {}, 0.5); },
       "src/classes/Generic/Interpolation/AkimaInterpolation_496: failed assertion `_x.size() > 0'"},
      {"empty table, list", [](Interpolation& a) { a.interpolate({}, {}, List{0.5}); },
       "src/classes/Generic/Interpolation/AkimaInterpolation_173: failed assertion `_x.size() > 0'"},
      {"empty table, no targets", [](Interpolation& a) { a.interpolate({}, {}, List()); },
       "src/classes/Generic/Interpolation/AkimaInterpolation_173: failed assertion `_x.size() > 0'"},
      {"empty table, interval", [](Interpolation& a) { a.getInterval({}, 0.5); },
       "src/classes/Generic/Interpolation/AbstractInterpolation_61: failed assertion `_x.size() > 0'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, assertionOf(c.call));
  }
}
