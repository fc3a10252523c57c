# ondrel_add_plugin(<name> [SAORI] DESCRIPTION text SOURCES ... [DEF file.def] [RC file.rc]
#                   [LIBS ...] [SAMPLE])
#
# Builds one plug-in the way its hosts open it: "<name>.dll" on Windows (exports from the .def
# file, undecorated, with a version block that carries DESCRIPTION); "lib<name>.so" plus the
# link "<name>.dll" on Linux, where only the exports marked PLUGIN_EXPORT are visible and calls
# inside the library bind to itself.
# SAORI: a SAORI/1.0 plug-in whose exports come from SAORI_PLUGIN (plugin_common/saoriplugin.h):
# the .def is written from plugin_common/saori.def.in, and the application object's string
# table (plugin_common/pluginapp.rc) is compiled in.
# Installed as the component "deliverables" (see cmake/Packaging.cmake); with SAMPLE into
# samples/ as the component "samples", which no package takes.

# What every version block names besides the plug-in: the product, its authors and the
# copyright line, which is taken from LICENSE so that the two never disagree.
set(ONDREL_PRODUCT_NAME "Ondrel companion package")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE ONDREL_COPYRIGHT REGEX "^Copyright \\(c\\) " LIMIT_COUNT 1)
if(NOT ONDREL_COPYRIGHT MATCHES "^Copyright \\(c\\) [0-9]+ (.+)$")
  message(FATAL_ERROR "LICENSE has no line \"Copyright (c) <year> <holder>\"")
endif()
set(ONDREL_AUTHORS "${CMAKE_MATCH_1}")
# Four numbers for the binary fields: major, minor, patch, tweak (0 for a part the version lacks).
set(ONDREL_VERSION_COMMAS "")
foreach(part MAJOR MINOR PATCH TWEAK)
  set(number "${PROJECT_VERSION_${part}}")
  if(number STREQUAL "")
    set(number 0)
  endif()
  list(APPEND ONDREL_VERSION_COMMAS ${number})
endforeach()
string(REPLACE ";" "," ONDREL_VERSION_COMMAS "${ONDREL_VERSION_COMMAS}")

function(ondrel_add_plugin name)
  cmake_parse_arguments(P "SAORI;SAMPLE" "DEF;RC;DESCRIPTION" "SOURCES;LIBS" ${ARGN})
  if(NOT P_DESCRIPTION)
    message(FATAL_ERROR "ondrel_add_plugin(${name}): no DESCRIPTION for its version block")
  endif()
  set(destination .)
  set(linkdir "")
  set(component deliverables)
  if(P_SAMPLE)
    set(destination samples)
    set(linkdir samples/)
    set(component samples)
  endif()
  add_library(${name} SHARED ${P_SOURCES})
  ondrel_target_flags(${name})
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  if(P_SAORI)
    target_link_libraries(${name} PRIVATE ondrel_common)
    if(WIN32)
      set(ONDREL_PLUGIN_NAME ${name})
      configure_file(${PROJECT_SOURCE_DIR}/plugin_common/saori.def.in
                     ${CMAKE_CURRENT_BINARY_DIR}/${name}.def @ONLY)
      set(P_DEF ${CMAKE_CURRENT_BINARY_DIR}/${name}.def)
      set(P_RC ${PROJECT_SOURCE_DIR}/plugin_common/pluginapp.rc)
    endif()
  endif()
  if(WIN32)
    # What the plug-in's own C++ run-time holds (indexes of thread-local storage, the
    # exception pool) goes back when the plug-in is unloaded.
    target_sources(${name} PRIVATE ${P_DEF} ${PROJECT_SOURCE_DIR}/plugin_common/tlsindex_win32.cpp
                   ${PROJECT_SOURCE_DIR}/plugin_common/runtimefree.cpp)
    if(P_RC)
      target_sources(${name} PRIVATE ${P_RC})
    endif()
    set(ONDREL_PLUGIN_NAME ${name})
    set(ONDREL_PLUGIN_DESCRIPTION "${P_DESCRIPTION}")
    configure_file(${PROJECT_SOURCE_DIR}/plugin_common/version.rc.in
                   ${CMAKE_CURRENT_BINARY_DIR}/${name}-version.rc @ONLY)
    target_sources(${name} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${name}-version.rc)
    set_target_properties(${name} PROPERTIES PREFIX "" IMPORT_PREFIX "lib")
    install(TARGETS ${name} RUNTIME DESTINATION ${destination} COMPONENT ${component})
  else()
    target_link_options(${name} PRIVATE -Wl,-Bsymbolic)
    ondrel_no_undefined(${name})
    ondrel_quick_start(${name})
    add_custom_command(TARGET ${name} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E create_symlink lib${name}.so ${name}.dll
      WORKING_DIRECTORY $<TARGET_FILE_DIR:${name}>)
    install(TARGETS ${name} LIBRARY DESTINATION ${destination} COMPONENT ${component})
    install(CODE "execute_process(COMMAND ${CMAKE_COMMAND} -E create_symlink lib${name}.so \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${linkdir}${name}.dll)"
            COMPONENT ${component})
  endif()
endfunction()
