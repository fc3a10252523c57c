# Converts a text kept in the tree (UTF-8, LF) into the form the host's users open on Windows:
# Shift_JIS (code page 932) with CR LF line ends.
#   cmake -DINPUT=FILE -DOUTPUT=FILE -P sjis-crlf.cmake
file(READ ${INPUT} text)
if(text MATCHES "\r")
  message(FATAL_ERROR "${INPUT}: keep the source with LF line ends")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT}.utf8 "${text}")
execute_process(COMMAND iconv -f UTF-8 -t CP932 ${OUTPUT}.utf8
                OUTPUT_FILE ${OUTPUT}.tmp RESULT_VARIABLE status ERROR_VARIABLE error)
file(REMOVE ${OUTPUT}.utf8)
if(NOT status EQUAL 0)
  file(REMOVE ${OUTPUT}.tmp)
  message(FATAL_ERROR "${INPUT}: not convertible to code page 932: ${error}")
endif()
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
