# Install-time step: writes velquor.pc into <libdir>/pkgconfig under the
# prefix of this installation. VELQUOR_PC_* are set by the install rule
# before this script runs.
set(prefix "${CMAKE_INSTALL_PREFIX}")
foreach(kind LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${VELQUOR_PC_${kind}}")
    set(full_${kind} "${VELQUOR_PC_${kind}}")
    set(pc_${kind} "${VELQUOR_PC_${kind}}")
  else()
    set(full_${kind} "${prefix}/${VELQUOR_PC_${kind}}")
    set(pc_${kind} "\${prefix}/${VELQUOR_PC_${kind}}")
  endif()
endforeach()
set(libdir "${pc_LIBDIR}")
set(includedir "${pc_INCLUDEDIR}")

set(destination "$ENV{DESTDIR}${full_LIBDIR}/pkgconfig/velquor.pc")
message(STATUS "Installing: ${destination}")
configure_file("${VELQUOR_PC_TEMPLATE}" "${destination}" @ONLY)
# Listed in install_manifest.txt like the files the other rules install.
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${destination}")
