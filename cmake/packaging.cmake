# The packages made of an installation, named with the project's version: on Windows a ZIP
# laid out as the simulator's add-ons (unpacked into any folder, or the simulator's own), else
# a Debian package whose dependencies dpkg-shlibdeps finds from the libraries the programs and
# modules link. `cpack --preset default` or `cpack --preset windows` writes them into
# build/<preset>/packages/.
set(CPACK_PACKAGE_NAME vesselkit)
set(CPACK_PACKAGE_VENDOR "vesselkit")
set(CPACK_PACKAGE_CONTACT "vesselkit developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Orbiter vessel modules and a headless host that loads and flies them")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Ten vessel modules for the space-flight simulator Orbiter (twin observatory probes, a "
    "sample-return bus and its capsule, a flyby bus and its impactor, two launch-pad service "
    "structures and two comet nucleus jets), with vesselhost, a headless host that loads them "
    "from their shared libraries and flies them: missions from scenarios and scripts, a "
    "timeline, telemetry, pictures, glTF scenes, replay pages and a validator of modules.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_PACKAGE_CHECKSUM SHA256)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win64)
  # Unpacked as the simulator's add-ons are: Modules\, Config\, ... at the top.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # vesselkit_VERSION_ARCH.deb
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  # (The host's library is the package's own: dpkg-shlibdeps finds it through the run paths
  # of the program and the modules.)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
