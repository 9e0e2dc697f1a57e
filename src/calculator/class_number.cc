// The class number h(D) of the imaginary quadratic field of discriminant
// D = -N, from Dirichlet's class number formula
//
//   h(D) = (w/2) / (2 - (D/2)) * sum of (D/a) over whole a, 1 <= a < N/2,
//
// where w is the number of units of the field: 6 for D = -3, 4 for D = -4,
// 2 for every other D.
#include "calculator/calculator.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "console/messages.h"

namespace classno {
namespace {

// The smallest prime factor p of every odd a below the bound, with the
// cofactor a/p; both 0 when a is prime (or 1). Built once, on the first
// class number, and only read afterwards.
struct OddFactorSieve {
  static constexpr std::int32_t kBound = 500000;
  std::vector<std::uint16_t> prime;    // indexed by a/2
  std::vector<std::int32_t> cofactor;  // indexed by a/2

  OddFactorSieve() : prime(kBound / 2, 0), cofactor(kBound / 2, 0) {
    for (std::int32_t p = 3; p * p < kBound; p += 2) {
      if (prime[p / 2] != 0) continue;
      for (std::int32_t q = p; p * q < kBound; q += 2) {
        const std::int32_t a = p * q;
        if (prime[a / 2] == 0) {
          prime[a / 2] = static_cast<std::uint16_t>(p);
          cofactor[a / 2] = q;
        }
      }
    }
  }
};

const OddFactorSieve& Sieve() {
  static const OddFactorSieve sieve;
  return sieve;
}

}  // namespace

void Calculator::ClassNumber() {
  SetUpChi2();
  H = ClassNumberSum();
  // w/2: 3 for D = -3, 2 for D = -4, 1 otherwise.
  Real half_units = 1;
  if (N == 3) half_units = 3;
  if (N == 4) half_units = 2;
  H = RealDivide(half_units * H, 2 - Chi2);
  console_.PrintText(kClassNumberLabel);
  console_.PrintRealLine(H);
  console_.PrintTextLine("");
}

Real Calculator::ClassNumberSum() {
  // (D/a) is completely multiplicative in a, so only the primes need the
  // reciprocity of KroneckerTerm; every other term is the product of two
  // earlier ones: (D/2)(D/(a/2)) for even a, (D/p)(D/(a/p)) for odd a with
  // smallest prime factor p. All terms are the whole Reals -1, 0 and 1.
  const OddFactorSieve& sieve = Sieve();
  // The largest whole a below N/2.
  const auto last = static_cast<std::int32_t>(std::ceil(N / 2) - 1);
  terms_.assign(static_cast<std::size_t>(last < 1 ? 2 : last + 1), 0);
  terms_[1] = 1;
  Real sum = 1;
  for (std::int32_t a = 2; a <= last; ++a) {
    Real term = 0;
    if (a % 2 == 0) {
      term = a == 2 ? KroneckerTerm(2) : terms_[2] * terms_[a / 2];
    } else if (a >= OddFactorSieve::kBound || sieve.prime[a / 2] == 0) {
      term = KroneckerTerm(a);
    } else {
      term = terms_[sieve.prime[a / 2]] * terms_[sieve.cofactor[a / 2]];
    }
    terms_[a] = term;
    sum = sum + term;
  }
  return sum;
}

Real Calculator::ClassNumberSumLiteral() {
  H = 1;
  A = 1;
  do {
    A = A + 1;
    H = H + KroneckerTerm(A);
  } while (!(A + 1 >= RealDivide(N, 2)));
  return H;
}

}  // namespace classno
