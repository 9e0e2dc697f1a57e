// The table of the primes below 4000 and trial division by it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "calculator/calculator.h"
#include "calculator/calculator_fixture.h"

namespace classno::testing {
namespace {

using PrimeTable = CalculatorTest;

// The expected primes come from a separate sieve, so the table is not checked against its own
// trial division.
TEST_F(PrimeTable, HoldsThePrimesBelow4000InOrder) {
  const std::vector<std::int32_t> spf = SmallestPrimeFactors(4000);
  std::vector<Real> primes;
  for (std::int32_t n = 2; n < 4000; ++n) {
    // A number is prime when it is its own smallest factor: spf[7] is 7, but spf[9] is 3.
    if (spf[n] == n) primes.push_back(n);
  }
  ASSERT_EQ(primes.size(), 550u);
  // Indices start at 0, so the last of 550 primes sits at 549.
  EXPECT_EQ(calc_.LastPrimeIndex, 549);
  for (std::size_t i = 0; i < calc_.PrimeTable.size(); ++i) {
    // Entries after the last prime must hold 0.
    EXPECT_EQ(calc_.PrimeTable[i], i < primes.size() ? primes[i] : 0) << "entry " << i;
  }
  struct Case { int index; Real prime; };
  const Case reference[] = {{0, 2}, {1, 3}, {4, 11}, {478, 3407}, {549, 3989}};
  for (const Case& c : reference) EXPECT_EQ(calc_.PrimeTable[c.index], c.prime);
}

TEST(PrimeTableCountLine, IsTheFirstOutput) {
  StringOutput output;
  Console console(ConsoleDevices{&output, nullptr, nullptr, true, true, {}});
  Calculator calc(console);
  calc.BuildPrimeTable();
  // The first number is the last index, not the count of primes.
  EXPECT_EQ(output.Data(), " 549  :  3989 \r\n");
}

TEST_F(PrimeTable, SmallestOddFactorEdgeCases) {
  struct Case { Real x, factor; };
  // A result of 1 means no factor was found. 6 gives 1 although 3 divides it, because 3*3 exceeds
  // 6; 18 gives 3, because 9 does not exceed 18.
  const Case cases[] = {
      {1, 1}, {3, 1}, {5, 1}, {7, 1}, {11, 1}, {13, 1}, {997, 1}, {999983, 1},
      {9, 3}, {25, 5}, {15, 3}, {221, 13}, {1018081, 1009},  // 1009^2
      // Only odd divisors are tried.
      {2, 1}, {4, 1}, {6, 1}, {10, 1}, {18, 3}, {1024, 1},
      // A negative number stops at once.
      {-5, 1}, {-9, 1}, {-1, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(calc_.SmallestOddFactor(c.x), c.factor) << c.x;
}

TEST_F(PrimeTable, SmallestOddFactorOfEveryOddNumberUpToAMillion) {
  const std::vector<std::int32_t> spf = SmallestPrimeFactors(1000001);
  for (std::int32_t x = 1; x <= 1000000; x += 2) {
    const Real expected = x == 1 || spf[x] == x ? 1 : spf[x];
    const Real found = calc_.SmallestOddFactor(x);
    if (found != expected) {
      ADD_FAILURE() << "SmallestOddFactor(" << x << ") = " << found << ", expected " << expected;
      // One mismatch ends the loop, which could otherwise report up to 500000 failures.
      break;
    }
  }
}

}  // namespace
}  // namespace classno::testing
