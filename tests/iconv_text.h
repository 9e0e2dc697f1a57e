// Texts converted by iconv itself, not by the program: what the tests hold
// the program's conversions to.
#ifndef CLASSNO_TESTS_ICONV_TEXT_H_
#define CLASSNO_TESTS_ICONV_TEXT_H_

#include <iconv.h>

#include <string>

#include <gtest/gtest.h>

namespace classno::testing {

// `bytes` converted from `from` to `to` (a conversion that fails is a
// failure of the test).
inline std::string Iconv(const std::string& bytes, const char* from, const char* to) {
  const iconv_t converter = ::iconv_open(to, from);
  EXPECT_NE(converter, reinterpret_cast<iconv_t>(-1)) << from << " to " << to;
  if (converter == reinterpret_cast<iconv_t>(-1)) return "";
  std::string out(bytes.size() * 4 + 16, '\0');
  char* in_pointer = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  char* out_pointer = out.data();
  std::size_t out_left = out.size();
  const std::size_t result = ::iconv(converter, &in_pointer, &in_left, &out_pointer, &out_left);
  EXPECT_NE(result, static_cast<std::size_t>(-1)) << "iconv " << from << " to " << to;
  ::iconv_close(converter);
  out.resize(out.size() - out_left);
  return out;
}

// Shift-JIS (code page 932) `bytes` in UTF-8.
inline std::string Utf8FromCp932(const std::string& bytes) { return Iconv(bytes, "CP932", "UTF-8"); }

}  // namespace classno::testing

#endif  // CLASSNO_TESTS_ICONV_TEXT_H_
