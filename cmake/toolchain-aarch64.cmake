# Cross build for 64-bit ARM Linux with Debian's cross compiler (g++-aarch64-linux-gnu). Tests
# run under qemu-aarch64 (qemu-user) with the target's C and C++ libraries from
# /usr/aarch64-linux-gnu. GoogleTest is built for the target from its sources (see
# aarch64/FindGTest.cmake). Used by scripts/test-aarch64.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Where Debian's arm64 libraries are installed as multiarch (dpkg --add-architecture arm64), the
# programs must run with that C library and its own loader: the cross toolchain's loader in
# /usr/aarch64-linux-gnu is another build of glibc, and with the multiarch libc it hangs in the
# first pthread_create.
if(EXISTS /lib/ld-linux-aarch64.so.1)
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /)
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu)
endif()
list(APPEND CMAKE_MODULE_PATH "${CMAKE_CURRENT_LIST_DIR}/aarch64")
