# Per-target settings shared by every target of the project.

function(qvrtqm_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(QVRTQM_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(QVRTQM_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                                             -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# Settings of a layer of the system (object libraries and the shared library).
function(qvrtqm_configure_layer target)
  qvrtqm_set_warnings(${target})
  set_target_properties(${target} PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/ProtectedInterfaces>
    PRIVATE ${PROJECT_SOURCE_DIR}/LocalInterfaces)
  target_compile_definitions(${target} PRIVATE QVRTQM_BUILDING)
endfunction()

# An object library of the system: qvrtqm_add_layer(name SOURCES ... DEPENDS ...).
function(qvrtqm_add_layer name)
  cmake_parse_arguments(L "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} OBJECT ${L_SOURCES})
  qvrtqm_configure_layer(${name})
  target_link_libraries(${name} PUBLIC qvr_platform ${L_DEPENDS})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()

# A test executable of one folder: qvrtqm_add_test(name SOURCES ...).
function(qvrtqm_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  qvrtqm_set_warnings(${name})
  target_link_libraries(${name} PRIVATE qvrtqm qvr_platform qvrtqm_test_support GTest::gtest_main GTest::gmock)
  # A sanitized build runs several times slower: its tests get three times as long.
  if(QVRTQM_SANITIZE)
    set(timeout 900)
  else()
    set(timeout 300)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${timeout})
endfunction()
