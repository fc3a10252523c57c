# Run by CPack after it wrote a .zip, .tar.gz or .deb: rewrites each package file with
# normalize-package (sorted members, fixed modes and owners, SOURCE_DATE_EPOCH as every time).
find_program(_python python3 REQUIRED)
foreach(_package IN LISTS CPACK_PACKAGE_FILES)
  execute_process(COMMAND ${_python} ${CPACK_ONDREL_SOURCE_DIR}/packaging/normalize-package
                          $ENV{SOURCE_DATE_EPOCH} ${_package}
                  RESULT_VARIABLE _status)
  if(NOT _status EQUAL 0)
    message(FATAL_ERROR "normalize-package failed for ${_package}")
  endif()
endforeach()
