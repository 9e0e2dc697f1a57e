// The terminal device: bytes in and out, its window size and its modes.
//
// Everything the console does with the terminal goes through this small
// interface, so the key decoding, the drawing and the set-up can be tested
// with a scripted twin (tests/posix/fake_terminal.h). PosixTerminal is the
// real device.
#ifndef CLASSNO_POSIX_TERMINAL_H_
#define CLASSNO_POSIX_TERMINAL_H_

#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace classno {

struct WindowSize {
  int rows = 0;     // 0: unknown
  int columns = 0;  // 0: unknown
  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

class Terminal {
 public:
  enum class ReadStatus : std::uint8_t {
    kData,     // `count` bytes were read (count >= 1)
    kTimeOut,  // nothing arrived within the time-out
    kWoken,    // a signal arrived (see SignalMonitor); nothing was read
    kEnd,      // the terminal hung up or cannot be read any more
  };
  struct ReadResult {
    ReadStatus status;
    std::size_t count;
  };

  // Whether a signal that arrives ends the wait of a Read (kWoken). A wait
  // that is not woken leaves the signal recorded: the next wait that may be
  // woken is woken at once.
  enum class Wake : std::uint8_t { kBySignal, kNotBySignal };

  virtual ~Terminal() = default;

  // Reads up to `size` bytes (size >= 1), waiting at most `timeout_ms`
  // milliseconds for the first (-1: without limit, 0: only what is already
  // there).
  virtual ReadResult Read(std::uint8_t* buffer, std::size_t size, int timeout_ms,
                          Wake wake) = 0;
  // Writes all the bytes (a failure, such as a hung-up terminal, loses them
  // without notice).
  virtual void Write(std::string_view bytes) = 0;
  // Throws away the bytes typed but not yet read.
  virtual void DiscardInput() = 0;
  virtual WindowSize Size() = 0;
  // A monotonic clock in milliseconds.
  virtual std::int64_t NowMs() = 0;

  // --- Modes -------------------------------------------------------------------
  // Keeps the current modes for RestoreModes. False when they cannot be read
  // (the device is not a terminal).
  virtual bool SaveModes() = 0;
  // Raw input: no echo, no line editing, no flow control, CR not turned
  // into LF, each byte given as it arrives, and no signals from keys unless
  // `signals_from_keys` (for a terminal whose keys the program does not
  // read, so CTRL+C still interrupts it). Output processing is left as it
  // was. Bytes typed ahead are kept (the change waits for the output to
  // drain and flushes nothing). Requires SaveModes first.
  virtual bool EnterRawMode(bool signals_from_keys) = 0;
  // Gives back exactly the modes that SaveModes kept (after the output
  // drained); nothing when none were kept, nor when another process group
  // has the terminal and has set modes of its own since the program's raw
  // mode (the shell took the terminal back and keeps it in its own modes).
  virtual void RestoreModes() = 0;
  // The kept modes turn a typed CR into LF (so RETURN typed ahead, before
  // raw mode, waits as LF).
  virtual bool KeptModesTurnCrIntoLf() const = 0;

  // Whether the program's process group has the terminal: false once
  // another one has it (the shell took it back from a job stopped or ended
  // as a whole); true when that cannot be told.
  virtual bool InForeground() = 0;

  // --- The device ----------------------------------------------------------------
  // For what must reach the terminal without this interface (a crash
  // handler, a comparison with other descriptors): its file descriptor, -1
  // when it has none; the modes SaveModes kept, null when none were kept.
  virtual int Fd() const { return -1; }
  virtual const termios* KeptModes() const { return nullptr; }
};

// The terminal device on a file descriptor.
class PosixTerminal : public Terminal {
 public:
  // Opens the terminal that `fd` refers to, by its name, for reading and
  // writing (without making it the controlling terminal); when that fails,
  // uses a duplicate of `fd` itself. Ok() is false when `fd` is not a
  // terminal.
  explicit PosixTerminal(int fd);
  ~PosixTerminal() override;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  bool Ok() const { return fd_ >= 0; }
  // A descriptor whose readability wakes a waiting Read with kWoken (the
  // SignalMonitor's pipe), or -1.
  void SetWakeFd(int fd) { wake_fd_ = fd; }

  ReadResult Read(std::uint8_t* buffer, std::size_t size, int timeout_ms, Wake wake) override;
  void Write(std::string_view bytes) override;
  void DiscardInput() override;
  WindowSize Size() override;
  std::int64_t NowMs() override;
  bool SaveModes() override;
  bool EnterRawMode(bool signals_from_keys) override;
  void RestoreModes() override;
  bool KeptModesTurnCrIntoLf() const override;
  bool InForeground() override;
  int Fd() const override { return fd_; }
  const termios* KeptModes() const override { return saved_valid_ ? &saved_ : nullptr; }

 private:
  int fd_ = -1;
  int wake_fd_ = -1;
  struct termios saved_ {};
  bool saved_valid_ = false;
  // The modes in force after EnterRawMode, as the terminal reports them.
  struct termios raw_ {};
  bool raw_valid_ = false;
};

// Both descriptors are open on the same terminal device.
bool SameTerminal(int a, int b);

}  // namespace classno

#endif  // CLASSNO_POSIX_TERMINAL_H_
