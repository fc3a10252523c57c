# Release packages made by CPack from the same build that `cmake --install` fills dist/ from.
#
# Install components decide what goes where:
#   deliverables  (the default component) the plug-ins and setup.exe: what a user drops beside
#                 the host
#   pluginhost    the command-line host, and on Linux its manual page (the page is left out of
#                 a plain `cmake --install`, so dist/linux stays as it is)
#   samples       the sample script engine, the sample plug-in and the stand-in pages: never
#                 packaged
#   licence       (Linux) LICENSE and OpenSSL's licence (the Apache License 2.0 as Debian keeps
#                 it) as LICENSE-openssl, for the .tar.gz (left out of a plain `cmake --install`)
#   packagefiles  texts made for the packages only (left out of a plain `cmake --install`):
#                 the read-me, the sample substitution list and (Windows) license.txt and
#                 license-openssl.txt (the licence text of the OpenSSL build linked in), all
#                 Shift_JIS with CR LF, and (Windows) guide.html rendered from docs/guide.ja.md
#
# Packages (into dist/packages/, see tools/make-packages):
#   Windows  ondrel-companion-<version>-windows-x64.zip / -windows-x86.zip: deliverables and
#            packagefiles, flat, exactly what goes beside the host
#   Linux    ondrel-companion-<version>-linux-<arch>.tar.gz: deliverables and pluginhost in one
#            folder, as in dist/linux, with pluginhost.1, LICENSE and LICENSE-openssl
#            ondrel-companion_<version>_<arch>.deb: the same (with a sample correct.txt, the
#            user's guides, copyright and changelog) in a Debian layout made by
#            packaging/deb-layout.cmake
# Which components each generator takes is chosen per generator in
# packaging/CPackProjectConfig.cmake.

# Must come before any install() rule: everything not given a component is a deliverable.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME deliverables)

# Package texts: kept in UTF-8 with LF in the tree, converted for the users' editors
# (the licences are ASCII, so for them the conversion only brings the CR LF line ends).
set(ONDREL_PACKAGE_TEXTS)
set(texts ${PROJECT_SOURCE_DIR}/packaging/readme.txt:readme.txt
          ${PROJECT_SOURCE_DIR}/packaging/correct.txt:correct.txt)
if(WIN32)
  list(APPEND texts ${PROJECT_SOURCE_DIR}/LICENSE:license.txt ${ONDREL_OPENSSL_LICENSE}:license-openssl.txt)
endif()
foreach(pair IN LISTS texts)
  string(REGEX MATCH "^(.*):([^:]*)$" pair ${pair})
  set(source ${CMAKE_MATCH_1})
  set(text ${CMAKE_MATCH_2})
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/${text}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${source}
            -DOUTPUT=${CMAKE_BINARY_DIR}/packaging/${text}
            -P ${PROJECT_SOURCE_DIR}/packaging/sjis-crlf.cmake
    DEPENDS ${source} ${PROJECT_SOURCE_DIR}/packaging/sjis-crlf.cmake
    COMMENT "Converting ${text} to Shift_JIS with CR LF")
  list(APPEND ONDREL_PACKAGE_TEXTS ${CMAKE_BINARY_DIR}/packaging/${text})
endforeach()

if(WIN32)
  # The Japanese guide as one page a Windows user opens with a double click: HTML5 in UTF-8,
  # the picture inline, links between sections as on the repository's pages (gfm identifiers).
  # pandoc is needed when the guide is made (the packages and the full build), not to build the
  # plug-ins: a machine that only builds them (demo/run) goes without it, and the guide's step
  # says what is missing if it is asked for.
  find_program(PANDOC_PROGRAM pandoc)
  if(NOT PANDOC_PROGRAM)
    message(STATUS "pandoc not found: guide.html cannot be made (tools/packages/pkg.list installs it)")
    set(PANDOC_PROGRAM ${CMAKE_COMMAND} -E false)
  endif()
  set(guide ${CMAKE_BINARY_DIR}/packaging/guide.html)
  # pandoc reads its arguments (the Japanese title) in the locale's encoding: a UTF-8 one
  # always, whatever locale the build runs in, or a build under LANG=C garbles the title.
  add_custom_command(OUTPUT ${guide}
    COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 ${PANDOC_PROGRAM} --from=gfm --to=html5 --standalone --self-contained --wrap=none
            --variable=lang:ja "--metadata=pagetitle:Ondrel 用プラグイン 利用者ガイド"
            --resource-path=${PROJECT_SOURCE_DIR}/docs
            --output=${guide} ${PROJECT_SOURCE_DIR}/docs/guide.ja.md
    VERBATIM
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/guide.ja.md ${PROJECT_SOURCE_DIR}/docs/setup-dialog.png
    COMMENT "Rendering docs/guide.ja.md as guide.html")
  list(APPEND ONDREL_PACKAGE_TEXTS ${guide})
endif()

add_custom_target(ondrel_package_texts ALL DEPENDS ${ONDREL_PACKAGE_TEXTS})
if(WIN32)
  install(FILES ${ONDREL_PACKAGE_TEXTS} DESTINATION . COMPONENT packagefiles EXCLUDE_FROM_ALL)
else()
  install(FILES ${CMAKE_BINARY_DIR}/packaging/correct.txt DESTINATION .
          COMPONENT packagefiles EXCLUDE_FROM_ALL)
  # The .tar.gz carries the licences as they are; the .deb has them in its copyright file
  # (OpenSSL's by reference to Debian's copy of the Apache License 2.0, which every Debian
  # system has). The Linux build links Debian's libssl3, whose licence that is.
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . COMPONENT licence EXCLUDE_FROM_ALL)
  install(FILES /usr/share/common-licenses/Apache-2.0 DESTINATION . RENAME LICENSE-openssl
          COMPONENT licence EXCLUDE_FROM_ALL)
endif()

set(CPACK_PACKAGE_NAME ondrel-companion)
set(CPACK_PACKAGE_VENDOR "Ondrel companion developers")
set(CPACK_PACKAGE_CONTACT "Ondrel companion developers <dev@ondrel.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Plug-ins (time, web calculator, translation) and setup tool for the Ondrel host")
# The long description: lines of at most 80 characters, as Debian's tools show them.
set(CPACK_PACKAGE_DESCRIPTION
    "The SAORI/1.0 plug-ins timewell (SNTP time check) and sumfetch (web
calculator), the DICTIONARY/1.0 plug-ins lexferry-ja2en and lexferry-en2ja (web
translation), and pluginhost, a command-line host that loads a plug-in and
prints its answers.")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_SOURCE_DIR}/dist/packages)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/CPackProjectConfig.cmake)
set(CPACK_ONDREL_BUILD_DIR ${CMAKE_BINARY_DIR})
set(CPACK_ONDREL_PROJECT ${PROJECT_NAME})
set(CPACK_ONDREL_SOURCE_DIR ${PROJECT_SOURCE_DIR})
# Packages carry stripped binaries (symbols and debug data stay in the build and in dist/).
set(CPACK_STRIP_FILES ON)

if(WIN32)
  # x64 or x86: the name the packages and their tests use for the Windows build.
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(ONDREL_WINDOWS_ARCH x64)
  else()
    set(ONDREL_WINDOWS_ARCH x86)
  endif()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-windows-${ONDREL_WINDOWS_ARCH})
else()
  set(CPACK_GENERATOR "TGZ;DEB")
  set(CPACK_PACKAGE_FILE_NAME
      ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  if(CMAKE_LIBRARY_ARCHITECTURE)
    set(CPACK_ONDREL_DEB_PLUGIN_DIR /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/ondrel-companion)
  else()
    set(CPACK_ONDREL_DEB_PLUGIN_DIR /usr/lib/ondrel-companion)
  endif()
endif()

include(CPack)
