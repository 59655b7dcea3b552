# The part of the mingw-w64 cross builds that both word sizes share; the
# toolchain file of each sets CMAKE_SYSTEM_PROCESSOR and NUVUTILS_MINGW_TRIPLET
# and then includes this one.
#
# The "-win32" compiler variant is chosen on purpose: its C++ runtime uses the
# native Windows thread model and needs no winpthread DLL. The library takes its
# one lock from the Windows API and uses no std::thread or std::mutex there, so
# nothing of the "-posix" variant's thread support is missed, and the DLL depends
# on system DLLs only.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${NUVUTILS_MINGW_TRIPLET}-gcc-win32)
set(CMAKE_CXX_COMPILER ${NUVUTILS_MINGW_TRIPLET}-g++-win32)
set(CMAKE_RC_COMPILER ${NUVUTILS_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${NUVUTILS_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
