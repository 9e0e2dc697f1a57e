// Replacements for write(2), tcgetattr(3) and tcsetattr(3), linked only into
// a test build of the program (classno_failing_calls) with the linker's
// --wrap, so that every call of the program's own code goes through them:
// one call fails on cue, as a terminal that fails (or a signal that
// interrupts the call) would make it fail.
//
// The environment says which:
//   CLASSNO_TEST_FAIL_TERMINAL_WRITE=K:E   the K-th write to a terminal
//                                          (K >= 1) fails with errno E;
//   CLASSNO_TEST_FAIL_TCGETATTR=K:E        the K-th tcgetattr fails so;
//   CLASSNO_TEST_FAIL_TCSETATTR=K:E        the K-th tcsetattr fails so;
//   CLASSNO_TEST_COUNT_TERMINAL_WRITES=PATH  nothing fails; PATH holds the
//                                          number of writes to a terminal
//                                          so far, kept up to date.
// E is one of EINTR, EIO, ENOSPC, EPIPE. Only that one call fails; the
// calls before and after it go through.
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
ssize_t __real_write(int fd, const void* bytes, size_t count);
int __real_tcgetattr(int fd, termios* modes);
int __real_tcsetattr(int fd, int when, const termios* modes);
ssize_t __wrap_write(int fd, const void* bytes, size_t count);
int __wrap_tcgetattr(int fd, termios* modes);
int __wrap_tcsetattr(int fd, int when, const termios* modes);
}

namespace {

// One call that fails: the K-th of its kind, with errno E.
struct Cue {
  unsigned long long at = 0;  // 0: none
  int error = 0;
  unsigned long long count = 0;  // calls so far

  // Counts a call; whether it is the one that fails (errno set).
  bool Fails() {
    if (++count != at) return false;
    errno = error;
    return true;
  }
};

int ErrorNamed(const char* name) {
  struct Named {
    const char* name;
    int error;
  };
  static constexpr Named kErrors[] = {
      {"EINTR", EINTR}, {"EIO", EIO}, {"ENOSPC", ENOSPC}, {"EPIPE", EPIPE}};
  for (const Named& named : kErrors) {
    if (std::strcmp(name, named.name) == 0) return named.error;
  }
  return EIO;
}

Cue CueFrom(const char* variable) {
  Cue cue;
  const char* value = std::getenv(variable);
  if (value == nullptr) return cue;
  char* rest = nullptr;
  cue.at = std::strtoull(value, &rest, 10);
  cue.error = ErrorNamed(*rest == ':' ? rest + 1 : "");
  return cue;
}

Cue& TerminalWrites() {
  static Cue cue = CueFrom("CLASSNO_TEST_FAIL_TERMINAL_WRITE");
  return cue;
}
Cue& ModeReads() {
  static Cue cue = CueFrom("CLASSNO_TEST_FAIL_TCGETATTR");
  return cue;
}
Cue& ModeChanges() {
  static Cue cue = CueFrom("CLASSNO_TEST_FAIL_TCSETATTR");
  return cue;
}

void NoteTerminalWrites(unsigned long long count) {
  const char* path = std::getenv("CLASSNO_TEST_COUNT_TERMINAL_WRITES");
  if (path == nullptr) return;
  // The C library's own writes, not these.
  if (std::FILE* file = std::fopen(path, "w")) {
    std::fprintf(file, "%llu\n", count);
    std::fclose(file);
  }
}

}  // namespace

ssize_t __wrap_write(int fd, const void* bytes, size_t count) {
  if (::isatty(fd) == 1) {
    Cue& cue = TerminalWrites();
    if (cue.Fails()) return -1;
    NoteTerminalWrites(cue.count);
  }
  return __real_write(fd, bytes, count);
}

int __wrap_tcgetattr(int fd, termios* modes) {
  if (ModeReads().Fails()) return -1;
  return __real_tcgetattr(fd, modes);
}

int __wrap_tcsetattr(int fd, int when, const termios* modes) {
  if (ModeChanges().Fails()) return -1;
  return __real_tcsetattr(fd, when, modes);
}
