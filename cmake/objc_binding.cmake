# The Objective-C binding: the classes of headers/ and the CoreFoundation and
# AppKit stand-ins of src/platform/objc, built with GCC's Objective-C and
# GNUstep Base, manual reference counting. One static library, velquor_objc,
# that a host links beside libvelquor (or the tests beside velquor_static).
find_program(GNUSTEP_CONFIG gnustep-config)
if(NOT GNUSTEP_CONFIG)
  message(FATAL_ERROR "GNUstep Base was not found: run scripts/install-deps.sh, or configure with -DVELQUOR_OBJC=OFF")
endif()
execute_process(COMMAND ${GNUSTEP_CONFIG} --variable=GNUSTEP_SYSTEM_HEADERS
  OUTPUT_VARIABLE GNUSTEP_SYSTEM_HEADERS OUTPUT_STRIP_TRAILING_WHITESPACE)
find_library(GNUSTEP_BASE_LIBRARY gnustep-base REQUIRED)

# What gnustep-config --objc-flags asks for, with the headers as system
# headers so that -Wall -Wextra look at our code only.
add_library(velquor_objc_flags INTERFACE)
target_compile_definitions(velquor_objc_flags INTERFACE
  GNUSTEP GNUSTEP_BASE_LIBRARY=1 GNU_RUNTIME=1 _NATIVE_OBJC_EXCEPTIONS)
target_compile_options(velquor_objc_flags INTERFACE
  $<$<COMPILE_LANGUAGE:OBJC>:-std=gnu11 -fobjc-exceptions -fexceptions -fconstant-string-class=NSConstantString
    -fno-strict-aliasing -pthread>)
target_include_directories(velquor_objc_flags SYSTEM INTERFACE ${GNUSTEP_SYSTEM_HEADERS})
target_include_directories(velquor_objc_flags INTERFACE
  ${PROJECT_SOURCE_DIR}/headers ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/include)
target_link_libraries(velquor_objc_flags INTERFACE ${GNUSTEP_BASE_LIBRARY} objc pthread)

file(GLOB VELQUOR_OBJC_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/headers/*.m ${PROJECT_SOURCE_DIR}/src/platform/objc/*.m)
add_library(velquor_objc STATIC ${VELQUOR_OBJC_SOURCES})
target_link_libraries(velquor_objc PUBLIC $<BUILD_INTERFACE:velquor_objc_flags>)
# Installed, the target Velquor::velquor_objc carries the same GNUstep flags
# and libraries and the shared library; hosts import "velquor/VelquorJSON.h"
# and the like.
target_compile_definitions(velquor_objc INTERFACE
  $<INSTALL_INTERFACE:GNUSTEP;GNUSTEP_BASE_LIBRARY=1;GNU_RUNTIME=1;_NATIVE_OBJC_EXCEPTIONS>)
target_compile_options(velquor_objc INTERFACE
  $<INSTALL_INTERFACE:$<$<COMPILE_LANGUAGE:OBJC>:-fobjc-exceptions;-fexceptions;-fconstant-string-class=NSConstantString;-fno-strict-aliasing;-pthread>>)
target_include_directories(velquor_objc SYSTEM INTERFACE $<INSTALL_INTERFACE:${GNUSTEP_SYSTEM_HEADERS}>)
target_link_libraries(velquor_objc INTERFACE
  $<INSTALL_INTERFACE:Velquor::velquor;${GNUSTEP_BASE_LIBRARY};objc;m;pthread>)
