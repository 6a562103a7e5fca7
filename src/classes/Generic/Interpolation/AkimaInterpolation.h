#pragma once

#include <cstddef>
#include <type_traits>
#include <vector>

#include "classes/Generic/Interpolation/AbstractInterpolation.h"

namespace Generic {

// Akima's piecewise cubic over ascending abscissae; beyond the last point the last interval's
// cubic continues, before the first point the first one's. The coefficients are computed anew by
// every call. With one point the result is that point's value everywhere, with two points the
// straight line through them (the general rule needs three points).
template <typename T, typename L = std::vector<T> >
class AkimaInterpolation : public AbstractInterpolation<T> {
  static_assert(std::is_same<L, std::vector<T> >::value, "the base interface fixes the list type");

 public:
  // Generic::AssertException when the counts of x and y differ or the table is empty.
  T interpolate(const L& x, const L& y, T v) override;
  // Targets are taken in ascending order: the interval scan never moves back, so a target below
  // its predecessor is evaluated with the interval reached so far.
  L interpolate(const L& x, const L& y, const L& targets) override;

  // Where the interval scan of the list form stands: at target next, with interval i and scan index s.
  struct Scan {
    std::size_t next = 0;
    std::ptrdiff_t s = 0;
    std::ptrdiff_t i = 0;
  };
  // The coefficients of x and y once, for several calls of interpolateRange: a table shared by many lists
  // of targets is then fitted once, not once per list. The checks and texts of interpolate.
  void setTable(const L& x, const L& y);
  // maxima[j]: the largest of targets 0 to j, NaN left out (minus infinity before any other). The scan
  // moves past skipped targets as it would for their largest alone, so a list's maxima serve every table.
  static void runningMaxima(const L& targets, L& maxima);
  // Entries from to end - 1 of interpolate(x, y, targets) bit for bit, with x and y as last given to
  // setTable and maxima from runningMaxima(targets), written to result[from] to result[end - 1]. The scan
  // carries the interval scan of one list of targets across calls: a default Scan for each list; a range
  // before the scan's position starts it again from the first target. end is at most the number of targets.
  void interpolateRange(const L& x, const L& targets, const L& maxima, std::size_t from, std::size_t end,
                        Scan& scan, T* result) const;

 private:
  void computeCoefficients(const L& x, const L& y);

  // Per interval i: value a + b t + c t^2 + d t^3 with t = v - x(i). One entry per point; the
  // last one belongs to no interval.
  L constantCoeff;
  L linearCoeff;
  L quadraticCoeff;
  L cubicCoeff;
};

extern template class AkimaInterpolation<double>;

}  // namespace Generic
