// The numbered run-time errors and the place they name.
#include "runtime/errors.h"

#include <gtest/gtest.h>


namespace classno {
namespace {

TEST(CodeAddress, NamesTheFileInsideTheTreeAndTheLine) {
  struct Case {
    const char* file_a;
    unsigned line_a;
    const char* file_b;
    unsigned line_b;
    bool same;
  };
  const Case cases[] = {
      // Another checkout of the same source: the same address.
      {"/one/checkout/src/layer/module.cc", 34, "/another/checkout/src/layer/module.cc", 34,
       true},
      {"/a/src/layer/module.cc", 10, "src/layer/module.cc", 10, true},
      // Another line or another file: another address.
      {"/a/src/layer/module.cc", 34, "/a/src/layer/module.cc", 35, false},
      {"/a/src/layer/module.cc", 34, "/a/src/layer/other.cc", 34, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CodeAddressOf(c.file_a, c.line_a) == CodeAddressOf(c.file_b, c.line_b), c.same)
        << c.file_a << ":" << c.line_a << " / " << c.file_b << ":" << c.line_b;
  }
  EXPECT_EQ(CodeAddressOf("/x/src/layer/a.cc", 1234).offset, 1234);
}

TEST(RaiseError, CarriesTheCodeAndTheCallersPlace) {
  const SourcePlace here = SourcePlace::current();
  try {
    RaiseError(kDivisionByZero, here);
    FAIL() << "RaiseError returned";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.code, kDivisionByZero);
    EXPECT_EQ(error.address, CodeAddressOf(here));
    EXPECT_EQ(error.address, CodeAddressOf(here.file_name(), here.line()));
  }
}

TEST(RaiseStop, IsNoRunTimeError) {
  // A stop from outside must pass every handler of run-time errors (the
  // numeric input's included) on its way to the top.
  EXPECT_THROW(
      {
        try {
          RaiseStop(15);
        } catch (const RunTimeError&) {
        }
      },
      StopRequest);
}

}  // namespace
}  // namespace classno
