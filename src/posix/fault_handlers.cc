#include "posix/fault_handlers.h"

#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

namespace classno {
namespace {

// The crashes, and SIGPIPE: a write into a pipe whose reader has gone ends
// the process the same way, quietly, whatever disposition it inherited.
constexpr std::array<int, 8> kCrashSignals = {SIGSEGV, SIGABRT, SIGFPE,  SIGBUS,
                                              SIGILL,  SIGTRAP, SIGSYS, SIGPIPE};

// The terminal a crash gives back. Written only on the main flow, with
// `armed` cleared while the rest changes; read only by the handler.
struct CrashRestore {
  volatile sig_atomic_t armed = 0;
  volatile sig_atomic_t answers_awaited = 0;
  int fd = -1;
  termios modes{};
  char bytes[kCrashBytesCapacity] = {};
  std::size_t length = 0;
};
CrashRestore crash_restore;

struct Installed {
  bool active = false;
  bool pipe_blocked = false;  // SIGPIPE was held back when they were installed
  std::array<struct sigaction, kCrashSignals.size()> crash{};
  stack_t stack{};
};
Installed installed;

// The alternate stack for the crash handler: large enough for the two
// system calls it makes, whatever the main stack's state.
alignas(16) char crash_stack[64 * 1024];

// The block held back for memory running out, and the new-handler that was
// in force before. Touched only on the main flow.
struct MemoryReserve {
  void* block = nullptr;
  bool installed = false;
  std::new_handler previous = nullptr;
};
MemoryReserve memory_reserve;

// Frees the block, if it is still held: the memory goes back to the
// allocator, where the exception object and the ending find it.
void ReleaseMemoryReserve() {
  std::free(memory_reserve.block);
  memory_reserve.block = nullptr;
}

void OnAllocationFailure() {
  ReleaseMemoryReserve();
  throw std::bad_alloc();
}

// What a crash restore does, async-signal-safe: the bytes, waiting a while
// for a terminal left non-blocking that cannot take them at once, then the
// modes (`when`: TCSANOW from a crash, TCSADRAIN from the main flow), each
// call made again when a signal interrupted it.
void WriteCrashRestore(int when) {
  constexpr int kOutputWaitMs = 500;
  const char* bytes = crash_restore.bytes;
  std::size_t left = crash_restore.length;
  while (left > 0) {
    const ssize_t count = ::write(crash_restore.fd, bytes, left);
    if (count > 0) {
      bytes += count;
      left -= static_cast<std::size_t>(count);
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      struct pollfd writable {crash_restore.fd, POLLOUT, 0};
      if (::poll(&writable, 1, kOutputWaitMs) > 0) continue;
    }
    break;
  }
  while (::tcsetattr(crash_restore.fd, when, &crash_restore.modes) != 0 && errno == EINTR) {
  }
}

std::int64_t MonotonicMs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

// Reads and drops the terminal's bytes until the answer to the device
// attributes request (ESC [ ? ... c, the last one asked for) has come, or
// for kCrashAnswerWaitMs; async-signal-safe.
void TakeInAnswers() {
  const std::int64_t deadline = MonotonicMs() + kCrashAnswerWaitMs;
  // How far into ESC [ ? ... c the bytes have come: 0 none of it, 1 ESC,
  // 2 ESC [, 3 inside the answer.
  int matched = 0;
  for (;;) {
    const std::int64_t left = deadline - MonotonicMs();
    if (left <= 0) return;
    struct pollfd readable {crash_restore.fd, POLLIN, 0};
    const int ready = ::poll(&readable, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (readable.revents & POLLIN) == 0) return;
    char bytes[256];
    const ssize_t count = ::read(crash_restore.fd, bytes, sizeof bytes);
    if (count < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (count <= 0) return;
    for (ssize_t i = 0; i < count; ++i) {
      const char byte = bytes[i];
      if (matched == 3) {
        if (byte == 'c') return;
        if (byte == '\x1b') matched = 1;
      } else if (byte == '\x1b') {
        matched = 1;
      } else if (matched == 1 && byte == '[') {
        matched = 2;
      } else {
        matched = matched == 2 && byte == '?' ? 3 : 0;
      }
    }
  }
}

void CrashHandler(int signal_number) {
  if (crash_restore.armed) {
    std::atomic_signal_fence(std::memory_order_acquire);
    const int saved_errno = errno;
    if (crash_restore.answers_awaited) TakeInAnswers();
    WriteCrashRestore(TCSANOW);
    errno = saved_errno;
  }
  // SA_RESETHAND has given the signal its default action back, and
  // SA_NODEFER lets it through at once: the process ends as the signal
  // says (a core dump included).
  ::raise(signal_number);
}

}  // namespace

void InstallFaultHandlers() {
  if (installed.active) return;
  installed.active = true;

  // A SIGPIPE held back would leave the write to fail with EPIPE instead.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  sigset_t previous;
  ::sigprocmask(SIG_UNBLOCK, &pipe, &previous);
  installed.pipe_blocked = sigismember(&previous, SIGPIPE) == 1;

  stack_t stack{};
  stack.ss_sp = crash_stack;
  stack.ss_size = sizeof crash_stack;
  ::sigaltstack(&stack, &installed.stack);

  struct sigaction crash {};
  crash.sa_handler = CrashHandler;
  sigemptyset(&crash.sa_mask);
  crash.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
  for (std::size_t i = 0; i < kCrashSignals.size(); ++i) {
    ::sigaction(kCrashSignals[i], &crash, &installed.crash[i]);
  }
}

void RemoveFaultHandlers() {
  if (!installed.active) return;
  installed.active = false;
  for (std::size_t i = 0; i < kCrashSignals.size(); ++i) {
    ::sigaction(kCrashSignals[i], &installed.crash[i], nullptr);
  }
  if (installed.pipe_blocked) {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    ::sigprocmask(SIG_BLOCK, &pipe, nullptr);
  }
  // The alternate stack found at start-up (usually none) comes back.
  installed.stack.ss_flags &= SS_DISABLE;
  ::sigaltstack(&installed.stack, nullptr);
}

void SetCrashRestore(int fd, const termios& modes, std::string_view bytes) {
  crash_restore.armed = 0;
  std::atomic_signal_fence(std::memory_order_release);
  crash_restore.fd = fd;
  crash_restore.modes = modes;
  crash_restore.length = std::min(bytes.size(), kCrashBytesCapacity);
  std::memcpy(crash_restore.bytes, bytes.data(), crash_restore.length);
  std::atomic_signal_fence(std::memory_order_release);
  crash_restore.armed = 1;
}

void ApplyCrashRestore() {
  if (!crash_restore.armed) return;
  WriteCrashRestore(TCSADRAIN);
}

bool InstallOutOfMemoryHandler() {
  if (memory_reserve.installed) return true;
  // From the C library's allocator itself, so that the block counts as the
  // memory it is and no replacement of the language's allocation sees it.
  memory_reserve.block = std::malloc(kMemoryReserveBytes);
  if (memory_reserve.block == nullptr) return false;
  memory_reserve.previous = std::set_new_handler(OnAllocationFailure);
  memory_reserve.installed = true;
  return true;
}

void RemoveOutOfMemoryHandler() {
  if (!memory_reserve.installed) return;
  memory_reserve.installed = false;
  std::set_new_handler(memory_reserve.previous);
  ReleaseMemoryReserve();
}

void ThrowOutOfMemory() {
  ReleaseMemoryReserve();
  throw std::bad_alloc();
}

void ClearCrashRestore() {
  crash_restore.armed = 0;
  std::atomic_signal_fence(std::memory_order_release);
}

void SetCrashAwaitsAnswers(bool awaited) {
  crash_restore.answers_awaited = awaited ? 1 : 0;
  std::atomic_signal_fence(std::memory_order_release);
}

}  // namespace classno
