/*
 * Checks piecewise linear interpolation along two routes that have to agree. In the first,
 * interpolate finds the interval of each target itself; in the second, getIntervals finds the
 * intervals once and interpolateAt applies them to one or two tables of ordinates, over the whole
 * target list or a range of it. The first route is compared with fixed values, and the second is
 * then held to the first bit by bit. Tables that break a precondition must raise an
 * AssertException, whose whole text is compared, and a refused interpolateAt must leave its result
 * as it was.
 */
#include "classes/Generic/Interpolation/LinearInterpolation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "classes/Generic/GenericException.h"

namespace {
typedef std::vector<double> List;
typedef Generic::AbstractInterpolation<double> Interpolation;

// Callers hold the interpolation through its base.
std::unique_ptr<Interpolation> makeLinear() { return std::make_unique<Generic::LinearInterpolation<double> >(); }

// Runs the call on a fresh object and gives back the assertion text, or a fixed phrase when
// nothing was thrown, so that both outcomes compare as plain strings. The parameter is a plain
// function pointer, so the lambdas in the case tables cannot capture anything. An exception of
// another type passes through and fails the test.
std::string assertionOf(void (*call)(Interpolation&)) {
  std::unique_ptr<Interpolation> linear = makeLinear();
  try {
    call(*linear);
  } catch (const Generic::AssertException& e) {
    return e.getDescription();
  }
  return "no exception";
}
}  // namespace

// The comparisons are exact because these tables have small whole ordinates and steps that are
// powers of two, so no rounding enters.
TEST(LinearInterpolation, InterpolatesAndExtrapolatesBothWays) {
  struct Case {
    const char* name;
    List x;
    List y;
    List targets;
    List expected;
  };
  // In the uneven table, 5 lies on [4, 8] and gives 16 + 1 * 48 / 4 = 28, while 17 lies past the
  // end and continues the line of [8, 16]: 64 + 9 * 192 / 8 = 280. The descending table holds the
  // same points as the ascending one in reverse, so its expected values are the same.
  const Case cases[] = {
      {"ascending", {0, 1, 2}, {0, 10, 20}, {0.5, 2, 3, -1}, {5, 20, 30, -10}},
      {"descending", {2, 1, 0}, {20, 10, 0}, {0.5, 2, 3, -1}, {5, 20, 30, -10}},
      {"uneven spacing", {0, 1, 2, 4, 8, 16}, {0, 1, 4, 16, 64, 256}, {5, 3, 12, 17, 1}, {28, 10, 160, 280, 1}},
      {"two points", {1, 3}, {2, 6}, {0, 2, 5}, {0, 4, 10}},
      {"no targets", {0, 1}, {0, 1}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Interpolation> linear = makeLinear();
    EXPECT_EQ(c.expected, linear->interpolate(c.x, c.y, c.targets));
    // The one-value form has to give the same numbers as the list form. With no targets this loop
    // does not run, and only the list form is tested.
    for (std::size_t i = 0; i < c.targets.size(); ++i) {
      EXPECT_EQ(c.expected[i], linear->interpolate(c.x, c.y, c.targets[i])) << "target " << c.targets[i];
    }
  }
}

// Computed with python3 by a separate program of the bisection and the interpolation formula, in
// double arithmetic: the calibration results depend on the order of every operation.
TEST(LinearInterpolation, KeyDataTableComesOutBitForBit) {
  const List x = {240.17, 243.61, 251.02, 259.88, 262.4, 275.93, 281.05};
  const List y = {0.8131, 0.7922, 0.8467, 0.9013, 0.8876, 0.9345, 0.9127};
  // The targets cover both sides of the table (238.5 and 283.7), its two end points, whose
  // ordinates must come back unchanged, and places inside it.
  const List targets = {238.5, 240.17, 244.003, 250.99, 261.1, 270.0, 281.05, 283.7};
  const List expected = {0.8232462209302325, 0.8131,
                         0.7950904858299593, 0.8464793522267207,
                         0.8946674603174601, 0.9139444198078345,
                         0.9127,             0.901416796875};
  std::unique_ptr<Interpolation> linear = makeLinear();
  // Comparing the vectors uses == on each double, with no tolerance. Rearranging the formula into
  // an algebraically equal one can change a last bit and fail here.
  EXPECT_EQ(expected, linear->interpolate(x, y, targets));
  for (std::size_t i = 0; i < targets.size(); ++i) {
    EXPECT_EQ(expected[i], linear->interpolate(x, y, targets[i])) << "target " << targets[i];
  }
}

TEST(LinearInterpolation, IntervalComesFromTheBisection) {
  struct Case {
    List x;
    double v;
    // A pair of indices into x, not of abscissae, with the smaller index first even when x
    // descends.
    Interpolation::Interval expected;
  };
  // Targets outside the table get the interval at the nearer end: 3 gets {1, 2} in the ascending
  // table but {0, 1} in the descending one, where the largest abscissa stands first.
  const Case cases[] = {
      {{0, 1, 2}, 0.5, {0, 1}}, {{0, 1, 2}, 1.5, {1, 2}}, {{0, 1, 2}, 3, {1, 2}},
      {{0, 1, 2}, -1, {0, 1}},  {{2, 1, 0}, 0.5, {1, 2}}, {{2, 1, 0}, 3, {0, 1}},
  };
  std::unique_ptr<Interpolation> linear = makeLinear();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(c.expected, linear->getInterval(c.x, c.v));
  }
}

// One point has no interval: the formula divides 0 by 0, and nothing is read beyond the table.
TEST(LinearInterpolation, OnePointGivesNaN) {
  std::unique_ptr<Interpolation> linear = makeLinear();
  // NaN is unequal to itself, so the check needs isnan; EXPECT_EQ could not succeed here.
  EXPECT_TRUE(std::isnan(linear->interpolate({1}, {7}, 1.0)));
  const List values = linear->interpolate({1}, {7}, List{0, 1, 2});
  ASSERT_EQ(3u, values.size());
  for (double value : values) EXPECT_TRUE(std::isnan(value));
  // Both indices name the single point, which is why the width and the rise of the interval are
  // both 0, whatever the target is.
  EXPECT_EQ(Interpolation::Interval(0, 0), linear->getInterval({1}, 5.0));
}

TEST(LinearInterpolation, BadTablesAreAssertions) {
  struct Case {
    const char* name;
    void (*call)(Interpolation&);
    const char* expected;
  };
  // The two forms of interpolate check the table separately, so the same fault is reported with
  // 259 or 260 for one value and with 181 or 182 for a list. The cases without targets show that
  // the table is checked even when there is nothing to compute. An empty x and y have equal
  // counts, so they pass the first check and stop at the second.
  const Case cases[] = {
      {"counts differ, one value", [](Interpolation& l) { l.interpolate({0, 1, 2}, {0, 1}, 0.5); },
       "src/classes/Generic/Interpolation/LinearInterpolation_259: failed assertion `len == _y.size()'"},
      {"counts differ, list", [](Interpolation& l) { l.interpolate({0, 1, 2}, {0, 1}, List{0.5}); },
       "src/classes/Generic/Interpolation/LinearInterpolation_181: failed assertion `len == _y.size()'"},
      {"counts differ, no targets", [](Interpolation& l) { l.interpolate({0, 1}, {0, 1, 2}, List()); },
       "src/classes/Generic/Interpolation/LinearInterpolation_181: failed assertion `len == _y.size()'"},
      {"empty table, one value", [](Interpolation& l) { l.interpolate({}, {}, 0.5); },
       "src/classes/Generic/Interpolation/LinearInterpolation_260: failed assertion `_x.size() > 0'"},
      {"empty table, list", [](Interpolation& l) { l.interpolate({}, {}, List{0.5}); },
       "src/classes/Generic/Interpolation/LinearInterpolation_182: failed assertion `_x.size() > 0'"},
      {"empty table, no targets", [](Interpolation& l) { l.interpolate({}, {}, List()); },
       "src/classes/Generic/Interpolation/LinearInterpolation_182: failed assertion `_x.size() > 0'"},
      {"empty table, interval", [](Interpolation& l) { l.getInterval({}, 0.5); },
       "src/classes/Generic/Interpolation/LinearInterpolation_131: failed assertion `_x.size() > 0'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, assertionOf(c.call));
  }
}

// Intervals depend on x and the targets alone, which is what allows them to be kept while the
// ordinates change. This test shows that keeping them costs no accuracy: each result has to match
// the plain interpolation to the last bit.
TEST(LinearInterpolation, ReusedIntervalsGiveTheSameBits) {
  struct Case {
    const char* name;
    List x;
    List y;
    List targets;
  };
  // The cases include tables where the choice of interval is delicate: a repeated abscissa gives
  // an interval of width zero, and equal first and last abscissae leave the direction of the table
  // to a convention. The last case mixes ordinates from 1e-300 to 1e300, where a different order
  // of operations would show.
  const Case cases[] = {
      {"ascending, inside and on the points", {400.1, 400.3, 400.7, 401.2}, {1.5, -2.25, 3.1, 0.7},
       {400.1, 400.2, 400.3, 400.65, 401.2}},
      {"ascending, beyond both ends", {1, 2, 4, 8}, {0.1, 0.3, 0.2, 0.9}, {-5, 0.999, 8.001, 100}},
      {"descending", {8, 4, 2, 1}, {0.9, 0.2, 0.3, 0.1}, {9, 8, 5, 2, 1.5, 1, 0}},
      {"equal neighbouring abscissae", {1, 2, 2, 3}, {1, 5, 7, 9}, {1.5, 2, 2.5, 4}},
      {"equal ends count as descending", {1, 3, 1}, {2, 4, 6}, {0, 1, 2, 3, 4}},
      {"one point", {1}, {2}, {0, 1, 2}},
      {"no targets", {1, 2}, {3, 4}, {}},
      {"irregular fractions", {0.1, 0.2, 0.3, 0.7, 1.1, 1.3}, {1.0 / 3, 2.0 / 7, 0.1, 1e-300, 1e300, -0.3},
       {0.15, 0.25, 0.31, 0.69, 1.2999999, 1.31, -1e-9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Generic::LinearInterpolation<double> linear;
    const std::vector<Interpolation::Interval> intervals = linear.getIntervals(c.x, c.targets);
    List result{99, 99};  // stale contents of another size must go
    linear.interpolateAt(c.x, c.y, c.targets, intervals, result);
    // The reference: the plain interpolation with a bisection per target.
    const List expected = linear.interpolate(c.x, c.y, c.targets);
    ASSERT_EQ(expected.size(), result.size());
    for (std::size_t j = 0; j < expected.size(); ++j) {
      SCOPED_TRACE(j);
      // The bytes are compared, not the values, because the one-point table gives NaN, which ==
      // would reject even for identical bits. It also tells 0.0 from -0.0.
      EXPECT_EQ(0, std::memcmp(&expected[j], &result[j], sizeof(double)));
      // Entry j belongs to target j, so the list has to keep the order of the targets.
      EXPECT_EQ(linear.getInterval(c.x, c.targets[j]), intervals[j]);
    }
  }
}

TEST(LinearInterpolation, ReusedIntervalsRefuseWhatInterpolateRefuses) {
  struct Case {
    const char* name;
    List x;
    List y;
    List targets;
    std::vector<Interpolation::Interval> intervals;
    const char* expected;
  };
  // The order of the checks shows in the empty table case: it has one target and no intervals, yet
  // the complaint is about the table, so the table is checked before the interval count. With
  // three points the last valid index is 2, which makes {2, 3} fail on its upper end, while {1, 0}
  // fails on the order of its ends.
  const Case cases[] = {
      {"counts differ", {0, 1, 2}, {0, 1}, {0.5}, {{0, 1}},
       "src/classes/Generic/Interpolation/LinearInterpolation_181: failed assertion `len == _y.size()'"},
      {"empty table", {}, {}, {0.5}, {},
       "src/classes/Generic/Interpolation/LinearInterpolation_182: failed assertion `_x.size() > 0'"},
      {"fewer intervals than targets", {0, 1, 2}, {0, 1, 2}, {0.5, 1.5}, {{0, 1}},
       "src/classes/Generic/Interpolation/LinearInterpolation_312: failed assertion "
       "`intervals.size() == targets.size()'"},
      {"interval beyond the table", {0, 1, 2}, {0, 1, 2}, {0.5}, {{2, 3}},
       "src/classes/Generic/Interpolation/LinearInterpolation_313: failed assertion "
       "`lower <= upper && upper < _x.size()'"},
      {"interval reversed", {0, 1, 2}, {0, 1, 2}, {0.5}, {{1, 0}},
       "src/classes/Generic/Interpolation/LinearInterpolation_313: failed assertion "
       "`lower <= upper && upper < _x.size()'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Generic::LinearInterpolation<double> linear;
    // A recognisable content, to show after the exception that the result was neither resized nor
    // written.
    List result{7};
    std::string description = "no exception";
    try {
      linear.interpolateAt(c.x, c.y, c.targets, c.intervals, result);
    } catch (const Generic::AssertException& e) {
      description = e.getDescription();
    }
    EXPECT_EQ(c.expected, description);
    EXPECT_EQ(List{7}, result);
  }
  // Unlike getInterval, getIntervals does not assert on an empty table but returns an empty list,
  // even though there is a target. The refusal then comes from interpolateAt.
  EXPECT_TRUE(Generic::LinearInterpolation<double>().getIntervals({}, {0.5}).empty());
}

// Two tables of ordinates over one range: each gets the values of its own ranged call.
TEST(LinearInterpolation, ReusedIntervalsForTwoTablesOverARange) {
  const List x = {0, 1, 2};
  const List y1 = {0, 10, 20};
  const List y2 = {5, 3, -1};
  const List targets = {0.5, 2, 3, -1};
  Generic::LinearInterpolation<double> linear;
  const std::vector<Interpolation::Interval> intervals = linear.getIntervals(x, targets);
  // 99 marks the elements that the call must not touch.
  List result1(4, 99);
  List result2(4, 99);
  // The range is half-open: from 1 to 3 covers targets 1 and 2, with the values 2 and 3. The
  // pointers are to the element of target 0, not to the first of the range, so the values land at
  // indices 1 and 2.
  linear.interpolateAt(x, y1, y2, targets, intervals, 1, 3, result1.data(), result2.data());
  // Both targets lie on (1, 2): y2 = 3 + (v - 1) * ((3 - -1) / (1 - 2)) = 3 - 4 (v - 1).
  EXPECT_EQ((List{99, 20, 30, 99}), result1);
  EXPECT_EQ((List{99, -1, -5, 99}), result2);

  struct Case {
    const char* name;
    List y1;
    List y2;
    std::vector<Interpolation::Interval> intervals;
    const char* expected;
  };
  // Both ordinate tables are held to the count of x, and a mismatch in either gives the same text.
  const Case cases[] = {
      {"the first table's count", {0, 1}, y2, intervals,
       "src/classes/Generic/Interpolation/LinearInterpolation_181: failed assertion `len == _y.size()'"},
      {"the second table's count", y1, {0, 1, 2, 3}, intervals,
       "src/classes/Generic/Interpolation/LinearInterpolation_181: failed assertion `len == _y.size()'"},
      {"a bad interval inside the range", y1, y2, {{0, 1}, {0, 1}, {2, 1}, {0, 1}},
       "src/classes/Generic/Interpolation/LinearInterpolation_313: failed assertion "
       "`lower <= upper && upper < _x.size()'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    List values1(4, 7);
    List values2(4, 7);
    std::string description = "no exception";
    try {
      linear.interpolateAt(x, c.y1, c.y2, targets, c.intervals, 1, 3, values1.data(), values2.data());
    } catch (const Generic::AssertException& e) {
      description = e.getDescription();
    }
    EXPECT_EQ(c.expected, description);
    // In the last case target 1 has a good interval and only target 2 a bad one, yet element 1
    // must stay 7 too. So the whole range has to be checked before the first value is written to
    // either result.
    EXPECT_EQ(List(4, 7), values1);
    EXPECT_EQ(List(4, 7), values2);
  }
}

// A range of the reused intervals: the values of its targets only, the rest of the result as it was.
TEST(LinearInterpolation, ReusedIntervalsOverARange) {
  const List x = {0, 1, 2};
  const List y = {0, 10, 20};
  const List targets = {0.5, 2, 3, -1};
  Generic::LinearInterpolation<double> linear;
  const std::vector<Interpolation::Interval> intervals = linear.getIntervals(x, targets);
  List result(4, 99);
  linear.interpolateAt(x, y, targets, intervals, 1, 3, result.data());
  EXPECT_EQ((List{99, 20, 30, 99}), result);
  // An empty range writes nothing, so a null result pointer is acceptable here. The table is still
  // checked, as the case with differing counts and an empty range shows.
  linear.interpolateAt(x, y, targets, intervals, 0, 0, nullptr);  // the table alone

  struct Case {
    const char* name;
    List y;
    std::vector<Interpolation::Interval> intervals;
    std::size_t from;
    std::size_t end;
    const char* expected;
  };
  // The interval count is compared with all four targets, not with the range: one interval is
  // refused even for the range 0 to 1, which would need only that one. The intervals themselves
  // are checked only inside the range, so {2, 3} at index 3 passes when the range ends at 3.
  const Case cases[] = {
      {"a bad interval outside the range is not looked at", y, {{0, 1}, {0, 1}, {0, 1}, {2, 3}}, 1, 3,
       "no exception"},
      {"a bad interval inside the range", y, {{0, 1}, {2, 3}, {0, 1}, {0, 1}}, 1, 3,
       "src/classes/Generic/Interpolation/LinearInterpolation_313: failed assertion "
       "`lower <= upper && upper < _x.size()'"},
      {"counts differ with an empty range", {0, 1}, intervals, 0, 0,
       "src/classes/Generic/Interpolation/LinearInterpolation_181: failed assertion `len == _y.size()'"},
      {"fewer intervals than targets", y, {{0, 1}}, 0, 1,
       "src/classes/Generic/Interpolation/LinearInterpolation_312: failed assertion "
       "`intervals.size() == targets.size()'"},
      {"range beyond the targets", y, intervals, 2, 5,
       "src/classes/Generic/Interpolation/LinearInterpolation_314: failed assertion "
       "`from <= end && end <= targets.size()'"},
      {"range reversed", y, intervals, 3, 2,
       "src/classes/Generic/Interpolation/LinearInterpolation_314: failed assertion "
       "`from <= end && end <= targets.size()'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    List values(4, 7);
    std::string description = "no exception";
    try {
      linear.interpolateAt(x, c.y, targets, c.intervals, c.from, c.end, values.data());
    } catch (const Generic::AssertException& e) {
      description = e.getDescription();
    }
    EXPECT_EQ(c.expected, description);
    // The case that succeeds writes elements 1 and 2, so only a refused call can be expected to
    // leave all the sevens.
    if (description != "no exception") {
      EXPECT_EQ(List(4, 7), values);
    }
  }
}
