// Bursts of events in a tmux pane: window drags while a line is typed,
// while output is written, in the error pause and right after the start,
// and single resizes in the geometries seen to break (tmux wraps its rows
// anew at each size).
#include <gtest/gtest.h>

#include "program/tmux_server.h"
#include "terminal/burst_session.h"

namespace classno::testing {
namespace {

class BurstTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_F(BurstTest, OneResizeInGeometriesSeenToBreak) {
  for (const Session& session : GeometriesSeenToBreak()) CheckSession(session, Host::kTmux);
}

class DragTest : public BurstTest, public ::testing::WithParamInterface<int> {};

TEST_P(DragTest, TheLineIsShownOnceWholeWithTheRowsAboveIntact) {
  CheckSession(DragSession(GetParam()), Host::kTmux);
}

INSTANTIATE_TEST_SUITE_P(Seeds, DragTest, ::testing::Range(1, 17));

}  // namespace
}  // namespace classno::testing
