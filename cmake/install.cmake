# The installation's data and manual (the programs, the host's library and the modules are
# installed where they are built). Data is installed by folder: every folder of data/ (today
# Config/, Meshes/ and Scenarios/) and all of docs/, so that a file or a folder added there is
# installed without an edit here; what only the build and the tests use (the mesh generators)
# is left out by pattern.
set(VK_NOT_INSTALLED PATTERN "*.py" EXCLUDE PATTERN "__pycache__" EXCLUDE)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION ${VK_INSTALL_DATADIR} ${VK_NOT_INSTALLED})
if(VK_REPLAY_PAGE)
  install(FILES ${VK_ROOT}/Web/replay.html DESTINATION ${VK_INSTALL_DATADIR}/Web)
endif()

# The manual: its pages, and the man page where man looks for it.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${VK_INSTALL_DOCDIR}
  PATTERN "vesselhost.1" EXCLUDE ${VK_NOT_INSTALLED})
install(FILES ${PROJECT_SOURCE_DIR}/CHANGELOG.md DESTINATION ${VK_INSTALL_DOCDIR})
if(VK_INSTALL_MANDIR)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/vesselhost.1 DESTINATION ${VK_INSTALL_MANDIR})
endif()

# The Windows archive's read-me, made from the vessel pages, and the list of its files,
# written last, when everything else is in place.
if(WIN32)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(readme ${CMAKE_BINARY_DIR}/Doc/README.txt)
  file(GLOB vessel_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/vessels/*/*.md)
  add_custom_command(OUTPUT ${readme}
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/vessel_readme.py
            ${PROJECT_SOURCE_DIR}/docs ${PROJECT_VERSION} ${readme}
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/vessel_readme.py ${PROJECT_SOURCE_DIR}/docs/README.md
            ${vessel_pages}
    COMMENT "Writing the archive's read-me from the vessel pages")
  add_custom_target(vessel_readme ALL DEPENDS ${readme})
  install(FILES ${readme} DESTINATION ${VK_INSTALL_DOCDIR})
  install(CODE "set(VK_FILE_LIST ${VK_INSTALL_DOCDIR}/FILES.txt)")
  install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/file_list.cmake)
endif()
