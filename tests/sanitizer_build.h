// Whether the tests run under the address sanitizer, where the widest
// checks take a sample instead and a few cannot run at all.
#ifndef CLASSNO_TESTS_SANITIZER_BUILD_H_
#define CLASSNO_TESTS_SANITIZER_BUILD_H_

namespace classno::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitizerBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitizerBuild = true;
#else
inline constexpr bool kSanitizerBuild = false;
#endif
#else
inline constexpr bool kSanitizerBuild = false;
#endif

}  // namespace classno::testing

#endif  // CLASSNO_TESTS_SANITIZER_BUILD_H_
