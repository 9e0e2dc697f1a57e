// The search for the next fundamental discriminant D = -N, and its report.
#include "calculator/calculator.h"

#include "runtime/messages.h"

namespace classno {

bool Calculator::FindFundamental() {
  // A negative N is not the magnitude of an imaginary quadratic
  // discriminant: nothing is searched for it.
  if (N < 0) return false;
  for (;; N = N + 1) {
    if (N > kSearchLimit) return false;
    R = RealRemainder(-N, 4);
    if (R == 1) {
      // D = 1 mod 4: fundamental when square-free.
      FactorOdd(N);
    } else if (R > 0) {
      // D = 2 or 3 mod 4, or N not whole.
      continue;
    } else {
      // D = 4m: fundamental when m = 2 or 3 mod 4 and m is square-free.
      Q = RealRemainder(RealDivide(-N, 4), 4);
      if (Q == 3) {
        FactorOdd(RealDivide(N, 4));
      } else if (Q == 2) {
        FactorOdd(RealDivide(N, 8));
      } else {
        continue;
      }
    }
    bool square_free = true;
    for (CountedLoop i(1, FactorCount); !i.Done(); i.Next()) {
      if (ExponentList[i.AsIndex()] > 1) {
        square_free = false;
        break;
      }
    }
    if (square_free) return true;
  }
}

void Calculator::KeepSearchSplit() {
  // The last pass of the search factored the odd part of N: N itself when
  // -N = 1 mod 4, N/4 when -N/4 = 3 mod 4, N/8 when -N/4 = 2 mod 4.
  K2 = R == 1 ? 0 : (Q == 3 ? 2 : 3);
  M2 = RealDivide(N, RealPower(2, K2));
  K = K2;
  M = M2;
}

void Calculator::SplitDiscriminant() {
  SplitPowerOfTwo(N);
  FactorOdd(M);
  // Every Kronecker term splits its own index with SplitPowerOfTwo; the
  // split of N is kept apart.
  K2 = K;
  M2 = M;
}

void Calculator::ReportDiscriminant() {
  SplitDiscriminant();
  console_.PrintTextLine("");
  console_.PrintText(kGrundzahl);
  console_.PrintRealLine(N);
  console_.PrintTextLine("");
  if (K2 != 0) {
    console_.PrintText(kFactorIndent);
    console_.PrintRealLine(RealPower(2, K2));
  }
  if (K2 == 0 && FactorCount == 1) {
    console_.PrintTextLine(kPrimeLine);
  } else {
    // Exponents are never shown: N is square-free apart from its power of
    // two.
    for (CountedLoop i(1, FactorCount); !i.Done(); i.Next()) {
      console_.PrintText(kFactorIndent);
      console_.PrintRealLine(FactorList[i.AsIndex()]);
    }
  }
  console_.PrintTextLine("");
}

}  // namespace classno
