/*
 * Checks how the interpolation base class finds the table interval for a value. getInterval()
 * gives the index range of the whole table, and findInterval() narrows such a range by bisection,
 * changing the two bounds it is given. BaseOnly supplies the missing virtual functions so that the
 * base can be created and tested alone.
 */
#include "classes/Generic/Interpolation/AbstractInterpolation.h"

#include <gtest/gtest.h>

#include <vector>

#include "classes/Generic/GenericException.h"

namespace {
typedef std::vector<double> List;

// The base alone: the two interpolate forms are never called here.
class BaseOnly : public Generic::AbstractInterpolation<double> {
 public:
  double interpolate(const List&, const List&, double) override { return 0.0; }
  List interpolate(const List&, const List&, const List&) override { return List(); }
};
}  // namespace

// A value outside the table gives the first or last interval and no error, so a caller can
// extrapolate from it.
TEST(AbstractInterpolation, BisectionBracketsOrGivesTheEndInterval) {
  struct Case {
    const char* name;
    List x;
    double v;
    std::uint32_t lower;
    std::uint32_t upper;
  };
  // A value on an inner point takes that point as the lower bound: 1 in {0, 1, 2, 4, 8} gives 1
  // and 2. The last point has no interval after it and gives 3 and 4. The direction is taken from
  // the end values; with {1, 5, 1} it counts as descending, so 3, being below 5, lies after index
  // 1. A single point gives 0 and 0.
  const Case cases[] = {
      {"ascending, before the table", {0, 1, 2, 4, 8}, -5, 0, 1},
      {"ascending, on the first point", {0, 1, 2, 4, 8}, 0, 0, 1},
      {"ascending, on an inner point", {0, 1, 2, 4, 8}, 1, 1, 2},
      {"ascending, inside", {0, 1, 2, 4, 8}, 3, 2, 3},
      {"ascending, on the last point", {0, 1, 2, 4, 8}, 8, 3, 4},
      {"ascending, beyond the table", {0, 1, 2, 4, 8}, 100, 3, 4},
      {"descending, before the table", {8, 4, 2, 1, 0}, 100, 0, 1},
      {"descending, inside", {8, 4, 2, 1, 0}, 3, 1, 2},
      {"descending, on an inner point", {8, 4, 2, 1, 0}, 4, 1, 2},
      {"descending, beyond the table", {8, 4, 2, 1, 0}, -1, 3, 4},
      {"equal end values count as descending", {1, 5, 1}, 3, 1, 2},
      {"two points", {0, 1}, 7, 0, 1},
      {"one point", {3}, 7, 0, 0},
  };
  BaseOnly base;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint32_t lower = 0;
    // The bounds are inclusive indices, hence size - 1. The tables here have at least one point,
    // so the subtraction does not wrap.
    std::uint32_t upper = static_cast<std::uint32_t>(c.x.size() - 1);
    base.findInterval(c.x, lower, upper, c.v);
    EXPECT_EQ(c.lower, lower);
    EXPECT_EQ(c.upper, upper);
  }
}

TEST(AbstractInterpolation, BoundsOutsideTheTableAreAnAssertion) {
  struct Case {
    const char* name;
    List x;
    std::uint32_t lower;
    std::uint32_t upper;
  };
  // The condition catches each case by a different route: a wrapped 0xFFFFFFFF is not below size
  // 0, 3 is not below size 3, and 2 is above 1 although both are inside the table.
  const Case cases[] = {
      {"empty table, upper = n - 1 wrapped", {}, 0, 0xFFFFFFFFu},
      {"upper one past the end", {0, 1, 2}, 0, 3},
      {"lower above upper", {0, 1, 2}, 2, 1},
  };
  BaseOnly base;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Copied because findInterval() changes its bounds and the case is constant.
    std::uint32_t lower = c.lower;
    std::uint32_t upper = c.upper;
    try {
      base.findInterval(c.x, lower, upper, 0.5);
      ADD_FAILURE() << "no exception";
    } catch (const Generic::AssertException& e) {
      EXPECT_EQ(
          "src/classes/Generic/Interpolation/AbstractInterpolation_92: failed assertion "
          "`_lower <= _upper && _upper < _x.size()'",
          e.getDescription());
    }
  }
}

TEST(AbstractInterpolation, IntervalIsTheWholeTable) {
  BaseOnly base;
  // The value plays no part: 6.5 lies between indices 1 and 2, yet the range is 0 to 3. An empty
  // table has no last index and is refused.
  EXPECT_EQ(BaseOnly::Interval(0, 3), base.getInterval({5, 6, 7, 8}, 6.5));
  EXPECT_EQ(BaseOnly::Interval(0, 0), base.getInterval({5}, 6.5));
  try {
    base.getInterval({}, 6.5);
    ADD_FAILURE() << "no exception";
  } catch (const Generic::AssertException& e) {
    EXPECT_EQ("src/classes/Generic/Interpolation/AbstractInterpolation_61: failed assertion `_x.size() > 0'",
              e.getDescription());
  }
}
