# CPack's project configuration: Debian packages install into /usr, and the
# programs look for their data under the prefix they were configured for.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_ZAM_INSTALL_PREFIX STREQUAL "/usr")
  message(FATAL_ERROR "Debian packages are made from a build configured for /usr: "
                      "cmake -DCMAKE_INSTALL_PREFIX=/usr (this one is for ${CPACK_ZAM_INSTALL_PREFIX})")
endif()
