# Cross-compiling for 32-bit Windows with the posix-thread mingw-w64 compilers
# (GoogleTest does not build with the win32-thread ones).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER   ${MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  ${MINGW_TRIPLE}-windres)
set(CMAKE_OBJDUMP      ${MINGW_TRIPLE}-objdump CACHE FILEPATH "")
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Binaries import system DLLs only: no libgcc, libstdc++ or winpthread DLL beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
# Tests run under Wine; tests/wine-run starts 32-bit programs with Wine's 32-bit loader, which
# runs natively or, where the kernel runs no 32-bit code, under qemu-i386 (tests/wine-arches
# registers it for a test run). Only where neither can run it has the build no way to run its
# programs: it is built, packaged and checked (exports, imports, package contents) without
# running them.
# Under emulation every program of the build starts and computes several times slower than
# at the machine's own speed, so every time limit of its tests stretches by one factor
# (ONDREL_TIME_FACTOR, see tests/CMakeLists.txt).
execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/../tests/wine-arches runs RESULT_VARIABLE ONDREL_X86_PROBE)
execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/../tests/wine-arches x86 RESULT_VARIABLE ONDREL_X86_NATIVE)
if(ONDREL_X86_PROBE EQUAL 0)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/wine-run)
  if(NOT ONDREL_X86_NATIVE EQUAL 0)
    set(ONDREL_TIME_FACTOR 4)
  endif()
else()
  unset(CMAKE_CROSSCOMPILING_EMULATOR)
endif()
