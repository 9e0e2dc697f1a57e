// classno: the class numbers of imaginary quadratic fields.
#include <cstdio>

#include "calculator/calculator.h"
#include "posix/command_line.h"
#include "posix/startup.h"

namespace {

constexpr const char* kHelp =
    "Usage: classno [--encoding=NAME] [--help] [--version]\n"
    "Interactive calculator for the class numbers of imaginary quadratic fields.\n"
    "\n"
    "At the prompt 'D=? ' type a number N. The program searches upward from N\n"
    "for the first number whose negative is a fundamental discriminant D, shows\n"
    "it with its factors, and prints the class number h(D) computed with\n"
    "Dirichlet's class number formula. The search stops at 1,000,000: when it\n"
    "finds nothing up to there (from 999,996 on, or for a larger N), the banner\n"
    "comes again without a report.\n"
    "\n"
    "0 or an empty line ends the program, and Ctrl-C breaks it. Ctrl-D and\n"
    "Ctrl-Z are ordinary characters at the prompt: they neither end nor suspend\n"
    "the program; it is stopped by job control from another shell\n"
    "(kill -TSTP PID).\n"
    "\n"
    "Standard input and output may be redirected; lines end with CR LF there.\n"
    "A redirected input ends with the line 0; without it the run ends with\n"
    "error 62 and exit status 1.\n"
    "\n"
    "      --encoding=NAME  the codeset of redirected input and output: CP932\n"
    "                       (the default, Shift_JIS bytes as they are), locale\n"
    "                       (the locale's, as on the terminal), or any name that\n"
    "                       iconv knows, such as UTF-8 or EUC-JP\n"
    "      --help           display this help and exit\n"
    "      --version        output version information and exit\n"
    "\n"
    "Exit status: 0 at the normal end and after a break (Ctrl-C at the\n"
    "prompt), 1 after a fatal run-time error, 2 for a wrong argument.\n"
    "\n"
    "Example: printf '23\\n0\\n' | classno --encoding=UTF-8\n"
    "Full documentation: man classno\n";

constexpr const char* kVersion =
    "classno " CLASSNO_VERSION
    "\n"
    "Copyright (c) the classno authors. License: MIT <https://opensource.org/licenses/MIT>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

}  // namespace

int main(int argc, char** argv) {
  const classno::CommandLine command = classno::ParseCommandLine(argc, argv);
  switch (command.action) {
    case classno::CommandLine::Action::kHelp:
      std::fputs(kHelp, stdout);
      return 0;
    case classno::CommandLine::Action::kVersion:
      std::fputs(kVersion, stdout);
      return 0;
    case classno::CommandLine::Action::kUsageError:
      classno::WriteUsageError(command.error);
      return 2;
    case classno::CommandLine::Action::kRun:
      break;
  }
  return classno::StartUp(
      [](classno::Console& console) {
        classno::Calculator calculator(console);
        calculator.MainLoop();
      },
      command.encoding);
}
