// Shared pieces of the calculator's tests: a Calculator on a console whose
// standard output is a string, and plain integer number theory written
// independently of the calculator to check it against.
#ifndef CLASSNO_TESTS_CALCULATOR_CALCULATOR_FIXTURE_H_
#define CLASSNO_TESTS_CALCULATOR_CALCULATOR_FIXTURE_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "calculator/calculator.h"
#include "console/console.h"
#include "console/string_streams.h"
#include "sanitizer_build.h"

namespace classno::testing {

// A calculator with its prime table built; the count line is cleared from
// the output.
class CalculatorTest : public ::testing::Test {
 protected:
  CalculatorTest()
      : console_(ConsoleDevices{&output_, nullptr, nullptr, true, true, {}}),
        calc_(console_) {
    calc_.BuildPrimeTable();
    output_.Clear();
  }

  // Searches from n; the number found, or -1 when the search fails.
  Real Find(Real n) {
    calc_.N = n;
    return calc_.FindFundamental() ? calc_.N : -1;
  }

  // Search, report and class number for the accepted `n`; the class number.
  Real ClassNumberOf(Real n) {
    calc_.N = n;
    calc_.ReportDiscriminant();
    calc_.ClassNumber();
    output_.Clear();
    return calc_.H;
  }

  StringOutput output_;
  Console console_;
  Calculator calc_;
};

// The smallest prime factor of every n below `bound` (0 for 0 and 1).
inline std::vector<std::int32_t> SmallestPrimeFactors(std::int32_t bound) {
  std::vector<std::int32_t> spf(static_cast<std::size_t>(bound), 0);
  for (std::int32_t p = 2; p < bound; ++p) {
    if (spf[p] != 0) continue;
    for (std::int64_t m = p; m < bound; m += p) {
      if (spf[m] == 0) spf[m] = p;
    }
  }
  return spf;
}

inline bool IsSquareFree(std::int64_t n, const std::vector<std::int32_t>& spf) {
  while (n > 1) {
    const std::int64_t p = spf[n];
    n /= p;
    if (n % p == 0) return false;
  }
  return true;
}

// Whether -n is a fundamental discriminant: -n = 1 mod 4 and square-free,
// or -n = 4m with m = 2 or 3 mod 4 and m square-free.
inline bool IsFundamental(std::int64_t n, const std::vector<std::int32_t>& spf) {
  if (n <= 0) return false;
  if (n % 4 == 3) return IsSquareFree(n, spf);
  if (n % 4 != 0) return false;
  const std::int64_t m = n / 4;  // -n = 4 * (-m), -m = 2 or 3 mod 4
  return (m % 4 == 1 || m % 4 == 2) && IsSquareFree(m, spf);
}

// The number of primes dividing the discriminant -n.
inline int PrimeDivisorCount(std::int64_t n, const std::vector<std::int32_t>& spf) {
  int count = 0;
  for (std::int64_t p = 0; n > 1; n /= p) {
    if (spf[n] != p) ++count;
    p = spf[n];
  }
  return count;
}

// The Kronecker symbol (d/a) for a >= 1, by the binary reciprocity
// algorithm on integers.
inline int IndependentKronecker(std::int64_t d, std::int64_t a) {
  int result = 1;
  if (a % 2 == 0) {
    if (d % 2 == 0) return 0;
    const std::int64_t d8 = ((d % 8) + 8) % 8;
    while (a % 2 == 0) {
      a /= 2;
      if (d8 == 3 || d8 == 5) result = -result;
    }
  }
  // Now a is odd: the Jacobi symbol (d/a).
  std::int64_t u = ((d % a) + a) % a;
  std::int64_t v = a;
  while (u != 0) {
    while (u % 2 == 0) {
      u /= 2;
      if (v % 8 == 3 || v % 8 == 5) result = -result;
    }
    std::swap(u, v);
    if (u % 4 == 3 && v % 4 == 3) result = -result;
    u %= v;
  }
  return v == 1 ? result : 0;
}

// The class number of the discriminant d < 0 as the number of reduced
// primitive forms (a, b, c), b^2 - 4ac = d: |b| <= a <= c, b >= 0 when
// |b| = a or a = c, gcd(a, b, c) = 1.
inline std::int64_t ReducedFormCount(std::int64_t d) {
  std::int64_t count = 0;
  for (std::int64_t a = 1; 3 * a * a <= -d; ++a) {
    for (std::int64_t b = -a + 1; b <= a; ++b) {
      if ((b - d) % 2 != 0) continue;
      const std::int64_t numerator = b * b - d;
      if (numerator % (4 * a) != 0) continue;
      const std::int64_t c = numerator / (4 * a);
      if (c < a) continue;
      if (c == a && b < 0) continue;
      if (std::gcd(std::gcd(a, b < 0 ? -b : b), c) != 1) continue;
      ++count;
    }
  }
  return count;
}

// The number of reduced primitive forms of discriminant -n for every n with
// low <= n < high (entry n - low), counted at once by running through the
// forms (a, b, c) with 4ac - b^2 in that range: |b| <= a <= c, b >= 0 when
// |b| = a or a = c, gcd(a, b, c) = 1. Requires: 1 <= low <= high.
inline std::vector<std::int32_t> ReducedFormCounts(std::int64_t low, std::int64_t high) {
  std::vector<std::int32_t> counts(static_cast<std::size_t>(high - low), 0);
  // 4ac - b^2 >= 4a^2 - a^2 = 3a^2.
  for (std::int64_t a = 1; 3 * a * a < high; ++a) {
    for (std::int64_t b = 1 - a; b <= a; ++b) {
      const std::int64_t g = std::gcd(a, b);
      // The first c >= a (> a for b < 0) with 4ac - b^2 >= low.
      const std::int64_t c0 = std::max(b < 0 ? a + 1 : a, (low + b * b + 4 * a - 1) / (4 * a));
      std::int64_t c = c0;
      for (std::int64_t n = 4 * a * c0 - b * b; n < high; n += 4 * a, ++c) {
        if (g == 1 || std::gcd(g, c) == 1) ++counts[static_cast<std::size_t>(n - low)];
      }
    }
  }
  return counts;
}

}  // namespace classno::testing

#endif  // CLASSNO_TESTS_CALCULATOR_CALCULATOR_FIXTURE_H_
