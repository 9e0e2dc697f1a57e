// The class number h(D) of the imaginary quadratic field of discriminant
// D = -N, from Dirichlet's class number formula
//
//   h(D) = (w/2) / (2 - (D/2)) * sum of (D/a) over whole a, 1 <= a < N/2,
//
// where w is the number of units of the field: 6 for D = -3, 4 for D = -4,
// 2 for every other D.
#include "calculator/calculator.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "runtime/messages.h"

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
  // For D < -4 the symbol a -> (D/a) is a primitive odd character mod N, and
  // the Fourier series of the saw-tooth makes its partial sums
  // S(x) = sum of (D/a) over 0 < a < x fixed multiples of L(1, (D/.)) at
  // x = N/2, N/3, N/4 and N/6. With c = (D/2) and t = (D/3):
  //
  //   S(N/2) : S(N/3) : S(N/4) : S(N/6)
  //     = (2 - c) : (3 - t)/2 : 1 - (c*c - c)/2 : 1 - (1 - c)(1 - t)/2.
  //
  // (A whole N/3, N/4 or N/6 shares a factor with N, so the term there is 0
  // and the end of the range does not matter.) The shortest range whose
  // multiple is not 0 gives S(N/2): mostly 0 < a < N/6; for c = 0, t = -1
  // the range N/6 < a < N/4 (multiple 1 - 0); for c = -1, t = 0 the range
  // N/4 < a < N/3 (multiple 3/2 - 0).
  if (N < 5) return RangeSum(0, 2);
  const Real c = Chi2;
  const Real t = KroneckerTerm(3);
  // S(N/2) = S(N/6) * (4 - 2c) / sixth, the multiples taken twice.
  const Real sixth = 2 - (1 - c) * (1 - t);
  if (sixth != 0) return RealDivide(RangeSum(0, 6) * (4 - 2 * c), sixth);
  if (c == 0) return 2 * RangeSum(6, 4);  // S(N/2) = 2, S(N/4) - S(N/6) = 1
  return 2 * RangeSum(4, 3);              // S(N/2) = 3, S(N/3) - S(N/4) = 3/2
}

Real Calculator::RangeSum(int from_divisor, int to_divisor) {
  // (D/a) is completely multiplicative, so only the primes need the
  // reciprocity of KroneckerTerm; every other term is the product of two
  // smaller ones: (D/2)(D/(a/2)) for even a, (D/p)(D/(a/p)) for odd a with
  // smallest prime factor p. The factors of an a in the range are at most
  // half its end, so the terms are kept up to there only; between there and
  // the start of the range nothing is computed. Every term is one of the
  // whole Reals -1, 0 and 1.
  const OddFactorSieve& sieve = Sieve();
  const auto n = static_cast<std::int64_t>(N);
  // The whole a with n/from_divisor < a < n/to_divisor (from a = 1 for
  // from_divisor 0).
  const std::int64_t first = from_divisor == 0 ? 1 : n / from_divisor + 1;
  const std::int64_t last = (n + to_divisor - 1) / to_divisor - 1;
  const std::int64_t kept = last / 2;
  terms_.assign(static_cast<std::size_t>(kept + 2), 0);
  terms_[1] = 1;
  auto term = [&](std::int64_t a) {
    if (a == 2) return KroneckerTerm(2);
    if (a % 2 == 0) return terms_[2] * terms_[a / 2];
    if (a >= OddFactorSieve::kBound || sieve.prime[a / 2] == 0) {
      return KroneckerTerm(static_cast<Real>(a));
    }
    return terms_[sieve.prime[a / 2]] * terms_[sieve.cofactor[a / 2]];
  };
  Real sum = first == 1 && last >= 1 ? 1 : 0;
  for (std::int64_t a = 2; a <= kept; ++a) {
    terms_[a] = term(a);
    if (a >= first) sum = sum + terms_[a];
  }
  for (std::int64_t a = std::max({kept + 1, first, std::int64_t{2}}); a <= last; ++a) {
    sum = sum + term(a);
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
