// Key sessions for tests that type the same keys in one burst and one by
// one, written one letter a key:
//   0-9  the digit      k  the double-byte character あ (0x82 0xA0)
//   b    Backspace      d  Delete       l r  Left, Right    h e  Home, End
//   u    CTRL+U (erase the line)        i  Insert           n    RETURN
#ifndef CLASSNO_TESTS_CONSOLE_KEY_SESSIONS_H_
#define CLASSNO_TESTS_CONSOLE_KEY_SESSIONS_H_

#include <cstdint>
#include <random>
#include <string>

#include "console/keys.h"

namespace classno::testing {

// The key of one letter of a session.
inline Key SessionKey(char letter) {
  switch (letter) {
    case 'b': return Key::Edit(kEditBackspace);
    case 'd': return Key::Edit(kEditDelete);
    case 'l': return Key::Edit(kEditLeft);
    case 'r': return Key::Edit(kEditRight);
    case 'h': return Key::Edit(kEditHome);
    case 'e': return Key::Edit(kEditEnd);
    case 'u': return Key::Edit(kEditKillLine);
    case 'i': return Key::Edit(kEditInsert);
    case 'n': return Key::Edit(kEditReturn);
    case 'k': return Key::Character(0x82, 0xA0);
    default: return Key::Character(static_cast<std::uint8_t>(letter));
  }
}

// A session of about `count` keys drawn from a generator seeded with
// `seed`, the same with every standard library (only the engine's raw
// output is used). Mostly digits, so lines reach across rows, with a few
// double-byte characters, which may need a filler blank at a row's end
// (the line is then no number, and the dialogue asks again). Every line
// ends with End, 7 and RETURN, so none is empty or zero (which would end
// the dialogue). The session ends inside a line, with 7 and Left, so its
// last key moves the cursor.
inline std::string RandomSession(std::uint32_t seed, int count) {
  struct Weight {
    char letter;  // '0': any digit
    std::uint32_t weight;
  };
  static constexpr Weight kWeights[] = {{'0', 55}, {'k', 5}, {'b', 8}, {'d', 5}, {'l', 7},
                                        {'r', 4},  {'h', 3}, {'e', 3}, {'u', 2}, {'i', 5},
                                        {'n', 3}};
  std::uint32_t total = 0;
  for (const Weight& w : kWeights) total += w.weight;
  std::mt19937 random(seed);
  std::string session;
  for (int i = 0; i < count; ++i) {
    std::uint32_t pick = static_cast<std::uint32_t>(random() % total);
    char letter = 0;
    for (const Weight& w : kWeights) {
      if (pick < w.weight) {
        letter = w.letter;
        break;
      }
      pick -= w.weight;
    }
    if (letter == '0') {
      session += static_cast<char>('0' + random() % 10);
    } else if (letter == 'n') {
      session += "e7n";
    } else {
      session += letter;
    }
  }
  return session + "7l";
}

}  // namespace classno::testing

#endif  // CLASSNO_TESTS_CONSOLE_KEY_SESSIONS_H_
