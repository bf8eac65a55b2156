# The argument count of every method of the exported headers, as the header
# comment of its number gives it ("(string name, int type): ..." takes two),
# written at configure time to <build>/generated/velquor_method_arguments.h as
# VELQUOR_<COMP>_METHOD_<NAME>_ARGC, so that the frame refuses a call with
# fewer arguments than the method takes. The headers are the one place that
# says what a method takes; editing one reconfigures the build.
function(velquor_write_method_arguments out)
  file(GLOB_RECURSE headers ${PROJECT_SOURCE_DIR}/include/velquor/*.h)
  list(SORT headers)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${headers})
  set(text "// Written by cmake/method_arguments.cmake from include/velquor/; do not edit.\n#pragma once\n")
  foreach(header IN LISTS headers)
    file(STRINGS ${header} lines REGEX "^#define VELQUOR_[A-Z0-9]+_METHOD_[A-Z0-9_]+ +[0-9]+ */\\* *\\(")
    foreach(line IN LISTS lines)
      string(REGEX MATCH "^#define (VELQUOR_[A-Z0-9]+_METHOD_[A-Z0-9_]+) +[0-9]+ */\\* *\\(([^)]*)\\)" found "${line}")
      if(NOT found)
        message(FATAL_ERROR "${header}: the arguments of a method do not close: ${line}")
      endif()
      set(name ${CMAKE_MATCH_1})
      # An argument starts with its type word; a comma inside an
      # argument's own description ("int type: 0 varint, 1 fixed64") starts none.
      string(REPLACE "," ";" parts "${CMAKE_MATCH_2}")
      set(count 0)
      foreach(part IN LISTS parts)
        string(STRIP "${part}" part)
        if(part MATCHES "^(string|text|int|int64|bool|bytes|pointer|stream)( |$)")
          math(EXPR count "${count} + 1")
        endif()
      endforeach()
      string(APPEND text "#define ${name}_ARGC ${count}\n")
    endforeach()
  endforeach()
  # Written only when it changed, so that a reconfigure rebuilds nothing.
  if(EXISTS ${out})
    file(READ ${out} old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE ${out} "${text}")
endfunction()
