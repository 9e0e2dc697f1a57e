// Standard output's buffer: it is allocated once and never grows, so writes
// larger than it go out in parts.
#include "posix/fd_streams.h"

#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace classno {
namespace {

std::string ReadBack(int fd) {
  std::string data;
  ::lseek(fd, 0, SEEK_SET);
  char buffer[65536];
  for (ssize_t count; (count = ::read(fd, buffer, sizeof buffer)) > 0;) {
    data.append(buffer, static_cast<std::size_t>(count));
  }
  return data;
}

TEST(FdOutput, WritesOfAnySizeArriveWholeAndInOrder) {
  constexpr std::size_t kBuffer = 64 * 1024;  // the buffer's size
  struct Case {
    const char* name;
    std::vector<std::size_t> writes;  // the sizes of the writes, in order
  };
  const Case cases[] = {
      {"small writes", {1, 2, 300}},
      {"exactly one buffer", {kBuffer}},
      {"one write of several buffers", {3 * kBuffer + 5}},
      {"writes across the boundary", {kBuffer - 1, 2, kBuffer, 1, kBuffer + 1}},
  };
  for (const Case& c : cases) {
    const int fd = ::memfd_create("output", 0);
    ASSERT_GE(fd, 0);
    std::string expected;
    {
      FdOutput output(fd);
      for (const std::size_t size : c.writes) {
        std::string piece;
        for (std::size_t i = 0; i < size; ++i) {
          piece += static_cast<char>('a' + (expected.size() + i) % 23);
        }
        output.Write(piece);
        expected += piece;
      }
      output.Flush();
    }
    const std::string written = ReadBack(fd);
    EXPECT_EQ(written.size(), expected.size()) << c.name;
    EXPECT_TRUE(written == expected) << c.name;
    ::close(fd);
  }
}

}  // namespace
}  // namespace classno
