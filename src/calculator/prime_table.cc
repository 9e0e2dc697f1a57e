// The table of the primes below 4000 and trial division by it.
#include <cstddef>
#include <cstdint>

#include "calculator/calculator.h"
#include "runtime/messages.h"

namespace classno {

void Calculator::BuildPrimeTable() {
  FillPrimeTable();
  console_.PrintReal(LastPrimeIndex);
  console_.PrintText(kCountSeparator);
  console_.PrintRealLine(PrimeTable[RealToIndex(LastPrimeIndex)]);
}

void Calculator::FillPrimeTable() {
  PrimeTable[0] = 2;
  PrimeTable[1] = 3;
  PrimeTable[2] = 5;
  PrimeTable[3] = 7;
  PrimeTable[4] = 11;
  LastPrimeIndex = 4;
  // Every composite odd candidate below 4000 has a prime factor of at most
  // 63, which is already in the table when the candidate is tested; a prime
  // candidate stops the trial division at its square root, before any entry
  // not yet filled.
  for (Real candidate = 13; candidate <= 3999; candidate = candidate + 2) {
    if (SmallestOddFactor(candidate) == 1) {
      LastPrimeIndex = LastPrimeIndex + 1;
      PrimeTable[RealToIndex(LastPrimeIndex)] = candidate;
    }
  }
}

Real Calculator::SmallestOddFactor(Real x) {
  // The bound 478 (divisors up to 3407) is never reached for |x| up to
  // 1,000,000: the square-root test ends the loop first. x is finite and
  // the divisors are primes from 3 up, so no quotient can fault: plain
  // division gives exactly RealDivide here, without its checks in the
  // innermost loop of the search, the report and the prime table.
  for (int i = 1; i <= 478; ++i) {
    const Real prime = PrimeTable[static_cast<std::size_t>(i)];
    const Real quotient = x / prime;
    // The square-root test comes first: x = 3 stops here with 1, x = 9
    // (quotient 3, not above it) goes on to find 3.
    if (prime > quotient) return 1;
    // quotient >= 3 here: whole when 2^52 or more, else when it survives
    // the conversion to an integer (the floor test, in fewer steps).
    if (quotient >= 0x1p52 || quotient == static_cast<Real>(static_cast<std::int64_t>(quotient))) {
      return prime;
    }
  }
  return 1;
}

}  // namespace classno
