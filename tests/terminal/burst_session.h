// Bursts of events in a real terminal: sessions of keys, breaks, resizes
// and pauses played into a tmux pane (or a terminal run inside one), and
// the check of what shows once the window is still. After any sequence of
// resizes the prompt and the line are shown once and whole with the cursor
// in it, the rows below are blank, and every row above is one the program
// drew (as the terminal may have wrapped or cut it), never a mix of texts.
#ifndef CLASSNO_TESTS_TERMINAL_BURST_SESSION_H_
#define CLASSNO_TESTS_TERMINAL_BURST_SESSION_H_

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "program/tmux_server.h"
#include "terminal/tmux_pane.h"

namespace classno::testing {

// 何かキーを押してください, the text of the error pause.
inline const std::string kPauseText = Utf8FromCp932(
    "\x89\xbd\x82\xa9\x83\x4c\x81\x5b\x82\xf0\x89\x9f\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3"
    "\x82\xa2");

struct Action {
  enum class Kind { kType, kEnter, kBreak, kResize, kSleep };
  Kind kind;
  std::string text;
  int width = 0;
  int height = 0;
  int ms = 0;
};

inline Action Type(std::string text) { return {Action::Kind::kType, std::move(text)}; }
inline Action Enter() { return {Action::Kind::kEnter, {}}; }
inline Action Break() { return {Action::Kind::kBreak, {}}; }
inline Action Resize(int width, int height) { return {Action::Kind::kResize, {}, width, height}; }
inline Action Sleep(int ms) { return {Action::Kind::kSleep, {}, 0, 0, ms}; }

struct Session {
  std::string name;
  int width;
  int height;
  std::vector<Action> actions;
};

// Cells that a row of UTF-8 text takes.
inline int CellsOfRow(const std::string& row) {
  int cells = 0;
  for (std::size_t i = 0; i < row.size();) cells += CellsOf(row, i);
  return cells;
}

inline int CountRows(const Rows& rows, const std::string& text) {
  int count = 0;
  for (const std::string& row : rows) count += row == text ? 1 : 0;
  return count;
}

// Runs `session` in `host`, waits until the window has been still for half
// a second and checks the screen; then ends the program (after a key for
// the pause) and checks that the terminal's modes came back.
inline void CheckSession(const Session& session, Host host) {
  SCOPED_TRACE(session.name);
  TmuxPane pane(session.width, session.height, "", host);
  int width = session.width;
  std::string typed;     // the line being typed
  std::string answered;  // the lines finished so far, as redirected input
  bool in_pause = false;
  // The first prompt is there before the session begins, unless the
  // session begins with the program's start.
  if (session.actions.empty() || session.actions.front().kind != Action::Kind::kResize) {
    ASSERT_TRUE(pane.WaitForText("D=?"));
  }
  for (const Action& action : session.actions) {
    switch (action.kind) {
      case Action::Kind::kType:
        pane.Type(action.text);
        typed += action.text;
        break;
      case Action::Kind::kEnter:
        pane.Press("Enter");
        answered += typed + "\r";
        typed.clear();
        break;
      case Action::Kind::kBreak:
        pane.Press("C-c");
        in_pause = true;
        break;
      case Action::Kind::kResize:
        pane.Resize(action.width, action.height);
        width = action.width;
        break;
      case Action::Kind::kSleep:
        std::this_thread::sleep_for(std::chrono::milliseconds(action.ms));
        break;
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const std::string line = "D=? " + typed;
  // Rows are compared without their trailing blanks.
  const std::string live = in_pause ? kPauseText : typed.empty() ? "D=?" : line;
  // Every text the program may show above the live row.
  std::vector<std::string> texts = RedirectedLines(answered + "0\r");
  texts.push_back(line + "*Break*");
  ASSERT_TRUE(WaitUntil([&] { return CountRows(pane.Screen(), live) == 1; }))
      << "the live row once:\n" << Show(pane.Screen());
  const Rows rows = pane.Screen();
  std::size_t at = 0;
  while (rows[at] != live) ++at;
  const std::pair<int, int> cursor = pane.Cursor();
  const int cells = CellsOfRow(in_pause ? kPauseText : line);
  EXPECT_EQ(cursor, std::make_pair(cells < width ? cells + 1 : width, static_cast<int>(at) + 1))
      << Show(rows);
  for (std::size_t row = at + 1; row < rows.size(); ++row) {
    EXPECT_EQ(rows[row], "") << "below the live row:\n" << Show(rows);
  }
  for (std::size_t row = 0; row < at; ++row) {
    if (rows[row].empty()) continue;
    // A stale copy of the line being typed.
    EXPECT_FALSE(rows[row].rfind("D=? ", 0) == 0 && line.rfind(rows[row], 0) == 0 && !in_pause)
        << "a copy of the line:\n" << Show(rows);
    bool drawn = false;
    for (const std::string& text : texts) drawn = drawn || text.find(rows[row]) != std::string::npos;
    EXPECT_TRUE(drawn) << "row " << row + 1 << " is no text of the program:\n" << Show(rows);
  }
  if (in_pause) {
    pane.Press("x");
  } else {
    pane.Press("Escape");
    // Not so soon that ESC and the digit make one key (ALT+0).
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    pane.Type("0");
    pane.Press("Enter");
  }
  EXPECT_EQ(pane.ModesAfter(), pane.ModesBefore());
}

// The geometries seen to break, one resize each.
inline std::vector<Session> GeometriesSeenToBreak() {
  return {
      {"the prompt on the bottom row of the area, two rows fewer", 40, 12,
       {Type("5"), Enter(), Sleep(300), Type("99"), Sleep(200), Resize(40, 10)}},
      {"a line that went past the limit, then wider and lower", 50, 15,
       {Type("370780"), Enter(), Type("664296"), Enter(), Type("744492744492"), Enter(),
        Sleep(300), Type("612"), Sleep(200), Resize(60, 12)}},
      {"narrow and back, twice", 80, 25,
       {Type("99"), Sleep(200), Resize(25, 10), Sleep(400), Resize(80, 25), Sleep(400),
        Resize(25, 10)}},
      {"a full screen, five rows fewer", 80, 25,
       {Type("999983"), Enter(), Type("999995"), Enter(), Type("999956"), Enter(), Sleep(300),
        Resize(80, 20), Sleep(400), Type("7")}},
      {"a full screen, three rows fewer", 80, 25,
       {Type("999983"), Enter(), Type("999995"), Enter(), Type("999956"), Enter(), Sleep(300),
        Resize(80, 22), Sleep(400), Type("7")}},
  };
}

// A seeded random drag of 10 to 30 resizes, 20 to 60 ms apart, at one of
// four moments (by the seed): while typing (a digit after some resizes),
// while output is written (a number answered as the drag begins), in the
// error pause and right after the start.
inline Session DragSession(int seed) {
  std::mt19937 random(static_cast<unsigned>(seed));
  const auto pick = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  enum Moment { kTyping, kOutput, kPause, kStart };
  const auto moment = static_cast<Moment>(seed % 4);
  Session session{"seed " + std::to_string(seed), pick(30, 100), pick(8, 30), {}};
  if (moment != kStart) {
    // Numbers of the digits 1 to 5; the line typed during the drag has
    // digits 6 to 9 only.
    for (int i = pick(0, 3); i > 0; --i) {
      std::string number;
      for (int digits = pick(1, 6); digits > 0; --digits) number += static_cast<char>('0' + pick(1, 5));
      session.actions.push_back(Type(number));
      session.actions.push_back(Enter());
    }
    session.actions.push_back(Sleep(300));
    session.actions.push_back(Type(std::string(static_cast<std::size_t>(pick(0, 4)), '7')));
  }
  if (moment == kOutput) {
    session.actions.push_back(Type("3"));
    session.actions.push_back(Enter());
  }
  if (moment == kPause) {
    session.actions.push_back(Break());
    session.actions.push_back(Sleep(400));
  }
  for (int i = pick(10, 30); i > 0; --i) {
    session.actions.push_back(Resize(pick(30, 100), pick(8, 30)));
    if (moment == kTyping && pick(0, 1) == 1) {
      session.actions.push_back(Type(std::string(1, static_cast<char>('0' + pick(6, 9)))));
    }
    session.actions.push_back(Sleep(pick(20, 60)));
  }
  return session;
}

}  // namespace classno::testing

#endif  // CLASSNO_TESTS_TERMINAL_BURST_SESSION_H_
