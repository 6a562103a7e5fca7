/*
 * Evaluates a polynomial in double precision through one shared routine, so the single value, the
 * index grid and the vector forms agree for the same x. The number of coefficients is fixed at
 * construction; evaluation only reads them.
 */
#include "classes/Generic/Container/Polynomial.h"

#include <cstddef>

#include "utilities/General/Util.h"

namespace {
const char* const SOURCE_PATH = "src/classes/Generic/Container/Polynomial";

using Generic::AssertSite;
const AssertSite INDEX_OUT_OF_RANGE{138, "_idx < coeff.size()"};

// s = s * x + c(k) from the highest coefficient down; a signed counter, so that an empty list
// never wraps.
inline double horner(const std::vector<double>& coeff, double x) {
  double s = 0.0;
  // Coefficients {1, 2, 3} at x = 2 take s from 0 to 3, then 8, then 17, which is 1 + 2*2 + 3*4.
  for (std::ptrdiff_t k = static_cast<std::ptrdiff_t>(coeff.size()) - 1; k >= 0; --k) {
    s = s * x + coeff[static_cast<std::size_t>(k)];
  }
  return s;
}
}  // namespace

namespace Generic {

Polynomial::Polynomial() = default;

Polynomial::Polynomial(std::uint32_t n) : coeff(n, 0.0) {}

void Polynomial::setCoefficient(std::uint32_t index, double value) {
  // Setting never grows the list, so a default-constructed polynomial refuses even index 0.
  if (index >= coeff.size()) {
    raiseAssertion(SOURCE_PATH, INDEX_OUT_OF_RANGE.line, INDEX_OUT_OF_RANGE.expression);
  }
  coeff[index] = value;
}

double Polynomial::getValue(double x) const { return horner(coeff, x); }

std::vector<double> Polynomial::getValues(std::uint32_t n) const {
  std::vector<double> values(n);
  for (std::uint32_t i = 0; i < n; ++i) values[i] = horner(coeff, static_cast<double>(i));
  return values;
}

std::vector<double> Polynomial::getValues(const std::vector<double>& x) const {
  std::vector<double> values(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) values[i] = horner(coeff, x[i]);
  return values;
}

std::vector<float> Polynomial::getValues(const std::vector<float>& x) const {
  std::vector<float> values(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    // Rounding to float happens once, after the whole sum, not at each step.
    values[i] = static_cast<float>(horner(coeff, static_cast<double>(x[i])));
  }
  return values;
}

}  // namespace Generic
