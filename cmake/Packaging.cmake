# `cpack -G DEB` in the build folder makes dunmarrow_<version>_<arch>.deb from
# the install rules. Its Depends come from the programs' shared libraries
# (dpkg-shlibdeps, from dpkg-dev). A packager may set any CPACK_ variable with -D.
set(CPACK_PACKAGE_NAME dunmarrow)
set(CPACK_PACKAGE_VENDOR "Team Trelvane")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "find files by size and save, copy, trash or move them")
set(CPACK_PACKAGE_DESCRIPTION
  "Dunmarrow lists every file of the chosen folders and their sub-folders whose
size is between two sizes, greater than, less than or equal to a size (in
bytes, KB, MB or GB). The list can be pruned by a text in the path, saved as a
text file or copied to the clipboard, and the checked files can be sent to the
trash or moved into another folder; a move never loses a file.
.
The package holds the window, dunmarrow, and dunmarrow-search, the same search
on the command line.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Wayland sessions need the platform plugin; the result rows' "Open" needs xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, xdg-utils")
if(NOT CPACK_DEBIAN_PACKAGE_MAINTAINER)
  if(DUNMARROW_SUPPORT_ADDRESS)
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Team Trelvane <${DUNMARROW_SUPPORT_ADDRESS}>")
  else()
    # Debian wants a name and an address here. Without a support address the
    # project has none, so it gives one that plainly leads nowhere: a local
    # name under .invalid, a domain that never exists (RFC 2606), rather than
    # one that looks real and reaches a stranger.
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Team Trelvane <dunmarrow@localhost.invalid>")
  endif()
endif()

# Every Debian package documents itself in /usr/share/doc/<package>: a
# changelog for this version and the copyright file. The changelog's date is
# the build's (SOURCE_DATE_EPOCH, when set, makes it reproducible).
set(DUNMARROW_PACKAGE_DOC ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
string(TIMESTAMP DUNMARROW_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${CMAKE_BINARY_DIR}/package/changelog.Debian
  "${CPACK_PACKAGE_NAME} (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
  "  * Dunmarrow ${PROJECT_VERSION}, packaged from its own sources.\n\n"
  " -- ${CPACK_DEBIAN_PACKAGE_MAINTAINER}  ${DUNMARROW_PACKAGE_DATE}\n")
add_custom_command(OUTPUT package/changelog.Debian.gz
  COMMAND gzip -9n --stdout package/changelog.Debian > package/changelog.Debian.gz
  DEPENDS ${CMAKE_BINARY_DIR}/package/changelog.Debian VERBATIM)
add_custom_target(package_changelog ALL DEPENDS package/changelog.Debian.gz)
install(FILES ${CMAKE_BINARY_DIR}/package/changelog.Debian.gz resources/copyright DESTINATION ${DUNMARROW_PACKAGE_DOC})
include(CPack)
