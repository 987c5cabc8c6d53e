#pragma once
// LINKVEIL_UNDER_ASAN is defined in a build with the address sanitizer, whose own memory and
// address space rule out tests that measure or limit the program's.

#if defined(__SANITIZE_ADDRESS__)
#define LINKVEIL_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LINKVEIL_UNDER_ASAN 1
#endif
#endif
