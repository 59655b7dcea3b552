# Cross-builds for 64-bit ARM Linux with Debian's cross compiler (packages
# g++-aarch64-linux-gnu and libc6-dev-arm64-cross). The programs it builds run
# here under qemu-user (package qemu-user), which CMake uses to run tests when
# the emulator below is found; the target's libraries are in /usr/aarch64-linux-gnu.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(NUVUTILS_CROSS_TRIPLET aarch64-linux-gnu)

set(CMAKE_C_COMPILER ${NUVUTILS_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${NUVUTILS_CROSS_TRIPLET}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${NUVUTILS_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(NUVUTILS_QEMU_AARCH64 qemu-aarch64)
if(NUVUTILS_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${NUVUTILS_QEMU_AARCH64} -L /usr/${NUVUTILS_CROSS_TRIPLET})
endif()
