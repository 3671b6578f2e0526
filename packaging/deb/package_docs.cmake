# Run by CPack once it has staged each package's files: the copyright,
# changelog and lintian overrides that only the Debian packages carry.
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
  string(TOUPPER ${component} key)
  set(package ${CPACK_DEBIAN_${key}_PACKAGE_NAME})
  set(root ${CPACK_TEMPORARY_DIRECTORY}/${component}${CPACK_PACKAGING_INSTALL_PREFIX})
  file(COPY ${CPACK_ZAM_DEB_DIR}/copyright ${CPACK_ZAM_DEB_DIR}/changelog.Debian.gz
       DESTINATION ${root}/share/doc/${package})
  file(COPY ${CPACK_ZAM_DEB_DIR}/overrides/${package} DESTINATION ${root}/share/lintian/overrides)
endforeach()
