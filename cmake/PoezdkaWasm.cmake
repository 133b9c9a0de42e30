# WebAssembly modules of the core, built with Debian's clang for wasm32-wasi (wasi-libc,
# libc++-14-dev-wasm32, libc++abi-14-dev-wasm32, libclang-rt-14-dev-wasm32, lld-14) by a
# command of their own, beside the desktop targets, whatever the desktop compiler is. Included
# by each folder that builds modules (the source lists are per folder); the compiler and the
# sysroot (POEZDKA_WASM_CXX, POEZDKA_WASM_SYSROOT) are looked up by the top-level CMakeLists.txt.

# The core's sources that build without C++ exceptions: all of calc's but the exception
# classes and the raising forms of the conversions.
get_target_property(poezdka_calc_sources calc SOURCES)
get_target_property(poezdka_calc_dir calc SOURCE_DIR)
set(POEZDKA_WASM_CALC_SOURCES)
foreach(source IN LISTS poezdka_calc_sources)
  if(NOT IS_ABSOLUTE "${source}")
    set(source "${poezdka_calc_dir}/${source}")
  endif()
  get_filename_component(name "${source}" NAME)
  if(NOT name MATCHES "^(exceptions|raising_forms)\\.cpp$" AND name MATCHES "\\.cpp$")
    list(APPEND POEZDKA_WASM_CALC_SOURCES "${source}")
  endif()
endforeach()
file(GLOB_RECURSE POEZDKA_WASM_CALC_HEADERS CONFIGURE_DEPENDS "${poezdka_calc_dir}/*.h")

# Every module: what a libc++ built with exceptions refers to (throw_aborts.cpp), and a heap
# and a memcpy of a tenth the C library's size (heap.cpp, memory_copy.cpp).
set(POEZDKA_WASM_RUNTIME ${PROJECT_SOURCE_DIR}/src/web/throw_aborts.cpp
                         ${PROJECT_SOURCE_DIR}/src/web/heap.cpp
                         ${PROJECT_SOURCE_DIR}/src/web/memory_copy.cpp)

# poezdka_wasm(NAME core OUTPUT path SOURCES a.cpp... [INCLUDES dir...] [EXPORTS fn...]
#              [LINK_OPTIONS option...]):
# one module from the core's sources and these; with EXPORTS a library module (no main, no
# start function, the named functions exported), otherwise a WASI command.
function(poezdka_wasm)
  cmake_parse_arguments(W "" "NAME;OUTPUT" "SOURCES;INCLUDES;EXPORTS;DEPENDS;LINK_OPTIONS" ${ARGN})
  set(flags --target=wasm32-wasi --sysroot=${POEZDKA_WASM_SYSROOT} -std=c++20 -O2
            -fno-exceptions -ffp-contract=off -fno-fast-math ${POEZDKA_WARNING_FLAGS})
  foreach(dir IN LISTS W_INCLUDES)
    list(APPEND flags -I${dir})
  endforeach()
  list(APPEND flags -I${poezdka_calc_dir}/include -I${poezdka_calc_dir})
  foreach(option IN LISTS W_LINK_OPTIONS)
    list(APPEND flags -Wl,${option})
  endforeach()
  set(shrink)
  if(W_EXPORTS)
    # The page's module is optimised for size, across its sources (link-time), then by
    # Binaryen's optimiser: it is most of what a first visit on a slow network waits for (at -O2
    # 37.4 KB, 14.7 KB gzipped; at -Oz with link-time optimisation 32.2 KB, 13.3 KB; after
    # wasm-opt -Oz 27.9 KB, 12.4 KB; with the heap and the memcpy of src/web 13.7 KB, 7.2 KB),
    # and one press stays far inside its time.
    list(TRANSFORM flags REPLACE "^-O2$" -Oz)
    list(APPEND flags -flto -mexec-model=reactor -Wl,--strip-all)
    set(shrink COMMAND ${POEZDKA_WASM_OPT} -Oz ${W_OUTPUT} -o ${W_OUTPUT})
    foreach(fn IN LISTS W_EXPORTS)
      list(APPEND flags -Wl,--export=${fn})
    endforeach()
  endif()
  add_custom_command(
    OUTPUT ${W_OUTPUT}
    COMMAND ${POEZDKA_WASM_CXX} ${flags} ${POEZDKA_WASM_CALC_SOURCES} ${POEZDKA_WASM_RUNTIME}
            ${W_SOURCES} -o ${W_OUTPUT}
    ${shrink}
    DEPENDS ${POEZDKA_WASM_CALC_SOURCES} ${POEZDKA_WASM_CALC_HEADERS} ${POEZDKA_WASM_RUNTIME}
            ${W_SOURCES} ${W_DEPENDS}
    COMMENT "WebAssembly module ${W_NAME}"
    VERBATIM)
  add_custom_target(${W_NAME} ALL DEPENDS ${W_OUTPUT})
endfunction()
