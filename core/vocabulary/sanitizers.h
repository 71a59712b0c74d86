// Which sanitizer a build runs under, for the code that must know: each
// sanitizer brings its own allocator in place of the C library's, and
// AddressSanitizer its own operator new and delete too. gcc says so with a
// macro, clang with __has_feature; this is the one place that asks both.
#pragma once

// 1 in a build with AddressSanitizer, else 0; usable in #if.
#if defined(__SANITIZE_ADDRESS__)
#define KORVANE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVANE_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef KORVANE_ADDRESS_SANITIZER
#define KORVANE_ADDRESS_SANITIZER 0
#endif

// 1 in a build with ThreadSanitizer, else 0; usable in #if.
#if defined(__SANITIZE_THREAD__)
#define KORVANE_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KORVANE_THREAD_SANITIZER 1
#endif
#endif
#ifndef KORVANE_THREAD_SANITIZER
#define KORVANE_THREAD_SANITIZER 0
#endif

namespace korvane {

// Whether AddressSanitizer's operator new and delete are the program's.
inline constexpr bool kAddressSanitizer = KORVANE_ADDRESS_SANITIZER == 1;

// Whether a sanitizer's allocator serves malloc and free instead of the C
// library's: it has none of the C library's settings, and keeps freed
// blocks aside for a while before their memory is used again.
inline constexpr bool kSanitizerAllocator = KORVANE_ADDRESS_SANITIZER == 1 || KORVANE_THREAD_SANITIZER == 1;

}  // namespace korvane
