// The class group of binary quadratic forms and the class number it gives:
// reduction, composition and powers against forms the test enumerates
// itself, and the search for h on cyclic and non-cyclic groups of squares.
#include "calculator/class_group.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "calculator/calculator_fixture.h"

namespace classno::testing {
namespace {

std::int64_t Discriminant(const QuadraticForm& f) { return f.b * f.b - 4 * f.a * f.c; }

// The reduced primitive forms of discriminant -n, as ReducedFormCount
// counts them.
std::vector<QuadraticForm> ReducedForms(std::int64_t n) {
  std::vector<QuadraticForm> forms;
  for (std::int64_t a = 1; 3 * a * a <= n; ++a) {
    for (std::int64_t b = 1 - a; b <= a; ++b) {
      if ((b * b + n) % (4 * a) != 0) continue;
      const std::int64_t c = (b * b + n) / (4 * a);
      if (c < a || (c == a && b < 0)) continue;
      if (std::gcd(std::gcd(a, b < 0 ? -b : b), c) != 1) continue;
      forms.push_back({a, b, c});
    }
  }
  return forms;
}

bool IsReduced(const QuadraticForm& f) {
  const std::int64_t abs_b = f.b < 0 ? -f.b : f.b;
  return abs_b <= f.a && f.a <= f.c && (f.b >= 0 || (abs_b != f.a && f.a != f.c));
}

TEST(ClassGroupForms, ReduceKnownForms) {
  struct Case { QuadraticForm form, reduced; };
  const Case cases[] = {
      {{6, 1, 1}, {1, 1, 6}},        // D = -23: a > c, then b normalised
      {{3, 1, 2}, {2, -1, 3}},       // D = -23: one swap
      {{2, 5, 6}, {2, 1, 3}},        // D = -23: b above a
      {{2, 1, 3}, {2, 1, 3}},        // already reduced
      {{5, -1, 5}, {5, 1, 5}},       // a = c: b made non-negative
      {{2, -2, 3}, {2, 2, 3}},       // b = -a: moved to b = a
      {{340300, 3402399, 8504496}, {1, 1, 250000}},  // D = -999999: far from reduced
  };
  for (const Case& c : cases) {
    const QuadraticForm reduced = Reduce(c.form);
    EXPECT_EQ(reduced, c.reduced) << c.form.a << " " << c.form.b << " " << c.form.c;
    EXPECT_EQ(Discriminant(reduced), Discriminant(c.form));
  }
}

// Every reduced form of a few discriminants, moved away by random
// substitutions x -> x + ky and (x, y) -> (-y, x), reduces back to itself.
TEST(ClassGroupForms, ReduceUndoesSubstitutions) {
  std::mt19937_64 random(1801);
  std::uniform_int_distribution<int> shift(-4, 4);
  for (const std::int64_t n : {23, 84, 3299, 999983, 999956}) {
    for (const QuadraticForm& f : ReducedForms(n)) {
      QuadraticForm g = f;
      for (int step = 0; step < 6; ++step) {
        const std::int64_t k = shift(random);
        g = {g.a, g.b + 2 * k * g.a, g.a * k * k + g.b * k + g.c};  // x -> x + ky
        g = {g.c, -g.b, g.a};                                      // (x, y) -> (-y, x)
      }
      ASSERT_EQ(Reduce(g), f) << n << ": " << f.a << " " << f.b << " " << f.c;
    }
  }
}

// Composition makes the reduced forms a group of order h: the unit form is
// its identity, (a, -b, c) the inverse of (a, b, c), it is commutative and
// associative, it stays among the reduced forms, and f^h = 1; squaring is
// composing with itself.
TEST(ClassGroupForms, CompositionIsTheClassGroup) {
  std::mt19937_64 random(1798);
  for (const std::int64_t n : {3, 4, 20, 23, 56, 71, 84, 3299, 3896, 119191, 999983, 999988}) {
    const std::vector<QuadraticForm> forms = ReducedForms(n);
    const auto h = static_cast<std::int64_t>(forms.size());
    const QuadraticForm unit = UnitForm(static_cast<std::int32_t>(n));
    ASSERT_EQ(unit, forms.front()) << n;
    std::uniform_int_distribution<std::size_t> pick(0, forms.size() - 1);
    for (const QuadraticForm& f : forms) {
      const QuadraticForm g = forms[pick(random)];
      const QuadraticForm k = forms[pick(random)];
      const QuadraticForm fg = Compose(f, g);
      ASSERT_TRUE(IsReduced(fg) && Discriminant(fg) == -n) << n;
      ASSERT_EQ(Compose(f, unit), f) << n;
      ASSERT_EQ(Compose(f, Reduce({f.a, -f.b, f.c})), unit) << n;
      ASSERT_EQ(fg, Compose(g, f)) << n;
      ASSERT_EQ(Square(f), Compose(f, f)) << n;
      ASSERT_EQ(Compose(fg, k), Compose(f, Compose(g, k))) << n;
      ASSERT_EQ(Power(f, h), unit) << n;
    }
  }
}

TEST(ClassGroupForms, PowersAreRepeatedProducts) {
  const std::int64_t n = 999983;
  const QuadraticForm f = Reduce({2, 1, (n + 1) / 8});
  QuadraticForm product = UnitForm(static_cast<std::int32_t>(n));
  for (std::int64_t e = 0; e <= 1200; ++e) {
    ASSERT_EQ(Power(f, e), product) << e;
    product = Compose(product, f);
  }
}

// h from the class group, against the reduced forms counted one by one: the
// five discriminants of the benchmark near 1,000,000 and some small ones,
// then groups of squares (of order h' = h / 2^(t-1)) where the exponent
// leaves several multiples in the window and only the orders of the
// generators relative to the subgroup before them pin h'. In every case the
// window holds h'.
TEST(ClassGroup, PinsTheClassNumber) {
  struct Case { std::int32_t n; int t; std::int32_t h, squares_order; };
  const Case cases[] = {
      {999983, 1, 1171, 1171}, {999995, 2, 480, 240},  {999956, 2, 686, 343},
      {999987, 3, 204, 51},    {999988, 3, 236, 59},   {7, 1, 1, 1},
      {8, 1, 1, 1},            {23, 1, 3, 3},          {20, 2, 2, 1},
      {5460, 5, 16, 1},        {3299, 1, 27, 27},
      // 15 x 15, 19 x 19, 14 x 14, 13 x 13: the second generator's order
      // relative to the first's cycle is the whole of it.
      {119191, 1, 225, 225},   {373391, 2, 722, 361},  {465719, 3, 784, 196},
      {703636, 2, 338, 169},
      // 84 x 7: a first generator of order 21, then one whose 14th power,
      // not its 2nd, is the first to fall into the first's cycle; their
      // subgroup of order 294 has one multiple in the window, 588.
      {930023, 2, 1176, 588},
      // 91 x 7: the second generator lies in the first's cycle and adds
      // nothing; the third gives the factor 7.
      {149519, 1, 637, 637},
      // The first generator of index 9, the second in its cycle.
      {969359, 1, 1647, 1647},
  };
  for (const Case& c : cases) {
    const ClassGroupAnswer answer = ClassNumberFromClassGroup(c.n, c.t);
    EXPECT_EQ(answer.h, c.h) << c.n;
    EXPECT_EQ(static_cast<std::size_t>(c.h), ReducedForms(c.n).size()) << c.n;
    EXPECT_LE(answer.low, c.squares_order) << c.n;
    EXPECT_GE(answer.high, c.squares_order) << c.n;
  }
}

}  // namespace
}  // namespace classno::testing
