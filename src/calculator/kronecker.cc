// The Kronecker symbol (D/a) for D = -N, reduced to a Jacobi symbol of the
// odd part of N and computed by reciprocity, never by factoring a.
//
// The steps are written once, for two kinds of whole numbers: Reals under
// the arithmetic rules, for the calculator's own routines, and 32-bit
// integers, for the table of symbols behind the class number. For whole
// operands between 0 and 2^31 the Real remainder x - floor(x/m)*m and the
// halving are exact and equal to the integer ones, so both kinds take the
// same steps to the same symbol.
#include <cstdint>

#include "calculator/calculator.h"

namespace classno {
namespace {

using Whole = std::int32_t;

Real Mod(Real x, Real m) { return RealRemainder(x, m); }
// Requires: x >= 0, m > 0.
Whole Mod(Whole x, Whole m) { return x % m; }

// Halves u and returns true when u is even; leaves an odd u as it is.
bool Halve(Real& u) {
  const Real half = RealDivide(u, 2);
  if (half != RealFloor(half)) return false;
  u = half;
  return true;
}
bool Halve(Whole& u) {
  if (u % 2 != 0) return false;
  u /= 2;
  return true;
}

// base^exponent for a base of -1, 0 or 1 and a whole exponent >= 0, with
// 0^0 = 1.
Real Power(Real base, Real exponent) { return RealPower(base, exponent); }
Whole Power(Whole base, Whole exponent) {
  if (exponent == 0) return 1;
  return exponent % 2 == 0 ? base * base : base;
}

// Euclid's greatest common divisor of two positive whole numbers.
template <typename W>
W Gcd(W a, W b) {
  W x = a;
  W y = b;
  if (b > a) {
    x = b;
    y = a;
  }
  W t = 0;
  do {
    t = y;
    y = Mod(x, y);
    x = t;
  } while (y > 0);
  return t;
}

// The Jacobi symbol (u0/v0), 0 when they share a factor. Requires: v0 odd
// and >= 1.
template <typename W>
W JacobiSymbol(W u0, W v0) {
  if (Gcd(v0, u0) != 1) return 0;
  W sign = 1;
  W u = u0;
  W v = v0;
  for (;;) {
    u = Mod(u, v);
    // (-1/v); this also ends v = 1, where u has become 0.
    if (u == v - 1) {
      if (Mod(v, W{4}) == 3) sign = -sign;
      return sign;
    }
    for (;;) {
      if (u == 1) return sign;
      if (!Halve(u)) break;
      // (2/v) = -1 exactly when v = 3 or 5 mod 8.
      const W r8 = Mod(v, W{8});
      if (r8 == 3 || r8 == 5) sign = -sign;
    }
    // Reciprocity for odd u and v: the sign changes when both are 3 mod 4.
    if (Mod(v, W{4}) == 3 && Mod(u, W{4}) == 3) sign = -sign;
    const W swap = u;
    u = v;
    v = swap;
  }
}

// (D/a) = (D/2)^ka * (-1/ma) * (2/ma)^k2 * (m2/ma) for a = 2^ka * ma and
// N = 2^k2 * m2, with (-1/ma) in s1, (2/ma) in s2 and (m2/ma) in j.
template <typename W>
W TermOfSplit(W k2, W m2, W chi2, W ka, W ma, W& s1, W& s2, W& j) {
  const W r4 = Mod(ma, W{4});
  if (r4 == 1) s1 = 1;
  if (r4 == 3) s1 = -1;
  const W r8 = Mod(ma, W{8});
  if (r8 == 1 || r8 == 7) s2 = 1;
  if (r8 == 3 || r8 == 5) s2 = -1;
  j = JacobiSymbol(m2, ma);
  if (j == 0) return 0;
  if (chi2 == 0 && ka != 0) return 0;
  // The powers are exact: 0^0 = 1 (chi2 = 0 for odd a), (+-1)^k = +-1.
  if (k2 == 0) return Power(chi2, ka) * j * s1;
  return Power(chi2, ka) * Power(s2, k2) * j * s1;
}

}  // namespace

void Calculator::SetUpChi2() {
  const Real d = -N;
  const Real r4 = RealRemainder(d, 4);
  const Real r8 = RealRemainder(d, 8);
  if (r4 == 0) Chi2 = 0;
  if (r8 == 1) Chi2 = 1;
  if (r8 == 5) Chi2 = -1;
}

Real Calculator::KroneckerTerm(Real a) {
  T = 0;
  SplitPowerOfTwo(a);
  KA = K;
  MA = M;
  T = TermOfSplit(K2, M2, Chi2, KA, MA, S1, S2, J);
  return T;
}

int Calculator::IntegerKroneckerTerm(std::int32_t a) const {
  Whole ka = 0;
  Whole ma = a;
  while (Halve(ma)) ++ka;
  Whole s1 = 0;
  Whole s2 = 0;
  Whole j = 0;
  return TermOfSplit(static_cast<Whole>(K2), static_cast<Whole>(M2), static_cast<Whole>(Chi2),
                     ka, ma, s1, s2, j);
}

}  // namespace classno
