// Bursts of events in terminals run inside a tmux pane that is dragged:
// GNU screen, which keeps a grid of its own and resizes it its own way
// (rows cut, not wrapped anew), and `script`, which hands each new size on
// to its own pseudo-terminal a moment later. The same sessions and the same
// check as in the pane itself.
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "terminal/burst_session.h"

namespace classno::testing {
namespace {

std::string NameOf(Host host) {
  switch (host) {
    case Host::kTmux:
      return "Tmux";
    case Host::kScreen:
      return "Screen";
    case Host::kScript:
      return "Script";
  }
  return "";
}

void SkipUnlessInstalled(Host host) {
  if (!HostInstalled(host)) GTEST_SKIP() << NameOf(host) << " (or tmux) is not installed";
}

class HostBurstTest : public ::testing::TestWithParam<Host> {
 protected:
  void SetUp() override { SkipUnlessInstalled(GetParam()); }
};

TEST_P(HostBurstTest, OneResizeInGeometriesSeenToBreak) {
  for (const Session& session : GeometriesSeenToBreak()) CheckSession(session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Hosts, HostBurstTest, ::testing::Values(Host::kScreen, Host::kScript),
                         [](const auto& test) { return NameOf(test.param); });

class HostDragTest : public ::testing::TestWithParam<std::tuple<Host, int>> {
 protected:
  void SetUp() override { SkipUnlessInstalled(std::get<0>(GetParam())); }
};

TEST_P(HostDragTest, TheLineIsShownOnceWholeWithTheRowsAboveIntact) {
  CheckSession(DragSession(std::get<1>(GetParam())), std::get<0>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Seeds, HostDragTest,
                         ::testing::Combine(::testing::Values(Host::kScreen, Host::kScript),
                                            ::testing::Range(1, 17)),
                         [](const auto& test) {
                           return NameOf(std::get<0>(test.param)) + "_" +
                                  std::to_string(std::get<1>(test.param));
                         });

}  // namespace
}  // namespace classno::testing
