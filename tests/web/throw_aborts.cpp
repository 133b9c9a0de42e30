// The test programs run as WASI commands without C++ exceptions. Where the platform's wasm32
// libc++ was built with exceptions (Ubuntu's), its std::string still refers to the throwing
// run-time; a throw there can only end the program, as it does in a library built without them.

#include <cstddef>
#include <cstdlib>

extern "C" void* __cxa_allocate_exception(std::size_t) noexcept {
    std::abort();
}

extern "C" [[noreturn]] void __cxa_throw(void*, void*, void (*)(void*)) {
    std::abort();
}
