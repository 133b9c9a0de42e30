# GoogleTest for the cross build: Debian's libgtest-dev is built for the host only, so the
# sources it ships (/usr/src/googletest, package googletest) are built here for the target.
# They define the same targets as the host package (GTest::gtest, GTest::gtest_main, ...).
if(NOT TARGET GTest::gtest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
endif()
set(GTest_FOUND TRUE)
set(GTEST_FOUND TRUE)
