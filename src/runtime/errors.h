// Numbered run-time errors: the program's one kind of failure.
//
// RaiseError throws a RunTimeError carrying the error code and the place in
// the program's own code that raised it. The numeric input catches the errors
// of the conversion of a typed line and asks again; every other RunTimeError
// travels to the top, where the report is written and the program ends.
// A failed allocation (std::bad_alloc) is caught at the top as well and
// reported as error 7.
// The only other thing thrown is a StopRequest, for a signal from outside.
#ifndef CLASSNO_RUNTIME_ERRORS_H_
#define CLASSNO_RUNTIME_ERRORS_H_

#include <cstdint>
#include <string_view>

namespace classno {

// A place in the program's source: the file and line of a call. Used as a
// default argument, SourcePlace::current() names the caller's place (as
// std::source_location does; this one works with every standard library the
// program is built with).
class SourcePlace {
 public:
  static constexpr SourcePlace current(const char* file = __builtin_FILE(),
                                       unsigned line = __builtin_LINE()) {
    return SourcePlace(file, line);
  }
  constexpr const char* file_name() const { return file_; }
  constexpr unsigned line() const { return line_; }

 private:
  constexpr SourcePlace(const char* file, unsigned line) : file_(file), line_(line) {}
  const char* file_;
  unsigned line_;
};

// Error codes: the low byte is the number, the high byte the class
// (0 for the plain numbered errors 1-255).
enum ErrorNumber : std::uint16_t {
  kSyntaxError = 2,          // 構文に誤りがあります
  kIllegalArgument = 5,      // 引数が許される範囲ではありません
  kOverflow = 6,             // 計算結果がオーバーフローしました
  kOutOfMemory = 7,          // メモリが不足しています
  kDivisionByZero = 11,      // 0 で除算しました
  kTypeMismatch = 13,        // 変数,式の型が一致しません
  kDeviceTimeout = 24,       // デバイスから応答がありません
  kDeviceFault = 25,         // デバイスが異常です
  kOutOfPaper = 27,          // 用紙がありません
  kDeviceIoError = 57,       // I/O デバイス に異常があります
  kDiskFull = 61,            // ディスクがいっぱいです
  kInputPastEnd = 62,        // ファイルの終わりに達しました
  kDeviceUnavailable = 68,   // デバイスが準備されていません
  kWriteProtected = 70,      // ファイル･ディスクが書き込み禁止です
  kDiskNotReady = 71,        // ディスクが準備されていません
  kDiskMediaError = 72,      // ディスクが異常です
  kBreakCode = 0x800D,       // the code of a break (Ctrl-C at the prompt)
};

// A stable pair of 16-bit values naming one place in the program's code,
// printed as SSSS:OOOO.
struct CodeAddress {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
  friend bool operator==(const CodeAddress&, const CodeAddress&) = default;
};

// The same source place gives the same address in every run and every build
// of the same source.
CodeAddress CodeAddressOf(const SourcePlace& where);
// The same for a place given by its source file's path and line: the part
// of the path from "src/" on names the file, so the address does not depend
// on where the tree was checked out.
CodeAddress CodeAddressOf(std::string_view file, std::uint_least32_t line);

struct RunTimeError {
  std::uint16_t code = 0;
  CodeAddress address;
};

// Memory that ran out (a std::bad_alloc from any allocation, the standard
// library's own included) is error 7. The allocation that failed has no
// place in the program's code of its own, so the error names `where`: the
// place that caught the failure, one fixed place for each part of the run.
RunTimeError OutOfMemoryError(const SourcePlace& where = SourcePlace::current());

// Never returns: throws RunTimeError{code, CodeAddressOf(where)}.
[[noreturn]] void RaiseError(
    std::uint16_t code,
    const SourcePlace& where = SourcePlace::current());

// A stop asked for from outside the program: a signal whose default action
// ends the process (SIGTERM, SIGHUP, SIGINT, SIGQUIT and the many others;
// not those of a crash, nor SIGPIPE) that was recorded and is acted on by
// the main flow. Thrown by the operation that notices it and caught at the top, where
// the console is given back and the process ends by the same signal.
struct StopRequest {
  int signal_number = 0;
};

[[noreturn]] void RaiseStop(int signal_number);

}  // namespace classno

#endif  // CLASSNO_RUNTIME_ERRORS_H_
