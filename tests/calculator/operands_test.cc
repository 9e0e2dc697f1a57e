// The answers on the command line: reading an operand, the lines of a
// number and of a range, and the split that the search leaves for them.
#include "calculator/operands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "calculator/calculator_fixture.h"
#include "console/string_streams.h"

namespace classno::testing {
namespace {

TEST(ParseOperand, NumbersRangesAndWhatIsWrongWithThem) {
  struct Case {
    std::string text;  // Shift-JIS
    OperandFault fault;
    Operand operand;  // when there is no fault
  };
  const Case cases[] = {
      {"23", OperandFault::kNone, {false, 23, 23}},
      {"007", OperandFault::kNone, {false, 7, 7}},
      {"+5", OperandFault::kNone, {false, 5, 5}},
      {" \t42 ", OperandFault::kNone, {false, 42, 42}},
      // ２３ in full-width digits, ＋ and the full-width blank.
      {"\x82\x51\x82\x52", OperandFault::kNone, {false, 23, 23}},
      {"\x81\x40\x81\x7b\x82\x52", OperandFault::kNone, {false, 3, 3}},
      // Values past the bound are one value past it, however long.
      {"1000000", OperandFault::kNone, {false, 1000000, 1000000}},
      {"99999999999999999999999999", OperandFault::kNone, {false, 1000001, 1000001}},
      {"1..100", OperandFault::kNone, {true, 1, 100}},
      {" 5 .. 5 ", OperandFault::kNone, {true, 5, 5}},
      // １．．８ in full-width forms.
      {"\x82\x50\x81\x44\x81\x44\x82\x57", OperandFault::kNone, {true, 1, 8}},
      {"1..99999999999", OperandFault::kNone, {true, 1, 1000001}},
      {"", OperandFault::kNotWhole, {}},
      {"  ", OperandFault::kNotWhole, {}},
      {"12.5", OperandFault::kNotWhole, {}},
      {"1e3", OperandFault::kNotWhole, {}},
      {"1 000", OperandFault::kNotWhole, {}},
      {"&H1F", OperandFault::kNotWhole, {}},
      {"-", OperandFault::kNotWhole, {}},
      {"2\xfe", OperandFault::kNotWhole, {}},   // a character without a Shift-JIS form
      {"2\x82", OperandFault::kNotWhole, {}},   // a lead byte alone at the end
      {"\x82\x60", OperandFault::kNotWhole, {}},  // Ａ
      {"-7", OperandFault::kNegative, {}},
      // －７ in full-width forms.
      {"\x81\x7c\x82\x56", OperandFault::kNegative, {}},
      {"0", OperandFault::kZero, {}},
      {"-0", OperandFault::kZero, {}},
      {"1..x", OperandFault::kNotRange, {}},
      {"..5", OperandFault::kNotRange, {}},
      {"5..", OperandFault::kNotRange, {}},
      {"1...5", OperandFault::kNotRange, {}},
      {"1..5..9", OperandFault::kNotRange, {}},
      {"0..10", OperandFault::kRangeBelowOne, {}},
      {"-3..10", OperandFault::kRangeBelowOne, {}},
      {"10..5", OperandFault::kDecreasing, {}},
      {"5..-5", OperandFault::kDecreasing, {}},
  };
  for (const Case& c : cases) {
    const ParsedOperand parsed = ParseOperand(c.text);
    EXPECT_EQ(parsed.fault, c.fault) << "'" << c.text << "'";
    if (c.fault != OperandFault::kNone) continue;
    EXPECT_EQ(parsed.operand.range, c.operand.range) << c.text;
    EXPECT_EQ(parsed.operand.first, c.operand.first) << c.text;
    EXPECT_EQ(parsed.operand.last, c.operand.last) << c.text;
  }
}

TEST(OperandFaultReason, EveryFaultHasItsOwnWords) {
  std::vector<std::string_view> reasons;
  for (const OperandFault fault :
       {OperandFault::kNotWhole, OperandFault::kNegative, OperandFault::kZero,
        OperandFault::kNotRange, OperandFault::kRangeBelowOne, OperandFault::kDecreasing,
        OperandFault::kNothingFound, OperandFault::kPastBound}) {
    const std::string_view reason = OperandFaultReason(fault);
    EXPECT_FALSE(reason.empty());
    for (const char c : reason) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << reason;
    EXPECT_EQ(std::count(reasons.begin(), reasons.end(), reason), 0) << reason;
    reasons.push_back(reason);
  }
  EXPECT_EQ(OperandFaultReason(OperandFault::kNone), "");
}

class OperandAnswersTest : public ::testing::Test {
 protected:
  StringOutput output_;
  OperandAnswers answers_{output_};
};

TEST_F(OperandAnswersTest, LinesOfNumbersAndRanges) {
  struct Case {
    std::string operand;
    std::string lines;
    OperandFault fault;
  };
  const Case cases[] = {
      {"23", "23\t-23\t3\n", OperandFault::kNone},
      // The search goes on upward, as in the dialogue.
      {"24", "24\t-24\t2\n", OperandFault::kNone},
      {"25", "25\t-31\t3\n", OperandFault::kNone},
      {"1", "1\t-3\t1\n", OperandFault::kNone},
      {"72", "72\t-79\t5\n", OperandFault::kNone},
      {"999995", "999995\t-999995\t480\n", OperandFault::kNone},
      {"1..24",
       "3\t-3\t1\n4\t-4\t1\n7\t-7\t1\n8\t-8\t1\n11\t-11\t1\n15\t-15\t2\n19\t-19\t1\n"
       "20\t-20\t2\n23\t-23\t3\n24\t-24\t2\n",
       OperandFault::kNone},
      {"23..23", "23\t-23\t3\n", OperandFault::kNone},
      // A range without a fundamental discriminant in it is answered by no
      // line at all.
      {"5..6", "", OperandFault::kNone},
      {"999996", "", OperandFault::kNothingFound},
      {"1000000", "", OperandFault::kNothingFound},
      {"5000000", "", OperandFault::kNothingFound},
      {"999990..1000000", "999991\t-999991\t704\n999995\t-999995\t480\n", OperandFault::kNone},
      {"999990..1000001", "999991\t-999991\t704\n999995\t-999995\t480\n",
       OperandFault::kPastBound},
      {"2000000..3000000", "", OperandFault::kPastBound},
      {"x", "", OperandFault::kNotWhole},
  };
  for (const Case& c : cases) {
    output_.Clear();
    EXPECT_EQ(answers_.Answer(c.operand), c.fault) << c.operand;
    EXPECT_EQ(output_.Data(), c.lines) << c.operand;
  }
}

// With the factors: the magnitude of D as a product of primes, the power
// of two first.
TEST(OperandAnswersWithFactors, TheFourthColumn) {
  struct Case {
    std::string operand;
    std::string lines;
  };
  const Case cases[] = {
      {"23", "23\t-23\t3\t23\n"},
      {"25", "25\t-31\t3\t31\n"},
      {"1..8", "3\t-3\t1\t3\n4\t-4\t1\t2^2\n7\t-7\t1\t7\n8\t-8\t1\t2^3\n"},
      {"20", "20\t-20\t2\t2^2*5\n"},
      {"24", "24\t-24\t2\t2^3*3\n"},
      {"105", "105\t-107\t3\t107\n"},
      {"195", "195\t-195\t4\t3*5*13\n"},
      // Six primes, the most any discriminant within the bound has.
      {"680680", "680680\t-680680\t192\t2^3*5*7*11*13*17\n"},
      {"255255", "255255\t-255255\t256\t3*5*7*11*13*17\n"},
      {"999995", "999995\t-999995\t480\t5*199999\n"},
  };
  StringOutput output;
  OperandAnswers answers(output, true);
  for (const Case& c : cases) {
    output.Clear();
    EXPECT_EQ(answers.Answer(c.operand), OperandFault::kNone) << c.operand;
    EXPECT_EQ(output.Data(), c.lines) << c.operand;
  }
}

// Every factor column of a long range multiplies out to its discriminant,
// in primes that increase after the power of two, and the other columns
// are those without the factors.
TEST(OperandAnswersWithFactors, ProductsOfIncreasingPrimes) {
  StringOutput with;
  StringOutput without;
  OperandAnswers factored(with, true);
  OperandAnswers plain(without);
  ASSERT_EQ(factored.Answer("1..200000"), OperandFault::kNone);
  ASSERT_EQ(plain.Answer("1..200000"), OperandFault::kNone);
  std::string columns;
  std::size_t at = 0;
  const std::string& lines = with.Data();
  while (at < lines.size()) {
    const std::size_t end = lines.find('\n', at);
    const std::string line = lines.substr(at, end - at);
    at = end + 1;
    const std::size_t tab = line.rfind('\t');
    columns += line.substr(0, tab) + "\n";
    const std::int64_t d = std::stoll(line.substr(0, line.find('\t')));
    std::int64_t product = 1;
    std::int64_t last_prime = 2;
    std::string factors = line.substr(tab + 1);
    if (factors.rfind("2^", 0) == 0) {
      const int exponent = std::stoi(factors.substr(2));
      ASSERT_TRUE(exponent == 2 || exponent == 3) << line;
      product <<= exponent;
      const std::size_t star = factors.find('*');
      factors = star == std::string::npos ? "" : factors.substr(star + 1);
    }
    for (std::size_t from = 0; !factors.empty() && from <= factors.size();) {
      const std::size_t star = std::min(factors.find('*', from), factors.size());
      const std::int64_t p = std::stoll(factors.substr(from, star - from));
      ASSERT_GT(p, last_prime) << line;
      for (std::int64_t q = 2; q * q <= p; ++q) ASSERT_NE(p % q, 0) << line;
      product *= p;
      last_prime = p;
      from = star + 1;
    }
    ASSERT_EQ(product, d) << line;
  }
  EXPECT_EQ(columns, without.Data());
}

// The answers of a range are those of the numbers in it that are the
// magnitude of a fundamental discriminant, and a number's answer is the
// first line of the range from it: checked on seeded random ranges.
TEST_F(OperandAnswersTest, RangeAnswersAreTheNumbersThatFindThemselves) {
  std::mt19937_64 random(20260401);
  std::uniform_int_distribution<std::int64_t> start(1, 1000000);
  std::uniform_int_distribution<std::int64_t> length(0, 60);
  for (int sample = 0; sample < 200; ++sample) {
    const std::int64_t first = start(random);
    const std::int64_t last = first + length(random);
    std::string expected;
    for (std::int64_t n = first; n <= last; ++n) {
      const std::optional<OperandAnswer> answer = answers_.AnswerFor(n);
      if (answer && answer->found == n) {
        expected += std::to_string(n) + "\t-" + std::to_string(n) + "\t" +
                    std::to_string(answer->class_number) + "\n";
      }
    }
    output_.Clear();
    const OperandFault fault = answers_.Answer(std::to_string(first) + ".." + std::to_string(last));
    EXPECT_EQ(fault, last > 1000000 ? OperandFault::kPastBound : OperandFault::kNone);
    ASSERT_EQ(output_.Data(), expected) << first << ".." << last;
    if (const std::optional<OperandAnswer> answer = answers_.AnswerFor(first);
        answer && answer->found <= last) {
      EXPECT_EQ(expected.substr(0, expected.find('\t')), std::to_string(answer->found));
    }
  }
}

// The split that the search leaves is the one the report makes.
class KeepSearchSplit : public CalculatorTest {
 protected:
  void ExpectTheReportsSplit(Real n) {
    ASSERT_EQ(Find(n), n);
    calc_.KeepSearchSplit();
    const Calculator kept = calc_;
    calc_.SplitDiscriminant();
    ASSERT_EQ(kept.K2, calc_.K2) << n;
    ASSERT_EQ(kept.M2, calc_.M2) << n;
    ASSERT_EQ(kept.FactorCount, calc_.FactorCount) << n;
    for (int i = 1; i <= calc_.FactorCount; ++i) {
      ASSERT_EQ(kept.FactorList[i], calc_.FactorList[i]) << n;
    }
  }
};

TEST_F(KeepSearchSplit, EveryAcceptedNumberUpTo100000AndASampleBeyond) {
  for (Real n = 1; Find(n) != -1 && calc_.N <= 100000; n = calc_.N + 1) {
    ASSERT_NO_FATAL_FAILURE(ExpectTheReportsSplit(calc_.N));
  }
  std::mt19937_64 random(19960402);
  std::uniform_int_distribution<std::int64_t> start(100000, 999995);
  for (int sample = 0; sample < 2000; ++sample) {
    if (Find(static_cast<Real>(start(random))) == -1) continue;
    ASSERT_NO_FATAL_FAILURE(ExpectTheReportsSplit(calc_.N));
  }
}

}  // namespace
}  // namespace classno::testing
