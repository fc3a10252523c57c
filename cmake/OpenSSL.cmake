# OpenSSL 3, the one TLS and crypto library of the package (the time plug-in's authenticated
# time). Code that needs it links the target ondrel_openssl.
#   Linux    Debian's libssl3.
#   Windows  static libssl.a and libcrypto.a made by tools/build-openssl from Debian's openssl
#            source package, taken from its cache for the toolchain's architecture, so that the
#            binaries import system DLLs only.
if(NOT WIN32)
  find_package(OpenSSL 3 REQUIRED)
  add_library(ondrel_openssl INTERFACE)
  target_link_libraries(ondrel_openssl INTERFACE OpenSSL::SSL OpenSSL::Crypto)
  # The API of the Windows builds, whose OpenSSL has no deprecated calls: code that builds
  # here builds there.
  target_compile_definitions(ondrel_openssl INTERFACE OPENSSL_API_COMPAT=30000 OPENSSL_NO_DEPRECATED)
  return()
endif()

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(_ondrel_openssl_arch x86_64)
else()
  set(_ondrel_openssl_arch i686)
endif()
if(DEFINED ENV{ONDREL_OPENSSL_CACHE} AND NOT "$ENV{ONDREL_OPENSSL_CACHE}" STREQUAL "")
  set(_ondrel_openssl_cache "$ENV{ONDREL_OPENSSL_CACHE}")
else()
  set(_ondrel_openssl_cache /var/cache/ondrel/openssl)
endif()
set(ONDREL_OPENSSL_DIR "" CACHE PATH
    "OpenSSL for this Windows build, a folder with include/, lib/libssl.a, lib/libcrypto.a, LICENSE.txt and complete (default: tools/build-openssl's build for this checkout's configuration)")
if(ONDREL_OPENSSL_DIR)
  set(_ondrel_openssl_root ${ONDREL_OPENSSL_DIR})
else()
  # The tool's cache keeps one build per configuration: this checkout's is named by the id of
  # its options, so the build follows when they change.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tools/build-openssl)
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/tools/build-openssl --id
                  OUTPUT_VARIABLE _ondrel_openssl_id OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE _status)
  if(NOT _status EQUAL 0 OR NOT _ondrel_openssl_id MATCHES "^[0-9a-f]+$")
    message(FATAL_ERROR "tools/build-openssl --id failed: ${_ondrel_openssl_id}")
  endif()
  set(_ondrel_openssl_root ${_ondrel_openssl_cache}/${_ondrel_openssl_arch}-${_ondrel_openssl_id})
endif()

# A folder counts only when the tool finished it (it writes "complete" last).
foreach(_file complete LICENSE.txt include/openssl/ssl.h lib/libssl.a lib/libcrypto.a)
  if(NOT EXISTS ${_ondrel_openssl_root}/${_file})
    message(FATAL_ERROR "OpenSSL for ${_ondrel_openssl_arch} is not built: ${_ondrel_openssl_root}/${_file} "
      "is missing. Run tools/build-openssl ${_ondrel_openssl_arch} (tools/build-all does), or point "
      "the environment's ONDREL_OPENSSL_CACHE (the tool's cache) or -DONDREL_OPENSSL_DIR (one build) at it.")
  endif()
endforeach()

# libssl needs libcrypto, and libcrypto these system libraries: Winsock (sockets), crypt32
# (certificate stores), advapi32 (the system's random source, the event log of fatal errors),
# user32 (the window station test and message box of fatal errors), gdi32 (named by OpenSSL's
# own mingw configuration). Given as the imported libraries' own dependencies, they follow
# them on every link line, whatever the linking target named before.
add_library(ondrel_openssl_crypto STATIC IMPORTED)
set_target_properties(ondrel_openssl_crypto PROPERTIES
  IMPORTED_LOCATION ${_ondrel_openssl_root}/lib/libcrypto.a
  INTERFACE_LINK_LIBRARIES "ws2_32;crypt32;advapi32;user32;gdi32")
add_library(ondrel_openssl_ssl STATIC IMPORTED)
set_target_properties(ondrel_openssl_ssl PROPERTIES
  IMPORTED_LOCATION ${_ondrel_openssl_root}/lib/libssl.a
  INTERFACE_LINK_LIBRARIES ondrel_openssl_crypto)
add_library(ondrel_openssl INTERFACE)
target_include_directories(ondrel_openssl SYSTEM INTERFACE ${_ondrel_openssl_root}/include)
target_link_libraries(ondrel_openssl INTERFACE ondrel_openssl_ssl)
# OpenSSL was built with a 64-bit time_t on i686 too (tools/build-openssl): its headers must
# be read the same way by the code that calls it.
target_compile_definitions(ondrel_openssl INTERFACE __MINGW_USE_VC2005_COMPAT)
# The licence text that goes into the Windows packages beside the binaries linked with it (kept
# in the cache for the package test).
set(ONDREL_OPENSSL_LICENSE ${_ondrel_openssl_root}/LICENSE.txt CACHE INTERNAL "")
