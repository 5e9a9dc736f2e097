# Headers, library, a CMake package (Metaink::metaink) and a pkg-config file.
include(CMakePackageConfigHelpers)

install(TARGETS metaink EXPORT MetainkTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${METAINK_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/metaink)
install(EXPORT MetainkTargets NAMESPACE Metaink::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Metaink)

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/MetainkConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/MetainkConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Metaink)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/MetainkConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/MetainkConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/MetainkConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Metaink)

# The prefix is found from the pkg-config file's own place, so an installed tree can be moved.
file(RELATIVE_PATH METAINK_PC_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
configure_file(${CMAKE_CURRENT_LIST_DIR}/metaink.pc.in ${CMAKE_CURRENT_BINARY_DIR}/metaink.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/metaink.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
