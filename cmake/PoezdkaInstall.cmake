# What `cmake --install` puts where a freedesktop desktop finds it; the Debian package (debian/)
# installs the same. All destinations are relative to the prefix.
include(GNUInstallDirs)
include(PoezdkaRelease)

set(POEZDKA_APP_ID org.poezdka.Calculator)
# A placeholder on a domain that cannot be registered (RFC 2606) until the project has a home;
# the metainfo's bug tracker and screenshot addresses are below it, and debian/control's
# Homepage names it too.
set(POEZDKA_HOMEPAGE https://poezdka.invalid/)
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
