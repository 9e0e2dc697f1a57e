// Runs the built classno binary with its standard streams on pipes.
#ifndef CLASSNO_TESTS_PROGRAM_PROGRAM_RUNNER_H_
#define CLASSNO_TESTS_PROGRAM_PROGRAM_RUNNER_H_

#include <cstdint>
#include <string>
#include <vector>

namespace classno::testing {

struct ProgramOptions {
  std::string binary = CLASSNO_BINARY;
  // The limit of the program's address space (RLIMIT_AS) in bytes; 0: none.
  std::uint64_t address_space_limit = 0;
};

struct ProgramResult {
  std::string output;  // standard output
  std::string errors;  // standard error
  int exit_status = -1;  // the exit code, or 128 + the signal number
};

// Runs classno with `args`, `input` on its standard input and the
// environment entries `environment` (NAME=value) instead of the caller's.
ProgramResult RunProgram(const std::string& input, const std::vector<std::string>& args = {},
                         const std::vector<std::string>& environment = {},
                         const ProgramOptions& options = {});

}  // namespace classno::testing

#endif  // CLASSNO_TESTS_PROGRAM_PROGRAM_RUNNER_H_
