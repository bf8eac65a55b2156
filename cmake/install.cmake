# Install rules: the shared library with its soname and development links,
# the exported headers (velquor.h and velquor/**/*.h), a pkg-config file and the
# CMake package Velquor (targets Velquor::velquor and, with the Objective-C
# binding, Velquor::velquor_objc), all in the GNUInstallDirs
# locations. The static library, the tests, the examples and the benchmarks
# stay in the build tree.
include(CMakePackageConfigHelpers)

set(VELQUOR_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Velquor)

install(TARGETS velquor EXPORT VelquorTargets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h")
# The Objective-C binding: its class headers in velquor/ beside the C
# headers, with the two platform headers they include under
# velquor/platform/objc/ (found from the including header's folder), and its
# static library, which a host links beside libvelquor and GNUstep Base; the
# CMake package names it Velquor::velquor_objc.
if(TARGET velquor_objc)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/headers/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/velquor
    FILES_MATCHING PATTERN "*.h")
  install(FILES ${PROJECT_SOURCE_DIR}/src/platform/objc/core_foundation.h
    ${PROJECT_SOURCE_DIR}/src/platform/objc/foundation_support.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/velquor/platform/objc)
  install(TARGETS velquor_objc EXPORT VelquorTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()

install(EXPORT VelquorTargets NAMESPACE Velquor:: DESTINATION ${VELQUOR_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/VelquorConfig.cmake.in
  ${PROJECT_BINARY_DIR}/VelquorConfig.cmake INSTALL_DESTINATION ${VELQUOR_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VelquorConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VelquorConfig.cmake ${PROJECT_BINARY_DIR}/VelquorConfigVersion.cmake
  DESTINATION ${VELQUOR_CMAKE_DIR})

# velquor.pc is written at install time, so its paths name the prefix given
# to cmake --install (--prefix), not only the one chosen at configure time.
install(CODE "set(VELQUOR_PC_TEMPLATE \"${PROJECT_SOURCE_DIR}/cmake/velquor.pc.in\")
set(VELQUOR_PC_VERSION \"${PROJECT_VERSION}\")
set(VELQUOR_PC_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
set(VELQUOR_PC_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")")
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/write_pkg_config.cmake)
