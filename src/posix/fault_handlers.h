// The process's answers to the faults that arrive as signals: a crash
// (SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL, SIGTRAP, SIGSYS) and a write
// into a pipe whose reader has gone (SIGPIPE) give the terminal its modes
// back before the signal takes the process down as it would have without
// the handler. A closed pipe thus ends the program as it ends cat in a
// pipeline, quietly and by SIGPIPE (status 141 in the shell), even when it
// was started with SIGPIPE ignored or held back: its write never fails with
// EPIPE, so it is never reported as a failed write.
//
// The crash handler runs on its own stack (so a stack overflow reaches it
// too) and does only async-signal-safe work: a write(2) of bytes prepared
// in advance (waiting a moment, with poll(2), for a terminal left
// non-blocking that cannot take them at once) and a tcsetattr(3), then the
// signal is raised again.
//
// Memory that runs out is the program's run-time error 7, reported by the
// ending like any other, never an abort: a failed allocation is a
// std::bad_alloc, and its exception object, the report and the ending must
// find memory when nothing is left. The language's run time keeps a store
// of its own for the exception object, but it sets that up before the
// program starts, and under a tight limit it has none. So a block of memory
// is held back from the program's start; the first allocation that fails
// gives it back just before std::bad_alloc is thrown.
#ifndef CLASSNO_POSIX_FAULT_HANDLERS_H_
#define CLASSNO_POSIX_FAULT_HANDLERS_H_

#include <termios.h>

#include <cstddef>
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
// While `awaited`, the terminal owes answers to requests the program sent,
// the last of them the device attributes (ESC [ ? ... c): a crash first
// reads and drops what comes until that answer is in (kCrashAnswerWaitMs at
// most), so that none of it is left for the shell as typed keys.
inline constexpr int kCrashAnswerWaitMs = 200;
void SetCrashAwaitsAnswers(bool awaited);
// Does to the terminal what a crash would, from the main flow (the modes set
// once the bytes have gone out): the restoration of an ending that has no
// memory left for its own. Needs none. Nothing while no crash restore is
// set.
void ApplyCrashRestore();

// Holds the block back and installs the new-handler that gives it back and
// throws std::bad_alloc. False when not even the block can be had: memory
// ran out before the program could begin (nothing is installed; the caller
// reports error 7 with what needs no memory). Calling it again while
// installed does nothing.
inline constexpr std::size_t kMemoryReserveBytes = 64 * 1024;
bool InstallOutOfMemoryHandler();
// Puts the new-handler found back and frees the block, if it is still held.
void RemoveOutOfMemoryHandler();
// Throws std::bad_alloc as a failed allocation of the language does (the
// block given back first): for memory that a library function of the
// system could not get (a converter that could not be opened, say).
[[noreturn]] void ThrowOutOfMemory();

}  // namespace classno

#endif  // CLASSNO_POSIX_FAULT_HANDLERS_H_
