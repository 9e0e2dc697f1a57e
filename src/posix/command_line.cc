#include "posix/command_line.h"

#include <unistd.h>

#include <cerrno>

#include "runtime/fixed_bytes.h"

namespace classno {
namespace {

constexpr std::string_view kEncodingOption = "--encoding";

CommandLine Wrong(std::string_view before, std::string_view argument,
                  std::string_view after = "") {
  CommandLine wrong;
  wrong.action = CommandLine::Action::kUsageError;
  wrong.error = {before, argument, after};
  return wrong;
}

void WriteAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(STDERR_FILENO, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine command;
  bool help = false;
  bool version = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help") {
      help = true;
    } else if (argument == "--version") {
      version = true;
    } else if (argument == kEncodingOption) {
      if (i + 1 == argc || *argv[i + 1] == '\0') {
        return Wrong("missing name after ", argument);
      }
      command.encoding = argv[++i];
    } else if (argument.starts_with(kEncodingOption) && argument[kEncodingOption.size()] == '=') {
      command.encoding = argument.substr(kEncodingOption.size() + 1);
      if (command.encoding.empty()) return Wrong("missing name in ", argument);
    } else {
      return Wrong("unrecognized argument ", argument);
    }
  }
  if (help) {
    command.action = CommandLine::Action::kHelp;
  } else if (version) {
    command.action = CommandLine::Action::kVersion;
  }
  return command;
}

void WriteUsageError(const UsageError& error) {
  FixedBytes<512> line;
  const auto put = [&line](std::string_view piece) {
    if (line.Size() + piece.size() > line.kCapacity) {
      WriteAll(line);
      line.Clear();
    }
    line.Append(piece);
  };
  put("classno: ");
  put(error.before);
  QuoteArgument(error.argument, put);
  put(error.after);
  put("; try 'classno --help'\n");
  WriteAll(line);
}

}  // namespace classno
