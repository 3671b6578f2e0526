# Run by CPack once it has staged each package's files: adds the copyright,
# changelog and lintian overrides that only the Debian packages carry, and
# compresses the manual pages as Debian keeps them.
find_program(gzip gzip REQUIRED)
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
  string(TOUPPER ${component} key)
  set(package ${CPACK_DEBIAN_${key}_PACKAGE_NAME})
  set(root ${CPACK_TEMPORARY_DIRECTORY}/${component}${CPACK_PACKAGING_INSTALL_PREFIX})
  file(COPY ${CPACK_ZAM_DEB_DIR}/copyright ${CPACK_ZAM_DEB_DIR}/changelog.Debian.gz
       DESTINATION ${root}/share/doc/${package})
  file(COPY ${CPACK_ZAM_DEB_DIR}/overrides/${package} DESTINATION ${root}/share/lintian/overrides)
  file(GLOB_RECURSE pages ${root}/share/man/*)
  list(FILTER pages EXCLUDE REGEX "\\.gz$")
  foreach(page IN LISTS pages)
    execute_process(COMMAND ${gzip} -9n ${page} COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
endforeach()
