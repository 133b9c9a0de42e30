# Builds our code hardened the way Debian builds its packages: position-independent executables,
# the strong stack protector, _FORTIFY_SOURCE=2, full RELRO with immediate binding, a
# non-executable stack, stack-clash and control-flow protection where the compiler has them.
# Included before any target is made, so that every target of ours picks the flags up.
option(POEZDKA_HARDEN "Build with the hardening flags of Debian packages (on in the release preset)"
       OFF)

if(NOT POEZDKA_HARDEN)
  return()
endif()

include(CheckCXXCompilerFlag)
include(CheckPIESupported)

check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-fstack-protector-strong)
# Control-flow protection: -fcf-protection on x86-64, branch protection on 64-bit ARM.
foreach(flag -fstack-clash-protection -fcf-protection -mbranch-protection=standard)
  string(MAKE_C_IDENTIFIER "POEZDKA_HAS${flag}" var)
  check_cxx_compiler_flag(${flag} ${var})
  if(${var})
    add_compile_options(${flag})
  endif()
endforeach()

# The sanitizers intercept the same libc functions that _FORTIFY_SOURCE replaces by checking
# variants, and the two together report nonsense; a sanitized build keeps the other flags only.
# Fortification needs the optimiser, so a Debug build goes without it as well.
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
  message(STATUS "POEZDKA_HARDEN: sanitized build, _FORTIFY_SOURCE left out")
else()
  # -U first: some toolchains define _FORTIFY_SOURCE already, and a redefinition warns.
  add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
endif()

add_link_options(LINKER:-z,relro LINKER:-z,now LINKER:-z,noexecstack)
