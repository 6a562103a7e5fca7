/*
 * Evaluates a table of points at given targets with the straight line through two bracketing
 * points. The interpolate forms search and compute in one call. In the split route getIntervals
 * searches once per target and the interpolateAt forms do only checks and arithmetic on those
 * index pairs, so several tables of ordinates over the same x share one search. The caller carries
 * the pairs between the two steps.
 */
#include "classes/Generic/Interpolation/LinearInterpolation.h"

#include <cstddef>
#include <cstdint>

#include "utilities/General/Util.h"

namespace {
const char* const SOURCE_PATH = "src/classes/Generic/Interpolation/LinearInterpolation";

using Generic::AssertSite;
const AssertSite COUNTS_DIFFER_LIST{181, "len == _y.size()"};
const AssertSite EMPTY_TABLE_LIST{182, "_x.size() > 0"};
const AssertSite COUNTS_DIFFER_SINGLE{259, "len == _y.size()"};
const AssertSite EMPTY_TABLE_SINGLE{260, "_x.size() > 0"};
const AssertSite EMPTY_TABLE_INTERVAL{131, "_x.size() > 0"};
// Our own checks of the reused intervals.
const AssertSite INTERVALS_DIFFER_AT{312, "intervals.size() == targets.size()"};
const AssertSite INTERVAL_OUTSIDE_AT{313, "lower <= upper && upper < _x.size()"};
const AssertSite RANGE_OUTSIDE_AT{314, "from <= end && end <= targets.size()"};
}  // namespace

namespace Generic {

template <typename T, typename L>
typename LinearInterpolation<T, L>::Interval LinearInterpolation<T, L>::getInterval(const L& x, T v) const {
  // Comes before the subtraction: for an empty table the unsigned size() - 1 would wrap to a huge
  // index.
  Generic::check(!x.empty(), SOURCE_PATH, EMPTY_TABLE_INTERVAL);
  std::uint32_t lower = 0;
  std::uint32_t upper = static_cast<std::uint32_t>(x.size() - 1);
  this->findInterval(x, lower, upper, v);
  return Interval(lower, upper);
}

template <typename T, typename L>
T LinearInterpolation<T, L>::interpolate(const L& x, const L& y, T v) {
  Generic::check(x.size() == y.size(), SOURCE_PATH, COUNTS_DIFFER_SINGLE);
  Generic::check(!x.empty(), SOURCE_PATH, EMPTY_TABLE_SINGLE);
  std::uint32_t lo = 0;
  std::uint32_t hi = static_cast<std::uint32_t>(x.size() - 1);
  this->findInterval(x, lo, hi, v);
  // Both differences run the same way, so their signs cancel in a descending table too. With x =
  // {1, 3}, y = {10, 20} and the pair (0, 1), v = 2 gives 10 + 1 * (-10 / -2) = 15 and v = 4 gives
  // 10 + 3 * 5 = 25.
  return y[lo] + (v - x[lo]) * ((y[lo] - y[hi]) / (x[lo] - x[hi]));
}

template <typename T, typename L>
L LinearInterpolation<T, L>::interpolate(const L& x, const L& y, const L& targets) {
  Generic::check(x.size() == y.size(), SOURCE_PATH, COUNTS_DIFFER_LIST);
  Generic::check(!x.empty(), SOURCE_PATH, EMPTY_TABLE_LIST);
  L result(targets.size(), 0.0);
  const std::uint32_t last = static_cast<std::uint32_t>(x.size() - 1);
  for (std::size_t j = 0; j < targets.size(); ++j) {
    const T v = targets[j];
    // Reset for each target, because findInterval changes lo and hi in place; the targets need no
    // order.
    std::uint32_t lo = 0;
    std::uint32_t hi = last;
    this->findInterval(x, lo, hi, v);
    result[j] = y[lo] + (v - x[lo]) * ((y[lo] - y[hi]) / (x[lo] - x[hi]));
  }
  return result;
}

template <typename T, typename L>
std::vector<typename LinearInterpolation<T, L>::Interval> LinearInterpolation<T, L>::getIntervals(
    const L& x, const L& targets) const {
  // interpolateAt refuses an empty table as interpolate does.
  if (x.empty()) return std::vector<Interval>();
  std::vector<Interval> intervals(targets.size());
  const std::uint32_t last = static_cast<std::uint32_t>(x.size() - 1);
  for (std::size_t j = 0; j < targets.size(); ++j) {
    std::uint32_t lo = 0;
    std::uint32_t hi = last;
    this->findInterval(x, lo, hi, targets[j]);
    intervals[j] = Interval(lo, hi);
  }
  return intervals;
}

template <typename T, typename L>
void LinearInterpolation<T, L>::interpolateAt(const L& x, const L& y, const L& targets,
                                              const std::vector<Interval>& intervals, L& result) const {
  Generic::check(x.size() == y.size(), SOURCE_PATH, COUNTS_DIFFER_LIST);
  Generic::check(!x.empty(), SOURCE_PATH, EMPTY_TABLE_LIST);
  Generic::check(intervals.size() == targets.size(), SOURCE_PATH, INTERVALS_DIFFER_AT);
  // As first <= second, the bound on second covers both indices. Pairs from another x of the same
  // size would pass, so keeping x and the targets unchanged is up to the caller.
  for (const Interval& interval : intervals) {
    Generic::check(interval.first <= interval.second && interval.second < x.size(), SOURCE_PATH,
                   INTERVAL_OUTSIDE_AT);
  }
  // Follows the checks, so that a failed one leaves the caller's result as it was.
  result.resize(targets.size());
  for (std::size_t j = 0; j < targets.size(); ++j) {
    const T v = targets[j];
    const std::uint32_t lo = intervals[j].first;
    const std::uint32_t hi = intervals[j].second;
    // The formula of interpolate, operation for operation, so that the values stay the same to the bit.
    result[j] = y[lo] + (v - x[lo]) * ((y[lo] - y[hi]) / (x[lo] - x[hi]));
  }
}

template <typename T, typename L>
void LinearInterpolation<T, L>::checkRange(const L& x, const L& y, const L& targets,
                                           const std::vector<Interval>& intervals, std::size_t from,
                                           std::size_t end) const {
  Generic::check(x.size() == y.size(), SOURCE_PATH, COUNTS_DIFFER_LIST);
  Generic::check(!x.empty(), SOURCE_PATH, EMPTY_TABLE_LIST);
  Generic::check(intervals.size() == targets.size(), SOURCE_PATH, INTERVALS_DIFFER_AT);
  // Must precede the loop, which reads intervals up to end - 1. With 5 targets, from = 2 and end =
  // 5 test entries 2, 3 and 4; from = end = 5 passes and tests none.
  Generic::check(from <= end && end <= targets.size(), SOURCE_PATH, RANGE_OUTSIDE_AT);
  for (std::size_t j = from; j < end; ++j) {
    Generic::check(intervals[j].first <= intervals[j].second && intervals[j].second < x.size(), SOURCE_PATH,
                   INTERVAL_OUTSIDE_AT);
  }
}

// j counts over the whole target list, so result must point to the place of entry 0, not of entry
// from. Other entries stay untouched, which lets separate calls fill separate runs of one array.
template <typename T, typename L>
void LinearInterpolation<T, L>::interpolateAt(const L& x, const L& y, const L& targets,
                                              const std::vector<Interval>& intervals, std::size_t from,
                                              std::size_t end, T* result) const {
  checkRange(x, y, targets, intervals, from, end);
  const T* xs = x.data();
  const T* ys = y.data();
  for (std::size_t j = from; j < end; ++j) {
    const T v = targets[j];
    const std::uint32_t lo = intervals[j].first;
    const std::uint32_t hi = intervals[j].second;
    result[j] = ys[lo] + (v - xs[lo]) * ((ys[lo] - ys[hi]) / (xs[lo] - xs[hi]));
  }
}

template <typename T, typename L>
void LinearInterpolation<T, L>::interpolateAt(const L& x, const L& y1, const L& y2, const L& targets,
                                              const std::vector<Interval>& intervals, std::size_t from,
                                              std::size_t end, T* result1, T* result2) const {
  checkRange(x, y1, targets, intervals, from, end);
  // checkRange has bound the intervals by the size of x, so an equal count makes them valid for y2
  // too.
  Generic::check(x.size() == y2.size(), SOURCE_PATH, COUNTS_DIFFER_LIST);
  const T* xs = x.data();
  const T* ys1 = y1.data();
  const T* ys2 = y2.data();
  for (std::size_t j = from; j < end; ++j) {
    const T v = targets[j];
    const std::uint32_t lo = intervals[j].first;
    const std::uint32_t hi = intervals[j].second;
    // The same operations as the single form: the shared differences are the values it computes for each.
    const T offset = v - xs[lo];
    const T width = xs[lo] - xs[hi];
    // Both values are computed before either is stored, so writing result1[j] cannot change what
    // value2 reads for this target.
    const T value1 = ys1[lo] + offset * ((ys1[lo] - ys1[hi]) / width);
    const T value2 = ys2[lo] + offset * ((ys2[lo] - ys2[hi]) / width);
    result1[j] = value1;
    result2[j] = value2;
  }
}

// The member bodies stand only in this source, so another element type would need its own
// instantiation here.
template class LinearInterpolation<double>;

}  // namespace Generic
