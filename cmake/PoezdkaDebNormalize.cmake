# Run by cpack after it has written the Debian package (CPACK_POST_BUILD_SCRIPTS): writes each
# package again with dpkg-deb from its own contents, with the modes a package has whatever the
# umask of whoever built it. cpack takes the modes of the directories it stages and of the ar
# members it writes from the disk, so under umask 002 they would come out group-writable.
#   dirs and programs 0755, other files 0644, all owned by root; every time stamp
#   SOURCE_DATE_EPOCH (set by CPackProjectConfig.cmake, which dpkg-deb reads from the
#   environment)

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(tree ${package}.tree)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND dpkg-deb --raw-extract ${package} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  # u=rwX,go=rX: what is executable for its owner stays executable for all, the rest is read-only
  # for group and others; directories are searchable by all.
  execute_process(COMMAND chmod -R u=rwX,go=rX ${tree} COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip -z9 --build ${tree} ${package}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endforeach()
