# Cross-build for 64-bit Windows with Debian's mingw-w64 (POSIX threads); programs and tests
# run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)  # header-only packages of the build machine

# The C++ runtime (libstdc++, libgcc, winpthread) is linked into every binary, so that a
# module needs nothing beyond the system's DLLs and the host's.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -static)

find_program(VK_WINE NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(VK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VK_WINE})
endif()

# GCC 12's -Wrestrict misfires on libstdc++'s inlined string copies at -O3 (GCC bug 105329).
set(CMAKE_CXX_FLAGS_INIT -Wno-restrict)
