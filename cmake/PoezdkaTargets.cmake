# Warnings for our own code only; third-party code keeps its own flags.
set(POEZDKA_WARNING_FLAGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
                          -Wnon-virtual-dtor)
if(POEZDKA_WERROR)
  list(APPEND POEZDKA_WARNING_FLAGS -Werror)
endif()
function(poezdka_warnings target)
  target_compile_options(${target} PRIVATE ${POEZDKA_WARNING_FLAGS})
endfunction()

# Registers one GoogleTest executable as one CTest test:
#   poezdka_add_test(NAME calc_format SOURCES format_test.cpp LIBS calc [LABELS gui] [ENV K=V...])
function(poezdka_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  find_package(GTest REQUIRED)
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  poezdka_warnings(${T_NAME})
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES WORKING_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
                                            LABELS "${T_LABELS}" ENVIRONMENT "${T_ENV}")
endfunction()

# Registers one Python test that runs the real binary in a private X or Wayland session; the
# drivers' shared home tests/support is on its module path (harness.py there starts the session
# and reports; exit code 77 is a skip):
#   poezdka_add_session_test(NAME e2e_road SCRIPT road_e2e.py ARGS --binary ... LABELS e2e)
function(poezdka_add_session_test)
  cmake_parse_arguments(T "" "NAME;SCRIPT;TIMEOUT" "ARGS;LABELS" ${ARGN})
  # Debian's own interpreter: python3-pyatspi is installed for it, not for a python3 earlier
  # on PATH.
  find_program(POEZDKA_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 180)
  endif()
  add_test(NAME ${T_NAME} COMMAND ${POEZDKA_SYSTEM_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/${T_SCRIPT}
                                  ${T_ARGS})
  set_tests_properties(
    ${T_NAME}
    PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT} SKIP_RETURN_CODE 77
               ENVIRONMENT "PYTHONPATH=${PROJECT_SOURCE_DIR}/tests/support;PYTHONPYCACHEPREFIX=${PROJECT_BINARY_DIR}/pycache")
endfunction()

# Sets <out_var> to a path that runs the program <target> for a test that hands it to another
# process to start (a test driver, QProcess): the program itself, or in a cross build a script
# that starts it under CMAKE_CROSSCOMPILING_EMULATOR, run/<target> in the build tree. The script
# execs the emulator, so its process id is the program's.
#   poezdka_program_path(poezdka poezdka_path)
function(poezdka_program_path target out_var)
  if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    set(${out_var} $<TARGET_FILE:${target}> PARENT_SCOPE)
    return()
  endif()
  set(script ${CMAKE_BINARY_DIR}/run/${target})
  set(${out_var} ${script} PARENT_SCOPE)
  get_property(written GLOBAL PROPERTY POEZDKA_PROGRAM_SCRIPTS)
  if(script IN_LIST written)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY POEZDKA_PROGRAM_SCRIPTS ${script})
  set(command "")
  foreach(word IN LISTS CMAKE_CROSSCOMPILING_EMULATOR ITEMS $<TARGET_FILE:${target}>)
    string(APPEND command " '${word}'")
  endforeach()
  file(GENERATE OUTPUT ${script} CONTENT "#!/bin/sh\nexec${command} \"$@\"\n"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                        WORLD_EXECUTE)
endfunction()
