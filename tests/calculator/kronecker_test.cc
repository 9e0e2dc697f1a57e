// The Kronecker symbol (D/a), with the Jacobi symbol and the gcd it is
// computed by: every a up to N for small N covers the symbols of a that
// share a factor with N.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "calculator/calculator.h"
#include "calculator/calculator_fixture.h"

namespace classno::testing {
namespace {

class Kronecker : public CalculatorTest {
 protected:
  // D = -n, with K2, M2 and Chi2 set up as the report and the class number
  // leave them.
  void UseDiscriminant(Real n) {
    calc_.N = n;
    calc_.ReportDiscriminant();
    calc_.SetUpChi2();
    output_.Clear();
  }
};

TEST_F(Kronecker, Chi2IsTheSymbolAtTwo) {
  struct Case { Real n, chi2; };
  const Case cases[] = {{23, 1}, {7, 1}, {3, -1}, {11, -1}, {4, 0}, {20, 0}, {24, 0}, {999983, 1}};
  for (const Case& c : cases) {
    UseDiscriminant(c.n);
    EXPECT_EQ(calc_.Chi2, c.chi2) << c.n;
  }
}

TEST_F(Kronecker, TermsOfSmallDiscriminants) {
  struct Case {
    Real n;
    Real first_a;
    std::vector<Real> terms;
  };
  const Case cases[] = {
      {23, 2, {1, 1, 1, -1, 1, -1, 1, 1, -1, -1}},
      {20, 2, {0, 1, 0, 0, 0, 1, 0, 1, 0}},
      {3, 2, {-1}},
      {4, 2, {0, -1, 0, 1, 0, -1}},
      {8, 2, {0, 1, 0, -1, 0, -1, 0, 1}},
  };
  for (const Case& c : cases) {
    UseDiscriminant(c.n);
    for (std::size_t i = 0; i < c.terms.size(); ++i) {
      const Real a = c.first_a + static_cast<Real>(i);
      EXPECT_EQ(calc_.KroneckerTerm(a), c.terms[i]) << "(-" << c.n << "/" << a << ")";
    }
  }
}

// Every accepted N up to 1,000 with every a up to N, and a seeded sample
// up to 1,000,000, against the symbol computed on integers; the same steps
// on Reals and on the calculator's own integers.
TEST_F(Kronecker, TermMatchesTheKroneckerSymbol) {
  auto check = [this](std::int64_t n, std::int64_t a) {
    const Real term = calc_.KroneckerTerm(static_cast<Real>(a));
    const int integer_term = calc_.IntegerKroneckerTerm(static_cast<std::int32_t>(a));
    const int expected = IndependentKronecker(-n, a);
    if (term != expected || integer_term != expected) {
      ADD_FAILURE() << "(-" << n << "/" << a << ") = " << term << " on Reals, " << integer_term
                    << " on integers, expected " << expected;
      return false;
    }
    return true;
  };
  for (Real n = 3; Find(n) != -1 && calc_.N <= 1000; n = calc_.N + 1) {
    const auto found = static_cast<std::int64_t>(calc_.N);
    UseDiscriminant(calc_.N);
    for (std::int64_t a = 2; a <= found; ++a) {
      if (!check(found, a)) return;
    }
  }
  std::mt19937_64 random(20240601);
  std::uniform_int_distribution<std::int64_t> start(1000, 999000);
  for (int sample = 0; sample < 40; ++sample) {
    ASSERT_NE(Find(static_cast<Real>(start(random))), -1);
    const auto found = static_cast<std::int64_t>(calc_.N);
    UseDiscriminant(calc_.N);
    std::uniform_int_distribution<std::int64_t> index(2, found / 2);
    for (int i = 0; i < 100; ++i) {
      if (!check(found, index(random))) return;
    }
  }
}

}  // namespace
}  // namespace classno::testing
