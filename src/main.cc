// classno: the class numbers of imaginary quadratic fields.
#include <cstdio>
#include <cstring>

#include "calculator/calculator.h"
#include "posix/startup.h"

namespace {

constexpr const char* kHelp =
    "Usage: classno [--help] [--version]\n"
    "Interactive calculator for the class numbers of imaginary quadratic fields.\n"
    "\n"
    "At the prompt 'D=? ' type a number N of at most 1,000,000. The program\n"
    "searches upward from N for the first number whose negative is a\n"
    "fundamental discriminant D, shows it with its factors, and prints the\n"
    "class number h(D) computed with Dirichlet's class number formula.\n"
    "0 or an empty line ends the program.\n"
    "\n"
    "Standard input and output may be redirected; texts are Shift-JIS bytes\n"
    "and lines end with CR LF there.\n"
    "\n"
    "      --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "\n"
    "Exit status: 0 at the normal end and after a break (Ctrl-C at the\n"
    "prompt), 1 after a fatal run-time error, 2 for a wrong argument.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
      std::printf("classno %s\n", CLASSNO_VERSION);
      return 0;
    }
    std::fprintf(stderr, "classno: unrecognized argument '%s'; try 'classno --help'\n",
                 argv[1]);
    return 2;
  }
  return classno::StartUp([](classno::Console& console) {
    classno::Calculator calculator(console);
    calculator.MainLoop();
  });
}
