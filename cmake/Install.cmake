# What `cmake --install` gives a host: the headers under include/ (kor/ and the foundation's
# kshared/), the two shared libraries, the message files under share/korkernel, a CMake package
# (find_package(korkernel) gives korkernel::korkernel) and the pkg-config file korkernel.pc.
# Every path of the package is relative to where it is installed, so a copy may be moved.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(kor_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/korkernel)

install(TARGETS kshared korkernel EXPORT korkernelTargets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/kor DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/kshared DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h")
install(DIRECTORY ${KOR_RESOURCES_DIR}/kresources DESTINATION ${CMAKE_INSTALL_DATADIR}/korkernel)

install(EXPORT korkernelTargets NAMESPACE korkernel:: DESTINATION ${kor_cmake_dir})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/korkernelConfig.cmake.in
  ${PROJECT_BINARY_DIR}/korkernelConfig.cmake INSTALL_DESTINATION ${kor_cmake_dir} PATH_VARS CMAKE_INSTALL_DATADIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/korkernelConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/korkernelConfig.cmake ${PROJECT_BINARY_DIR}/korkernelConfigVersion.cmake
  DESTINATION ${kor_cmake_dir})

# pkg-config finds the prefix from the folder of the .pc file.
file(RELATIVE_PATH kor_prefix_from_pc ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" kor_prefix_from_pc "${kor_prefix_from_pc}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/korkernel.pc.in ${PROJECT_BINARY_DIR}/korkernel.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/korkernel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
