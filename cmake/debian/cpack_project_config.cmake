# Read by cpack for each generator. Each Debian package's description begins
# with a synopsis of its own, so the project's summary is not put before it.
if(CPACK_GENERATOR STREQUAL "DEB")
    unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
endif()
