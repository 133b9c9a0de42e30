# Cross build for 64-bit ARM Linux the Debian way: Debian's cross compiler
# (g++-aarch64-linux-gnu) and the arm64 libraries of a multiarch system (dpkg --add-architecture
# arm64; qt6-base-dev:arm64 and the rest in /usr/lib/aarch64-linux-gnu). Qt's code generators
# (moc, rcc, uic) are the build machine's own. Programs run under qemu-aarch64 (qemu-user),
# which finds the arm64 loader and libraries where multiarch puts them. GoogleTest is built for
# the target from its sources (see aarch64/FindGTest.cmake). Used by the arm64 preset and
# scripts/test-arm64.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# Libraries, headers and CMake packages of the target only: those in the multiarch directories.
set(CMAKE_FIND_ROOT_PATH /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)

# The host's Qt tools, found through the host's CMake packages (Qt6CoreTools, Qt6WidgetsTools...).
execute_process(COMMAND dpkg-architecture -qDEB_BUILD_MULTIARCH OUTPUT_VARIABLE host_multiarch
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(QT_HOST_PATH /usr CACHE PATH "Prefix of the build machine's Qt")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${host_multiarch}/cmake
    CACHE PATH "CMake packages of the build machine's Qt")

# "-L /": the multiarch loader /lib/ld-linux-aarch64.so.1 and the libraries at their multiarch
# paths. Not the cross toolchain's /usr/aarch64-linux-gnu: its loader is another build of glibc,
# and with the multiarch libraries it hangs in the first pthread_create.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /)
list(APPEND CMAKE_MODULE_PATH "${CMAKE_CURRENT_LIST_DIR}/aarch64")
