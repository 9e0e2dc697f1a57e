// The answers on the command line: `classno N...` answers every operand
// with the dialogue's own search and class number, one line per answer and
// no dialogue around it.
//
//   23          one number N: the search upward from N to the first
//               fundamental discriminant D = -N' (the same search and the
//               same bound as the dialogue), and the line "N\t-N'\th"
//   1..100      a range A..B: a line "N\t-N\th" for every fundamental
//               discriminant -N with A <= N <= B
//
// The lines are ASCII with LF line ends, for a program to read: "23\t-23\t3",
// "25\t-31\t3". With the factors, a fourth column is the magnitude of D
// as a product of primes, its power of two first: "24\t-24\t2\t2^3*3",
// "25\t-31\t3\t31". An operand that cannot be answered writes nothing of its
// own and says why (OperandFault); the others are answered all the same.
//
// Operands are Shift-JIS text (the start-up converts them from the locale's
// codeset): the full-width digits, signs, full stop and blank read as their
// ASCII forms, and blanks around an operand are passed over.
#ifndef CLASSNO_CALCULATOR_OPERANDS_H_
#define CLASSNO_CALCULATOR_OPERANDS_H_

#include <cstdint>
#include <optional>
#include <string_view>

#include "calculator/calculator.h"
#include "console/console.h"
#include "console/streams.h"
#include "runtime/text.h"

namespace classno {

// Why an operand is not answered (in full).
enum class OperandFault : std::uint8_t {
  kNone,
  kNotWhole,        // not a whole number (nor a range)
  kNegative,        // a number below 0
  kZero,            // the number 0
  kNotRange,        // a range whose ends are not both whole numbers
  kRangeBelowOne,   // a range that begins at 0 or below
  kDecreasing,      // a range A..B with A > B
  kNothingFound,    // no fundamental discriminant from N up to the bound
  kPastBound,       // a range that goes on past the bound: answered up to it
};

// The English words of `fault` for the line on standard error
// ("not a whole number"); empty for kNone.
std::string_view OperandFaultReason(OperandFault fault);

// An operand read from its text: a number N (first == last) or a range.
// Values above the bound are kept as one value past it.
struct Operand {
  bool range = false;
  std::int64_t first = 0;
  std::int64_t last = 0;
};

// The operand that `text` (Shift-JIS) is, or the fault that keeps it from
// being one (kNotWhole, kNegative, kZero, kNotRange, kRangeBelowOne,
// kDecreasing).
struct ParsedOperand {
  OperandFault fault = OperandFault::kNone;
  Operand operand;
};
ParsedOperand ParseOperand(Text text);

// One answer: the number asked for, the magnitude of the discriminant
// found (D = -found) and the class number h(D).
struct OperandAnswer {
  std::int64_t asked = 0;
  std::int64_t found = 0;
  std::int64_t class_number = 0;
  friend bool operator==(const OperandAnswer&, const OperandAnswer&) = default;
};

class OperandAnswers {
 public:
  // The lines go to `output`, which must outlive this, with the column of
  // factors when `factors`. Builds the prime table (nothing is written).
  explicit OperandAnswers(ByteOutput& output, bool factors = false);
  OperandAnswers(const OperandAnswers&) = delete;
  OperandAnswers& operator=(const OperandAnswers&) = delete;

  // Answers the operand `text`: writes its lines; kNone when it was
  // answered in full. A failing output raises its run-time error.
  OperandFault Answer(Text text);

  // The answer for the number n, as the dialogue finds it for the typed n
  // (FindFundamental, then ComputeClassNumber on the split that the search
  // has made: KeepSearchSplit); none when the search passes the bound.
  // Writes nothing. Requires: n >= 1.
  std::optional<OperandAnswer> AnswerFor(std::int64_t n);

 private:
  void WriteLine(const OperandAnswer& answer);

  ByteOutput& output_;
  bool factors_;
  // The calculator's console: it prints nothing in this mode (the prime
  // table is filled without its count line, and no report is made).
  Console console_;
  Calculator calculator_;
};

}  // namespace classno

#endif  // CLASSNO_CALCULATOR_OPERANDS_H_
