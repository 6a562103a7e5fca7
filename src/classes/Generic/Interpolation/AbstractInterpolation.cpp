/*
 * Finds the table interval around a value by bisection, for ascending and descending abscissae,
 * and refuses empty tables or bounds outside them.
 */
#include "classes/Generic/Interpolation/AbstractInterpolation.h"

#include "utilities/General/Util.h"

namespace {
const char* const SOURCE_PATH = "src/classes/Generic/Interpolation/AbstractInterpolation";

using Generic::AssertSite;
const AssertSite EMPTY_TABLE{61, "_x.size() > 0"};
const AssertSite BOUNDS_OUTSIDE_TABLE{92, "_lower <= _upper && _upper < _x.size()"};
}  // namespace

namespace Generic {

template <typename T>
AbstractInterpolation<T>::~AbstractInterpolation() = default;

// The value is ignored: five abscissae give (0, 4), the start bounds for findInterval. Without the
// check, size() - 1 would wrap around for an empty table.
template <typename T>
typename AbstractInterpolation<T>::Interval AbstractInterpolation<T>::getInterval(const List& x, T) const {
  if (x.empty()) raiseAssertion(SOURCE_PATH, EMPTY_TABLE.line, EMPTY_TABLE.expression);
  return Interval(0, static_cast<std::uint32_t>(x.size() - 1));
}

template <typename T>
void AbstractInterpolation<T>::findInterval(const List& x, std::uint32_t& lower, std::uint32_t& upper, T v) const {
  // Checked once here, so that no bisection step can leave the table.
  if (lower > upper || upper >= x.size()) {
    raiseAssertion(SOURCE_PATH, BOUNDS_OUTSIDE_TABLE.line, BOUNDS_OUTSIDE_TABLE.expression);
  }
  // Equal end values count as descending.
  const bool ascending = x[upper] > x[0];
  // A gap of at least 2 puts mid strictly between the bounds, so each step shrinks the interval.
  // Ascending 0, 10, 20, 30 with v = 20 goes from (0, 3) to (1, 3) to (2, 3).
  while (upper - lower > 1) {
    const std::uint32_t mid = lower + (upper - lower) / 2;  // (lower + upper) / 2 without overflow
    if (ascending) {
      if (x[mid] > v) {
        upper = mid;
      } else {
        lower = mid;
      }
    } else {
      if (v <= x[mid]) {
        lower = mid;
      } else {
        upper = mid;
      }
    }
  }
}

template class AbstractInterpolation<double>;

}  // namespace Generic
