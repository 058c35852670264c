# Installs the build into a fresh prefix, builds the consumer project against it with
# find_package and runs its two programs on the bundled examples.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... [-DSANITIZE_FLAGS=...] -P RunConsumer.cmake

set(prefix ${WORK_DIR}/prefix)
set(build ${WORK_DIR}/build)
file(REMOVE_RECURSE ${WORK_DIR})

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "${what} failed (${code}):\n${out}\n${err}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

run("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# The installed package names nothing of the source or build trees.
file(GLOB_RECURSE installed_cmake ${prefix}/*.cmake)
foreach(file ${installed_cmake})
  file(READ ${file} text)
  foreach(tree ${SOURCE_DIR} ${BUILD_DIR})
    string(FIND "${text}" "${tree}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${file} names ${tree}")
    endif()
  endforeach()
endforeach()

run("configure" ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/consumer -B ${build}
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
    -DQVRTQM_EXAMPLE_SOURCE=${SOURCE_DIR}/examples/cpp/convert_example.cpp
    "-DCMAKE_CXX_FLAGS=${SANITIZE_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${SANITIZE_FLAGS}")
run("build" ${CMAKE_COMMAND} --build ${build})

run("convert_example" ${build}/convert_example ${SOURCE_DIR}/examples/wavy_annulus.obj ${build}/annulus.base.obj)
if(NOT output MATCHES "(^|\n)[1-9][0-9]* faces\n")
  message(FATAL_ERROR "convert_example gave no base mesh:\n${output}")
endif()
run("remesh_module" ${build}/remesh_module ${SOURCE_DIR}/examples/bent_tube.obj)
if(NOT output MATCHES "(^|\n)[1-9][0-9]* faces\n")
  message(FATAL_ERROR "remesh_module gave no mesh:\n${output}")
endif()
message(STATUS "consumer built and ran against ${prefix}")
