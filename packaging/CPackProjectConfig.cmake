# Read by CPack once for each generator: which install components each package holds and how
# they are laid out. The build folder and project come from cmake/Packaging.cmake.
set(_ondrel ${CPACK_ONDREL_BUILD_DIR} ${CPACK_ONDREL_PROJECT})

if(CPACK_GENERATOR STREQUAL "ZIP")
  # Exactly the files a user drops beside the host, without a folder around them.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_INSTALL_CMAKE_PROJECTS
      ${_ondrel} deliverables / ${_ondrel} packagefiles /)
elseif(CPACK_GENERATOR STREQUAL "TGZ")
  # One folder laid out as dist/linux (without the samples), with the manual page and LICENSE.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_INSTALL_CMAKE_PROJECTS
      ${_ondrel} deliverables / ${_ondrel} pluginhost / ${_ondrel} licence /)
elseif(CPACK_GENERATOR STREQUAL "DEB")
  # Installed flat into the plug-in folder (/usr/lib/<multiarch>/ondrel-companion), then the
  # rest is moved into place by deb-layout.cmake. Plug-ins are opened by path, never through
  # the library search, so no ldconfig runs for them.
  set(CPACK_PACKAGING_INSTALL_PREFIX ${CPACK_ONDREL_DEB_PLUGIN_DIR})
  set(CPACK_INSTALL_CMAKE_PROJECTS
      ${_ondrel} deliverables / ${_ondrel} pluginhost / ${_ondrel} packagefiles /)
  set(CPACK_PRE_BUILD_SCRIPTS ${CPACK_ONDREL_SOURCE_DIR}/packaging/deb-layout.cmake)
endif()
