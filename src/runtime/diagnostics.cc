#include "runtime/diagnostics.h"

#include <array>

#include "runtime/errors.h"

namespace classno {
namespace {

// For an error that only a fault of the program itself can raise.
constexpr std::string_view kProgramFault =
    "this is a fault of the program: please report it with the number that was typed";

struct Entry {
  std::uint8_t number;
  Diagnosis diagnosis;
};

constexpr std::array kDiagnoses = {
    Entry{kSyntaxError, {"a character code in the line is malformed", "type the line again"}},
    Entry{kIllegalArgument, {"an argument of the arithmetic was out of its range", kProgramFault}},
    Entry{kOverflow, {"a result of the arithmetic overflowed", kProgramFault}},
    Entry{kOutOfMemory,
          {"memory ran out", "free some memory, or raise the limit on it (ulimit -v), and run again"}},
    Entry{kDivisionByZero, {"a division by zero", kProgramFault}},
    Entry{kTypeMismatch,
          {"the number does not fit its type suffix % or &", "type the line again"}},
    Entry{kDeviceIoError,
          {"reading standard input or writing standard output failed",
           "check the device, file or pipe that it is redirected to"}},
    Entry{kDiskFull,
          {"standard output could not be written: the device is full",
           "make room on it, or write the output elsewhere"}},
    Entry{kInputPastEnd, {"input ended before the final 0", "end the input with a line 0"}},
    Entry{kWriteProtected,
          {"standard output may not be written: it is closed or read-only",
           "give the program a standard output that it may write"}},
};

constexpr Diagnosis kUnknown = {"a run-time error",
                                "see DIAGNOSTICS in the manual (man classno)"};

}  // namespace

Diagnosis Diagnose(std::uint16_t code) {
  const auto number = static_cast<std::uint8_t>(code & 0xFF);
  for (const Entry& entry : kDiagnoses) {
    if (entry.number == number) return entry.diagnosis;
  }
  return kUnknown;
}

DiagnosticLine DiagnosticLineFor(std::uint16_t code) {
  const Diagnosis diagnosis = Diagnose(code);
  DiagnosticLine line;
  line.Append("classno: ");
  line.Append(diagnosis.what);
  line.Append(" (error ");
  line.AppendDecimal(static_cast<unsigned>(code & 0xFF));
  line.Append("); ");
  line.Append(diagnosis.remedy);
  line.Append("\n");
  return line;
}

}  // namespace classno
