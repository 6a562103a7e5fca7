/*
 * Checks the polynomial's evaluation forms against each other and against hand-computed values.
 * Coefficients go in by index, lowest power first, and the same polynomial is then evaluated at
 * one x, at a list of x values, or at the whole numbers from 0 up to a count. Comparisons are
 * exact, so a change to the order of the arithmetic can fail them even when the result is
 * mathematically equal.
 */
#include "classes/Generic/Container/Polynomial.h"

#include <gtest/gtest.h>

#include <vector>

#include "classes/Generic/GenericException.h"

using Generic::Polynomial;

namespace {
// The list is sized first and filled afterwards, because setCoefficient asserts that its index
// lies within the existing list. An empty input skips the loop and gives a polynomial that
// evaluates to 0.
Polynomial make(const std::vector<double>& coefficients) {
  Polynomial p(static_cast<std::uint32_t>(coefficients.size()));
  for (std::uint32_t k = 0; k < coefficients.size(); ++k) p.setCoefficient(k, coefficients[k]);
  return p;
}
}  // namespace

TEST(Polynomial, EveryFormEvaluatesTheSameValues) {
  struct Case {
    const char* name;
    std::vector<double> coefficients;
    std::vector<double> x;
    std::vector<double> expected;
  };
  const Case cases[] = {
      {"1 + 2x + 3x^2", {1, 2, 3}, {0, 1, 2}, {1, 6, 17}},
      {"no coefficients", {}, {0, 1, 2}, {0, 0, 0}},
      {"zero coefficients", {0, 0, 0, 0}, {0, 1, 2}, {0, 0, 0}},
      {"constant only", {-2.5}, {0, 1, 2}, {-2.5, -2.5, -2.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Polynomial p = make(c.coefficients);
    // This overload takes a number of points, not an x: 3 means x = 0, 1, 2. That is why the x
    // lists above hold just those values.
    EXPECT_EQ(c.expected, p.getValues(static_cast<std::uint32_t>(c.x.size())));
    EXPECT_EQ(c.expected, p.getValues(c.x));
    for (std::size_t i = 0; i < c.x.size(); ++i) EXPECT_EQ(c.expected[i], p.getValue(c.x[i]));
  }
  EXPECT_EQ(std::vector<double>(), Polynomial().getValues(0u));
  EXPECT_EQ(std::vector<double>(), make({1, 2}).getValues(std::vector<double>()));
}

// The wavelength grid of a channel: a polynomial of 6 coefficients with 5 set, at 1024 pixels.
TEST(Polynomial, PixelGridMatchesHornerBitForBit) {
  const double c[6] = {240.123, 0.1123456, -1.234e-6, 3.21e-10, -4.5e-14, 0.0};
  Polynomial p(6);
  // Index 5 is left unset and has to count as 0, like c[5] in the loop below.
  for (std::uint32_t k = 0; k < 5; ++k) p.setCoefficient(k, c[k]);

  const std::vector<double> grid = p.getValues(1024u);
  ASSERT_EQ(1024u, grid.size());
  // Horner by hand, highest coefficient first.
  for (int i = 0; i < 1024; ++i) {
    const double x = i;
    double expected = 0.0;
    expected = expected * x + c[5];
    expected = expected * x + c[4];
    expected = expected * x + c[3];
    expected = expected * x + c[2];
    expected = expected * x + c[1];
    expected = expected * x + c[0];
    ASSERT_EQ(expected, grid[i]) << "pixel " << i;
  }
  // The same Horner sums done in python3 (IEEE doubles, no fused multiply-add).
  EXPECT_EQ(240.123, grid[0]);
  EXPECT_EQ(240.23534436632096, grid[1]);
  EXPECT_EQ(297.2491419368022, grid[511]);
  EXPECT_EQ(354.05550931395413, grid[1023]);
}

TEST(Polynomial, FloatFormComputesInDoubleAndRoundsOnce) {
  const Polynomial p = make({0.1, 0.2});
  // In float arithmetic these would be 0.120000005f and 0.700000048f.
  const std::vector<float> expected = {0.119999997f, 0.699999988f};
  // 0.1f widens to a double slightly above 0.1, the sum 0.1 + 0.2 * x is formed in double, and
  // only the result is narrowed to float.
  EXPECT_EQ(expected, p.getValues(std::vector<float>{0.1f, 3.0f}));
}

TEST(Polynomial, CoefficientIndexBeyondTheListIsAnAssertion) {
  struct Case {
    const char* name;
    Polynomial polynomial;
    std::uint32_t index;
  };
  const Case cases[] = {{"one past the end", Polynomial(6), 6}, {"no coefficients", Polynomial(), 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case is const, so the index is tried on a copy.
    Polynomial p = c.polynomial;
    try {
      p.setCoefficient(c.index, 1.0);
      ADD_FAILURE() << "no exception";
    } catch (const Generic::AssertException& e) {
      EXPECT_EQ("src/classes/Generic/Container/Polynomial_138: failed assertion `_idx < coeff.size()'",
                e.getDescription());
    }
  }
  Polynomial p(6);
  p.setCoefficient(5, 2.0);
  EXPECT_EQ(486.0, p.getValue(3.0));  // 2 * 3^5: the last index is still in range
}
