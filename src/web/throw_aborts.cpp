// The modules are built without C++ exceptions. Where the platform's wasm32 libc++ was built
// with them (Ubuntu's), its operator new and std::string still refer to the throwing run-time,
// which its libc++abi lacks; a throw there can only end the program, as it does in a library
// built without exceptions (Debian's).

#include <cstddef>
#include <cstdlib>

extern "C" void* __cxa_allocate_exception(std::size_t) noexcept {
    std::abort();
}

extern "C" [[noreturn]] void __cxa_throw(void*, void*, void (*)(void*)) {
    std::abort();
}
