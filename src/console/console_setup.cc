#include "console/console_setup.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "console/fixed_bytes.h"

namespace classno {
namespace {

constexpr char kEscape = '\x1b';
constexpr const char* kPositionRequest = "\x1b[6n";
constexpr const char* kAttributesRequest = "\x1b[c";
constexpr int kDefaultRows = 24;
constexpr int kMaxWidth = 80;

struct Reply {
  enum class Kind : std::uint8_t {
    kNone,        // the bytes are no reply
    kIncomplete,  // they may begin one; more bytes are needed
    kPosition,    // ESC [ row ; column R
    kAttributes,  // ESC [ ? ... c
  };
  Kind kind = Kind::kNone;
  std::size_t length = 0;
  int row = 0;
  int column = 0;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The reply that begins at bytes[0] (an ESC).
Reply MatchReply(std::string_view bytes) {
  Reply reply;
  if (bytes.size() < 2) return {Reply::Kind::kIncomplete};
  if (bytes[1] != '[') return reply;
  std::size_t i = 2;
  if (i == bytes.size()) return {Reply::Kind::kIncomplete};
  if (bytes[i] == '?') {
    for (++i; i < bytes.size() && (IsDigit(bytes[i]) || bytes[i] == ';'); ++i) {
    }
    if (i == bytes.size()) return {Reply::Kind::kIncomplete};
    if (bytes[i] != 'c') return reply;
    return {Reply::Kind::kAttributes, i + 1};
  }
  int numbers[2] = {0, 0};
  for (int n = 0; n < 2; ++n) {
    const std::size_t start = i;
    for (; i < bytes.size() && IsDigit(bytes[i]); ++i) {
      if (numbers[n] < 10000) numbers[n] = numbers[n] * 10 + (bytes[i] - '0');
    }
    if (i == bytes.size()) return {Reply::Kind::kIncomplete};
    if (i == start) return reply;
    if (bytes[i] != (n == 0 ? ';' : 'R')) return reply;
    ++i;
  }
  return {Reply::Kind::kPosition, i, numbers[0], numbers[1]};
}

// The replies read so far, and the bytes between them that were typed.
struct ReplyScan {
  std::string pending;  // not yet sorted (may begin a reply)
  std::string type_ahead;
  bool position = false;
  int row = 0;
  int column = 0;
  bool attributes = false;

  void Sort() {
    std::size_t i = 0;
    while (i < pending.size()) {
      if (pending[i] != kEscape || attributes) {
        type_ahead += pending[i++];
        continue;
      }
      const Reply reply = MatchReply(std::string_view(pending).substr(i));
      if (reply.kind == Reply::Kind::kIncomplete) break;
      if (reply.kind == Reply::Kind::kNone) {
        // A typed key's sequence: its bytes are type-ahead, in order.
        type_ahead += pending[i++];
        continue;
      }
      if (reply.kind == Reply::Kind::kPosition) {
        position = true;
        row = reply.row;
        column = reply.column;
      } else {
        attributes = true;
      }
      i += reply.length;
    }
    pending.erase(0, i);
  }
};

}  // namespace

std::optional<ConsoleStart> ConsoleSetUp(Terminal& terminal, const ConsoleSetUpOptions& options) {
  if (!terminal.SaveModes()) return std::nullopt;
  if (!terminal.EnterRawMode(!options.keys_from_terminal)) {
    terminal.RestoreModes();
    return std::nullopt;
  }

  // Where the cursor stands. The attributes reply ends the waiting at once
  // for a terminal that does not report the position.
  terminal.Write(std::string(kPositionRequest) + kAttributesRequest);
  ReplyScan scan;
  const std::int64_t deadline = terminal.NowMs() + options.reply_time_out_ms;
  while (!scan.attributes) {
    const std::int64_t left = deadline - terminal.NowMs();
    if (left <= 0) break;
    std::uint8_t buffer[256];
    const Terminal::ReadResult result =
        terminal.Read(buffer, sizeof buffer, static_cast<int>(left));
    if (result.status == Terminal::ReadStatus::kWoken) continue;
    if (result.status != Terminal::ReadStatus::kData) break;
    scan.pending.append(reinterpret_cast<const char*>(buffer), result.count);
    scan.Sort();
  }
  scan.type_ahead += scan.pending;  // an unfinished sequence was typed too
  // RETURN typed before raw mode waits as LF: it is RETURN again (CTRL+J,
  // the only other LF, does nothing in a line anyway).
  if (terminal.KeptModesTurnCrIntoLf()) {
    std::replace(scan.type_ahead.begin(), scan.type_ahead.end(), '\n', '\r');
  }

  ConsoleStart start;
  const WindowSize size = terminal.Size();
  const int rows = size.rows > 0 ? size.rows : std::max(kDefaultRows, scan.row);
  const int columns = size.columns > 0 ? size.columns : kMaxWidth;
  start.width = std::max(std::min(kMaxWidth, columns), Screen::kMinWidth);
  start.height = std::max(rows, Screen::kMinHeight);
  start.position_reported = scan.position;
  if (scan.position) {
    start.row = std::clamp(scan.row, 1, start.height);
    start.column = std::clamp(scan.column, 1, start.width + 1);
  } else {
    start.row = start.height;
    start.column = 1;
  }
  start.type_ahead = std::move(scan.type_ahead);

  // The scroll region moves the cursor to the top: it goes back where it was.
  terminal.Write(ansi::ScrollRegion(1, start.height - 1) +
                 ansi::MoveTo(start.row, std::min(start.column, columns)) + ansi::kHideCursor +
                 ansi::kBracketedPasteOn);
  return start;
}

void ConsoleRestore(Terminal& terminal, const Screen& screen, const Renderer& renderer,
                    TerminalKind kind) {
  // Gathered without allocating: memory may have run out.
  FixedBytes<128> out;
  out.Append(ansi::kResetScrollRegion);
  if (renderer.Drawn()) {
    out.Append(ansi::MoveTo(screen.Height(), 1));
    out.Append(ansi::kEraseLine);
  }
  const WindowSize size = terminal.Size();
  out.Append(
      renderer.OutputPositionSequence(screen, size.columns > 0 ? size.columns : screen.Width()));
  out.Append(ansi::DefaultCursorShape(kind));
  out.Append(ansi::kShowCursor);
  out.Append(ansi::kBracketedPasteOff);
  terminal.Write(out);
  terminal.RestoreModes();
}

}  // namespace classno
