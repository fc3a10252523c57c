# Run by CPack for the .deb after the install components were put, flat as in dist/linux, into
# the plug-in folder of the staging tree: moves what is not a plug-in to where Debian keeps it.
#   <libdir>/ondrel-companion/   lib<name>.so and the <name>.dll links (stay where they are)
#   /usr/bin/pluginhost
#   /usr/share/man/man1/pluginhost.1.gz
#   /usr/share/doc/ondrel-companion/guide.md (with its picture), examples/correct.txt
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
file(COPY ${CPACK_ONDREL_SOURCE_DIR}/docs/guide.md ${CPACK_ONDREL_SOURCE_DIR}/docs/setup-dialog.png
     DESTINATION ${doc})
