# ondrel_add_plugin(<name> SOURCES ... [DEF file.def] [RC file.rc] [LIBS ...])
#
# Builds one plug-in the way its hosts open it: "<name>.dll" on Windows (exports from the .def
# file, undecorated); "lib<name>.so" plus the link "<name>.dll" on Linux, where only the
# exports marked PLUGIN_EXPORT are visible and calls inside the library bind to itself.
# Installed as the component "deliverables" (see cmake/Packaging.cmake).
function(ondrel_add_plugin name)
  cmake_parse_arguments(P "" "DEF;RC" "SOURCES;LIBS" ${ARGN})
  add_library(${name} SHARED ${P_SOURCES})
  ondrel_target_flags(${name})
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  if(WIN32)
    target_sources(${name} PRIVATE ${P_DEF})
    if(P_RC)
      target_sources(${name} PRIVATE ${P_RC})
    endif()
    set_target_properties(${name} PROPERTIES PREFIX "" IMPORT_PREFIX "lib")
    install(TARGETS ${name} RUNTIME DESTINATION . COMPONENT deliverables)
  else()
    target_link_options(${name} PRIVATE -Wl,-Bsymbolic -Wl,--no-undefined)
    ondrel_quick_start(${name})
    add_custom_command(TARGET ${name} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E create_symlink lib${name}.so ${name}.dll
      WORKING_DIRECTORY $<TARGET_FILE_DIR:${name}>)
    install(TARGETS ${name} LIBRARY DESTINATION . COMPONENT deliverables)
    install(CODE "execute_process(COMMAND ${CMAKE_COMMAND} -E create_symlink lib${name}.so \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${name}.dll)"
            COMPONENT deliverables)
  endif()
endfunction()
