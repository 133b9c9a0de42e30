# The software extended type against the FPU (x86-64 only, where both exist): once on the
# compiler's 128-bit integers, once on the portable wide arithmetic.
if(NOT TARGET calc_soft)
  return()
endif()
foreach(path native portable)
  poezdka_add_test(NAME extended_diff_${path} SOURCES extended_diff_test.cpp
                   ${PROJECT_SOURCE_DIR}/src/calc/extended_soft.cpp LABELS calc)
  target_include_directories(extended_diff_${path} PRIVATE ${PROJECT_SOURCE_DIR}/src/calc/include
                                                           ${PROJECT_SOURCE_DIR}/src/calc)
  target_compile_options(extended_diff_${path} PRIVATE -ffp-contract=off -fno-fast-math)
endforeach()
target_compile_definitions(extended_diff_portable PRIVATE POEZDKA_SOFT_EXTENDED_PORTABLE)
