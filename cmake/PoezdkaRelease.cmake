# The release: its version is the project's (project(VERSION)), written nowhere else; its date
# is that of the newest entry of data/linux/changelog.in. From them come the changelog, the
# manual page and the metainfo (configure_file), and SOURCE_DATE_EPOCH, the time stamp of every
# file in the Debian package, so that two builds of one commit give the same bytes.
#   POEZDKA_RELEASE_DATE        2026-12-22, the date of the newest changelog entry
#   POEZDKA_SOURCE_DATE_EPOCH   its time in seconds since 1970-01-01 00:00 UTC

# Days from 1970-01-01 to the given date of the proleptic Gregorian calendar (H. Hinnant's
# days_from_civil).
function(poezdka_days_from_civil out year month day)
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
    math(EXPR month "${month} + 9")
  else()
    math(EXPR month "${month} - 3")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR yoe "${year} - ${era} * 400")
  math(EXPR doy "(153 * ${month} + 2) / 5 + ${day} - 1")
  math(EXPR doe "${yoe} * 365 + ${yoe} / 4 - ${yoe} / 100 + ${doy}")
  math(EXPR days "${era} * 146097 + ${doe} - 719468")
  set(${out} ${days} PARENT_SCOPE)
endfunction()

set(changelog_in ${PROJECT_SOURCE_DIR}/data/linux/changelog.in)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog_in})
file(STRINGS ${changelog_in} changelog_lines ENCODING UTF-8)
list(GET changelog_lines 0 top)
if(NOT top MATCHES "^poezdka \\(@PROJECT_VERSION@\\) ")
  message(FATAL_ERROR "${changelog_in}: the newest entry must start 'poezdka (@PROJECT_VERSION@) "
                      "': the version is set by project(VERSION) in CMakeLists.txt alone")
endif()
# The first sign-off line: " -- Name <address>  Tue, 22 Dec 2026 12:00:00 +0000".
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
set(signoff_date "")
string(CONCAT signoff "^ -- .*>  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) "
       "([0-9][0-9]):([0-9][0-9]):([0-9][0-9]) ([-+])([0-9][0-9])([0-9][0-9])$")
foreach(line IN LISTS changelog_lines)
  if(line MATCHES "${signoff}")
    set(signoff_date "${CMAKE_MATCH_0}")
    set(day ${CMAKE_MATCH_1})
    list(FIND months ${CMAKE_MATCH_2} month)
    set(year ${CMAKE_MATCH_3})
    math(EXPR clock "${CMAKE_MATCH_4} * 3600 + ${CMAKE_MATCH_5} * 60 + ${CMAKE_MATCH_6}")
    math(EXPR offset "${CMAKE_MATCH_7}(${CMAKE_MATCH_8} * 3600 + ${CMAKE_MATCH_9} * 60)")
    break()
  endif()
endforeach()
if(signoff_date STREQUAL "" OR month EQUAL -1)
  message(FATAL_ERROR "${changelog_in}: no sign-off line ' -- Name <address>  "
                      "Tue, 22 Dec 2026 12:00:00 +0000' after the newest entry")
endif()
math(EXPR month "${month} + 1")
poezdka_days_from_civil(days ${year} ${month} ${day})
math(EXPR POEZDKA_SOURCE_DATE_EPOCH "${days} * 86400 + ${clock} - ${offset}")
# The calendar date in UTC, as string(TIMESTAMP) gives it for SOURCE_DATE_EPOCH.
set(caller_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${POEZDKA_SOURCE_DATE_EPOCH})
string(TIMESTAMP POEZDKA_RELEASE_DATE "%Y-%m-%d" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${caller_epoch}")
message(STATUS "poezdka: version ${PROJECT_VERSION} of ${POEZDKA_RELEASE_DATE} "
               "(SOURCE_DATE_EPOCH ${POEZDKA_SOURCE_DATE_EPOCH})")
