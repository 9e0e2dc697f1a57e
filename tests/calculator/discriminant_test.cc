// The search for the next fundamental discriminant and its report.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "calculator/calculator.h"
#include "calculator/calculator_fixture.h"

namespace classno::testing {
namespace {

using Discriminant = CalculatorTest;

TEST_F(Discriminant, FirstAcceptedNumbers) {
  // Missing values are as telling as listed ones: 12 is 4 * 3 with 3 = 3 mod 4, and 27 and 63 are
  // 3 mod 4 but divisible by 9.
  const std::vector<Real> expected = {3,  4,  7,  8,  11, 15, 19, 20, 23, 24, 31, 35,
                                      39, 40, 43, 47, 51, 52, 55, 56, 59, 67, 68, 71};
  std::vector<Real> accepted;
  for (Real n = 1; n <= 71; ++n) {
    // The search tests its starting number too, so n is accepted exactly when it comes back
    // unchanged; from 5 the search gives 7, and 5 is left out.
    if (Find(n) == n) accepted.push_back(n);
  }
  EXPECT_EQ(accepted, expected);
}

// Searching on from each number found passes every number from 1 up and
// must stop exactly at the next n with -n a fundamental discriminant.
TEST_F(Discriminant, AcceptsExactlyTheFundamentalDiscriminants) {
  constexpr std::int32_t kBound = 200000;
  // IsFundamental indexes the table without a bounds check, and the last search may run past
  // kBound, so the table extends 1000 further.
  const std::vector<std::int32_t> spf = SmallestPrimeFactors(kBound + 1000);
  std::int32_t n = 1;
  while (n <= kBound) {
    std::int32_t next = n;
    while (!IsFundamental(next, spf)) ++next;
    // A failed search returns -1, which can't equal next, so stopping too late, too early or not
    // at all ends up here.
    if (Find(n) != next) {
      ADD_FAILURE() << "search from " << n << " gives " << calc_.N << ", expected " << next;
      break;
    }
    // Numbers between n and next need no search of their own: starting from 5 and getting 7 shows
    // that 5 and 6 were rejected, and the next search starts from 8.
    n = next + 1;
  }
}

TEST_F(Discriminant, SearchStopsAboveOneMillionOrBelowZero) {
  struct Case { Real n, found; };
  // From 999996 on nothing qualifies: 999996 / 4 = 249999 is 3 mod 4, 999997 and 999998 are 1 and
  // 2 mod 4, 999999 is divisible by 9, and 1000000 / 4 is divisible by 4.
  const Case cases[] = {
      {999983, 999983}, {999980, 999983}, {999996, -1}, {999999, -1}, {1000000, -1},
      {1000001, -1}, {1e300, -1},
      // Not whole: never accepted.
      {2.5, -1}, {999999.5, -1},
      // Negative: not searched at all.
      {-7, -1}, {-1, -1}, {-0.5, -1}, {-9007199254740992.0, -1}, {-1e300, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(Find(c.n), c.found) << c.n;
  // Find would turn the failure into -1 and hide what the search left in N, so N is set and read
  // directly here.
  calc_.N = -7;
  calc_.FindFundamental();
  EXPECT_EQ(calc_.N, -7) << "a negative number is left as it is";
}

TEST_F(Discriminant, ReportLines) {
  struct Case {
    Real input;
    std::string report;
    Real k2, m2;
  };
  // K2 and M2 split the number found, not the input, as 2^K2 * M2 with M2 odd: 120120 = 2^3 *
  // 15015. The power of two is printed as one factor, 8, ahead of the odd primes, and for 4 and 8
  // the odd part 1 still gets its line.
  const Case cases[] = {
      {1, "\r\nGrundzahl... 3 \r\n\r\n     prime\r\n\r\n", 0, 3},
      {2, "\r\nGrundzahl... 3 \r\n\r\n     prime\r\n\r\n", 0, 3},
      {4, "\r\nGrundzahl... 4 \r\n\r\n      4 \r\n      1 \r\n\r\n", 2, 1},
      {8, "\r\nGrundzahl... 8 \r\n\r\n      8 \r\n      1 \r\n\r\n", 3, 1},
      {20, "\r\nGrundzahl... 20 \r\n\r\n      4 \r\n      5 \r\n\r\n", 2, 5},
      {15, "\r\nGrundzahl... 15 \r\n\r\n      3 \r\n      5 \r\n\r\n", 0, 15},
      {24, "\r\nGrundzahl... 24 \r\n\r\n      8 \r\n      3 \r\n\r\n", 3, 3},
      {23, "\r\nGrundzahl... 23 \r\n\r\n     prime\r\n\r\n", 0, 23},
      {72, "\r\nGrundzahl... 79 \r\n\r\n     prime\r\n\r\n", 0, 79},
      {100, "\r\nGrundzahl... 103 \r\n\r\n     prime\r\n\r\n", 0, 103},
      {120120,
       "\r\nGrundzahl... 120120 \r\n\r\n      8 \r\n      3 \r\n      5 \r\n      7 \r\n"
       "      11 \r\n      13 \r\n\r\n",
       3, 15015},
      {999980, "\r\nGrundzahl... 999983 \r\n\r\n     prime\r\n\r\n", 0, 999983},
  };
  for (const Case& c : cases) {
    ASSERT_NE(Find(c.input), -1) << c.input;
    // Drops the report of the case before, so that the comparison sees one report.
    output_.Clear();
    calc_.ReportDiscriminant();
    EXPECT_EQ(output_.Data(), c.report) << c.input;
    EXPECT_EQ(calc_.K2, c.k2) << c.input;
    EXPECT_EQ(calc_.M2, c.m2) << c.input;
  }
}

}  // namespace
}  // namespace classno::testing
