cmake_minimum_required(VERSION 3.20)
# Fails unless every symbol that LIBRARY defines for dynamic linking starts
# with Velquor_, and the exported C interface is actually there.
# HEADER is velquor.h, which lists the components in VELQUOR_COMPONENTS and
# includes the headers of velquor/ beside it. It must include every one of
# them; each listed component has its own, velquor/<family>/<name in lower case>.h,
# which declares it (VELQUOR_DECLARE_COMPONENT), and no header declares a
# component that the list leaves out. Every listed component must export all
# fourteen functions of the C interface, and every other function that the
# headers declare (VELQUOR_API) must be exported too.
# Usage: cmake -DNM=<nm> -DLIBRARY=<libvelquor.so> -DHEADER=<velquor.h> -P check_exports.cmake
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE listing RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}: ${err}")
endif()

# Symbols some linkers define in every shared object; they are not ours.
set(linker_symbols _init _fini _edata _end __bss_start)

string(REPLACE "\n" ";" lines "${listing}")
set(bad "")
set(count 0)
foreach(line IN LISTS lines)
  if(line STREQUAL "")
    continue()
  endif()
  # "<address> <type> <name>", the name possibly followed by @version.
  string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] +" "" name "${line}")
  string(REGEX REPLACE "@.*$" "" name "${name}")
  if(name IN_LIST linker_symbols)
    continue()
  endif()
  if(name MATCHES "^Velquor_")
    math(EXPR count "${count} + 1")
  else()
    list(APPEND bad "${line}")
  endif()
endforeach()

if(bad)
  string(REPLACE ";" "\n  " shown "${bad}")
  message(FATAL_ERROR "exported symbols that do not start with Velquor_:\n  ${shown}")
endif()
file(READ ${HEADER} header)
string(REGEX MATCH "#define VELQUOR_COMPONENTS\\(X\\)[^#]*" component_list "${header}")
string(REGEX MATCHALL "X\\(([A-Za-z0-9_]+)\\)" entries "${component_list}")
if(NOT entries)
  message(FATAL_ERROR "no VELQUOR_COMPONENTS list in ${HEADER}")
endif()
set(components "")
foreach(entry IN LISTS entries)
  string(REGEX REPLACE "X\\((.*)\\)" "\\1" component "${entry}")
  list(APPEND components ${component})
endforeach()

get_filename_component(include_dir ${HEADER} DIRECTORY)
file(GLOB_RECURSE part_headers RELATIVE ${include_dir} ${include_dir}/velquor/*.h)
# The Objective-C binding's headers, installed beside the C headers, are no
# part of the C interface.
list(FILTER part_headers EXCLUDE REGEX "^velquor/(Velquor[A-Za-z0-9]*\\.h|platform/objc/.*)$")
set(declared "")
set(declarations "${header}")
foreach(part IN LISTS part_headers)
  string(FIND "${header}" "#include \"${part}\"" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${HEADER} does not include ${part}")
  endif()
  file(READ ${include_dir}/${part} text)
  string(APPEND declarations "${text}")
  string(REGEX MATCHALL "\nVELQUOR_DECLARE_COMPONENT\\([A-Za-z0-9_]+\\)" lines "${text}")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE ".*\\((.*)\\)" "\\1" component "${line}")
    string(TOLOWER "${component}.h" own)
    get_filename_component(part_name ${part} NAME)
    if(NOT component IN_LIST components)
      message(FATAL_ERROR "${part} declares ${component}, which VELQUOR_COMPONENTS does not list")
    endif()
    if(NOT part_name STREQUAL own)
      message(FATAL_ERROR "${part} declares ${component}, whose header is velquor/<family>/${own}")
    endif()
    list(APPEND declared ${component})
  endforeach()
endforeach()

set(operations StaticInit StaticDestroy Create Destroy CheckIndex Get Set Do GetLastError GetLastErrorCode
    SetLastErrorAndCode GetEventError GetEventErrorCode SetEventErrorAndCode)
# The free functions, VELQUOR_API <type> Velquor_<Name>(...).
string(REGEX MATCHALL "\nVELQUOR_API [^;(#]*[ *]Velquor_[A-Za-z0-9]+\\(" functions "${declarations}")
set(required "")
foreach(function IN LISTS functions)
  string(REGEX REPLACE ".*[ *](Velquor_[A-Za-z0-9]+)\\($" "\\1" name "${function}")
  list(APPEND required ${name})
endforeach()
if(NOT "Velquor_EvtStr" IN_LIST required)
  message(FATAL_ERROR "no declaration of Velquor_EvtStr in ${HEADER} or velquor/")
endif()
foreach(component IN LISTS components)
  if(NOT component IN_LIST declared)
    string(TOLOWER "${component}.h" own)
    message(FATAL_ERROR "VELQUOR_COMPONENTS lists ${component}, but no velquor/<family>/${own} declares it")
  endif()
  foreach(operation IN LISTS operations)
    list(APPEND required Velquor_${component}_${operation})
  endforeach()
endforeach()
foreach(symbol IN LISTS required)
  if(NOT listing MATCHES " ${symbol}(@|\n|$)")
    message(FATAL_ERROR "${symbol} is not exported by ${LIBRARY}")
  endif()
endforeach()
list(LENGTH entries component_count)
message(STATUS "${count} exported symbols, all Velquor_; ${component_count} components complete")
