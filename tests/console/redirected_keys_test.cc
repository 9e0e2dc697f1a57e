/*
 * Feeds byte strings through a RedirectedKeySource and checks which keys come out and how many
 * reads that takes. Table cases pair an input with its expected keys; the source is drained with
 * waiting calls up to the first end of input and the two lists are compared. The remaining tests
 * use an input that limits and counts its reads, to show that split reads do not alter the keys,
 * that a look without waiting does not read, and that the end of input is remembered.
 */
#include "console/redirected_keys.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/string_streams.h"

namespace classno {
namespace {

// An input that hands out at most `step` bytes per read, as a pipe may.
class TrickleInput : public ByteInput {
 public:
  TrickleInput(std::string data, std::size_t step) : data_(std::move(data)), step_(step) {}
  std::size_t Read(std::uint8_t* buffer, std::size_t size) override {
    ++reads_;
    // The smallest of three limits wins: room in the buffer, the step, and the data left. With 4
    // bytes and a step of 3, reads give 3, then 1, then 0, and the 0 tells the source that the
    // input has ended.
    const std::size_t count = std::min({size, step_, data_.size() - position_});
    std::memcpy(buffer, data_.data() + position_, count);
    position_ += count;
    return count;
  }
  int Reads() const { return reads_; }

 private:
  std::string data_;
  std::size_t step_;
  std::size_t position_ = 0;
  int reads_ = 0;
};

// Every key up to and including the first end of input.
std::vector<Key> AllKeys(ByteInput& input) {
  RedirectedKeySource source(input);
  std::vector<Key> keys;
  for (;;) {
    const std::optional<Key> key = source.NextKey(true);
    // An empty result must leave the loop here, as the lines below dereference the key.
    if (!key) {
      ADD_FAILURE() << "a waiting read gave no key";
      break;
    }
    keys.push_back(*key);
    // The source repeats the end of input on every later call, so without this stop the loop would
    // not finish.
    if (key->kind == Key::Kind::kEndOfInput) break;
  }
  return keys;
}

const Key kReturn = Key::Edit(kEditReturn);
const Key kEnd = Key::EndOfInput();

// The keys of an input, each case read to its end.
struct Case {
  const char* name;
  std::string input;
  std::vector<Key> keys;  // without the final end of input
};

void CheckCases(std::span<const Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StringInput input(c.input);
    std::vector<Key> expected = c.keys;
    expected.push_back(kEnd);
    EXPECT_EQ(AllKeys(input), expected);
  }
}

TEST(RedirectedKeysTest, TranslatesBytes) {
  // Inputs holding a zero byte pass an explicit length, because a std::string built from a bare
  // literal stops at the first zero.
  const Case cases[] = {
      {"printable", "1a ", {Key::Character('1'), Key::Character('a'), Key::Character(' ')}},
      {"double-byte character", "\x82\x4F", {Key::Character(0x82, 0x4F)}},
      {"lead byte takes a CR with it", "\x82\r\n", {Key::Character(0x82, '\r'), kReturn}},
      {"lead byte takes a zero byte", std::string("\xE0\0", 2), {Key::Character(0xE0, 0x00)}},
      {"lead byte alone at the end", "1\x9F", {Key::Character('1'), Key::Character(0x9F)}},
      {"half-width katakana", "\xB1\xDF", {Key::Character(0xB1), Key::Character(0xDF)}},
      {"zero byte is the character 0xFE", std::string("\0", 1), {Key::Character(0xFE)}},
      {"byte 0xFE rings and is dropped", "\xFE", {Key::BellOnly()}},
      {"0x80 and 0xFF are ordinary", "\x80\x20\xFF\x1C",
       {Key::Character(0x80), Key::Character(0x20), Key::Character(0xFF), Key::Edit(0x1C)}},
      {"single 0x7F is ordinary", "\x7F", {Key::Character(0x7F)}},
      {"ESC erases the line", "\x1B", {Key::Edit(kEditKillLine)}},
      {"editing codes", "\x02\x03\x05\x08\x09\x0B\x0C\x0E\x12\x14\x15\x1D\x1E\x1F",
       {Key::Edit(0x02), Key::Edit(0x03), Key::Edit(0x05), Key::Edit(0x08), Key::Edit(0x09),
        Key::Edit(0x0B), Key::Edit(0x0C), Key::Edit(0x0E), Key::Edit(0x12), Key::Edit(0x14),
        Key::Edit(0x15), Key::Edit(0x1D), Key::Edit(0x1E), Key::Edit(0x1F)}},
      {"control bytes typed as characters", "\x01\x04\x0F\x10\x11\x13\x16\x17\x18\x19\x1A",
       {Key::Character(0x01), Key::Character(0x04), Key::Character(0x0F), Key::Character(0x10),
        Key::Character(0x11), Key::Character(0x13), Key::Character(0x16), Key::Character(0x17),
        Key::Character(0x18), Key::Character(0x19), Key::Character(0x1A)}},
  };
  CheckCases(cases);
}

TEST(RedirectedKeysTest, LineEnds) {
  // CR ends a line and so does LF, except the LF of a CR LF pair.
  const Key one = Key::Character('1');
  // In the mixed case, "\r\n\n\r\r\n" splits into CR LF, LF, CR and CR LF, which makes four
  // returns.
  const Case cases[] = {
      {"CR LF is one line end", "1\r\n1\r\n", {one, kReturn, one, kReturn}},
      {"LF alone", "1\n1\n", {one, kReturn, one, kReturn}},
      {"CR alone", "1\r1\r", {one, kReturn, one, kReturn}},
      {"empty lines of each kind", "\r\n\n\r\r\n", {kReturn, kReturn, kReturn, kReturn}},
      {"LF CR is two line ends", "\n\r", {kReturn, kReturn}},
      {"CR CR LF", "\r\r\n", {kReturn, kReturn}},
      {"CR LF LF: an empty line", "\r\n\n", {kReturn, kReturn}},
      {"LF after a CR taken by a lead byte ends the line", "\x82\r\n",
       {Key::Character(0x82, '\r'), kReturn}},
  };
  CheckCases(cases);
}

TEST(RedirectedKeysTest, ReadBoundariesChangeNothing) {
  std::string data;
  // Each unit is 5 bytes and gives three keys. The literal is split because the hex escape would
  // otherwise take in the digit 1. With a step of 3, reads end at offsets 3, 1, 4, 2 and 0 of a
  // unit, so some fall inside the double-byte character and some between CR and LF.
  for (int i = 0; i < 3000; ++i) data += "\x82\xA0" "1\r\n";
  StringInput whole(data);
  const std::vector<Key> expected = AllKeys(whole);
  for (std::size_t step : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{4095}}) {
    SCOPED_TRACE(step);
    TrickleInput trickle(data, step);
    EXPECT_EQ(AllKeys(trickle), expected);
  }
}

TEST(RedirectedKeysTest, WithoutWaitingGivesOnlyWhatWasRead) {
  // The first read delivers a, b and the lead byte 0x82; 0xA0 comes only with a second read.
  TrickleInput input("ab\x82\xA0", 3);
  RedirectedKeySource source(input);
  EXPECT_EQ(source.NextKey(false), std::nullopt);  // nothing read yet
  EXPECT_EQ(input.Reads(), 0);
  EXPECT_EQ(source.NextKey(true), Key::Character('a'));
  EXPECT_EQ(source.NextKey(false), Key::Character('b'));
  // The lead byte was read, its second byte not yet.
  EXPECT_EQ(source.NextKey(false), std::nullopt);
  // Still one read: the look without waiting kept the lead byte back instead of fetching more or
  // giving it out alone.
  EXPECT_EQ(input.Reads(), 1);
  EXPECT_EQ(source.NextKey(true), Key::Character(0x82, 0xA0));
}

TEST(RedirectedKeysTest, EndOfInputRepeatsWithoutReadingAgain) {
  TrickleInput input("", 1);
  RedirectedKeySource source(input);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(source.NextKey(true), kEnd);
  // Once the end is known, even a look without waiting reports it rather than finding nothing.
  EXPECT_EQ(source.NextKey(false), kEnd);
  EXPECT_EQ(input.Reads(), 1);
}

TEST(RedirectedKeysTest, LongInputIsReadInChunks) {
  // 1 MiB without a line end: read a chunk at a time, never all at once.
  const std::size_t size = std::size_t{1} << 20;
  // The step equals the whole size, so only the buffer the source offers limits a read.
  TrickleInput input(std::string(size, '7'), size);
  RedirectedKeySource source(input);
  std::size_t characters = 0;
  while (source.NextKey(true) == Key::Character('7')) ++characters;
  EXPECT_EQ(characters, size);
  // The extra read is the one that returns 0 at the end. The formula needs a chunk size that
  // divides 1 MiB evenly; a remainder would take one more read.
  EXPECT_EQ(input.Reads(), static_cast<int>(size / RedirectedKeySource::kChunkSize) + 1);
}

}  // namespace
}  // namespace classno
