# Packages made by cpack from the build folder: a .tar.gz and a Debian .deb of
# everything the install rules put in place.
set(CPACK_PACKAGE_NAME exprlex)
set(CPACK_PACKAGE_VENDOR "exprlex developers")
set(CPACK_PACKAGE_CONTACT "exprlex developers <exprlex@users.noreply.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# The long description, in lines short enough for a Debian control file.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "exprlex turns expression text into a list of tokens: operators, symbols,"
    "decimal numbers, single-quoted strings with backslash escapes, and at most"
    "one error token. It is a C++17 library that uses the standard library only."
    "The package holds its headers, the static library with CMake and pkg-config"
    "files, the exprlex program and the exprlex-dump token lister with its manual"
    "page.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR TGZ DEB)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The programs' run-time libraries, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
