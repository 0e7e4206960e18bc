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
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Team Trelvane")
  endif()
endif()
include(CPack)
