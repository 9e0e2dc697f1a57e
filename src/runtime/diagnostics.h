// The English line on standard error that tells a shell user what a run-time
// error means and what to do about it, beside the report in Japanese:
//
//   classno: input ended before the final 0 (error 62); end the input with a line 0
//
// Plain ASCII, so it reads the same in every codeset; making it needs no
// memory (memory may have run out when it is written).
#ifndef CLASSNO_RUNTIME_DIAGNOSTICS_H_
#define CLASSNO_RUNTIME_DIAGNOSTICS_H_

#include <cstdint>
#include <string_view>

#include "runtime/fixed_bytes.h"

namespace classno {

// What an error means and what the user can do.
struct Diagnosis {
  std::string_view what;    // "input ended before the final 0"
  std::string_view remedy;  // "end the input with a line 0"
};

// The diagnosis of a numbered run-time error (the low byte of `code`; the
// class is not looked at). An error this program never raises gets a
// general one that points to the manual.
Diagnosis Diagnose(std::uint16_t code);

using DiagnosticLine = FixedBytes<256>;

// "classno: <what> (error <number>); <remedy>" and a line end.
DiagnosticLine DiagnosticLineFor(std::uint16_t code);

}  // namespace classno

#endif  // CLASSNO_RUNTIME_DIAGNOSTICS_H_
