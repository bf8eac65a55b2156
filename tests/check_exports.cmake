cmake_minimum_required(VERSION 3.20)
# Fails unless every symbol that LIBRARY defines for dynamic linking starts
# with Velquor_, and the exported C interface is actually there.
# Usage: cmake -DNM=<nm> -DLIBRARY=<libvelquor.so> -P check_exports.cmake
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
foreach(required Velquor_EvtStr Velquor_JSON_Create Velquor_JSON_Do Velquor_JSON_SetEventErrorAndCode)
  if(NOT listing MATCHES "${required}")
    message(FATAL_ERROR "${required} is not exported by ${LIBRARY}")
  endif()
endforeach()
message(STATUS "${count} exported symbols, all Velquor_")
