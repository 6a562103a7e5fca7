#include "classes/Generic/Interpolation/AkimaInterpolation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "utilities/General/Util.h"

namespace {
const char* const SOURCE_PATH = "src/classes/Generic/Interpolation/AkimaInterpolation";

using Generic::AssertSite;
const AssertSite COUNTS_DIFFER_LIST{172, "_x.size() == _y.size()"};
const AssertSite EMPTY_TABLE_LIST{173, "_x.size() > 0"};
const AssertSite COUNTS_DIFFER_SINGLE{495, "_x.size() == _y.size()"};
const AssertSite EMPTY_TABLE_SINGLE{496, "_x.size() > 0"};

// Spacings and slopes below this count as zero.
constexpr double TINY = 1e-10;
}  // namespace

namespace Generic {

// The steps, their order and the mixed threshold tests (|d| in the interior, the signed d at the
// extensions) are kept exactly: the calibration results depend on them bit for bit.
template <typename T, typename L>
void AkimaInterpolation<T, L>::computeCoefficients(const L& x, const L& y) {
  const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(x.size());
  constantCoeff.assign(x.size(), 0.0);
  linearCoeff.assign(x.size(), 0.0);
  quadraticCoeff.assign(x.size(), 0.0);
  cubicCoeff.assign(x.size(), 0.0);

  if (n == 1) {
    constantCoeff[0] = y[0];
    return;
  }
  if (n == 2) {
    // The general rule would extend the ends with a slope of 0 beyond the only interval.
    const T d = x[1] - x[0];
    constantCoeff[0] = y[0];
    linearCoeff[0] = std::fabs(d) < TINY ? 0.0 : (y[1] - y[0]) / d;
    return;
  }

  // Working lists with two extra points at each end.
  L X(x.size() + 4, 0.0);
  L Y(x.size() + 4, 0.0);
  L M(x.size() + 4, 0.0);
  L Tg(x.size() + 4, 0.0);
  for (std::ptrdiff_t k = 0; k < n; ++k) {
    X[k + 2] = x[k];
    Y[k + 2] = y[k];
  }
  // The extra abscissae mirror the spacing at each end.
  X[1] = X[2] + X[3] - X[4];
  X[0] = X[1] + X[2] - X[3];
  X[n + 2] = X[n + 1] + X[n] - X[n - 1];
  X[n + 3] = X[n + 2] + X[n + 1] - X[n];

  // M[k] is the slope of the interval from point k - 2 to point k - 1.
  for (std::ptrdiff_t k = 2; k <= n; ++k) {
    const T d = X[k + 1] - X[k];
    M[k] = std::fabs(d) < TINY ? 0.0 : (Y[k + 1] - Y[k]) / d;
  }

  // The extra ordinates make the slopes beyond each end continue linearly.
  T d = X[2] - X[1];
  Y[1] = Y[2] + (M[3] - 2.0 * M[2]) * d;
  M[1] = d < TINY ? 0.0 : (Y[2] - Y[1]) / d;
  d = X[1] - X[0];
  Y[0] = Y[1] + (M[2] - 2.0 * M[1]) * d;
  M[0] = d < TINY ? 0.0 : (Y[1] - Y[0]) / d;

  d = X[n + 2] - X[n + 1];
  Y[n + 2] = Y[n + 1] + (2.0 * M[n] - M[n - 1]) * d;
  M[n + 1] = d < TINY ? 0.0 : (Y[n + 2] - Y[n + 1]) / d;
  d = X[n + 3] - X[n + 2];
  Y[n + 3] = Y[n + 2] + (2.0 * M[n + 1] - M[n]) * d;
  M[n + 2] = d < TINY ? 0.0 : (Y[n + 3] - Y[n + 2]) / d;

  for (std::ptrdiff_t k = 2; k <= n + 1; ++k) {
    if (M[k - 2] == M[k - 1] && M[k] == M[k + 1]) {
      Tg[k] = (M[k - 1] + M[k]) * 0.5;
    } else {
      const T w1 = std::fabs(M[k + 1] - M[k]);
      const T w2 = std::fabs(M[k - 1] - M[k - 2]);
      Tg[k] = (w1 + w2) == 0.0 ? 0.0 : (w1 * M[k - 1] + w2 * M[k]) / (w1 + w2);
    }
  }

  // Back to the numbering of the points; M keeps its own, so interval i has slope M[i + 2].
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    X[i] = X[i + 2];
    Y[i] = Y[i + 2];
    Tg[i] = Tg[i + 2];
  }

  for (std::ptrdiff_t i = 0; i <= n - 2; ++i) {
    const T dx = X[i + 1] - X[i];
    constantCoeff[i] = Y[i];
    linearCoeff[i] = Tg[i];
    quadraticCoeff[i] = std::fabs(dx) > TINY ? (3.0 * M[i + 2] - 2.0 * Tg[i] - Tg[i + 1]) / dx : 0.0;
    cubicCoeff[i] = std::fabs(dx * dx) > TINY ? (Tg[i] + Tg[i + 1] - 2.0 * M[i + 2]) / (dx * dx) : 0.0;
  }
}

template <typename T, typename L>
T AkimaInterpolation<T, L>::interpolate(const L& x, const L& y, T v) {
  Generic::check(x.size() == y.size(), SOURCE_PATH, COUNTS_DIFFER_SINGLE);
  Generic::check(!x.empty(), SOURCE_PATH, EMPTY_TABLE_SINGLE);
  computeCoefficients(x, y);

  const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(x.size());
  std::ptrdiff_t i = 0;
  if (!(v <= x[0]) && n > 1) {
    // The smallest i with v <= x(i + 1), at most n - 2.
    while (i < n - 2 && !(v <= x[i + 1])) ++i;
  }
  const T t = v - x[i];
  return linearCoeff[i] * t + constantCoeff[i] + quadraticCoeff[i] * t * t + cubicCoeff[i] * t * t * t;
}

template <typename T, typename L>
L AkimaInterpolation<T, L>::interpolate(const L& x, const L& y, const L& targets) {
  Generic::check(x.size() == y.size(), SOURCE_PATH, COUNTS_DIFFER_LIST);
  Generic::check(!x.empty(), SOURCE_PATH, EMPTY_TABLE_LIST);
  computeCoefficients(x, y);

  const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(x.size());
  L result(targets.size(), 0.0);
  std::ptrdiff_t s = 0;
  std::ptrdiff_t i = 0;
  for (std::size_t j = 0; j < targets.size(); ++j) {
    const T v = targets[j];
    while (v > x[s] && s < n - 1) {
      i = s;
      ++s;
    }
    const T t = v - x[i];
    // The single-value form's factors in another order: the same value in IEEE arithmetic.
    result[j] = t * linearCoeff[i] + constantCoeff[i] + t * quadraticCoeff[i] * t + t * cubicCoeff[i] * t * t;
  }
  return result;
}

template <typename T, typename L>
void AkimaInterpolation<T, L>::setTable(const L& x, const L& y) {
  Generic::check(x.size() == y.size(), SOURCE_PATH, COUNTS_DIFFER_LIST);
  Generic::check(!x.empty(), SOURCE_PATH, EMPTY_TABLE_LIST);
  computeCoefficients(x, y);
}

template <typename T, typename L>
void AkimaInterpolation<T, L>::runningMaxima(const L& targets, L& maxima) {
  maxima.resize(targets.size());
  T largest = -std::numeric_limits<T>::infinity();
  for (std::size_t j = 0; j < targets.size(); ++j) {
    if (targets[j] > largest) largest = targets[j];
    maxima[j] = largest;
  }
}

template <typename T, typename L>
void AkimaInterpolation<T, L>::interpolateRange(const L& x, const L& targets, const L& maxima, std::size_t from,
                                                std::size_t end, Scan& scan, T* result) const {
  const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(x.size());
  if (from < scan.next) scan = Scan();
  std::ptrdiff_t s = scan.s;
  std::ptrdiff_t i = scan.i;
  // Each step of the scan passes an abscissa below the target; one a target passes, a larger one passes
  // too. So the targets before the range move the scan as far as the largest of all targets so far does.
  if (from > scan.next) {
    const T v = maxima[from - 1];
    while (v > x[s] && s < n - 1) {
      i = s;
      ++s;
    }
  }
  std::size_t j = from;
  while (j < end) {
    const T v = targets[j];
    while (v > x[s] && s < n - 1) {
      i = s;
      ++s;
    }
    // The targets up to the next one that moves the scan share the interval: their loop has fixed
    // coefficients and vectorises. No target before the first maximum above x[s] is above it, so the
    // search runs on the ordered maxima; one that stops early only starts another piece.
    std::size_t k = end;
    if (s < n - 1) {
      k = static_cast<std::size_t>(std::upper_bound(maxima.begin() + static_cast<std::ptrdiff_t>(j + 1),
                                                    maxima.begin() + static_cast<std::ptrdiff_t>(end), x[s]) -
                                   maxima.begin());
    }
    const T xi = x[i];
    const T a = linearCoeff[i];
    const T b = constantCoeff[i];
    const T c = quadraticCoeff[i];
    const T d = cubicCoeff[i];
    for (std::size_t m = j; m < k; ++m) {
      const T t = targets[m] - xi;
      result[m] = t * a + b + t * c * t + t * d * t * t;
    }
    j = k;
  }
  scan.next = end > from ? end : from;
  scan.s = s;
  scan.i = i;
}

template class AkimaInterpolation<double>;

}  // namespace Generic
