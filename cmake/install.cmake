# Install rules, in two components that the Debian packages follow:
# development (headers, library, CMake package, pkg-config file) and tools
# (exprlex-dump and its manual page); the license goes with either. The
# silent exprlex program is built and tested, never installed.
include(CMakePackageConfigHelpers)

# The public headers as they lie in include/, detail/ among them.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/exprlex DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
    COMPONENT development FILES_MATCHING PATTERN "*.hpp")
install(TARGETS exprlex EXPORT exprlexTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime
        NAMELINK_COMPONENT development
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
# A stripped install (cmake --install --strip, and the packages) takes the debug
# information and the compiler's notes out of the static library too, which
# install(TARGETS) leaves in.
get_target_property(EXPRLEX_LIBRARY_TYPE exprlex TYPE)
if(EXPRLEX_LIBRARY_TYPE STREQUAL "STATIC_LIBRARY" AND CMAKE_STRIP AND NOT APPLE)
    install(CODE "
        if(CMAKE_INSTALL_DO_STRIP)
            execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug --remove-section=.comment
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:exprlex>\"
                RESULT_VARIABLE failed)
            if(failed)
                message(FATAL_ERROR \"${CMAKE_STRIP} failed on the static library\")
            endif()
        endif()"
        COMPONENT development)
endif()

if(EXPRLEX_BUILD_PROGRAMS)
    install(TARGETS exprlex_dump RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
    # Manual pages are installed compressed, where gzip is found.
    find_program(EXPRLEX_GZIP gzip)
    set(EXPRLEX_MAN_PAGE ${PROJECT_SOURCE_DIR}/docs/exprlex-dump.1)
    if(EXPRLEX_GZIP)
        # -n keeps the name and time out, so the file depends on the page alone.
        add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/exprlex-dump.1.gz
            COMMAND ${CMAKE_COMMAND} -E copy ${EXPRLEX_MAN_PAGE} exprlex-dump.1
            COMMAND ${EXPRLEX_GZIP} -9 -n -f exprlex-dump.1
            DEPENDS ${EXPRLEX_MAN_PAGE}
            WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
            VERBATIM)
        add_custom_target(exprlex_man_page ALL DEPENDS ${PROJECT_BINARY_DIR}/exprlex-dump.1.gz)
        set(EXPRLEX_MAN_PAGE ${PROJECT_BINARY_DIR}/exprlex-dump.1.gz)
    endif()
    install(FILES ${EXPRLEX_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT license)

set(EXPRLEX_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/exprlex)
install(EXPORT exprlexTargets NAMESPACE exprlex:: DESTINATION ${EXPRLEX_CMAKE_DIR}
    COMPONENT development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/exprlexConfig.cmake.in
    ${PROJECT_BINARY_DIR}/exprlexConfig.cmake
    INSTALL_DESTINATION ${EXPRLEX_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/exprlexConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/exprlexConfig.cmake
    ${PROJECT_BINARY_DIR}/exprlexConfigVersion.cmake
    DESTINATION ${EXPRLEX_CMAKE_DIR} COMPONENT development)

# pkg-config. Installed into /usr or /usr/local, where a package manager or
# the administrator puts it and it stays, the paths are plain (-I/usr/include);
# anywhere else every path is relative to the .pc file, so that the install
# moves freely. The prefix is known only when installing, which writes the file.
file(RELATIVE_PATH EXPRLEX_PC_TO_PREFIX
    ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" EXPRLEX_PC_TO_PREFIX "${EXPRLEX_PC_TO_PREFIX}")
set(EXPRLEX_PC_PREFIX "\${pcfiledir}/${EXPRLEX_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/exprlex.pc.in ${PROJECT_BINARY_DIR}/exprlex.pc @ONLY)
set(EXPRLEX_PC_PREFIX "@EXPRLEX_PC_PREFIX@")
configure_file(${PROJECT_SOURCE_DIR}/cmake/exprlex.pc.in ${PROJECT_BINARY_DIR}/exprlex.pc.install
    @ONLY)
install(CODE "
    set(EXPRLEX_PC_PREFIX \"\\\${pcfiledir}/${EXPRLEX_PC_TO_PREFIX}\")
    if(CMAKE_INSTALL_PREFIX MATCHES \"^/usr(/local)?/*$\")
        string(REGEX REPLACE \"/+$\" \"\" EXPRLEX_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
    endif()
    configure_file(\"${PROJECT_BINARY_DIR}/exprlex.pc.install\"
        \"${PROJECT_BINARY_DIR}/install/exprlex.pc\" @ONLY)"
    COMPONENT development)
install(FILES ${PROJECT_BINARY_DIR}/install/exprlex.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
