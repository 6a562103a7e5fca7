#pragma once

#include <cstdint>
#include <vector>

namespace Generic {

// A polynomial given by its coefficients, the constant term first (coefficient k belongs to x^k).
// Every form evaluates with Horner's scheme from the highest coefficient down, so that the
// wavelength grids built from it come out bit for bit the same wherever they are computed.
class Polynomial {
 public:
  // No coefficients: the value is 0.0 everywhere.
  Polynomial();
  // n coefficients, all 0.0.
  explicit Polynomial(std::uint32_t n);

  // Generic::AssertException when index is not below the number of coefficients.
  void setCoefficient(std::uint32_t index, double value);

  double getValue(double x) const;
  // The values at x = 0, 1, ..., n - 1: one per detector pixel when n is the pixel count.
  std::vector<double> getValues(std::uint32_t n) const;
  std::vector<double> getValues(const std::vector<double>& x) const;
  // Computed in double from the widened x, each value then rounded to float.
  std::vector<float> getValues(const std::vector<float>& x) const;

 private:
  std::vector<double> coeff;
};

}  // namespace Generic
