#include "console/startup.h"

#include <unistd.h>

#include <cstdio>

#include "console/fd_streams.h"
#include "console/messages.h"
#include "console/redirected_keys.h"

namespace classno {
namespace {

void AppendHex4(std::string& out, std::uint16_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
}

}  // namespace

std::string FatalReport(const RunTimeError& error) {
  std::string report(kLineEndBytes);
  report += ReportMessage(error.code);
  if (error.code < 0x9800) {
    report += kLineEndBytes;
    report += kModuleLabel;
    report += kModuleName;
    report += kAtAddress;
    AppendHex4(report, error.address.segment);
    report += ':';
    AppendHex4(report, error.address.offset);
  }
  report += kLineEndBytes;
  return report;
}

int StartUp(const std::function<void(Console&)>& main_loop) {
  FdOutput output(STDOUT_FILENO);
  FdInput input(STDIN_FILENO, [&output] { output.Flush(); });
  RedirectedKeySource keys(input);
  Console console(ConsoleDevices{&output, &keys, nullptr, true, true, {}});
  try {
    main_loop(console);
    output.Flush();
    return 0;
  } catch (const RunTimeError& error) {
    try {
      if (error.code == kBreakCode) {
        output.Write(kBreakText);
        output.Flush();
        return 0;
      }
      output.Write(FatalReport(error));
      output.Flush();
    } catch (const RunTimeError&) {
      // Standard output itself failed: the report goes to standard error.
      output.Discard();
      const std::string report = FatalReport(error);
      [[maybe_unused]] const ssize_t ignored =
          ::write(STDERR_FILENO, report.data(), report.size());
    }
    return 1;
  }
}

}  // namespace classno
