// The terminal device and the signal monitor, on a pseudo-terminal.
#include "posix/posix_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "posix/signals.h"
#include "runtime/errors.h"

namespace classno {
namespace {

// Gives each test a fresh pseudo-terminal. The test plays user and screen on master_, while the
// code under test gets slave_ as its terminal. A descriptor of -1 means there is nothing to close.
class PseudoTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // O_NOCTTY keeps the pair from becoming the controlling terminal of the test process, so
    // hanging it up sends that process no SIGHUP.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(::grantpt(master_), 0);
    // The slave can be opened only after grantpt and unlockpt, so this order matters.
    ASSERT_EQ(::unlockpt(master_), 0);
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
  }
  void TearDown() override {
    // A test that closes master_ itself sets it to -1. Otherwise it would be closed twice here,
    // perhaps hitting a descriptor opened since.
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }
  // Bytes written to the master arrive at the slave as typed input, subject to its current modes.
  // A failed ASSERT leaves only this helper, and the test goes on.
  void Type(const std::string& bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Collects input until a read brings no data. The timeout applies to each read and not to the
  // whole, and a time-out, a hang-up and a signal all end the loop alike.
  std::string ReadAll(Terminal& terminal, int timeout_ms) {
    std::string bytes;
    std::uint8_t buffer[64];
    for (;;) {
      const Terminal::ReadResult result = terminal.Read(buffer, sizeof buffer, timeout_ms, Terminal::Wake::kBySignal);
      if (result.status != Terminal::ReadStatus::kData) return bytes;
      bytes.append(reinterpret_cast<const char*>(buffer), result.count);
    }
  }

  int master_ = -1;
  int slave_ = -1;
};

TEST_F(PseudoTerminalTest, NotATerminal) {
  // A pipe has descriptors but no terminal modes, so there is nothing to save.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  PosixTerminal terminal(fds[0]);
  EXPECT_FALSE(terminal.Ok());
  EXPECT_FALSE(terminal.SaveModes());
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST_F(PseudoTerminalTest, RawModeKeepsTypeAheadAndRestoresExactly) {
  PosixTerminal terminal(slave_);
  ASSERT_TRUE(terminal.Ok());
  struct termios before {};
  ASSERT_EQ(::tcgetattr(slave_, &before), 0);

  // With no line end, these bytes sit in the line-editing buffer. A mode switch that flushed
  // input, as TCSAFLUSH does, would lose them and leave only "c\r" to read below.
  Type("ab");  // typed before the program took the terminal over
  ASSERT_TRUE(terminal.SaveModes());
  EXPECT_TRUE(terminal.KeptModesTurnCrIntoLf());  // a new terminal's ICRNL
  ASSERT_TRUE(terminal.EnterRawMode(false));
  struct termios raw {};
  ASSERT_EQ(::tcgetattr(slave_, &raw), 0);
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  // With ICRNL off, the typed CR stays CR, which is why the text read below ends in \r and not \n.
  EXPECT_EQ(raw.c_iflag & (IXON | ICRNL), 0u);
  EXPECT_EQ(raw.c_oflag, before.c_oflag);  // output processing untouched
  Type("c\r");
  EXPECT_EQ(ReadAll(terminal, 100), "abc\r");

  // The argument decides ISIG: cleared with false above, set with true here. Entering raw mode
  // twice must not replace the saved modes, as the comparison after RestoreModes shows.
  ASSERT_TRUE(terminal.EnterRawMode(true));
  ASSERT_EQ(::tcgetattr(slave_, &raw), 0);
  EXPECT_NE(raw.c_lflag & ISIG, 0u);

  terminal.RestoreModes();
  struct termios after {};
  ASSERT_EQ(::tcgetattr(slave_, &after), 0);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  // The control characters may include zero bytes, so they are compared over the full NCCS length
  // and not as C strings.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(after.c_cc), NCCS),
            std::string(reinterpret_cast<const char*>(before.c_cc), NCCS));
}

TEST_F(PseudoTerminalTest, ReadTimeOutWriteSizeAndDiscard) {
  PosixTerminal terminal(slave_);
  ASSERT_TRUE(terminal.SaveModes());
  ASSERT_TRUE(terminal.EnterRawMode(false));
  std::uint8_t buffer[8];
  const std::int64_t start = terminal.NowMs();
  EXPECT_EQ(terminal.Read(buffer, sizeof buffer, 30, Terminal::Wake::kBySignal).status, Terminal::ReadStatus::kTimeOut);
  // One millisecond less than the 30 asked for, as slack between the wait and the clock.
  EXPECT_GE(terminal.NowMs() - start, 29);
  // A timeout of 0 looks once without waiting and still reports a time-out.
  EXPECT_EQ(terminal.Read(buffer, sizeof buffer, 0, Terminal::Wake::kBySignal).status, Terminal::ReadStatus::kTimeOut);

  terminal.Write("\x1b[6n");
  char out[16] = {};
  // ESC, [, 6 and n make four bytes. None is a line feed, so the output processing left on in raw
  // mode adds nothing.
  ASSERT_EQ(::read(master_, out, sizeof out), 4);
  EXPECT_EQ(std::string(out, 4), "\x1b[6n");

  struct winsize size {};
  // Rows and columns differ, so swapping them would show.
  size.ws_row = 31;
  size.ws_col = 97;
  ASSERT_EQ(::ioctl(master_, TIOCSWINSZ, &size), 0);
  EXPECT_EQ(terminal.Size(), (WindowSize{31, 97}));

  Type("xyz");
  ::usleep(20000);
  terminal.DiscardInput();
  EXPECT_EQ(ReadAll(terminal, 20), "");
  terminal.RestoreModes();
}

// A descriptor left non-blocking by whoever shares it, and a reader that
// stalls: the write waits for the terminal and writes the rest. A signal
// wakes the wait and stays recorded for the session; one that ends the
// program cuts the wait short.
TEST_F(PseudoTerminalTest, AWriteWaitsForAStalledReader) {
  struct Case {
    const char* name;
    int signal;         // raised while the reader stalls (0: none)
    bool all_written;   // every byte reaches the reader
  };
  const Case cases[] = {
      {"no signal", 0, true},
      {"the window's size: recorded, the write goes on", SIGWINCH, true},
      {"an ending: the rest is given up", SIGUSR1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PosixTerminal terminal(slave_);
    ASSERT_TRUE(terminal.SaveModes());
    ASSERT_TRUE(terminal.EnterRawMode(false));
    SignalMonitor monitor;
    ASSERT_TRUE(monitor.Watch(SIGWINCH));
    ASSERT_TRUE(monitor.Watch(SIGUSR1));
    terminal.SetSignals(&monitor);
    // A write to a full terminal now fails with EAGAIN instead of blocking, so Write has to do the
    // waiting itself.
    ASSERT_EQ(::fcntl(terminal.Fd(), F_SETFL, ::fcntl(terminal.Fd(), F_GETFL) | O_NONBLOCK), 0);

    // Far more than the terminal holds while nobody reads it.
    std::string bytes;
    // The numbered rows make a lost, repeated or reordered piece visible in the comparison.
    for (int i = 0; bytes.size() < 512 * 1024; ++i) bytes += "row " + std::to_string(i) + ";";
    std::string received;
    std::thread reader([&] {
      ::usleep(200'000);  // stalled
      // Directed at the process and not, as raise() would be, at this reader thread alone.
      if (c.signal != 0) ::kill(::getpid(), c.signal);
      ::usleep(100'000);
      for (;;) {
        char buffer[4096];
        pollfd readable{master_, POLLIN, 0};
        // 300 ms without output ends the reader. This is how it finishes both after a complete
        // write and after one that was cut short.
        if (::poll(&readable, 1, 300) <= 0) return;
        const ssize_t count = ::read(master_, buffer, sizeof buffer);
        if (count <= 0) return;
        received.append(buffer, static_cast<std::size_t>(count));
      }
    });
    // Giving up the rest for an ending signal is not a device error, so the result is 0 in all
    // three cases.
    EXPECT_EQ(terminal.Write(bytes), 0);
    // The reader thread appends to received, so it may be looked at only after the join.
    reader.join();
    EXPECT_EQ(received == bytes, c.all_written) << received.size() << " of " << bytes.size();
    // Even a cut write delivers an unbroken beginning of the text, with no gaps.
    EXPECT_EQ(received, bytes.substr(0, received.size()));
    if (c.signal != 0) {
      // Still there for the session, and its next wait wakes for it.
      std::uint8_t buffer[8];
      // The timeout is 0, so only a signal still recorded after Write can give kWoken here.
      EXPECT_EQ(terminal.Read(buffer, sizeof buffer, 0, Terminal::Wake::kBySignal).status,
                Terminal::ReadStatus::kWoken);
      EXPECT_EQ(terminal.NextSignal(), Classify(c.signal));
    }
    // The next case saves the modes of this same slave, and without this it would save the raw
    // ones.
    terminal.RestoreModes();
  }
}

TEST_F(PseudoTerminalTest, AWriteToAHungUpTerminalFails) {
  PosixTerminal terminal(slave_);
  ASSERT_TRUE(terminal.Ok());
  ::close(master_);
  master_ = -1;
  // Closing the only master descriptor hangs up the slave, and the write must report that instead
  // of waiting for room.
  EXPECT_EQ(terminal.Write("D=? "), kDeviceIoError);
}

TEST_F(PseudoTerminalTest, HangUpEndsTheInput) {
  PosixTerminal terminal(slave_);
  ASSERT_TRUE(terminal.Ok());
  ::close(master_);
  master_ = -1;
  std::uint8_t buffer[8];
  // With -1 the read has no time limit, so the hang-up itself has to end it.
  EXPECT_EQ(terminal.Read(buffer, sizeof buffer, -1, Terminal::Wake::kBySignal).status, Terminal::ReadStatus::kEnd);
}

TEST_F(PseudoTerminalTest, ASignalWakesTheReadAndIsTakenOnce) {
  PosixTerminal terminal(slave_);
  ASSERT_TRUE(terminal.SaveModes());
  ASSERT_TRUE(terminal.EnterRawMode(false));
  SignalMonitor monitor;
  ASSERT_TRUE(monitor.Ok());
  ASSERT_TRUE(monitor.Watch(SIGUSR1));
  ASSERT_TRUE(monitor.Watch(SIGWINCH));
  terminal.SetSignals(&monitor);

  ::raise(SIGUSR1);
  ::raise(SIGUSR1);
  // Asking takes nothing. The second argument widens the question: with only SIGUSR1 recorded,
  // asking for kWindowSize gives no with false and yes with true.
  EXPECT_TRUE(terminal.SignalWaiting(OutsideSignal::Kind::kEnding, false));
  EXPECT_FALSE(terminal.SignalWaiting(OutsideSignal::Kind::kWindowSize, false));
  EXPECT_TRUE(terminal.SignalWaiting(OutsideSignal::Kind::kWindowSize, true));
  std::uint8_t buffer[8];
  // A wait that signals do not end passes over it, leaving it recorded.
  EXPECT_EQ(terminal.Read(buffer, sizeof buffer, 10, Terminal::Wake::kNotBySignal).status,
            Terminal::ReadStatus::kTimeOut);
  // The signal came before this unlimited wait began, so the wake-up depends on the record and not
  // on interrupting a system call.
  EXPECT_EQ(terminal.Read(buffer, sizeof buffer, -1, Terminal::Wake::kBySignal).status,
            Terminal::ReadStatus::kWoken);
  // Once, however often it came, as the value the session acts on.
  EXPECT_EQ(terminal.NextSignal(), (OutsideSignal{OutsideSignal::Kind::kEnding, SIGUSR1}));
  EXPECT_EQ(terminal.NextSignal(), std::nullopt);
  EXPECT_FALSE(SignalMonitor::Pending(SIGUSR1));
  // The pipe is empty again: the wait times out.
  EXPECT_EQ(terminal.Read(buffer, sizeof buffer, 10, Terminal::Wake::kBySignal).status,
            Terminal::ReadStatus::kTimeOut);
  terminal.RestoreModes();
}

TEST(SignalMonitorTest, SignalsTakenLowestFirstAndTheirEnd) {
  struct sigaction before {};
  ASSERT_EQ(::sigaction(SIGUSR2, nullptr, &before), 0);
  {
    // The block ends the monitor's life before the disposition is compared below.
    SignalMonitor monitor;
    ASSERT_TRUE(monitor.Ok());
    // The system lets no process catch SIGKILL, so Watch has to refuse it.
    EXPECT_FALSE(monitor.Watch(SIGKILL));
    // A second monitor at the same time stays inert.
    SignalMonitor second;
    EXPECT_FALSE(second.Ok());

    ASSERT_TRUE(monitor.Watch(SIGUSR1));
    ASSERT_TRUE(monitor.Watch(SIGUSR2));
    ::raise(SIGUSR2);
    ::raise(SIGUSR1);
    // SIGUSR2 was raised first, but the lower number is taken first, whatever the order of
    // arrival.
    EXPECT_EQ(monitor.Next(), SIGUSR1);
    // The other one still wakes a wait.
    EXPECT_TRUE(monitor.AwaitSignal(0));
    EXPECT_EQ(monitor.Next(), SIGUSR2);
    EXPECT_EQ(monitor.Next(), std::nullopt);
    // Once both signals are taken, no leftover wake-up may remain.
    EXPECT_FALSE(monitor.AwaitSignal(0));
  }
  // The previous disposition is back.
  struct sigaction after {};
  ASSERT_EQ(::sigaction(SIGUSR2, nullptr, &after), 0);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST(OutsideSignalTest, WhatTheSessionIsToldOfEachSignal) {
  EXPECT_EQ(Classify(SIGWINCH).kind, OutsideSignal::Kind::kWindowSize);
  EXPECT_EQ(Classify(SIGTSTP).kind, OutsideSignal::Kind::kStop);
  EXPECT_EQ(Classify(SIGCONT).kind, OutsideSignal::Kind::kContinue);
  // The value of an ending signal carries its number, so it is compared whole, while the three
  // above are compared by kind.
  EXPECT_EQ(Classify(SIGHUP), (OutsideSignal{OutsideSignal::Kind::kEnding, SIGHUP}));
}

}  // namespace
}  // namespace classno
