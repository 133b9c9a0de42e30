# What `cmake --install` puts where a freedesktop desktop finds it, and the Debian package that
# `cpack -G DEB` builds from the same rules. All destinations are relative to the prefix.
include(GNUInstallDirs)
include(PoezdkaRelease)

set(POEZDKA_APP_ID org.poezdka.Calculator)
# A placeholder on a domain that cannot be registered (RFC 2606) until the project has a home;
# the metainfo's bug tracker and screenshot addresses are below it.
set(POEZDKA_HOMEPAGE https://poezdka.invalid/)
set(POEZDKA_PACKAGE_MAINTAINER "Поездка в город developers <maintainers@poezdka.invalid>"
    CACHE STRING "Maintainer field of the Debian package: name and e-mail address")
# The window's text is drawn in this font; the package pulls it in since Qt finds no font of its
# own on a bare system. Liberation 2 is in fonts-liberation from Debian 13 and Ubuntu 24.04 on
# (fonts-liberation2 is left there as a transitional package), in fonts-liberation2 in Debian 12,
# whose fonts-liberation holds the older 1.x fonts.
set(POEZDKA_FONT_PACKAGE "fonts-liberation (>= 1:2.1) | fonts-liberation2"
    CACHE STRING "Debian dependency that brings the window font")

install(TARGETS poezdka RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(linux_dir ${PROJECT_SOURCE_DIR}/data/linux)
set(icon_dir ${PROJECT_SOURCE_DIR}/data/icons)
# The files that tell the version and the release date, made from their .in templates.
set(POEZDKA_METAINFO ${PROJECT_BINARY_DIR}/data/${POEZDKA_APP_ID}.metainfo.xml)
set(doc_dir ${PROJECT_BINARY_DIR}/doc)
configure_file(${linux_dir}/${POEZDKA_APP_ID}.metainfo.xml.in ${POEZDKA_METAINFO} @ONLY)
configure_file(${linux_dir}/changelog.in ${doc_dir}/changelog @ONLY)
configure_file(${linux_dir}/poezdka.1.in ${doc_dir}/poezdka.1 @ONLY)

install(FILES ${linux_dir}/${POEZDKA_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${POEZDKA_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 32 48)
  install(FILES ${icon_dir}/poezdka-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${POEZDKA_APP_ID}.png)
endforeach()
install(FILES ${icon_dir}/poezdka.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${POEZDKA_APP_ID}.svg)
install(FILES ${linux_dir}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The changelog and the manual page go compressed, as Debian wants them, without a name or time
# stamp in the gzip header so that two builds give the same bytes.
foreach(doc changelog poezdka.1)
  add_custom_command(OUTPUT ${doc_dir}/${doc}.gz
                     COMMAND gzip -9nc ${doc_dir}/${doc} > ${doc_dir}/${doc}.gz
                     DEPENDS ${doc_dir}/${doc} VERBATIM)
endforeach()
add_custom_target(poezdka_docs ALL DEPENDS ${doc_dir}/changelog.gz ${doc_dir}/poezdka.1.gz)
install(FILES ${doc_dir}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${doc_dir}/poezdka.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_PACKAGE_NAME poezdka)
set(CPACK_PACKAGE_VENDOR "Поездка в город developers")
set(CPACK_PACKAGE_CONTACT "${POEZDKA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "trip cost calculator (Поездка в город)")
# One paragraph, lines kept short as the control file wants them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "A small desktop calculator for the cost of a car trip. Type the distance\n"
       "in kilometres, the price of petrol in roubles per litre and the consumption\n"
       "in litres per 100 km, tick whether the trip is there and back, and press\n"
       "the button: the window shows what the trip costs and how many litres of\n"
       "fuel it takes. The window is in Russian.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${POEZDKA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${POEZDKA_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The package's Debian architecture: a cross build's is that of the target's multiarch triplet
# (aarch64-linux-gnu: arm64), a native build's the machine's own.
if(CMAKE_CROSSCOMPILING)
  set(architecture_query dpkg-architecture -t ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH)
else()
  set(architecture_query dpkg --print-architecture)
endif()
execute_process(COMMAND ${architecture_query} OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
# Added to what dpkg-shlibdeps finds for the binary: the window font.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${POEZDKA_FONT_PACKAGE}")
# Qt's translations, for the toolkit's own texts (the fields' context menu) in the user's
# language; without them that menu is in English. Recommended, not required: the package is
# "Architecture: all" without "Multi-Arch: foreign", so it cannot meet a dependency of the
# package installed as a foreign architecture (arm64 on amd64), where apt leaves it out.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
# Native Wayland works, but through XWayland the window keeps its designed position and the
# desktop's own frame (see README): suggested, not recommended.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The same bytes whatever the umask of the build: the package is written once more from its
# contents with fixed modes.
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/PoezdkaDebNormalize.cmake)
# The package's file name, poezdka_VERSION_ARCH.deb, as cpack gives it.
set(POEZDKA_DEB_FILE_NAME poezdka_${PROJECT_VERSION}_${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}.deb)
# cpack stamps every member of the package with SOURCE_DATE_EPOCH: the release's date, unless
# whoever runs cpack has set one.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake)
file(CONFIGURE OUTPUT ${CPACK_PROJECT_CONFIG_FILE} @ONLY CONTENT [[
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(ENV{SOURCE_DATE_EPOCH} @POEZDKA_SOURCE_DATE_EPOCH@)
endif()
]])
include(CPack)
