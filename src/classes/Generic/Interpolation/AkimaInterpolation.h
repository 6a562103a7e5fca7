#pragma once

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
