# Where an installation puts each part, relative to its prefix (`cmake --install --prefix P`,
# the Debian package's /usr, the root of the Windows archive), so that a prefix can be moved.
# Windows: the simulator's add-on layout, the program and its DLL at the root beside Modules/,
# Config/, Meshes/, Scenarios/ and Doc/. Elsewhere the system's: the program in bin/, the
# library and the modules (architecture-dependent) in lib/vesselkit/, the data in
# share/vesselkit/, the manual in share/doc/vesselkit/ and share/man/man1/. The host finds
# its installation from its library's folder (host/world/root.cpp), which is why the
# library directory must be relative.
include(GNUInstallDirs)
if(WIN32)
  set(VK_INSTALL_BINDIR .)
  set(VK_INSTALL_LIBDIR .)
  set(VK_INSTALL_DATADIR .)
  set(VK_INSTALL_DOCDIR Doc)
else()
  set(VK_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR})
  set(VK_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR}/vesselkit)
  set(VK_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/vesselkit)
  set(VK_INSTALL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/vesselkit)
  set(VK_INSTALL_MANDIR ${CMAKE_INSTALL_MANDIR}/man1)
endif()
set(VK_INSTALL_MODULEDIR ${VK_INSTALL_LIBDIR}/Modules)
foreach(dir VK_INSTALL_BINDIR VK_INSTALL_LIBDIR VK_INSTALL_DATADIR)
  if(IS_ABSOLUTE ${${dir}})
    message(FATAL_ERROR "${dir} is ${${dir}}: an installation is found relative to its "
                        "prefix, so give CMAKE_INSTALL_BINDIR, CMAKE_INSTALL_LIBDIR and "
                        "CMAKE_INSTALL_DATADIR relative to CMAKE_INSTALL_PREFIX")
  endif()
endforeach()
# The run paths of the installed program and modules: where the host's library lies from them.
file(RELATIVE_PATH VK_BIN_TO_LIB /${VK_INSTALL_BINDIR} /${VK_INSTALL_LIBDIR})
set(VK_PROGRAM_INSTALL_RPATH "$ORIGIN/${VK_BIN_TO_LIB}")
set(VK_MODULE_INSTALL_RPATH "$ORIGIN/..")
