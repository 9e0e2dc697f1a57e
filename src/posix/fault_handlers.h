// The process's answers to the faults that arrive as signals: a write into a
// closed pipe fails with EPIPE instead of killing the process (the failed
// write is then a run-time error with its report), and a crash (SIGSEGV,
// SIGABRT, SIGFPE, SIGBUS, SIGILL, SIGTRAP, SIGSYS) gives the terminal its modes back before the
// signal takes the process down as it would have without the handler.
//
// The crash handler runs on its own stack (so a stack overflow reaches it
// too) and does only async-signal-safe work: one write(2) of bytes prepared
// in advance and one tcsetattr(3), then the signal is raised again.
#ifndef CLASSNO_POSIX_FAULT_HANDLERS_H_
#define CLASSNO_POSIX_FAULT_HANDLERS_H_

#include <termios.h>

#include <string_view>

namespace classno {

// Installs the handlers, keeping the dispositions found. Calling it again
// while installed does nothing.
void InstallFaultHandlers();
// Puts the dispositions found back.
void RemoveFaultHandlers();

// What a crash does to the terminal `fd`: writes `bytes` (at most
// kCrashBytesCapacity of them; control sequences that undo what was set up,
// then a line end) and sets `modes`. Until this is called, and after
// ClearCrashRestore, a crash touches no terminal.
inline constexpr std::size_t kCrashBytesCapacity = 256 + 2;
void SetCrashRestore(int fd, const termios& modes, std::string_view bytes);
void ClearCrashRestore();
// Does to the terminal what a crash would, from the main flow (the modes set
// once the bytes have gone out): the restoration of an ending that has no
// memory left for its own. Needs none. Nothing while no crash restore is
// set.
void ApplyCrashRestore();

}  // namespace classno

#endif  // CLASSNO_POSIX_FAULT_HANDLERS_H_
