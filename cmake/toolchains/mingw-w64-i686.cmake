# Cross-builds nuvUtils.dll for 32-bit Windows with Debian's mingw-w64
# (packages g++-mingw-w64-i686 and g++-mingw-w64-i686-win32).
set(CMAKE_SYSTEM_PROCESSOR x86)
set(NUVUTILS_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
