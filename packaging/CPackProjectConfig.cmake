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

# One time for every time stamp in the packages, so that one commit always gives the same
# bytes: SOURCE_DATE_EPOCH when the caller sets it, else the time of the checkout's commit,
# else (a source tree outside git) the date of the changelog's top entry. CPack's archive
# writer reads it for the members' times; normalize-package for the rest.
if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
  find_program(_ondrel_git git)
  set(_epoch "")
  if(_ondrel_git)
    # safe.directory: a rebuild by another user than the checkout's owner must see the commit.
    execute_process(COMMAND ${_ondrel_git} -c safe.directory=* -C ${CPACK_ONDREL_SOURCE_DIR}
                            log -1 --format=%ct
                    OUTPUT_VARIABLE _epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET RESULT_VARIABLE _status)
    if(NOT _status EQUAL 0)
      set(_epoch "")
    endif()
  endif()
  if(NOT _epoch MATCHES "^[0-9]+$")
    file(STRINGS ${CPACK_ONDREL_SOURCE_DIR}/packaging/changelog _signoff REGEX "^ -- " LIMIT_COUNT 1)
    string(REGEX REPLACE "^ -- .*>  " "" _date "${_signoff}")
    execute_process(COMMAND date -u -d "${_date}" +%s
                    OUTPUT_VARIABLE _epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(NOT _epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "packaging: no time for the packages' time stamps (git log, changelog)")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${_epoch})
endif()

# Archives as CPack writes them list their members in the order the file system gave them,
# with modes that follow the umask: rewritten sorted, with fixed modes and times. In the .deb
# the umask reaches the ar headers only (its tars are sorted, and deb-layout.cmake fixes the
# modes of their tree).
set(CPACK_POST_BUILD_SCRIPTS ${CPACK_ONDREL_SOURCE_DIR}/packaging/normalize-package.cmake)
