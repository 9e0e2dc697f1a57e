/*
 * Feeds scripted bytes to a TerminalKeySource through a FakeTerminal and checks which keys come
 * out. A script is laid out first, with a time in milliseconds for each arrival or wake-up; then
 * the source is built on it and asked for keys. Tables of cases collect keys up to the end of
 * input and compare the two lists as text, while the tests about waiting, signals and discarding
 * check single NextKey calls in order. The clock belongs to the fake terminal, so limits such as
 * 50 or 200 ms are tested to the millisecond.
 */
#include "terminal/terminal_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "posix/charset.h"
#include "terminal/fake_terminal.h"

namespace classno {
namespace {

using testing::FakeTerminal;

// The kind counts as well as the number: F(0x20) is the key F1, while C(' ') is a character with
// the same value 20.
Key E(std::uint8_t code) { return Key::Edit(code); }
Key C(char byte) { return Key::Character(static_cast<std::uint8_t>(byte)); }
Key F(std::uint8_t number) { return Key::Function(number); }

// Turns a key into text that shows both its kind and its bytes, so a failed comparison can be read
// directly.
std::string Describe(const Key& key) {
  char text[32];
  switch (key.kind) {
    case Key::Kind::kCharacter:
      // The length, not the value of the second byte, decides the form: Character(0x82, 0xA0)
      // gives "char 82A0" and Character(0xB1) gives "char B1".
      if (key.length == 2) {
        std::snprintf(text, sizeof text, "char %02X%02X", key.bytes[0], key.bytes[1]);
      } else {
        std::snprintf(text, sizeof text, "char %02X", key.bytes[0]);
      }
      return text;
    case Key::Kind::kEdit:
      std::snprintf(text, sizeof text, "edit %02X", key.code);
      return text;
    case Key::Kind::kFunction:
      std::snprintf(text, sizeof text, "function %02X", key.code);
      return text;
    case Key::Kind::kBell:
      return "bell";
    case Key::Kind::kEndOfInput:
      return "end";
  }
  return "?";
}

// Ends each key with "; ", so {C('1'), E(0x0D)} becomes "char 31; edit 0D; " and an empty list
// becomes an empty text. The separator keeps one two-byte character distinct from two single ones.
std::string Describe(const std::vector<Key>& keys) {
  std::string text;
  for (const Key& key : keys) text += Describe(key) + "; ";
  return text;
}

class TerminalKeysTest : public ::testing::Test {
 protected:
  // Every key until the script ends.
  std::vector<Key> AllKeys(TerminalKeySource& source) {
    std::vector<Key> keys;
    // Limits the calls, not the keys, so a source that keeps answering without reaching the end
    // fails the comparison instead of looping forever.
    for (int guard = 0; guard < 1000; ++guard) {
      const std::optional<Key> key = source.NextKey(true);
      // No key from a waiting call means that a signal ended the wait, not that the script is
      // over, so the loop asks again.
      if (!key) continue;
      // The end marker is left out of the result; expected lists therefore never name it.
      if (key->kind == Key::Kind::kEndOfInput) break;
      keys.push_back(*key);
    }
    return keys;
  }
  // Everything arrives at time 0, so no gap between bytes can split a sequence. Terminal and
  // source are new on each call, which keeps an open paste or half a sequence from reaching the
  // next case.
  std::vector<Key> Decode(const std::string& bytes) {
    FakeTerminal terminal;
    terminal.Arrive(0, bytes);
    TerminalKeySource source(terminal, charset_, {});
    return AllKeys(source);
  }
  // Bytes that arrive at given times of the terminal's clock, and the keys
  // they make.
  struct TimedCase {
    const char* name;
    std::vector<std::pair<std::int64_t, std::string>> arrivals;
    std::vector<Key> keys;
  };
  // Like Decode, but the gaps between arrivals matter. Each case has its own terminal, so its
  // times count from 0 again.
  void ExpectKeysOfArrivals(const std::vector<TimedCase>& cases) {
    for (const TimedCase& c : cases) {
      SCOPED_TRACE(c.name);
      FakeTerminal terminal;
      for (const auto& [at, bytes] : c.arrivals) terminal.Arrive(at, bytes);
      TerminalKeySource source(terminal, charset_, {});
      EXPECT_EQ(Describe(AllKeys(source)), Describe(c.keys));
    }
  }

  // Applies to the bytes coming from the terminal. The keys carry CP932 bytes instead: E3 81 82
  // comes out as 82 A0.
  Charset charset_{"UTF-8"};
};

TEST_F(TerminalKeysTest, KeySequencesOfTheCommonTerminals) {
  struct Case {
    const char* name;
    // A std::string rather than a C string, because one case contains a zero byte and must give
    // its length explicitly.
    std::string bytes;
    std::vector<Key> keys;
  };
  // Some literals are split, as in "\x82" "8", because a hex escape takes in every hex digit that
  // follows it. Function codes run from 0x20 for F1 to 0x29 for F10, and Shift adds ten:
  // "\x1b[15;2~" is F5 (0x24) with Shift, so 0x2E.
  const Case cases[] = {
      {"digits and RETURN", "23\r", {C('2'), C('3'), E(0x0D)}},
      {"backspace as DEL", "\x7F", {E(0x08)}},
      {"backspace as BS", "\x08", {E(0x08)}},
      {"TAB and LF", "\t\n", {E(0x09), E(0x0A)}},
      {"CTRL+B C E F T", "\x02\x03\x05\x06\x14", {E(0x02), E(0x03), E(0x05), E(0x06), E(0x14)}},
      {"CTRL letters that are characters", "\x01\x04\x0F\x10\x11\x13\x16\x1A",
       {C('\x01'), C('\x04'), C('\x0F'), C('\x10'), C('\x11'), C('\x13'), C('\x16'),
        C('\x1A')}},
      {"CTRL+\\ ] ^ _", "\x1C\x1D\x1E\x1F", {E(0x1C), E(0x1D), E(0x1E), E(0x1F)}},
      {"the zero byte is dropped", std::string("1\0" "2", 3), {C('1'), C('2')}},
      {"arrows, CSI", "\x1b[A\x1b[B\x1b[C\x1b[D", {E(0x1E), E(0x1F), E(0x1C), E(0x1D)}},
      {"arrows, SS3", "\x1bOA\x1bOB\x1bOC\x1bOD", {E(0x1E), E(0x1F), E(0x1C), E(0x1D)}},
      {"arrows with modifiers", "\x1b[1;5D\x1b[1;2C", {E(0x1D), E(0x1C)}},
      {"Home and End, xterm", "\x1b[H\x1b[F\x1bOH\x1bOF", {E(0x0B), E(0x0E), E(0x0B), E(0x0E)}},
      {"Home and End, VT220 and rxvt", "\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
       {E(0x0B), E(0x0E), E(0x0B), E(0x0E)}},
      {"Insert, Delete, Page Up, Page Down", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
       {E(0x12), E(0x7F), E(0x18), E(0x19)}},
      {"F1-F4, SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {F(0x20), F(0x21), F(0x22), F(0x23)}},
      {"F1-F5, VT220", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~",
       {F(0x20), F(0x21), F(0x22), F(0x23), F(0x24)}},
      {"F1-F5, Linux console", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
       {F(0x20), F(0x21), F(0x22), F(0x23), F(0x24)}},
      {"F6-F10", "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
       {F(0x25), F(0x26), F(0x27), F(0x28), F(0x29)}},
      {"Shift+F1-F4, xterm", "\x1b[1;2P\x1b[1;2Q\x1b[1;2R\x1b[1;2S",
       {F(0x2A), F(0x2B), F(0x2C), F(0x2D)}},
      {"Shift+F1, old SS3 form", "\x1bO2P", {F(0x2A)}},
      {"Shift+F5-F10, xterm", "\x1b[15;2~\x1b[17;2~\x1b[21;2~", {F(0x2E), F(0x2F), F(0x33)}},
      {"Shift+F1-F10, VT220 and Linux", "\x1b[23~\x1b[24~\x1b[25~\x1b[26~\x1b[28~\x1b[29~"
       "\x1b[31~\x1b[32~\x1b[33~\x1b[34~",
       {F(0x2A), F(0x2B), F(0x2C), F(0x2D), F(0x2E), F(0x2F), F(0x30), F(0x31), F(0x32),
        F(0x33)}},
      {"rxvt Shift and Control", "\x1b[2$\x1b[11^\x1b[13$", {E(0x12), F(0x20), F(0x2C)}},
      {"CTRL+F1 counts as F1", "\x1b[1;5P", {F(0x20)}},
      {"keypad in application mode", "\x1bOq\x1bOn\x1bOk\x1bOM",
       {C('1'), C('.'), C('+'), E(0x0D)}},
      {"unknown sequences are dropped whole", "\x1b[99~1\x1b[1;5Z2\x1b[?1;2c3\x1b[12;40R4",
       {C('1'), C('2'), C('3'), C('4')}},
      {"Shift+F11 is no key", "\x1b[23;2~5", {C('5')}},
      {"ALT with a key is dropped", "\x1bx7\x1b\xE3\x81\x82" "8", {C('7'), C('8')}},
      {"ESC ESC", "\x1b\x1b[A", {E(0x15), E(0x1E)}},
      {"a control byte breaks a sequence", "\x1b[1\r", {E(0x0D)}},
      {"an overlong sequence", "\x1b[" + std::string(100, '1') + "~9", {C('9')}},
      {"UTF-8 characters", "\xE3\x81\x82\xEF\xBD\xB1\xEF\xBC\x91",
       {Key::Character(0x82, 0xA0), Key::Character(0xB1), Key::Character(0x82, 0x50)}},
      {"no CP932 form rings the bell", "\xC3\xA9" "1", {Key::BellOnly(), C('1')}},
      {"invalid UTF-8 rings the bell", "\xFF\xE3" "2", {Key::BellOnly(), Key::BellOnly(), C('2')}},
      {"bracketed paste is typed", "\x1b[200~1 2\t\x1b[A\x7F\b\x05\xE3\x81\x82\x1b[201~\r",
       {C('1'), C(' '), C('2'), E(0x09), Key::Character(0x82, 0xA0), E(0x0D)}},
      {"pasted lines end with RETURN", "\x1b[200~23\r0\r\x1b[201~",
       {C('2'), C('3'), E(0x0D), C('0'), E(0x0D)}},
      {"pasted CR LF is one line end, LF and CR alone are one each",
       "\x1b[200~1\r\n2\n3\r\r4\n\n\r\n\x1b[201~",
       {C('1'), E(0x0D), C('2'), E(0x0D), C('3'), E(0x0D), E(0x0D), C('4'), E(0x0D), E(0x0D),
        E(0x0D)}},
      {"after the paste an LF is LF again", "\x1b[200~1\r\x1b[201~\n", {C('1'), E(0x0D), E(0x0A)}},
      {"CTRL+C breaks inside a paste", "\x1b[200~12\x03" "3\x1b[201~",
       {C('1'), C('2'), E(0x03), C('3')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Describe(Decode(c.bytes)), Describe(c.keys));
  }
}

// The limit is inclusive: at 50 ms the rest still completes the arrow sequence, at 51 ms the ESC
// has already become a key and "[A" is read as two typed characters.
TEST_F(TerminalKeysTest, LoneEscapeWaitsFiftyMilliseconds) {
  struct Case {
    const char* name;
    std::int64_t rest_at;  // when the bytes after the ESC arrive
    std::string rest;
    std::vector<Key> keys;
  };
  const Case cases[] = {
      {"sequence in time", 20, "[A", {E(0x1E)}},
      {"just in time", 50, "[A", {E(0x1E)}},
      {"too late: ESC, then typed text", 51, "[A", {E(0x15), C('['), C('A')}},
      {"ESC, then a digit", 300, "1", {E(0x15), C('1')}},
      {"nothing follows", -1, "", {E(0x15)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTerminal terminal;
    terminal.Arrive(0, "\x1b");
    // With -1 the script ends right after the ESC, which must still come out as a key before the
    // end of input.
    if (c.rest_at >= 0) terminal.Arrive(c.rest_at, c.rest);
    TerminalKeySource source(terminal, charset_, {});
    EXPECT_EQ(Describe(AllKeys(source)), Describe(c.keys));
  }
}

TEST_F(TerminalKeysTest, PartsThatArriveLateOrNever) {
  // A gap of 10 ms or less joins the parts, one of 200 ms gives the first part up. An abandoned
  // escape sequence vanishes without a key, whereas an abandoned character rings the bell; in both
  // cases the late bytes are then read as fresh typing.
  ExpectKeysOfArrivals({
      {"a sequence in two reads", {{0, "\x1b[1"}, {10, "5~"}}, {F(0x24)}},
      {"a sequence cut off", {{0, "\x1b[1"}, {200, "5~"}}, {C('5'), C('~')}},
      {"a character in two reads", {{0, "\xE3\x81"}, {10, "\x82"}}, {Key::Character(0x82, 0xA0)}},
      {"a character cut off", {{0, "\xE3\x81"}, {200, "1"}}, {Key::BellOnly(), C('1')}},
      {"a paste in pieces", {{0, "\x1b[200~1"}, {5, "2\x1b[2"}, {8, "01~3"}},
       {C('1'), C('2'), C('3')}},
      {"a pasted CR LF in two reads", {{0, "\x1b[200~1\r"}, {5, "\n2\x1b[201~"}},
       {C('1'), E(0x0D), C('2')}},
  });
}

TEST_F(TerminalKeysTest, APasteWithoutItsEndMarkerEndsAfterASilence) {
  // Inside the paste Left is dropped; once the paste has ended it is a key.
  ExpectKeysOfArrivals({
      {"the rest just within the silence is pasted", {{0, "\x1b[200~1"}, {200, "\x1b[D2"}},
       {C('1'), C('2')}},
      {"after a longer silence keys are keys", {{0, "\x1b[200~1"}, {201, "\x1b[D2"}},
       {C('1'), E(0x1D), C('2')}},
      {"the silence counts from the last byte",
       {{0, "\x1b[200~1"}, {150, "2"}, {300, "\x1b[D"}, {501, "\x1b[D"}},
       {C('1'), C('2'), E(0x1D)}},
      {"ESC after the silence erases the line", {{0, "\x1b[200~1"}, {300, "\x1b"}},
       {C('1'), E(0x15)}},
      {"an end marker after the silence is dropped", {{0, "\x1b[200~1"}, {300, "\x1b[201~\x1b[D"}},
       {C('1'), E(0x1D)}},
  });
}

TEST_F(TerminalKeysTest, ALookWithoutWaitingDoesNotEndAPaste) {
  FakeTerminal terminal;
  terminal.Arrive(0, "\x1b[200~1");
  terminal.Arrive(100, "\x1b[D2");
  TerminalKeySource source(terminal, charset_, {});
  EXPECT_EQ(source.NextKey(true), C('1'));
  // Finding nothing here must not count as silence. The look is repeated to show that several in a
  // row leave the paste open too.
  EXPECT_EQ(source.NextKey(false), std::nullopt);
  EXPECT_EQ(source.NextKey(false), std::nullopt);
  EXPECT_EQ(terminal.NowMs(), 0);
  // This call waits until 100 ms, within the 200 ms allowed, so the Left that arrives with the 2
  // is swallowed.
  EXPECT_EQ(source.NextKey(true), C('2'));  // Left was still pasted
}

TEST_F(TerminalKeysTest, WithoutWaitingOnlyWhatIsThere) {
  FakeTerminal terminal;
  terminal.Arrive(0, "12");
  terminal.Arrive(500, "3");
  TerminalKeySource source(terminal, charset_, {});
  EXPECT_EQ(source.NextKey(true), C('1'));
  EXPECT_EQ(source.NextKey(false), C('2'));
  // Nothing is there yet, but more is scripted for 500 ms, so the answer is no key rather than end
  // of input.
  EXPECT_EQ(source.NextKey(false), std::nullopt);
  EXPECT_EQ(terminal.NowMs(), 0);  // nothing was waited for
  EXPECT_EQ(source.NextKey(true), C('3'));
  EXPECT_EQ(source.NextKey(true), Key::EndOfInput());
  // Once the input has ended, a call without waiting reports the end as well, and asking again
  // repeats it.
  EXPECT_EQ(source.NextKey(false), Key::EndOfInput());
}

TEST_F(TerminalKeysTest, TypeAheadComesFirst) {
  FakeTerminal terminal;
  terminal.Arrive(0, "3");
  // The third argument holds bytes typed before the source existed. They go through the same
  // decoding, so the sequence inside becomes Left, and they come before the 3 that is already at
  // the terminal.
  TerminalKeySource source(terminal, charset_, "1\x1b[D2");
  EXPECT_EQ(Describe(AllKeys(source)), Describe({C('1'), E(0x1D), C('2'), C('3')}));
}

TEST_F(TerminalKeysTest, ASignalWakesTheWaitBetweenKeysOnly) {
  FakeTerminal terminal;
  terminal.Wake(10);
  terminal.Arrive(20, "\x1b[");
  terminal.Wake(30);  // in the middle of a sequence: the wait goes on
  terminal.Arrive(40, "C");
  TerminalKeySource source(terminal, charset_);
  // The wake-up at 10 ms comes before any byte, so the wait ends without a key.
  EXPECT_EQ(source.NextKey(true), std::nullopt);
  // The sequence starts at 20 ms and is completed at 40 ms; the wake-up at 30 ms must not cut it
  // in two.
  EXPECT_EQ(source.NextKey(true), E(0x1C));
  // The signal passed over stays for the next wait between keys.
  EXPECT_TRUE(terminal.WokenLater());
  // The wake-up held back from the middle of the sequence now ends this wait.
  EXPECT_EQ(source.NextKey(true), std::nullopt);
}

TEST_F(TerminalKeysTest, DiscardTypeAhead) {
  FakeTerminal terminal;
  terminal.Arrive(0, "123");
  terminal.Arrive(100, "4");
  TerminalKeySource source(terminal, charset_, "0");
  EXPECT_EQ(source.NextKey(true), C('0'));
  EXPECT_EQ(source.NextKey(true), C('1'));  // reads "123"
  // The 2 and 3 have already been read from the terminal along with the 1, so the source has to
  // drop its own unread bytes as well as those still at the terminal.
  source.DiscardTypeAhead();
  EXPECT_EQ(terminal.Log().back(), "discard");
  // Discarding affects what had arrived by then; the 4 arrives at 100 ms and is still delivered.
  EXPECT_EQ(source.NextKey(true), C('4'));
}

}  // namespace
}  // namespace classno
