# Run by CPack for the .deb after the install components were put, flat as in dist/linux, into
# the plug-in folder of the staging tree: moves what is not a plug-in to where Debian keeps it.
#   <libdir>/ondrel-companion/   lib<name>.so and the <name>.dll links (stay where they are)
#   /usr/bin/pluginhost
#   /usr/share/man/man1/pluginhost.1.gz
#   /usr/share/doc/ondrel-companion/guide.md, guide.ja.md (with their picture),
#       examples/correct.txt, copyright (from LICENSE, naming OpenSSL's licence),
#       changelog.gz (packaging/changelog)
set(root ${CPACK_TEMPORARY_DIRECTORY})
set(plugins ${root}${CPACK_PACKAGING_INSTALL_PREFIX})
set(doc ${root}/usr/share/doc/${CPACK_PACKAGE_NAME})
if(NOT EXISTS ${plugins}/pluginhost)
  message(FATAL_ERROR "deb-layout: no pluginhost in ${plugins}")
endif()

file(MAKE_DIRECTORY ${root}/usr/bin ${root}/usr/share/man/man1 ${doc}/examples)
file(RENAME ${plugins}/pluginhost ${root}/usr/bin/pluginhost)
execute_process(COMMAND gzip -9 -n -c ${plugins}/pluginhost.1
                OUTPUT_FILE ${root}/usr/share/man/man1/pluginhost.1.gz
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "deb-layout: gzip of the manual page failed")
endif()
file(REMOVE ${plugins}/pluginhost.1)
file(RENAME ${plugins}/correct.txt ${doc}/examples/correct.txt)
file(COPY ${CPACK_ONDREL_SOURCE_DIR}/docs/guide.md ${CPACK_ONDREL_SOURCE_DIR}/docs/guide.ja.md
          ${CPACK_ONDREL_SOURCE_DIR}/docs/setup-dialog.png
     DESTINATION ${doc})

# copyright in Debian's machine-readable format: the licence text of LICENSE, after its title
# and copyright line, as the License paragraph's continuation lines (an empty line is " .").
file(READ ${CPACK_ONDREL_SOURCE_DIR}/LICENSE licence)
if(NOT licence MATCHES "^MIT License\n\nCopyright \\(c\\) ([^\n]+)\n\n(.+\n)$")
  message(FATAL_ERROR "deb-layout: LICENSE is not the MIT licence with one copyright line")
endif()
set(holder "${CMAKE_MATCH_1}")
set(body "${CMAKE_MATCH_2}")
string(REPLACE "\n\n" "\n.\n" body "${body}")
string(REGEX REPLACE "\n$" "" body "${body}")
string(REPLACE "\n" "\n " body " ${body}")
# The header names OpenSSL's licence too (the time plug-in uses Debian's libssl3): by the path
# of Debian's own copy of its text, as Debian's policy has it for the common licences.
file(WRITE ${doc}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${CPACK_PACKAGE_NAME}
Upstream-Contact: ${CPACK_PACKAGE_CONTACT}
Comment: The time plug-in uses OpenSSL (Debian's libssl3), which is distributed under
 the Apache License 2.0. On Debian systems the complete text of the Apache License 2.0
 is in /usr/share/common-licenses/Apache-2.0, and OpenSSL's copyright notices are in
 /usr/share/doc/libssl3/copyright.

Files: *
Copyright: ${holder}
License: Expat
${body}
")

# A package without a Debian revision is native: its changelog is changelog.gz, and its top
# entry names the version being packaged.
file(STRINGS ${CPACK_ONDREL_SOURCE_DIR}/packaging/changelog top LIMIT_COUNT 1)
if(NOT top MATCHES "^${CPACK_PACKAGE_NAME} \\(${CPACK_PACKAGE_VERSION}\\) ")
  message(FATAL_ERROR "deb-layout: packaging/changelog does not begin with version ${CPACK_PACKAGE_VERSION}: ${top}")
endif()
execute_process(COMMAND gzip -9 -n -c ${CPACK_ONDREL_SOURCE_DIR}/packaging/changelog
                OUTPUT_FILE ${doc}/changelog.gz
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "deb-layout: gzip of the changelog failed")
endif()

# Modes from the install rules, not from the umask of the build or of the checkout: folders and
# programs 0755, other files 0644 (X keeps the executable bit where the install gave it).
execute_process(COMMAND chmod -R u=rwX,go=rX ${root} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "deb-layout: chmod of the staging tree failed")
endif()
