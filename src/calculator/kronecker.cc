// The Kronecker symbol (D/a) for D = -N, reduced to a Jacobi symbol of the
// odd part of N and computed by reciprocity, never by factoring a.
#include "calculator/calculator.h"

namespace classno {

void Calculator::SetUpChi2() {
  const Real d = -N;
  const Real r4 = RealRemainder(d, 4);
  const Real r8 = RealRemainder(d, 8);
  if (r4 == 0) Chi2 = 0;
  if (r8 == 1) Chi2 = 1;
  if (r8 == 5) Chi2 = -1;
}

Real Calculator::KroneckerTerm(Real a) {
  // (D/a) = (D/2)^KA * (-1/MA) * (2/MA)^K2 * (M2/MA) for a = 2^KA * MA and
  // N = 2^K2 * M2.
  T = 0;
  SplitPowerOfTwo(a);
  KA = K;
  MA = M;
  const Real r4 = RealRemainder(MA, 4);
  if (r4 == 1) S1 = 1;
  if (r4 == 3) S1 = -1;
  const Real r8 = RealRemainder(MA, 8);
  if (r8 == 1 || r8 == 7) S2 = 1;
  if (r8 == 3 || r8 == 5) S2 = -1;
  J = JacobiSymbol(M2, MA);
  if (J == 0) return T;
  if (Chi2 == 0 && KA != 0) return T;
  // The powers are exact: 0^0 = 1 (Chi2 = 0 for odd a), (+-1)^k = +-1.
  if (K2 == 0) {
    T = RealPower(Chi2, KA) * J * S1;
  } else {
    T = RealPower(Chi2, KA) * RealPower(S2, K2) * J * S1;
  }
  return T;
}

Real Calculator::JacobiSymbol(Real u0, Real v0) {
  if (Gcd(v0, u0) != 1) return 0;
  Real sign = 1;
  Real u = u0;
  Real v = v0;
  for (;;) {
    u = RealRemainder(u, v);
    // (-1/v); this also ends v = 1, where u has become 0.
    if (u == v - 1) {
      if (RealRemainder(v, 4) == 3) sign = -sign;
      return sign;
    }
    for (;;) {
      if (u == 1) return sign;
      const Real half = RealDivide(u, 2);
      if (half != RealFloor(half)) break;
      // (2/v) = -1 exactly when v = 3 or 5 mod 8.
      u = half;
      const Real r8 = RealRemainder(v, 8);
      if (r8 == 3 || r8 == 5) sign = -sign;
    }
    // Reciprocity for odd u and v: the sign changes when both are 3 mod 4.
    if (RealRemainder(v, 4) == 3 && RealRemainder(u, 4) == 3) sign = -sign;
    const Real swap = u;
    u = v;
    v = swap;
  }
}

Real Calculator::Gcd(Real a, Real b) {
  Real x = a;
  Real y = b;
  if (b > a) {
    x = b;
    y = a;
  }
  Real t = 0;
  do {
    t = y;
    y = RealRemainder(x, y);
    x = t;
  } while (y > 0);
  return t;
}

}  // namespace classno
