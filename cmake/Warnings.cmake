# Compiler flags for our own targets: warnings as errors everywhere, sanitizers on request.
function(ondrel_target_flags target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  if(ONDREL_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  if(ONDREL_FUZZ)
    # Coverage feedback from all our code, not only from the fuzz target's own file.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# Linux programs and plug-ins that start once per request (pluginhost, the plug-ins): the C++
# run-time linked in and its symbols kept inside, so that the dynamic loader maps, relocates
# and initialises libc only, as a C program's start does (see README, Performance).
function(ondrel_quick_start target)
  if(NOT WIN32 AND NOT ONDREL_SANITIZE)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc -Wl,--exclude-libs,ALL
                        -Wl,--gc-sections -Wl,-O1 -Wl,--hash-style=gnu)
    target_compile_options(${target} PRIVATE -ffunction-sections -fdata-sections)
    get_target_property(kind ${target} TYPE)
    if(kind STREQUAL "SHARED_LIBRARY" OR kind STREQUAL "MODULE_LIBRARY")
      target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/plugin_common/threaddata_posix.cpp
                                       ${PROJECT_SOURCE_DIR}/plugin_common/runtimefree.cpp)
    endif()
  endif()
endfunction()

# Linux libraries that a host loads: every symbol resolved when the library is linked, so that
# it never fails to load for a missing one. Not where clang instruments the code (preset
# "fuzz"): its sanitizer and coverage run-times live in the program that loads the library,
# while gcc's (preset "linux-asan") are linked into the library itself.
function(ondrel_no_undefined target)
  if(NOT (CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND (ONDREL_SANITIZE OR ONDREL_FUZZ)))
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()
