# Packages made by cpack from the build folder. A build for /usr makes two
# Debian packages that follow the install components, libexprlex-dev
# (development) and exprlex-tools (tools), laid out as Debian lays out
# packages (the library in lib/<multiarch>); any other build makes a .tar.gz
# of everything the install rules put in place, named with its architecture.
if(CMAKE_VERSION VERSION_LESS 3.16)
    message(STATUS "cpack needs CMake 3.16 or newer for exprlex's packages: not set up")
    return()
endif()

set(CPACK_PACKAGE_NAME exprlex)
set(CPACK_PACKAGE_VENDOR "exprlex developers")
set(CPACK_PACKAGE_CONTACT "exprlex developers <exprlex@users.noreply.example>")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_FILE_NAME
    "exprlex-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}")
set(CPACK_STRIP_FILES ON)
# Folders a package creates are 755 whatever the umask of the one who packs.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(CPACK_GENERATOR TGZ)
    include(CPack)
    return()
endif()

# The Debian packages hold the static library's build and the tools.
find_program(EXPRLEX_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(EXPRLEX_GZIP gzip)
get_target_property(EXPRLEX_LIBRARY_TYPE exprlex TYPE)
if(NOT EXPRLEX_LIBRARY_TYPE STREQUAL "STATIC_LIBRARY" OR NOT EXPRLEX_BUILD_PROGRAMS OR
   NOT EXPRLEX_DPKG_SHLIBDEPS OR NOT EXPRLEX_GZIP)
    message(STATUS "No Debian packages: they need the static library, the programs, "
                   "dpkg-shlibdeps and gzip")
    return()
endif()
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
# A plain install holds the license in share/doc/exprlex; each Debian package
# holds it in its own copyright file instead.
set(CPACK_COMPONENTS_ALL development tools)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/debian/cpack_project_config.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The programs' run-time libraries, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libexprlex-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
string(JOIN "\n" CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "C++17 lexical analyser for expression text (development files)"
    "exprlex turns arithmetic and logical expression text into tokens:"
    "operators, symbols, decimal numbers, single-quoted strings with backslash"
    "escapes, and error tokens for what no rule claims. Its streaming scanner"
    "hands out one token at a time as a view into the text, copying nothing,"
    "and goes on after an error, so that a caller can report every error of a"
    "text; its tokenizer lists owned tokens up to the first error. It uses the"
    "C++ standard library only."
    "."
    "This package holds the headers, the static library, and the files with"
    "which CMake's find_package and pkg-config find them.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME exprlex-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION devel)
string(JOIN "\n" CPACK_DEBIAN_TOOLS_DESCRIPTION
    "token lister for the exprlex expression lexer"
    "exprlex-dump lists the tokens that the exprlex lexer finds in files or in"
    "standard input, one per line or as JSON Lines, with a compiler-style"
    "diagnostic for each error token. With -k it goes on to the end of the text"
    "and reports every error.")

# The Debian files of each package: a machine-readable copyright file made
# from LICENSE, and a changelog dated as the release in CHANGELOG.md.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE EXPRLEX_LICENSE)
if(NOT EXPRLEX_LICENSE MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.*[^\n])\n*$")
    message(FATAL_ERROR "LICENSE: no copyright line followed by the license text")
endif()
set(EXPRLEX_COPYRIGHT "${CMAKE_MATCH_1}")
# A copyright file indents the license by a space and writes a blank line as " .".
string(REPLACE "\n\n" "\n.\n" EXPRLEX_LICENSE_TEXT "${CMAKE_MATCH_2}")
string(REPLACE "\n" "\n " EXPRLEX_LICENSE_TEXT " ${EXPRLEX_LICENSE_TEXT}")

file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md EXPRLEX_RELEASE_LINE
     REGEX "^## \\[${PROJECT_VERSION}\\] - [0-9]+-[0-9]+-[0-9]+$")
if(EXPRLEX_RELEASE_LINE MATCHES " - ([0-9]+)-([0-9]+)-([0-9]+)$")
    # The weekday, by Sakamoto's method; 0 is Sunday.
    set(year ${CMAKE_MATCH_1})
    math(EXPR month "${CMAKE_MATCH_2} + 0")
    math(EXPR day "${CMAKE_MATCH_3} + 0")
    set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
    math(EXPR index "${month} - 1")
    list(GET offsets ${index} offset)
    set(y ${year})
    if(month LESS 3)
        math(EXPR y "${y} - 1")
    endif()
    math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${day}) % 7")
    set(weekdays Sun Mon Tue Wed Thu Fri Sat)
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(GET weekdays ${weekday} weekday)
    list(GET months ${index} month)
    set(EXPRLEX_DEB_DATE "${weekday}, ${CMAKE_MATCH_3} ${month} ${year} 00:00:00 +0000")
else()
    # Not released yet: the time of the configure, or SOURCE_DATE_EPOCH.
    string(TIMESTAMP EXPRLEX_DEB_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
endif()

foreach(component development tools)
    string(TOUPPER ${component} upper)
    set(EXPRLEX_DEB_PACKAGE ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
    set(dir ${PROJECT_BINARY_DIR}/debian/${EXPRLEX_DEB_PACKAGE})
    configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/copyright.in ${dir}/copyright @ONLY)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${dir}/changelog @ONLY)
    execute_process(COMMAND ${EXPRLEX_GZIP} -9 -n -f ${dir}/changelog RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "gzip failed on ${dir}/changelog")
    endif()
    # Only in the packages: a plain install leaves these out.
    install(FILES ${dir}/copyright ${dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${EXPRLEX_DEB_PACKAGE}
        COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()

include(CPack)
