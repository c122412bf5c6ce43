# The Debian package: `cpack -G DEB` in a build tree (or `cmake --build <tree> --target
# package`) makes tarvolin_<version>_<architecture>.deb of what `cmake --install` installs, under
# /usr, the programs stripped. The version is the project's, read from packaging/changelog; a
# new entry there configures the tree again, so that the package never carries an old version.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog)

# The documents every Debian package carries: the copyright file, and the changelog compressed
# without a name or time stamp, so that the same source always gives the same file.
set(changelog_gz ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(
  OUTPUT ${changelog_gz}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/packaging/changelog
          ${CMAKE_BINARY_DIR}/changelog
  COMMAND ${TARVOLIN_GZIP} -9nf ${CMAKE_BINARY_DIR}/changelog
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog
  COMMENT "Compressing the changelog" VERBATIM)
add_custom_target(tarvolin_changelog ALL DEPENDS ${changelog_gz})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${changelog_gz}
        DESTINATION share/doc/tarvolin)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvolin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tarvolin developers <tarvolin@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# lrzsz for the transfers; the libraries the programs link (libc) as dpkg-shlibdeps finds them.
# A cross build (tools/make_package ARCHITECTURE) names the architecture and hands in what
# dpkg-shlibdeps found for the target's libraries, TARVOLIN_LIBRARY_DEPENDS.
set(CPACK_DEBIAN_PACKAGE_DEPENDS lrzsz)
if(TARVOLIN_DEBIAN_ARCHITECTURE)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${TARVOLIN_DEBIAN_ARCHITECTURE})
endif()
if(DEFINED TARVOLIN_LIBRARY_DEPENDS)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "lrzsz, ${TARVOLIN_LIBRARY_DEPENDS}")
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "BBS door that sends and receives game turn files by ZModem")
# The extended description; CPack puts the summary above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tarvolin is a door for a bulletin-board system: the BBS starts it while a
caller is on line, and the door finds the caller's player entry in its
configuration and offers a three-item menu on the caller's line: download the
player's result file, upload the player's turn file, or go back to the BBS.
The caller's line may be a serial port, a pseudo-terminal, the door's standard
input and output, an inherited socket or a Telnet connection; the door reads a
CHAIN.TXT or a DOOR32.SYS drop file.

The package holds the door (tarvolin), its set-up program (tarvoset), which
writes the configuration, and dsz, a DSZ-compatible adapter over lrzsz's sz
and rz that the door runs for the transfers.")
include(CPack)
