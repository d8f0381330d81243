#pragma once
// Statistical tests that play thousands of sessions run in the optimised build without
// sanitizers only; under a sanitizer or without optimisation they would take most of the
// run, and what they measure does not depend on the build.

namespace test_support {

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TEST_SUPPORT_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TEST_SUPPORT_SANITIZED 1
#endif

inline constexpr bool HeavyTestsRun() {
#if defined(NDEBUG) && !defined(TEST_SUPPORT_SANITIZED)
    return true;
#else
    return false;
#endif
}

}  // namespace test_support
