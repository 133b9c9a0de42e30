# What `cmake --install` puts where a freedesktop desktop finds it, and the Debian package that
# `cpack -G DEB` builds from the same rules. All destinations are relative to the prefix.
include(GNUInstallDirs)

set(POEZDKA_APP_ID org.poezdka.Calculator)
set(POEZDKA_PACKAGE_MAINTAINER "Поездка в город developers <maintainers@poezdka.invalid>"
    CACHE STRING "Maintainer field of the Debian package: name and e-mail address")
# The window's text is drawn in this font; the package pulls it in since Qt finds no font of its
# own on a bare system.
set(POEZDKA_FONT_PACKAGE fonts-liberation2 CACHE STRING "Debian package of the window font")

install(TARGETS poezdka RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(linux_dir ${PROJECT_SOURCE_DIR}/data/linux)
set(icon_dir ${PROJECT_SOURCE_DIR}/data/icons)
install(FILES ${linux_dir}/${POEZDKA_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${linux_dir}/${POEZDKA_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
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
set(doc_dir ${PROJECT_BINARY_DIR}/doc)
foreach(doc changelog poezdka.1)
  add_custom_command(OUTPUT ${doc_dir}/${doc}.gz
                     COMMAND ${CMAKE_COMMAND} -E copy ${linux_dir}/${doc} ${doc_dir}/${doc}
                     COMMAND gzip -9nf ${doc_dir}/${doc}
                     DEPENDS ${linux_dir}/${doc} VERBATIM)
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
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A cross build packages for its target: the Debian architecture of the target's multiarch
# triplet (aarch64-linux-gnu: arm64). A native build leaves it to cpack (the machine's own).
set(POEZDKA_PACKAGE_ARCHITECTURE "")
if(CMAKE_CROSSCOMPILING)
  execute_process(COMMAND dpkg-architecture -t ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
                  OUTPUT_VARIABLE POEZDKA_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${POEZDKA_PACKAGE_ARCHITECTURE})
endif()
# Added to what dpkg-shlibdeps finds for the binary: the window font, and Qt's translations for
# the toolkit's own texts (the fields' context menu) in the user's language.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${POEZDKA_FONT_PACKAGE}, qt6-translations-l10n")
# Native Wayland works, but through XWayland the window keeps its designed position and the
# desktop's own frame (see README): suggested, not recommended.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
