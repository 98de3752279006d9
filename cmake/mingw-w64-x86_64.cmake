# Cross compilation for 64-bit Windows with MinGW-w64 (posix threads), the
# programs linked statically and run through Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_SYSTEM_VERSION 10.0)

set(ZOBRIX_MINGW_TRIPLE x86_64-w64-mingw32)
# The -posix compilers give std::thread and std::mutex (winpthreads); the
# -win32 ones do not.
set(CMAKE_C_COMPILER ${ZOBRIX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZOBRIX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZOBRIX_MINGW_TRIPLE}-windres)

# Headers and libraries come from the MinGW-w64 tree only, programs from the
# build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${ZOBRIX_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows 10 1607 is the oldest system the programs run on.
set(CMAKE_C_FLAGS_INIT "-D_WIN32_WINNT=0x0A00 -DWINVER=0x0A00")
set(CMAKE_CXX_FLAGS_INIT "-D_WIN32_WINNT=0x0A00 -DWINVER=0x0A00")
# Statically linked: an .exe needs no MinGW DLLs beside it, only the system's.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# The programs run through Wine, with a Wine prefix of the build's own so
# that a test run never touches the user's prefix.
find_program(ZOBRIX_WINE wine)
if(ZOBRIX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      ${CMAKE_CURRENT_LIST_DIR}/wine-run ${CMAKE_BINARY_DIR}/wine-prefix ${ZOBRIX_WINE})
endif()
