// Bursts of events in a real terminal: the sessions of session_script.h
// played into a tmux pane (or a terminal run inside one), and the check of
// what shows once the window is still.
#ifndef CLASSNO_TESTS_TMUX_BURST_SESSION_H_
#define CLASSNO_TESTS_TMUX_BURST_SESSION_H_

#include <algorithm>
#include <chrono>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "console/screen.h"
#include "program/tmux_server.h"
#include "terminal/session_script.h"
#include "tmux/tmux_pane.h"

namespace classno::testing {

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
      case Action::Kind::kPaste:
      case Action::Kind::kStop:
        FAIL() << "pastes and stops are played in-process only";
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  StillScreen expected;
  expected.line = "D=? " + typed;
  expected.live_text = in_pause ? kPauseText : expected.line;
  expected.in_pause = in_pause;
  expected.width = width;
  // Every text the program may show above the live rows.
  expected.texts = RedirectedLines(answered + "0\r");
  expected.texts.push_back(expected.line + "*Break*");
  const Rows live = LiveRows(expected);
  ASSERT_TRUE(WaitUntil([&] { return Places(pane.Screen(), live).size() == 1; }))
      << "the live rows once:\n" << Show(pane.Screen());
  CheckStillScreen(pane.Screen(), pane.Cursor(), expected);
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

}  // namespace classno::testing

#endif  // CLASSNO_TESTS_TMUX_BURST_SESSION_H_
