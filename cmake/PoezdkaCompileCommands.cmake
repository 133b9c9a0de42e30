# clangd, clang-tidy and the editors built on them look for compile_commands.json in the folders
# above a source file, so the project root gets a link to a build's database: to the release
# preset's (the build scripts/run makes), or to whichever in-tree build is configured first when
# there is none yet. A real file of that name is left alone.
set(link ${PROJECT_SOURCE_DIR}/compile_commands.json)
file(RELATIVE_PATH database ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/compile_commands.json)
if(CMAKE_EXPORT_COMPILE_COMMANDS AND PROJECT_IS_TOP_LEVEL AND database MATCHES "^build/[^/]+/")
  if(IS_SYMLINK ${link})
    file(READ_SYMLINK ${link} current)
  elseif(EXISTS ${link})
    set(current "(a file of its own)")
  else()
    set(current "")
  endif()
  set(release_database build/release/compile_commands.json)
  if(NOT current STREQUAL database AND
     (current STREQUAL "" OR (IS_SYMLINK ${link} AND database STREQUAL release_database)))
    file(REMOVE ${link})
    file(CREATE_LINK ${database} ${link} SYMBOLIC)
    set(current ${database})
  endif()
  message(STATUS "poezdka: compile_commands.json in the project root -> ${current}")
endif()
