cmake_minimum_required(VERSION 3.20)
# Fails unless every symbol that LIBRARY defines for dynamic linking starts
# with Velquor_, and the exported C interface is actually there.
# Every component the header lists in VELQUOR_COMPONENTS must export all
# fourteen functions of the C interface.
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
set(operations StaticInit StaticDestroy Create Destroy CheckIndex Get Set Do GetLastError GetLastErrorCode
    SetLastErrorAndCode GetEventError GetEventErrorCode SetEventErrorAndCode)
set(required Velquor_EvtStr)
foreach(entry IN LISTS entries)
  string(REGEX REPLACE "X\\((.*)\\)" "\\1" component "${entry}")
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
