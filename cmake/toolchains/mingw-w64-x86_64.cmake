# Cross-builds nuvUtils.dll for 64-bit Windows with Debian's mingw-w64
# (packages g++-mingw-w64-x86-64 and g++-mingw-w64-x86-64-win32).
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(NUVUTILS_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
