# Checks the includes of one layer against the layers it may use; the build
# runs it before the layer's objects compile (cmake/layers.cmake):
#
#   cmake -DMANIFEST=<build>/layers/manifest.cmake -DLAYER=<layer>
#         [-DFILES=<file;...>] -P cmake/check_layers.cmake
#
# FILES, when given, are checked as files of LAYER wherever they lie; without
# it, the layer's own files of the manifest. An include (quoted or angle) that
# names a file of a layer folder must name one of the layer itself, of a layer
# it may use, or a header granted to it; the exported headers of include/ are
# open to every layer, and system headers are not looked at. Each fault prints
# as "file: error: ..."; any fault fails the run.
cmake_minimum_required(VERSION 3.20)

include("${MANIFEST}")
if(NOT DEFINED "VELQUOR_LAYER_FOLDER_${LAYER}")
  message(FATAL_ERROR "${LAYER} is no layer of ${MANIFEST}")
endif()

# found_layer := the layer of a directory: the one whose folder is the longest
# that holds it ("" for none). Remembered per directory.
macro(velquor_layer_of_directory directory)
  if(DEFINED "velquor_layer_of_${directory}")
    set(found_layer "${velquor_layer_of_${directory}}")
  else()
    set(found_layer "")
    set(found_length 0)
    foreach(candidate IN LISTS VELQUOR_LAYERS)
      set(candidate_folder "${VELQUOR_LAYER_FOLDER_${candidate}}/")
      string(FIND "${directory}/" "${candidate_folder}" at)
      string(LENGTH "${candidate_folder}" candidate_length)
      if(at EQUAL 0 AND candidate_length GREATER found_length)
        set(found_layer "${candidate}")
        set(found_length ${candidate_length})
      endif()
    endforeach()
    set("velquor_layer_of_${directory}" "${found_layer}")
  endif()
endmacro()

if(DEFINED FILES)
  set(files "${FILES}")
else()
  set(files "${VELQUOR_LAYER_FILES_${LAYER}}")
endif()
set(allowed "${LAYER};${VELQUOR_LAYER_MAY_USE_${LAYER}}")
set(granted "${VELQUOR_LAYER_GRANTS_${LAYER}}")
set(may_use "${VELQUOR_LAYER_MAY_USE_${LAYER}}")
list(JOIN may_use ", " may_use)
if(may_use STREQUAL "")
  set(may_use "no other layer")
endif()
foreach(header IN LISTS granted)
  file(RELATIVE_PATH header "${VELQUOR_LAYER_SOURCE_ROOT}" "${header}")
  string(APPEND may_use " and ${header}")
endforeach()

set(faults 0)
foreach(file IN LISTS files)
  get_filename_component(file_directory "${file}" DIRECTORY)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*(include|import)[ \t]*[\"<][^\">]+[\">]")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "[\"<]([^\">]+)([\">])" quoted "${line}")
    set(name "${CMAKE_MATCH_1}")
    # A quoted name is looked up beside the file first, as the compiler does.
    set(resolved "")
    if(CMAKE_MATCH_2 STREQUAL "\"" AND EXISTS "${file_directory}/${name}"
       AND NOT IS_DIRECTORY "${file_directory}/${name}")
      set(resolved "${file_directory}/${name}")
    else()
      foreach(root IN LISTS VELQUOR_LAYER_INCLUDE_ROOTS)
        if(EXISTS "${root}/${name}" AND NOT IS_DIRECTORY "${root}/${name}")
          set(resolved "${root}/${name}")
          break()
        endif()
      endforeach()
    endif()
    if(resolved STREQUAL "")
      continue()
    endif()
    cmake_path(NORMAL_PATH resolved)
    get_filename_component(resolved_directory "${resolved}" DIRECTORY)
    string(FIND "${resolved_directory}/" "${VELQUOR_LAYER_OPEN}/" open_at)
    if(open_at EQUAL 0)
      continue()
    endif()
    velquor_layer_of_directory("${resolved_directory}")
    if(NOT found_layer STREQUAL "" AND found_layer IN_LIST allowed)
      continue()
    endif()
    if(resolved IN_LIST granted)
      continue()
    endif()
    if(found_layer STREQUAL "")
      set(found_layer "no layer")
    endif()
    file(RELATIVE_PATH shown "${VELQUOR_LAYER_SOURCE_ROOT}" "${file}")
    message("${shown}: error: includes \"${name}\" of ${found_layer}; ${LAYER} may use ${may_use}")
    math(EXPR faults "${faults} + 1")
  endforeach()
endforeach()

if(faults GREATER 0)
  message(FATAL_ERROR "${LAYER}: ${faults} include(s) against the layers of cmake/layers.cmake")
endif()
