// The program's command line: its options, and the one-line usage error
// for an argument that is wrong.
//
//   --help             the help text
//   --version          the version line
//   --encoding=NAME    the codeset of redirected standard input and output
//   --encoding NAME    (see StreamCodeset: CP932, locale, or an iconv name)
//
// Parsing and reporting allocate nothing: they work on the argument
// strings themselves, so they need no memory at any limit at which the
// program could start.
#ifndef CLASSNO_POSIX_COMMAND_LINE_H_
#define CLASSNO_POSIX_COMMAND_LINE_H_

#include <cstdint>
#include <string_view>

namespace classno {

// What a usage error says: `before`, the argument quoted, `after`.
struct UsageError {
  std::string_view before;
  std::string_view argument;
  std::string_view after;
};

struct CommandLine {
  enum class Action : std::uint8_t { kRun, kHelp, kVersion, kUsageError };
  // kUsageError for the first wrong argument; else kHelp when --help was
  // given, kVersion when --version was, kRun otherwise.
  Action action = Action::kRun;
  // The NAME of the last --encoding.
  std::string_view encoding = "CP932";
  UsageError error;  // for kUsageError
};

// Requires: argv[0..argc) are strings that outlive the result.
CommandLine ParseCommandLine(int argc, const char* const* argv);

// Writes the usage error to standard error as one line:
// "classno: <before>'<argument>'<after>; try 'classno --help'".
void WriteUsageError(const UsageError& error);

// Calls `put` (with a std::string_view) for the pieces of `argument` quoted
// for a message, so that no byte of it can act on a terminal: in single
// quotes, printable ASCII as it is, the quote and the backslash escaped
// with a backslash, \a \b \t \n \v \f \r for those controls, and every
// other byte (the other controls, DEL, every byte from 0x80 on) as a
// backslash and three octal digits: ESC ] 0 ; X BEL is '\033]0;X\a'.
template <typename Put>
void QuoteArgument(std::string_view argument, Put&& put) {
  static constexpr std::string_view kNamed = "\a\b\t\n\v\f\r";
  static constexpr std::string_view kNames = "abtnvfr";
  put(std::string_view("'"));
  for (const char c : argument) {
    const auto byte = static_cast<unsigned char>(c);
    char piece[4] = {'\\', 0, 0, 0};
    std::size_t length = 2;
    if (c == '\'' || c == '\\') {
      piece[1] = c;
    } else if (const std::size_t named = kNamed.find(c); named != std::string_view::npos) {
      piece[1] = kNames[named];
    } else if (byte >= 0x20 && byte < 0x7F) {
      piece[0] = c;
      length = 1;
    } else {
      piece[1] = static_cast<char>('0' + (byte >> 6));
      piece[2] = static_cast<char>('0' + ((byte >> 3) & 7));
      piece[3] = static_cast<char>('0' + (byte & 7));
      length = 4;
    }
    put(std::string_view(piece, length));
  }
  put(std::string_view("'"));
}

}  // namespace classno

#endif  // CLASSNO_POSIX_COMMAND_LINE_H_
