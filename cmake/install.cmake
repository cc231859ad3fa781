# Install rules: headers, library, programs and their manual page, CMake package,
# pkg-config file and the license.
include(CMakePackageConfigHelpers)

install(FILES ${EXPRLEX_PUBLIC_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/exprlex)
install(TARGETS exprlex EXPORT exprlexTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (cmake --install --strip, and the packages) takes the debug
# information out of the static library too, which install(TARGETS) leaves in.
get_target_property(EXPRLEX_LIBRARY_TYPE exprlex TYPE)
if(EXPRLEX_LIBRARY_TYPE STREQUAL "STATIC_LIBRARY" AND CMAKE_STRIP AND NOT APPLE)
    install(CODE "
        if(CMAKE_INSTALL_DO_STRIP)
            execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:exprlex>\"
                COMMAND_ERROR_IS_FATAL ANY)
        endif()")
endif()
if(EXPRLEX_BUILD_PROGRAMS)
    install(TARGETS exprlex_program exprlex_dump RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${PROJECT_SOURCE_DIR}/docs/exprlex-dump.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(EXPRLEX_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/exprlex)
install(EXPORT exprlexTargets NAMESPACE exprlex:: DESTINATION ${EXPRLEX_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/exprlexConfig.cmake.in
    ${PROJECT_BINARY_DIR}/exprlexConfig.cmake
    INSTALL_DESTINATION ${EXPRLEX_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/exprlexConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/exprlexConfig.cmake
    ${PROJECT_BINARY_DIR}/exprlexConfigVersion.cmake
    DESTINATION ${EXPRLEX_CMAKE_DIR})

# pkg-config: every path is relative to the .pc file, so the install moves freely.
file(RELATIVE_PATH EXPRLEX_PC_TO_PREFIX
    ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" EXPRLEX_PC_TO_PREFIX "${EXPRLEX_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/exprlex.pc.in ${PROJECT_BINARY_DIR}/exprlex.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/exprlex.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
