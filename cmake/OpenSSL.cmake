# OpenSSL 3, the one TLS and crypto library of the package (the time plug-in's authenticated
# time). Linux links Debian's libssl3. Code that needs it links the target ondrel_openssl.
if(NOT WIN32)
  find_package(OpenSSL 3 REQUIRED)
  add_library(ondrel_openssl INTERFACE)
  target_link_libraries(ondrel_openssl INTERFACE OpenSSL::SSL OpenSSL::Crypto)
endif()
