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
