#pragma once

// For a test program that puts malloc of its own in front of the C library's: whether a
// sanitizer owns malloc instead (POEZDKA_MALLOC_OWNED; the program's own malloc is then left
// out), and the C library's allocator for it to call.
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define POEZDKA_MALLOC_OWNED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define POEZDKA_MALLOC_OWNED 1
#endif
#endif

#ifndef POEZDKA_MALLOC_OWNED
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
}
#endif
