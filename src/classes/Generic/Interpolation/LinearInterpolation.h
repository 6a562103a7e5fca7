#pragma once

#include <cstddef>
#include <type_traits>
#include <vector>

#include "classes/Generic/Interpolation/AbstractInterpolation.h"

namespace Generic {

// Linear interpolation between the two neighbouring points found by bisection; beyond either end
// it extrapolates from the end interval. Ascending and descending tables both work. Equal
// neighbouring abscissae divide by zero and give an infinite or NaN value, as does a table of
// one point (0/0).
template <typename T, typename L = std::vector<T> >
class LinearInterpolation : public AbstractInterpolation<T> {
  static_assert(std::is_same<L, std::vector<T> >::value, "the base interface fixes the list type");

 public:
  typedef typename AbstractInterpolation<T>::Interval Interval;

  // The bracketing pair by bisection.
  Interval getInterval(const L& x, T v) const override;
  // Generic::AssertException when the counts of x and y differ or the table is empty.
  T interpolate(const L& x, const L& y, T v) override;
  // A fresh bisection over the whole table for every target.
  L interpolate(const L& x, const L& y, const L& targets) override;

  // The bracketing pair of every target, to be reused with interpolateAt while x and the targets stay the
  // same: the bisection is then done once, not once per table of ordinates. None for an empty table.
  std::vector<Interval> getIntervals(const L& x, const L& targets) const;
  // The values of interpolate(x, y, targets) bit for bit, from the intervals getIntervals(x, targets) gave;
  // result is resized to the targets. Generic::AssertException when the counts of x and y differ, the table
  // is empty (the texts of interpolate), or the intervals do not fit the targets and the table.
  void interpolateAt(const L& x, const L& y, const L& targets, const std::vector<Interval>& intervals,
                     L& result) const;
  // Entries from to end - 1 of the same values, written to result[from] to result[end - 1]: a caller that needs
  // a few runs of targets computes only those. The checks of interpolateAt, of the intervals in the range only,
  // and a range inside the targets; an empty range checks the table alone.
  void interpolateAt(const L& x, const L& y, const L& targets, const std::vector<Interval>& intervals,
                     std::size_t from, std::size_t end, T* result) const;
  // The same range for two tables of ordinates at once, the values of the ranged interpolateAt for each,
  // with the abscissae looked up once. The checks of the call for y1, then the count of y2; nothing is
  // written when one fails.
  void interpolateAt(const L& x, const L& y1, const L& y2, const L& targets, const std::vector<Interval>& intervals,
                     std::size_t from, std::size_t end, T* result1, T* result2) const;

 private:
  void checkRange(const L& x, const L& y, const L& targets, const std::vector<Interval>& intervals,
                  std::size_t from, std::size_t end) const;
};

extern template class LinearInterpolation<double>;

}  // namespace Generic
