// The modules' memcpy, in place of the C library's: a plain loop of 43 bytes of code where the
// library's, unrolled for speed, is 1.3 KB, a tenth of what the page's module holds besides. The
// modules copy texts of a few bytes, and at most a pasted megabyte: one "." typed into a field of
// 1 MiB takes 0.6 ms with this loop, 0.3 ms with the library's. The loop must stay a loop:
// without no_builtin the compiler would make it a call to memcpy, this function itself.

#include <cstddef>

extern "C" __attribute__((no_builtin("memcpy"))) void* memcpy(void* __restrict to,
                                                              const void* __restrict from,
                                                              std::size_t size) {
    auto* t = static_cast<unsigned char*>(to);
    const auto* f = static_cast<const unsigned char*>(from);
    for (std::size_t k = 0; k < size; ++k) t[k] = f[k];
    return to;
}
