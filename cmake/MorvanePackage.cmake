# The installed package: the exported Morvane:: targets with a config and a
# version file for find_package, and morvane-packing.pc for pkg-config. The
# libraries and headers themselves are installed by morvane_package_library.
include_guard(GLOBAL)
include(CMakePackageConfigHelpers)

set(MORVANE_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/Morvane")
install(EXPORT MorvaneTargets NAMESPACE Morvane:: DESTINATION "${MORVANE_CMAKE_DIR}")
configure_package_config_file(
  "${CMAKE_CURRENT_LIST_DIR}/MorvaneConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/MorvaneConfig.cmake"
  INSTALL_DESTINATION "${MORVANE_CMAKE_DIR}")
# 1.x stays compatible with 1.0; a 32-bit build is refused to a 64-bit
# project and the other way round.
write_basic_package_version_file("${PROJECT_BINARY_DIR}/MorvaneConfigVersion.cmake"
  VERSION "${PROJECT_VERSION}" COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/MorvaneConfig.cmake"
              "${PROJECT_BINARY_DIR}/MorvaneConfigVersion.cmake"
        DESTINATION "${MORVANE_CMAKE_DIR}")

# The .pc file finds the prefix from its own place, so the install can be
# moved or made with cmake --install --prefix.
file(RELATIVE_PATH MORVANE_PC_PREFIX "/root/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/root")
string(REGEX REPLACE "/$" "" MORVANE_PC_PREFIX "${MORVANE_PC_PREFIX}")
configure_file("${CMAKE_CURRENT_LIST_DIR}/morvane-packing.pc.in"
               "${PROJECT_BINARY_DIR}/morvane-packing.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/morvane-packing.pc"
        DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
