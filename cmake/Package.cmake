# The Debian package (cpack -G DEB in the build directory): the program with its menu entry,
# metainfo and icons, depending on the shared libraries it links as dpkg-shlibdeps finds
# them. The development service and the tests are not installed, so they are not in it.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME wrenfold)
set(CPACK_PACKAGE_VENDOR "The Wrenfold developers")
set(CPACK_PACKAGE_CONTACT "The Wrenfold developers <developers@wrenfold.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop client for internet radio")
set(CPACK_PACKAGE_DESCRIPTION "Wrenfold signs in to an internet-radio service and plays \
your stations; it can draw its windows from classic skin archives, answers the media keys \
and shows in the desktop's now-playing panel.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Fonts are found through fontconfig at run time, so no library names them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-symbola, fonts-noto-color-emoji")
include(CPack)
