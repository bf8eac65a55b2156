# The functions behind cmake/layers.cmake.
#
# velquor_layer(<name> [FOLDER <dir>] [USES <layer or header>...]) declares a
# layer: by default the folder src/<name>, less the folders inside it that are
# layers of their own. USES names the layers it may include, each declared
# before it; a layer may also include everything those may include. A header
# path (src/-relative, ending in .h) grants that one file of a layer it may not
# use otherwise.
#
# velquor_add_layers() then makes, for each layer, a check of its includes
# (cmake/check_layers.cmake) that runs when one of its files changes, and,
# when the layer has C or C++ sources, an object library velquor_layer_<id>
# ("/" in the name becomes "_") that builds after its check. Every C and C++
# source of src/ must lie in a layer. VELQUOR_LAYER_OBJECTS lists the objects
# of all layers, for the libraries made of them.

set(VELQUOR_LAYERS "")

function(velquor_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FOLDER" "USES")
  if(name IN_LIST VELQUOR_LAYERS)
    message(FATAL_ERROR "Layer ${name} is declared twice")
  endif()
  if(NOT arg_FOLDER)
    set(arg_FOLDER ${PROJECT_SOURCE_DIR}/src/${name})
  endif()
  set(may_use "")
  set(grants "")
  set(layers_used "")
  foreach(use IN LISTS arg_USES)
    if(use MATCHES "\\.h$")
      if(NOT EXISTS ${PROJECT_SOURCE_DIR}/src/${use})
        message(FATAL_ERROR "Layer ${name} is granted src/${use}, which does not exist")
      endif()
      list(APPEND grants ${PROJECT_SOURCE_DIR}/src/${use})
    elseif(use IN_LIST VELQUOR_LAYERS)
      list(APPEND layers_used ${use})
      list(APPEND may_use ${use} ${VELQUOR_LAYER_MAY_USE_${use}})
      list(APPEND grants ${VELQUOR_LAYER_GRANTS_${use}})
    else()
      message(FATAL_ERROR "Layer ${name} uses ${use}, which is no layer declared before it")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES may_use)
  list(REMOVE_DUPLICATES grants)
  set(VELQUOR_LAYER_FOLDER_${name} ${arg_FOLDER} PARENT_SCOPE)
  set(VELQUOR_LAYER_USES_${name} ${layers_used} PARENT_SCOPE)
  set(VELQUOR_LAYER_MAY_USE_${name} ${may_use} PARENT_SCOPE)
  set(VELQUOR_LAYER_GRANTS_${name} ${grants} PARENT_SCOPE)
  set(VELQUOR_LAYERS ${VELQUOR_LAYERS} ${name} PARENT_SCOPE)
endfunction()

function(velquor_add_layers)
  # The files of each layer: those of its folder outside the folders of the
  # layers inside it.
  set(assigned "")
  foreach(layer IN LISTS VELQUOR_LAYERS)
    set(folder ${VELQUOR_LAYER_FOLDER_${layer}})
    file(GLOB_RECURSE files CONFIGURE_DEPENDS
      ${folder}/*.cpp ${folder}/*.c ${folder}/*.h ${folder}/*.inc ${folder}/*.m)
    foreach(other IN LISTS VELQUOR_LAYERS)
      set(inner ${VELQUOR_LAYER_FOLDER_${other}})
      string(FIND "${inner}" "${folder}/" at)
      if(at EQUAL 0)
        string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" pattern "${inner}/")
        list(FILTER files EXCLUDE REGEX "^${pattern}")
      endif()
    endforeach()
    set(files_${layer} ${files})
    list(APPEND assigned ${files})
  endforeach()

  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/src/*.c)
  list(REMOVE_ITEM sources ${assigned})
  if(sources)
    list(JOIN sources "\n  " sources)
    message(FATAL_ERROR "Sources in no layer (declare their folder in cmake/layers.cmake):\n  ${sources}")
  endif()

  # What the checks read: the layers in order, their folders, what each may
  # use, and their files. Rewritten only when it changes.
  set(manifest ${PROJECT_BINARY_DIR}/layers/manifest.cmake)
  set(text "set(VELQUOR_LAYER_SOURCE_ROOT \"${PROJECT_SOURCE_DIR}\")\n")
  string(APPEND text "set(VELQUOR_LAYER_OPEN \"${PROJECT_SOURCE_DIR}/include\")\n")
  string(APPEND text "set(VELQUOR_LAYER_INCLUDE_ROOTS \"${PROJECT_SOURCE_DIR}/src;${PROJECT_SOURCE_DIR}/include\")\n")
  string(APPEND text "set(VELQUOR_LAYERS \"${VELQUOR_LAYERS}\")\n")
  foreach(layer IN LISTS VELQUOR_LAYERS)
    string(APPEND text "set(VELQUOR_LAYER_FOLDER_${layer} \"${VELQUOR_LAYER_FOLDER_${layer}}\")\n")
    string(APPEND text "set(VELQUOR_LAYER_MAY_USE_${layer} \"${VELQUOR_LAYER_MAY_USE_${layer}}\")\n")
    string(APPEND text "set(VELQUOR_LAYER_GRANTS_${layer} \"${VELQUOR_LAYER_GRANTS_${layer}}\")\n")
    string(APPEND text "set(VELQUOR_LAYER_FILES_${layer} \"${files_${layer}}\")\n")
  endforeach()
  file(CONFIGURE OUTPUT ${manifest} CONTENT "${text}" @ONLY)
  set(VELQUOR_LAYER_MANIFEST ${manifest} PARENT_SCOPE)

  set(objects "")
  foreach(layer IN LISTS VELQUOR_LAYERS)
    string(REPLACE "/" "_" id ${layer})
    set(stamp ${PROJECT_BINARY_DIR}/layers/${id}.checked)
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -DMANIFEST=${manifest} -DLAYER=${layer} -P ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake
      COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
      DEPENDS ${files_${layer}} ${manifest} ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake
      COMMENT "Checking the includes of layer ${layer}"
      VERBATIM)
    add_custom_target(velquor_layer_${id}_includes ALL DEPENDS ${stamp})

    set(layer_sources ${files_${layer}})
    list(FILTER layer_sources INCLUDE REGEX "\\.(c|cpp)$")
    if(layer_sources)
      add_library(velquor_layer_${id} OBJECT ${layer_sources})
      target_link_libraries(velquor_layer_${id} PUBLIC velquor_usage)
      foreach(use IN LISTS VELQUOR_LAYER_USES_${layer})
        string(REPLACE "/" "_" use_id ${use})
        if(TARGET velquor_layer_${use_id})
          target_link_libraries(velquor_layer_${id} PUBLIC velquor_layer_${use_id})
        endif()
      endforeach()
      add_dependencies(velquor_layer_${id} velquor_layer_${id}_includes)
      list(APPEND objects $<TARGET_OBJECTS:velquor_layer_${id}>)
    endif()
  endforeach()
  set(VELQUOR_LAYER_OBJECTS ${objects} PARENT_SCOPE)
endfunction()
