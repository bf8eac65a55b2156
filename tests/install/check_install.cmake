cmake_minimum_required(VERSION 3.20)
# Installs the build tree into a fresh prefix, checks what was installed,
# builds examples/json_example.c against the installed copy three ways (a
# CMake project with find_package, pkg-config, a plain compiler line), runs
# each and compares its output with the in-tree example's; with the
# Objective-C binding also an Objective-C host, by a compiler line and by
# Velquor::velquor_objc. Fails on the first difference.
# Usage: cmake -DBUILD_DIR= -DSOURCE_DIR= -DWORK_DIR= -DLIBDIR= -DINCLUDEDIR=
#   -DCC= -DC_FLAGS= -DGENERATOR= -DMAKE_PROGRAM= -DNM= -DPKG_CONFIG=
#   -DREFERENCE=<in-tree json_example> -P check_install.cmake

# Runs a command; fails with its output unless it exits 0. The standard
# output is left in `out`.
function(run what)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " line "${ARGN}")
    message(FATAL_ERROR "${what} failed (${rc}): ${line}\n${stdout}${stderr}")
  endif()
  set(out "${stdout}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")
set(libdir "${prefix}/${LIBDIR}")
set(example "${SOURCE_DIR}/examples/json_example.c")
separate_arguments(c_flags UNIX_COMMAND "${C_FLAGS}")

run("install" ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}")

# Exactly the shared library with its links, the headers, the pkg-config
# file and the CMake package: no static library, no test or example.
file(GLOB_RECURSE installed RELATIVE "${prefix}" LIST_DIRECTORIES false "${prefix}/*")
foreach(f IN LISTS installed)
  if(NOT f MATCHES "^${INCLUDEDIR}/(velquor/([a-z]+/)?)?[^/]+\\.h$"
     AND NOT f MATCHES "^${INCLUDEDIR}/velquor/platform/objc/(core_foundation|foundation_support)\\.h$"
     AND NOT f STREQUAL "${LIBDIR}/libvelquor_objc.a"
     AND NOT f MATCHES "^${LIBDIR}/libvelquor\\.so(\\.24(\\.0)?)?$"
     AND NOT f STREQUAL "${LIBDIR}/pkgconfig/velquor.pc"
     AND NOT f MATCHES "^${LIBDIR}/cmake/Velquor/Velquor(Config|ConfigVersion|Targets|Targets-[a-z]+)\\.cmake$")
    message(FATAL_ERROR "installed but not part of the library's installation: ${f}")
  endif()
endforeach()
# Every exported header: velquor.h and the headers of velquor/ it includes.
file(GLOB_RECURSE exported RELATIVE "${SOURCE_DIR}/include" "${SOURCE_DIR}/include/*.h")
set(expected_files "${LIBDIR}/libvelquor.so.24.0")
foreach(f IN LISTS exported)
  list(APPEND expected_files "${INCLUDEDIR}/${f}")
endforeach()
# The Objective-C class headers in velquor/ beside the C headers; none of
# them at the top of the include folder.
if(GNUSTEP_CONFIG)
  file(GLOB objc_headers RELATIVE "${SOURCE_DIR}/headers" "${SOURCE_DIR}/headers/*.h")
  foreach(f IN LISTS objc_headers)
    list(APPEND expected_files "${INCLUDEDIR}/velquor/${f}")
  endforeach()
  list(APPEND expected_files "${INCLUDEDIR}/velquor/platform/objc/core_foundation.h" "${LIBDIR}/libvelquor_objc.a")
endif()
foreach(f IN LISTS expected_files)
  if(NOT EXISTS "${prefix}/${f}")
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
file(GLOB top_level RELATIVE "${prefix}/${INCLUDEDIR}" "${prefix}/${INCLUDEDIR}/*")
if(NOT top_level STREQUAL "velquor;velquor.h")
  message(FATAL_ERROR "the include folder holds ${top_level}, not only velquor.h and velquor/")
endif()
foreach(link_target "libvelquor.so;libvelquor.so.24" "libvelquor.so.24;libvelquor.so.24.0")
  list(GET link_target 0 link)
  list(GET link_target 1 target)
  file(READ_SYMLINK "${libdir}/${link}" points_to)
  if(NOT points_to STREQUAL target)
    message(FATAL_ERROR "${link} points to '${points_to}', not ${target}")
  endif()
endforeach()

# The installed library against the installed header.
run("export check" ${CMAKE_COMMAND} -DNM=${NM} -DLIBRARY=${libdir}/libvelquor.so.24.0
  -DHEADER=${prefix}/${INCLUDEDIR}/velquor.h -P "${SOURCE_DIR}/tests/check_exports.cmake")

run("in-tree example" "${REFERENCE}")
set(expected "${out}")

# Runs a program built against the installed copy; only the prefix's library
# directory is on the loader's path.
function(expect_same_output what program)
  run("${what}" ${CMAKE_COMMAND} -E env "LD_LIBRARY_PATH=${libdir}" "${program}")
  if(NOT out STREQUAL expected)
    message(FATAL_ERROR "${what} printed\n${out}\ninstead of\n${expected}")
  endif()
endfunction()

# 1. A CMake project: find_package(Velquor 24 REQUIRED), Velquor::velquor.
set(consumer "${WORK_DIR}/cmake-consumer")
run("configure the CMake consumer" ${CMAKE_COMMAND} -S "${SOURCE_DIR}/tests/install/consumer"
  -B "${consumer}" -G "${GENERATOR}" -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}
  -DCMAKE_C_COMPILER=${CC} "-DCMAKE_C_FLAGS=${C_FLAGS}" -DCMAKE_PREFIX_PATH=${prefix}
  -DVELQUOR_EXAMPLE=${example})
run("build the CMake consumer" ${CMAKE_COMMAND} --build "${consumer}")
expect_same_output("the CMake-built example" "${consumer}/consumer")

# 2. pkg-config, looking in the prefix before the system's own directories.
set(ENV{PKG_CONFIG_PATH} "${libdir}/pkgconfig")
run("pkg-config" ${PKG_CONFIG} --modversion velquor)
if(NOT out STREQUAL "24.0\n")
  message(FATAL_ERROR "pkg-config gives version ${out}")
endif()
run("pkg-config" ${PKG_CONFIG} --cflags --libs velquor)
separate_arguments(pc_flags UNIX_COMMAND "${out}")
# Only velquor.pc in sight, as on a machine without zlib's .pc file: the
# shared library carries zlib, so the flags come all the same.
run("pkg-config without zlib.pc" ${CMAKE_COMMAND} -E env "PKG_CONFIG_LIBDIR=${libdir}/pkgconfig"
  ${PKG_CONFIG} --cflags --libs velquor)
if(NOT out MATCHES "-lvelquor" OR out MATCHES "-lz")
  message(FATAL_ERROR "pkg-config without zlib.pc gives ${out}")
endif()
run("pkg-config --static" ${CMAKE_COMMAND} -E env "PKG_CONFIG_LIBDIR=${libdir}/pkgconfig"
  ${PKG_CONFIG} --static --libs velquor)
if(NOT out MATCHES "-lz")
  message(FATAL_ERROR "pkg-config --static gives ${out} without zlib")
endif()
run("compile with pkg-config" ${CC} ${c_flags} "${example}" ${pc_flags} -o "${WORK_DIR}/pkg-config-example")
expect_same_output("the pkg-config-built example" "${WORK_DIR}/pkg-config-example")

# 3. A plain compiler line.
run("compile with -lvelquor" ${CC} ${c_flags} "${example}" -I${prefix}/${INCLUDEDIR} -L${libdir} -lvelquor
  -o "${WORK_DIR}/plain-example")
expect_same_output("the plainly built example" "${WORK_DIR}/plain-example")

# 4. An Objective-C host against the installed binding, when it was built.
if(EXISTS "${libdir}/libvelquor_objc.a" AND GNUSTEP_CONFIG)
  run("gnustep-config" ${GNUSTEP_CONFIG} --objc-flags)
  separate_arguments(objc_flags UNIX_COMMAND "${out}")
  run("gnustep-config" ${GNUSTEP_CONFIG} --base-libs)
  separate_arguments(objc_libs UNIX_COMMAND "${out}")
  run("compile the Objective-C host" ${CC} -x objective-c ${objc_flags} ${c_flags}
    "${SOURCE_DIR}/tests/install/consumer/objc_consumer.m" -I${prefix}/${INCLUDEDIR} -x none
    -L${libdir} -lvelquor_objc -lvelquor ${objc_libs} -o "${WORK_DIR}/objc-consumer")
  # And through the CMake package's Velquor::velquor_objc.
  set(objc_consumer "${WORK_DIR}/cmake-objc-consumer")
  run("configure the Objective-C CMake consumer" ${CMAKE_COMMAND} -S "${SOURCE_DIR}/tests/install/consumer"
    -B "${objc_consumer}" -G "${GENERATOR}" -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}
    -DCMAKE_C_COMPILER=${CC} -DCMAKE_OBJC_COMPILER=${CC} "-DCMAKE_C_FLAGS=${C_FLAGS}"
    "-DCMAKE_OBJC_FLAGS=${C_FLAGS}" -DCMAKE_PREFIX_PATH=${prefix} -DVELQUOR_EXAMPLE=${example}
    -DVELQUOR_OBJC_HOST=${SOURCE_DIR}/tests/install/consumer/objc_consumer.m)
  run("build the Objective-C CMake consumer" ${CMAKE_COMMAND} --build "${objc_consumer}")
  # Under LeakSanitizer the runtime's own class-loading memory is not ours.
  foreach(host "${WORK_DIR}/objc-consumer" "${objc_consumer}/objc_consumer")
    run("the Objective-C host ${host}" ${CMAKE_COMMAND} -E env "LD_LIBRARY_PATH=${libdir}"
      "LSAN_OPTIONS=suppressions=${SOURCE_DIR}/tests/headers/objc_lsan.supp:fast_unwind_on_malloc=0"
      "${host}")
    if(NOT out MATCHES "^children 2, second \"two\"\n")
      message(FATAL_ERROR "the Objective-C host ${host} printed\n${out}")
    endif()
  endforeach()
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
message(STATUS "installed into a temporary prefix and used from C and Objective-C")
