// Whether this test program is built with AddressSanitizer, for the tests
// that cannot run under it: its runtime reserves the addresses the image's
// physical windows are mapped at, and its shadow memory changes what a
// process's peak memory says.
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HPCPAD_TEST_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef HPCPAD_TEST_ADDRESS_SANITIZER
inline constexpr bool kBuiltWithAddressSanitizer = true;
#else
inline constexpr bool kBuiltWithAddressSanitizer = false;
#endif
