// Start-up and the endings: the report, the pause, the break, the way out
// when standard output fails, and the crash handler's terminal restore.
#include "posix/startup.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <utmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/end_sequence.h"
#include "console/screen.h"
#include "console/screen_text.h"
#include "console/streams.h"
#include "posix/fault_handlers.h"
#include "program/expected_texts.h"
#include "runtime/errors.h"
#include "runtime/messages.h"
#include "runtime/real_arith.h"

namespace classno {
namespace {

using testing::kDiskFullText;
using testing::kEndOfFileText;
using testing::kOutOfMemoryText;
using testing::kOverflowText;

// The texts as their Shift-JIS bytes, written out here on their own.
const std::string kDivisionByZeroText = "0 \x82\xc5\x8f\x9c\x8e\x5a\x82\xb5\x82\xdc\x82\xb5\x82\xbd(ERR=11)";
const std::string kIllegalArgumentText =  // 引数が許される範囲ではありません(ERR=5)
    "\x88\xf8\x90\x94\x82\xaa\x8b\x96\x82\xb3\x82\xea\x82\xe9\x94\xcd\x88\xcd\x82\xc5\x82\xcd"
    "\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1(ERR=5)";
const std::string kUndefined =  // 未定義のエラーが発生しました(ERR=??)
    "\x96\xa2\x92\xe8\x8b\x60\x82\xcc\x83\x47\x83\x89\x81\x5b\x82\xaa\x94\xad\x90\xb6\x82\xb5"
    "\x82\xdc\x82\xb5\x82\xbd(ERR=\x3f\x3f)";
const std::string kPressAnyKeyText =  // 何かキーを押してください
    "\x89\xbd\x82\xa9\x83\x4c\x81\x5b\x82\xf0\x89\x9f\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3"
    "\x82\xa2";

std::string Hex4(unsigned value) {
  char digits[5];
  std::snprintf(digits, sizeof digits, "%04X", value & 0xFFFF);
  return digits;
}

std::string Report(const std::string& message, CodeAddress address) {
  return "\r\n" + message + "\r\nmodule=VELMORAX at address " + Hex4(address.segment) + ":" +
         Hex4(address.offset) + "\r\n";
}

// --- The report ------------------------------------------------------------------

TEST(FatalReport, BytesOfTheReport) {
  struct Case {
    RunTimeError error;
    std::string expected;
  };
  const Case cases[] = {
      {{kDivisionByZero, {0x0000, 0x0000}}, "\r\n" + kDivisionByZeroText +
                                                "\r\nmodule=VELMORAX at address 0000:0000\r\n"},
      {{kInputPastEnd, {0xBEEF, 0x01A9}},
       "\r\n" + kEndOfFileText + "\r\nmodule=VELMORAX at address BEEF:01A9\r\n"},
      // A number without a text of its own.
      {{8, {0x00FF, 0xF00D}}, "\r\n" + kUndefined + "\r\nmodule=VELMORAX at address 00FF:F00D\r\n"},
      {OutOfMemoryError(SourcePlace::current("/x/src/console/startup.cc", 0x123)),
       "\r\n" + kOutOfMemoryText + "\r\nmodule=VELMORAX at address " +
           Hex4(CodeAddressOf("console/startup.cc", 0).segment) + ":0123\r\n"},
      // A start-up failure: no location line.
      {{0x9800, {0x1234, 0x5678}}, "\r\nMS-DOS 2.10 \x88\xc8\x8d\x7e\x82\xaa\x95\x4b\x97\x76\x82\xc5\x82\xb7\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FatalReport(c.error).View(), c.expected) << c.error.code;
  }
}

TEST(FatalReport, EveryNumberedReportIsWhole) {
  // The report's buffer holds the longest message with its location line.
  for (int number = 1; number <= 255; ++number) {
    const auto code = static_cast<std::uint16_t>(number);
    EXPECT_EQ(FatalReport(RunTimeError{code, {0xFFFF, 0xFFFF}}).View(),
              Report(std::string(ReportMessage(code)), {0xFFFF, 0xFFFF}))
        << number;
  }
}

// --- The NO87 echo ----------------------------------------------------------------

TEST(No87Echo, FirstEntryBeginningWithTheName) {
  struct Case {
    std::vector<const char*> environment;
    std::optional<std::string> echo;
  };
  const Case cases[] = {
      {{"NO87=  word"}, "word"},
      {{"PATH=/bin", "NO87=x y ", "NO87=second"}, "x y "},
      {{"NO87="}, std::nullopt},
      {{"NO87=   "}, std::nullopt},
      // Only blanks are skipped; a TAB is part of the value.
      {{"NO87=\tz"}, "\tz"},
      // The name is case-sensitive and must begin the entry.
      {{"no87=word"}, std::nullopt},
      {{"XNO87=word"}, std::nullopt},
      {{"NO87"}, std::nullopt},
      {{"NO87 =word"}, std::nullopt},
      // The scan stops at the first match, even one that echoes nothing.
      {{"NO87=", "NO87=later"}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) {
    std::vector<const char*> environment = c.environment;
    environment.push_back(nullptr);
    EXPECT_EQ(No87Echo(environment.data()), c.echo)
        << (c.environment.empty() ? "(empty)" : c.environment[0]);
  }
  EXPECT_EQ(No87Echo(nullptr), std::nullopt);
}

// --- Endings on the screen and on redirected output -------------------------------

// Keys played from a list; every call is logged, so the order of the
// discard of the type-ahead and the key read shows.
class LoggingKeys : public KeySource {
 public:
  explicit LoggingKeys(std::vector<std::string>& log) : log_(log) {}
  std::deque<std::optional<Key>> keys;

  std::optional<Key> NextKey(bool wait) override {
    log_.push_back(wait ? "wait" : "look");
    if (keys.empty()) return Key::EndOfInput();
    std::optional<Key> key = keys.front();
    keys.pop_front();
    return key;
  }
  void DiscardTypeAhead() override { log_.push_back("discard"); }

 private:
  std::vector<std::string>& log_;
};

// Output whose Flush fails with `failure`, raised at `where`, once
// `failure` is set.
class FailingOutput : public ByteOutput {
 public:
  std::string data;
  std::uint16_t failure = 0;
  SourcePlace where = SourcePlace::current();
  void Write(std::string_view bytes) override { data.append(bytes); }
  void Flush() override {
    if (failure != 0) RaiseError(failure, where);
  }
};

class EndingTest : public ::testing::Test {
 protected:
  // `screen`: there is a terminal; otherwise both streams are redirected.
  // With a terminal, `redirected` names the stream that is not it: 'i' for
  // standard input, 'o' for standard output, 0 for neither.
  Ending& MakeEnding(bool screen, char redirected = 0) {
    if (screen) screen_.emplace(80, 25, 1, 1);
    keys_.keys = {Key::Character('x')};
    console_.emplace(ConsoleDevices{&output_, &keys_, screen ? &*screen_ : nullptr,
                                    !screen || redirected == 'i', !screen || redirected == 'o',
                                    [this] { Step("refresh"); }});
    ending_.emplace(EndingDevices{&*console_, [this](Text bytes) { errors_.append(bytes); },
                                  [this] { log_.push_back("drop output"); },
                                  [this] { log_.push_back("short wait"); },
                                  [this] { Step("restore"); }});
    return *ending_;
  }
  // Logs the step; it runs out of memory when it is the one named in
  // out_of_memory_.
  void Step(const std::string& name) {
    log_.push_back(name);
    if (name == out_of_memory_) throw std::bad_alloc();
  }
  // The screen's rows 1..rows, as shown.
  std::vector<std::string> Rows(int rows) const {
    std::vector<std::string> result;
    for (int row = 1; row <= rows; ++row) result.push_back(testing::Shown(*screen_, row));
    return result;
  }
  // The log without the screen refreshes (they may come at any time).
  std::vector<std::string> Events() const {
    std::vector<std::string> events;
    for (const std::string& event : log_) {
      if (event != "refresh") events.push_back(event);
    }
    return events;
  }

  std::vector<std::string> log_;
  std::string out_of_memory_;
  FailingOutput output_;
  std::string errors_;
  LoggingKeys keys_{log_};
  std::optional<Screen> screen_;
  std::optional<Console> console_;
  std::optional<Ending> ending_;
};

TEST_F(EndingTest, BreakOnTheScreenThenThePause) {
  Ending& ending = MakeEnding(true);
  console_->WriteText("D=? 12");
  EXPECT_EQ(ending.BreakStop(), 0);
  EXPECT_EQ(ending.ErrorCode(), kBreakCode);
  EXPECT_EQ(Rows(3), (std::vector<std::string>{"D=? 12*Break*", kPressAnyKeyText, ""}));
  EXPECT_EQ(screen_->Row(), 3);
  EXPECT_EQ(screen_->Column(), 1);
  // Type-ahead is dropped before the break and again after the short wait,
  // then one key is read; the console is given back last.
  EXPECT_EQ(Events(), (std::vector<std::string>{"discard", "short wait", "discard", "wait",
                                                "restore"}));
  EXPECT_TRUE(keys_.keys.empty());
  EXPECT_EQ(output_.data, "");
}

TEST_F(EndingTest, FatalErrorOnTheScreenThenThePause) {
  Ending& ending = MakeEnding(true);
  console_->WriteText("D=? 5");
  console_->EndLine();
  EXPECT_EQ(ending.FatalError(RunTimeError{kDivisionByZero, {0x12AB, 0x0042}}), 1);
  EXPECT_EQ(Rows(7), (std::vector<std::string>{"D=? 5", "", kDivisionByZeroText,
                                               "module=VELMORAX at address 12AB:0042", "",
                                               kPressAnyKeyText, ""}));
  EXPECT_EQ(screen_->Row(), 7);
  EXPECT_EQ(Events(), (std::vector<std::string>{"short wait", "discard", "wait", "restore"}));
}

TEST_F(EndingTest, WithoutPauseTheScreenIsLeftOnAFreshRow) {
  struct Case {
    char redirected;
    std::vector<std::string> rows;
    std::string output;
  };
  const Case cases[] = {
      // The keys come from a file: "*Break*" on the screen, no pause.
      {'i', {"D=? 12*Break*", ""}, ""},
      // Standard output is a file: it gets "*Break*", the screen keeps the
      // echo of the typed text.
      {'o', {"D=? 12", ""}, "*Break*"},
  };
  for (const Case& c : cases) {
    log_.clear();
    output_.data.clear();
    Ending& ending = MakeEnding(true, c.redirected);
    screen_->SetOutputPosition(1, 1);
    for (const char byte : std::string("D=? 12")) {
      screen_->WriteByte(static_cast<std::uint8_t>(byte));
    }
    EXPECT_EQ(ending.BreakStop(), 0) << c.redirected;
    EXPECT_EQ(Rows(2), c.rows) << c.redirected;
    EXPECT_EQ(output_.data, c.output) << c.redirected;
    EXPECT_EQ(screen_->Row(), 2) << c.redirected;
    EXPECT_EQ(screen_->Column(), 1) << c.redirected;
    EXPECT_EQ(Events(), (std::vector<std::string>{"discard", "restore"})) << c.redirected;
  }
}

TEST_F(EndingTest, PauseWaitsOnAfterAWakeUpWithoutKey) {
  Ending& ending = MakeEnding(true);
  keys_.keys = {std::nullopt, Key::Character('x'), Key::Character('y')};
  EXPECT_EQ(ending.FatalError(RunTimeError{8, {}}), 1);
  EXPECT_EQ(Events(), (std::vector<std::string>{"short wait", "discard", "wait", "wait",
                                                "restore"}));
  // Exactly one key is consumed.
  EXPECT_EQ(keys_.keys.size(), 1u);
}

TEST_F(EndingTest, NoPauseWhenTheTerminalInputEnded) {
  Ending& ending = MakeEnding(true);
  ending.SetInputEnded();
  EXPECT_EQ(ending.FatalError(RunTimeError{kInputPastEnd, {}}), 1);
  EXPECT_EQ(Events(), (std::vector<std::string>{"restore"}));
}

TEST_F(EndingTest, RedirectedEndingsWriteTheirBytesWithoutPause) {
  struct Case {
    const char* name;
    std::function<int(Ending&)> end;
    std::string output;
    int status;
  };
  const Case cases[] = {
      {"normal end", [](Ending& e) { return e.NormalEnd(); }, "", 0},
      {"break", [](Ending& e) { return e.BreakStop(); }, "*Break*", 0},
      {"fatal error",
       [](Ending& e) { return e.FatalError(RunTimeError{kOverflow, {0xABCD, 0x0007}}); },
       "\r\n" + kOverflowText + "\r\nmodule=VELMORAX at address ABCD:0007\r\n", 1},
  };
  for (const Case& c : cases) {
    log_.clear();
    output_.data.clear();
    Ending& ending = MakeEnding(false);
    EXPECT_EQ(c.end(ending), c.status) << c.name;
    EXPECT_EQ(output_.data, c.output) << c.name;
    EXPECT_EQ(errors_, "") << c.name;
    const std::vector<std::string> events = Events();
    EXPECT_EQ(events.back(), "restore") << c.name;
    EXPECT_EQ(std::count(events.begin(), events.end(), "wait"), 0) << c.name;
  }
}

TEST_F(EndingTest, FailingStandardOutputSendsTheReportToStandardError) {
  const RunTimeError end_of_input{kInputPastEnd, {0x0001, 0x0002}};
  const std::string disk_full = Report(kDiskFullText, CodeAddressOf(output_.where));
  struct Case {
    const char* name;
    std::function<int(Ending&)> end;
    std::string errors;
  };
  const Case cases[] = {
      // The last queued bytes could not be written: the normal end becomes
      // the failure's report.
      {"normal end", [](Ending& e) { return e.NormalEnd(); }, disk_full},
      // Another error's report could not be written: it goes to standard
      // error, followed by the reason.
      {"fatal error", [&](Ending& e) { return e.FatalError(end_of_input); },
       Report(kEndOfFileText, end_of_input.address) + disk_full},
      // The console's output itself failed: its report, once.
      {"the output's failure",
       [&](Ending& e) { return e.FatalError(RunTimeError{kDiskFull, CodeAddressOf(output_.where)}); },
       disk_full},
  };
  for (const Case& c : cases) {
    errors_.clear();
    log_.clear();
    Ending& ending = MakeEnding(false);
    output_.failure = kDiskFull;
    EXPECT_EQ(c.end(ending), 1) << c.name;
    EXPECT_EQ(errors_, c.errors) << c.name;
    EXPECT_NE(std::find(log_.begin(), log_.end(), "drop output"), log_.end()) << c.name;
    EXPECT_EQ(Events().back(), "restore") << c.name;
  }
}

TEST_F(EndingTest, StepsThatRunOutOfMemoryAreLeftOff) {
  struct Case {
    const char* name;
    std::string failing;  // the step that runs out of memory, every time it runs
    std::function<int(Ending&)> end;
    int status;
    std::uint16_t error_code;
    std::string shown;  // a row the screen shows
  };
  const Case cases[] = {
      // Bringing the screen to the terminal fails: the normal end becomes
      // error 7, whose report stays on the screen model.
      {"normal end, drawing", "refresh", [](Ending& e) { return e.NormalEnd(); }, 1,
       kOutOfMemory, kOutOfMemoryText},
      {"report, drawing", "refresh",
       [](Ending& e) { return e.FatalError(RunTimeError{kOverflow, {}}); }, 1, kOverflow,
       kOverflowText},
      {"break, giving back", "restore", [](Ending& e) { return e.BreakStop(); }, 0, kBreakCode,
       kPressAnyKeyText},
  };
  for (const Case& c : cases) {
    log_.clear();
    out_of_memory_ = c.failing;
    Ending& ending = MakeEnding(true);
    EXPECT_EQ(c.end(ending), c.status) << c.name;
    EXPECT_EQ(ending.ErrorCode(), c.error_code) << c.name;
    const std::vector<std::string> rows = Rows(8);
    EXPECT_NE(std::find(rows.begin(), rows.end(), c.shown), rows.end()) << c.name;
    // The console is given back all the same, once.
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "restore"), 1) << c.name;
  }
}

// --- The whole start-up in a child process ----------------------------------------

struct ChildResult {
  std::string output;
  std::string errors;
  int exit_status = -1;  // the exit code, or 128 + the signal number
};

std::string ReadAll(int fd) {
  std::string data;
  ::lseek(fd, 0, SEEK_SET);
  char buffer[4096];
  for (ssize_t count; (count = ::read(fd, buffer, sizeof buffer)) > 0;) {
    data.append(buffer, static_cast<std::size_t>(count));
  }
  return data;
}

// Runs StartUp(main_loop) in a child with `input` on its standard input and
// standard output and error in memory files.
ChildResult RunStartUp(const std::function<void(Console&)>& main_loop,
                       const std::string& input = "") {
  int in_pipe[2];
  EXPECT_EQ(::pipe(in_pipe), 0);
  EXPECT_LE(input.size(), 4096u);
  EXPECT_EQ(::write(in_pipe[1], input.data(), input.size()),
            static_cast<ssize_t>(input.size()));
  ::close(in_pipe[1]);
  const int out = ::memfd_create("stdout", 0);
  const int err = ::memfd_create("stderr", 0);
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in_pipe[0], STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    ::unsetenv("NO87");
    ::_exit(StartUp(main_loop));
  }
  ::close(in_pipe[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ChildResult result;
  result.output = ReadAll(out);
  result.errors = ReadAll(err);
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  ::close(out);
  ::close(err);
  return result;
}

TEST(StartUp, ArithmeticFaultsAreReportedWithTheirPlace) {
  struct Case {
    const char* name;
    std::function<void(const SourcePlace&)> fault;
    std::string message;
  };
  const Case cases[] = {
      {"1 / 0", [](const auto& where) { RealDivide(1, 0, where); }, kDivisionByZeroText},
      {"-1 / 0", [](const auto& where) { RealDivide(-1, 0, where); }, kDivisionByZeroText},
      {"0 / 0", [](const auto& where) { RealDivide(0, 0, where); }, kOverflowText},
      {"index 40000", [](const auto& where) { RealToIndex(40000, where); }, kOverflowText},
      {"2 ^ 1024", [](const auto& where) { RealPower(2, 1024, where); }, kOverflowText},
      {"(-2) ^ 0.5", [](const auto& where) { RealPower(-2, 0.5, where); }, kIllegalArgumentText},
      {"0 ^ -1", [](const auto& where) { RealPower(0, -1, where); }, kIllegalArgumentText},
      {"error 8", [](const auto& where) { RaiseError(8, where); }, kUndefined},
  };
  for (const Case& c : cases) {
    const SourcePlace where = SourcePlace::current();
    const ChildResult result = RunStartUp([&](Console& console) {
      console.PrintTextLine("before");
      c.fault(where);
      console.PrintTextLine("never");
    });
    EXPECT_EQ(result.output, "before\r\n" + Report(c.message, CodeAddressOf(where))) << c.name;
    EXPECT_EQ(result.errors, "") << c.name;
    EXPECT_EQ(result.exit_status, 1) << c.name;
  }
}

TEST(StartUp, ExitStatusOfEachEnding) {
  struct Case {
    const char* name;
    std::function<void(Console&)> main_loop;
    std::string input;
    std::string output;
    int exit_status;
  };
  const Case cases[] = {
      {"normal end", [](Console& console) { console.PrintTextLine("x"); }, "", "x\r\n", 0},
      {"break", [](Console& console) { console.PromptReal("D="); }, "12\x03", "D=? *Break*", 0},
      {"conversion error, then 0",
       [](Console& console) {
         while (console.PromptReal("D=") != 0) {
         }
       },
       "1E309\r\n0\r\n", "D=? 1E309\r\n\r\n" + kOverflowText + "\r\n\x8d\xc4\x93\xfc\x97\xcd\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2\r\nD=? 0\r\n", 0},
      {"crash", [](Console&) { ::raise(SIGSEGV); }, "", "", 128 + SIGSEGV},
  };
  for (const Case& c : cases) {
    const ChildResult result = RunStartUp(c.main_loop, c.input);
    EXPECT_EQ(result.output, c.output) << c.name;
    EXPECT_EQ(result.exit_status, c.exit_status) << c.name;
  }
}

// --- The crash handler --------------------------------------------------------------

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

TEST(FaultHandlers, CrashGivesTheTerminalItsModesBackThenDies) {
  for (const int signal_number : {SIGSEGV, SIGABRT, SIGFPE, SIGBUS}) {
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios before{};
    ASSERT_EQ(::tcgetattr(slave, &before), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      const rlimit no_core{0, 0};
      ::setrlimit(RLIMIT_CORE, &no_core);
      InstallFaultHandlers();
      SetCrashRestore(slave, before, "\x1b[r\x1b[?25h");
      termios raw = before;
      ::cfmakeraw(&raw);
      ::tcsetattr(slave, TCSANOW, &raw);
      ::raise(signal_number);
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << signal_number;
    termios after{};
    ASSERT_EQ(::tcgetattr(slave, &after), 0);
    EXPECT_TRUE(SameModes(before, after)) << signal_number;
    char bytes[64] = {};
    const int flags = ::fcntl(master, F_GETFL);
    ::fcntl(master, F_SETFL, flags | O_NONBLOCK);
    const ssize_t count = ::read(master, bytes, sizeof bytes);
    EXPECT_EQ(std::string(bytes, count > 0 ? static_cast<std::size_t>(count) : 0),
              "\x1b[r\x1b[?25h")
        << signal_number;
    ::close(master);
    ::close(slave);
  }
}

TEST(FaultHandlers, CrashRestoreFromTheMainFlow) {
  // What an ending without memory for its own restoration uses.
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  termios before{};
  ASSERT_EQ(::tcgetattr(slave, &before), 0);
  termios raw = before;
  ::cfmakeraw(&raw);
  struct Case {
    bool armed;
    bool modes_back;
    std::string bytes;
  };
  const Case cases[] = {{true, true, "\x1b[r\x1b[?25h"}, {false, false, ""}};
  for (const Case& c : cases) {
    SetCrashRestore(slave, before, "\x1b[r\x1b[?25h");
    if (!c.armed) ClearCrashRestore();
    ::tcsetattr(slave, TCSANOW, &raw);
    ApplyCrashRestore();
    termios after{};
    ASSERT_EQ(::tcgetattr(slave, &after), 0);
    EXPECT_EQ(SameModes(before, after), c.modes_back) << c.armed;
    char bytes[64] = {};
    const ssize_t count = ::read(master, bytes, sizeof bytes);
    EXPECT_EQ(std::string(bytes, count > 0 ? static_cast<std::size_t>(count) : 0), c.bytes)
        << c.armed;
    ClearCrashRestore();
  }
  ::close(master);
  ::close(slave);
}

// --- On a terminal -----------------------------------------------------------------

// StartUp(main_loop) in a child on a new pseudo-terminal; the test plays the
// terminal: it answers the console set-up's requests, and once `await` has
// appeared types `key` every few tenths of a second (a key typed during the
// pause's short wait does not count) until the program ends.
struct TerminalRun {
  std::string shown;        // everything the program sent to the terminal
  int exit_status = -1;     // the exit code, or 128 + the signal number
  bool modes_same = false;  // the terminal's modes afterwards are those from before
};

// With `hang_up`, the terminal goes away once `await` has appeared instead
// (its other end is closed); with `ignore_hangup` the program starts with
// SIGHUP ignored, as under nohup.
TerminalRun RunOnTerminal(const std::function<void(Console&)>& main_loop,
                          const std::string& await = "", const std::string& key = "",
                          bool hang_up = false, bool ignore_hangup = false) {
  TerminalRun run;
  int master = -1, slave = -1;
  winsize size{25, 80, 0, 0};
  if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) return run;
  termios before{};
  ::tcgetattr(slave, &before);
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(master);
    ::login_tty(slave);
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    ::setenv("LANG", "C.UTF-8", 1);
    ::unsetenv("LC_ALL");
    ::unsetenv("NO87");
    if (ignore_hangup) ::signal(SIGHUP, SIG_IGN);
    ::_exit(StartUp(main_loop));
  }
  ::close(slave);
  auto next_key = std::chrono::steady_clock::time_point::max();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    pollfd pfd{master, POLLIN, 0};
    const auto now = std::chrono::steady_clock::now();
    if (now > deadline) {
      ::kill(pid, SIGKILL);
      break;
    }
    if (now >= next_key) {
      ::write(master, key.data(), key.size());
      next_key = now + std::chrono::milliseconds(300);
    }
    if (::poll(&pfd, 1, 50) <= 0) continue;
    char buffer[4096];
    const ssize_t count = ::read(master, buffer, sizeof buffer);
    if (count <= 0) break;  // the child is gone and with it the terminal's other end
    run.shown.append(buffer, static_cast<std::size_t>(count));
    // Replies to the position request and the device attributes request.
    for (std::size_t at; (at = run.shown.find("\x1b[6n")) != std::string::npos;) {
      run.shown.replace(at, 4, "<6n>");
      ::write(master, "\x1b[3;1R", 6);
    }
    for (std::size_t at; (at = run.shown.find("\x1b[c")) != std::string::npos;) {
      run.shown.replace(at, 3, "<c>");
      ::write(master, "\x1b[?1;2c", 7);
    }
    if (hang_up && run.shown.find(await) != std::string::npos) {
      ::close(master);
      master = -1;
      break;
    }
    if (!key.empty() && next_key == std::chrono::steady_clock::time_point::max() &&
        run.shown.find(await) != std::string::npos) {
      next_key = std::chrono::steady_clock::now();
    }
  }
  if (master >= 0) {
    termios after{};
    ::tcgetattr(master, &after);
    run.modes_same = SameModes(before, after);
  }
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) ::kill(pid, SIGKILL);
    ::usleep(10'000);
  }
  run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (master >= 0) ::close(master);
  return run;
}

TEST(StartUpOnTerminal, FatalFaultIsShownThenThePauseWaitsForAKey) {
  const SourcePlace where = SourcePlace::current();
  const TerminalRun run = RunOnTerminal(
      [&](Console& console) {
        console.PrintTextLine("before");
        RealDivide(1, 0, where);
      },
      "\xe4\xbd\x95\xe3\x81\x8b", "x");  // 何か, the pause's prompt, then a key
  const CodeAddress address = CodeAddressOf(where);
  EXPECT_NE(run.shown.find("module=VELMORAX at address " + Hex4(address.segment) + ":" +
                           Hex4(address.offset)),
            std::string::npos)
      << run.shown;
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_TRUE(run.modes_same);
}

TEST(StartUpOnTerminal, TerminalGoingAwayWhileAKeyIsAwaited) {
  struct Case {
    bool ignore_hangup;
    int exit_status;
  };
  const Case cases[] = {
      // The hang-up signal ends it, by that signal.
      {false, 128 + SIGHUP},
      // Under nohup the terminal's input ends: error 62, without a pause.
      {true, 1},
  };
  for (const Case& c : cases) {
    const TerminalRun run = RunOnTerminal(
        [](Console& console) {
          while (console.PromptReal("D=") != 0) {
          }
        },
        "D=?", "", true, c.ignore_hangup);
    EXPECT_EQ(run.exit_status, c.exit_status) << c.ignore_hangup;
  }
}

TEST(StartUpOnTerminal, CrashGivesTheTerminalBack) {
  const TerminalRun run = RunOnTerminal([](Console& console) {
    console.PrintTextLine("before");
    console.Flush();
    ::raise(SIGSEGV);
  });
  EXPECT_NE(run.shown.find("before"), std::string::npos) << run.shown;
  EXPECT_NE(run.shown.find("\x1b[?25h"), std::string::npos) << run.shown;
  EXPECT_EQ(run.exit_status, 128 + SIGSEGV);
  EXPECT_TRUE(run.modes_same);
}

}  // namespace
}  // namespace classno
