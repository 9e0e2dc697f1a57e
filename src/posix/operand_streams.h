// The program run on its operands (`classno 23 1..100 -`): the descriptors
// and texts around the answers, which the calculator's OperandAnswers
// gives.
//
//   - Each operand is text in the locale's codeset (LC_ALL, LC_CTYPE, LANG,
//     as the terminal's), handed on in Shift-JIS, so that full-width digits
//     read as digits.
//   - The operand "-" stands for the lines of standard input, each one an
//     operand: lines end with LF (a CR before it is dropped), blank lines
//     are passed over, and a line of more than kMaxLineBytes bytes is not a
//     number. Standard output is written out before each read, so that
//     numbers typed at a terminal are answered as they come.
//   - The answers go to standard output through one buffer. An operand that
//     is not answered (in full) gets one line on standard error, naming it
//     quoted as the command line's messages quote an argument:
//       classno: '12.5': not a whole number
//       classno: -:3: 'x': not a whole number     (line 3 of standard input)
//     and the others are answered all the same; the status is then 1.
//   - A run-time error (a failing write or read, memory running out) ends
//     the run with the English line of runtime/diagnostics.h on standard
//     error, status 1. A reader that closes the pipe ends the process by
//     SIGPIPE (fault_handlers.h), quietly.
#ifndef CLASSNO_POSIX_OPERAND_STREAMS_H_
#define CLASSNO_POSIX_OPERAND_STREAMS_H_

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "console/streams.h"
#include "posix/charset.h"
#include "runtime/text.h"

namespace classno {

// Answers one operand (Shift-JIS text): writes its lines to the output it
// was made for; returns why the operand was not answered in full ("" when
// it was). A failing output raises its run-time error.
using OperandAnswerer = std::function<std::string_view(Text operand)>;

inline constexpr std::size_t kMaxLineBytes = 1024;

// `bytes` in the codeset of `charset` as Shift-JIS; a character without a
// Shift-JIS form, and bytes that form no character, become the byte 0xFE
// (which is no character in an operand).
std::string OperandInShiftJis(std::string_view bytes, const Charset& charset);

// Runs the program on `operands`, in their order. `encoding` is the NAME of
// --encoding, which the answers do not use (they are ASCII); one that cannot
// be used is a usage error all the same (status 2). `answerer_for` makes
// the answerer that writes to the output it is given. Returns the exit
// status: 0 when every operand was answered in full, 1 otherwise, 2 for the
// usage error.
int AnswerOperands(std::span<char* const> operands, std::string_view encoding,
                   const std::function<OperandAnswerer(ByteOutput&)>& answerer_for);

}  // namespace classno

#endif  // CLASSNO_POSIX_OPERAND_STREAMS_H_
