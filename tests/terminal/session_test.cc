// Whole terminal sessions in-process, on both kinds of terminal (rows
// wrapped anew on a resize, and rows kept): single resizes in the
// geometries seen to break, lines longer than the narrower window, drags at
// every moment of the dialogue.
#include <gtest/gtest.h>

#include <ostream>
#include <tuple>

#include "terminal/session_harness.h"

namespace classno::testing {
namespace {

inline void PrintTo(ResizeKind kind, std::ostream* out) {
  *out << (kind == ResizeKind::kRewrap ? "Rewrap" : "Keep");
}

class SessionTest : public ::testing::TestWithParam<ResizeKind> {};

TEST_P(SessionTest, OneResizeInGeometriesSeenToBreak) {
  for (const Session& session : GeometriesSeenToBreak()) CheckSessionInProcess(session, GetParam());
}

TEST_P(SessionTest, LongLinesNarrowedAndWidened) {
  for (const Session& session : LongLineResizes()) CheckSessionInProcess(session, GetParam());
}

TEST_P(SessionTest, ALineOnThreeRowsNarrowedFirst) {
  CheckSessionInProcess(ThreeRowLineNarrowedFirst(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Kinds, SessionTest,
                         ::testing::Values(ResizeKind::kRewrap, ResizeKind::kKeep));

class DragSessionTest : public ::testing::TestWithParam<std::tuple<ResizeKind, LineLength>> {};

TEST_P(DragSessionTest, TheLineIsShownOnceWholeWithTheRowsAboveIntact) {
  const auto [kind, length] = GetParam();
  for (int seed = 1; seed <= 200; ++seed) {
    CheckSessionInProcess(DragSession(seed, length), kind);
    if (HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, DragSessionTest,
                         ::testing::Combine(::testing::Values(ResizeKind::kRewrap,
                                                              ResizeKind::kKeep),
                                            ::testing::Values(LineLength::kShort,
                                                              LineLength::kLong)));

}  // namespace
}  // namespace classno::testing
