# The release: its version is the project's (project(VERSION)), written nowhere else; its date
# is that of the newest entry of data/linux/changelog.in. From them come the changelog, the
# manual page and the metainfo (configure_file).
#   POEZDKA_RELEASE_DATE        2026-12-22, the date of the newest changelog entry

set(changelog_in ${PROJECT_SOURCE_DIR}/data/linux/changelog.in)
file(STRINGS ${changelog_in} changelog_lines ENCODING UTF-8)
list(GET changelog_lines 0 top)
if(NOT top MATCHES "^poezdka \\(@PROJECT_VERSION@\\) ")
  message(FATAL_ERROR "${changelog_in}: the newest entry must start 'poezdka (@PROJECT_VERSION@) "
                      "': the version is set by project(VERSION) in CMakeLists.txt alone")
endif()
# The first sign-off line: " -- Name <address>  Tue, 22 Dec 2026 12:00:00 +0000".
set(signoff_date "")
foreach(line IN LISTS changelog_lines)
  if(line MATCHES "^ -- .*>  ([A-Z][a-z][a-z], .*)$")
    set(signoff_date "${CMAKE_MATCH_1}")
    break()
  endif()
endforeach()
execute_process(COMMAND date -u -d "${signoff_date}" +%F OUTPUT_VARIABLE POEZDKA_RELEASE_DATE
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
if(signoff_date STREQUAL "" OR failed)
  message(FATAL_ERROR "${changelog_in}: no sign-off line ' -- Name <address>  "
                      "Tue, 22 Dec 2026 12:00:00 +0000' after the newest entry")
endif()
message(STATUS "poezdka: version ${PROJECT_VERSION} of ${POEZDKA_RELEASE_DATE}")
