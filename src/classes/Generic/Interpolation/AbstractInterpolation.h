#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace Generic {

// Interpolates a tabulated function, abscissae and ordinates, at one or at many new abscissae.
// Callers hold the concrete interpolation through this base. The lists are only read during a
// call, never kept. A table without points is refused with Generic::AssertException: the index
// arithmetic of every method needs at least one point.
template <typename T>
class AbstractInterpolation {
 public:
  typedef std::vector<T> List;
  // Index pair (lower, upper) of a table.
  typedef std::pair<std::uint32_t, std::uint32_t> Interval;

  virtual ~AbstractInterpolation();

  // (0, number of abscissae - 1).
  virtual Interval getInterval(const List& x, T v) const;
  // The value at v.
  virtual T interpolate(const List& x, const List& y, T v) = 0;
  // One value per target, in the order of the targets.
  virtual List interpolate(const List& x, const List& y, const List& targets) = 0;

  // Bisection between lower and upper (the caller passes 0 and n - 1): brackets v inside the
  // table, gives the end interval (0, 1) or (n - 2, n - 1) beyond it. The table counts as
  // ascending when its last abscissa is above its first, otherwise as descending.
  void findInterval(const List& x, std::uint32_t& lower, std::uint32_t& upper, T v) const;
};

extern template class AbstractInterpolation<double>;

}  // namespace Generic
