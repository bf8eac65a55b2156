# One case of the layer rule: a file of LAYER that includes one header (in
# quotes, or in angle brackets with ANGLE=1). The file must compile, so that
# the verdict is the layer check's alone; then the check that the build runs
# before a layer compiles (cmake/check_layers.cmake, with the build's
# manifest) must refuse it (EXPECT=refused) or let it pass (EXPECT=accepted).
#
#   cmake -DCXX=<compiler> -DSOURCE_DIR=<repository> -DMANIFEST=<manifest>
#         -DWORK_DIR=<scratch> -DLAYER=<layer> -DHEADER=<path> [-DANGLE=1]
#         -DEXPECT=refused|accepted -P tests/build/layer_case.cmake
cmake_minimum_required(VERSION 3.20)

string(MAKE_C_IDENTIFIER "${LAYER}_${HEADER}_${ANGLE}" name)
set(file ${WORK_DIR}/${name}.cpp)
if(ANGLE)
  set(spelling "<${HEADER}>")
else()
  set(spelling "\"${HEADER}\"")
endif()
file(WRITE ${file} "// A file of the layer ${LAYER}.\n#include ${spelling}\n")

execute_process(
  COMMAND ${CXX} -std=c++20 -fsyntax-only -DVELQUOR_BUILDING_LIBRARY -I${SOURCE_DIR}/src -I${SOURCE_DIR}/include ${file}
  RESULT_VARIABLE compiled ERROR_VARIABLE compiler_output)
if(NOT compiled EQUAL 0)
  message(FATAL_ERROR "The include itself does not compile:\n${compiler_output}")
endif()

execute_process(
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${MANIFEST} -DLAYER=${LAYER} -DFILES=${file}
          -P ${SOURCE_DIR}/cmake/check_layers.cmake
  RESULT_VARIABLE checked OUTPUT_VARIABLE output ERROR_VARIABLE output)
message("${output}")
if(EXPECT STREQUAL "refused")
  if(checked EQUAL 0)
    message(FATAL_ERROR "The check let ${LAYER} include ${spelling}")
  endif()
  string(FIND "${output}" "error: includes \"${HEADER}\"" at)
  if(at LESS 0)
    message(FATAL_ERROR "The check failed without naming the include")
  endif()
elseif(NOT checked EQUAL 0)
  message(FATAL_ERROR "The check refused ${LAYER} including ${spelling}")
endif()
