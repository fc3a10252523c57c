# Builds that come out byte for byte the same from one commit, wherever the checkout and the
# build folder are and whenever the build runs:
# - no folder name reaches a binary: source and build folders are mapped to "." in debug data,
#   __FILE__ and the build id the linker hashes from them. The relative form of the source
#   folder is mapped too, because a compiler cache may hand the compiler paths relative to the
#   build folder (ccache with base_dir) while a build without it sees absolute ones;
# - Windows binaries carry no link time in their PE header (it stays 0).
# Archive time stamps are set from SOURCE_DATE_EPOCH when the packages are made
# (packaging/normalize-package, run by CPack after each package).
set(_ondrel_maps "${PROJECT_SOURCE_DIR}=.")
file(RELATIVE_PATH _ondrel_rel "${PROJECT_BINARY_DIR}" "${PROJECT_SOURCE_DIR}")
string(REGEX REPLACE "/+$" "" _ondrel_rel "${_ondrel_rel}")
if(_ondrel_rel AND NOT IS_ABSOLUTE "${_ondrel_rel}")
  list(APPEND _ondrel_maps "${_ondrel_rel}=.")
endif()
# Last given wins in the compiler: the build folder (often inside the checkout) comes last.
list(APPEND _ondrel_maps "${PROJECT_BINARY_DIR}=.")
foreach(_map IN LISTS _ondrel_maps)
  add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${_map}>)
endforeach()

if(WIN32)
  add_link_options(-Wl,--no-insert-timestamp)
endif()
