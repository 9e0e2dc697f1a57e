// The power of two of a whole number, and the factorisation of an odd one.
#include "calculator/calculator.h"

namespace classno {

void Calculator::SplitPowerOfTwo(Real x) {
  K = 0;
  M = x;
  for (;;) {
    const Real half = RealDivide(M, 2);
    if (half != RealFloor(half)) break;
    K = K + 1;
    M = half;
  }
}

void Calculator::FactorOdd(Real x) {
  FactorCount = 1;
  ExponentList[1] = 1;
  Real y = x;
  Real s = SmallestOddFactor(y);
  // x is 1, an odd prime or negative: it is its own single factor.
  if (!(s > 1)) {
    FactorList[1] = y;
    return;
  }
  FactorList[1] = s;
  Real prev = 0;
  // The prime p found after prev: the last factor once more when it is no
  // larger (the primes come in increasing order, so it is prev again), else
  // a new factor.
  const auto add_prime = [&](Real p) {
    if (p <= prev) {
      const Index last = RealToIndex(FactorCount);
      ExponentList[last] = ExponentList[last] + 1;
    } else {
      FactorCount = FactorCount + 1;
      const Index last = RealToIndex(FactorCount);
      FactorList[last] = p;
      ExponentList[last] = 1;
    }
  };
  for (;;) {
    y = RealDivide(y, s);
    prev = s;
    s = SmallestOddFactor(y);
    // No factor left below the square root: y is a prime, at least prev.
    if (s == 1) break;
    add_prime(s);
  }
  add_prime(y);  // the prime that is left
}

}  // namespace classno
