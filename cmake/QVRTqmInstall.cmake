# Install rules and the CMake package of the library:
#   find_package(qvrtqm CONFIG REQUIRED)
#   target_link_libraries(app PRIVATE qvrtqm::qvrtqm)
# qvrtqm::qvrtqm brings qvrtqm::platform with the one include folder of the exported headers.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(QVRTQM_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/qvrtqm)
set(QVRTQM_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/qvrtqm)

# Installed libraries find each other beside themselves, the driver in the library folder.
file(RELATIVE_PATH _qvrtqm_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
foreach(target qvr_platform qvr_fieldremesh qvrtqm)
  set_target_properties(${target} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
                                             INSTALL_RPATH "$ORIGIN")
endforeach()
set_target_properties(qvrtqm_cli PROPERTIES INSTALL_RPATH "$ORIGIN/${_qvrtqm_bin_to_lib}")

set_target_properties(qvr_platform PROPERTIES EXPORT_NAME platform)
set_target_properties(qvrtqm PROPERTIES EXPORT_NAME library)
target_include_directories(qvr_platform INTERFACE $<INSTALL_INTERFACE:${QVRTQM_INSTALL_INCLUDEDIR}>)
target_compile_features(qvr_platform INTERFACE cxx_std_17)

set_target_properties(qvr_fieldremesh PROPERTIES EXPORT_NAME fieldremesh)
# The remesher is reached through qvrtqm only: exported for the link, without headers.
install(TARGETS qvrtqm qvr_platform qvr_fieldremesh EXPORT qvrtqmTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS qvrtqm_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# One include folder: the exported headers and the platform headers of the calling interfaces
# (the remesher's own headers need Eigen and are not part of them).
install(DIRECTORY
          ProtectedInterfaces/
          platform/runtime/ platform/collections/ platform/math/ platform/geo/ platform/sparse/
          platform/dyl/ platform/check/ platform/io/ platform/poly/ platform/fyr/ platform/jox/ platform/kyv/
          platform/surf/ platform/stream/ platform/itf/
        DESTINATION ${QVRTQM_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h")

install(EXPORT qvrtqmTargets NAMESPACE qvrtqm:: DESTINATION ${QVRTQM_INSTALL_CMAKEDIR}
        FILE qvrtqmTargets.cmake)
configure_package_config_file(cmake/qvrtqmConfig.cmake.in ${PROJECT_BINARY_DIR}/qvrtqmConfig.cmake
                              INSTALL_DESTINATION ${QVRTQM_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/qvrtqmConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/qvrtqmConfig.cmake ${PROJECT_BINARY_DIR}/qvrtqmConfigVersion.cmake
        DESTINATION ${QVRTQM_INSTALL_CMAKEDIR})
