# The library needs nothing but CMake and a C++17 compiler; the nuvutils tool
# and the test suite need packages of their own (scripts/deps.sh lists and
# installs them). A configure that is not told whether to build a part looks
# for its packages and, when one is missing, leaves the part out with a message
# naming what is missing, so that a machine with only a compiler and CMake
# builds and installs the library. A part asked for on the command line
# (-DNUVUTILS_BUILD_TOOL=ON, -DNUVUTILS_BUILD_TESTS=ON) is built or fails.
# A part left out is looked for again at the next configure, so installing its
# packages brings it in.

# nuvutils_missing_tool_packages(OUT): the tool's packages that are not found.
function(nuvutils_missing_tool_packages out)
  set(missing "")
  find_package(PNG QUIET)
  if(NOT PNG_FOUND)
    list(APPEND missing "libpng (libpng-dev)")
  endif()
  find_package(CLI11 QUIET CONFIG)
  if(NOT CLI11_FOUND)
    list(APPEND missing "CLI11 (libcli11-dev)")
  endif()
  find_package(PkgConfig QUIET)
  if(NOT PKG_CONFIG_FOUND)
    list(APPEND missing "pkg-config (pkg-config)")
  else()
    foreach(module IN ITEMS imagequant:libimagequant-dev vips-cpp:libvips-dev lcms2:libvips-dev
        libtiff-4:libtiff-dev libseccomp:libseccomp-dev)
      string(REPLACE ":" ";" module_and_package "${module}")
      list(GET module_and_package 0 name)
      list(GET module_and_package 1 package)
      pkg_check_modules(NUVUTILS_PROBE_${name} QUIET ${name})
      if(NOT NUVUTILS_PROBE_${name}_FOUND)
        list(APPEND missing "${name} (${package})")
      endif()
    endforeach()
  endif()
  set(${out} "${missing}" PARENT_SCOPE)
endfunction()

# The tool's own option (tools/nuvutils) defaults to ON for a native build; a
# normal variable set here takes its place while the packages are missing.
if(NOT DEFINED NUVUTILS_BUILD_TOOL AND NOT CMAKE_CROSSCOMPILING)
  nuvutils_missing_tool_packages(nuvutils_tool_missing)
  if(nuvutils_tool_missing)
    list(JOIN nuvutils_tool_missing ", " nuvutils_tool_missing)
    message(STATUS "nuvutils tool: left out, missing ${nuvutils_tool_missing}; "
      "scripts/deps.sh lists the packages (-DNUVUTILS_BUILD_TOOL=OFF silences this)")
    set(NUVUTILS_BUILD_TOOL OFF)
  endif()
endif()

if(NOT DEFINED NUVUTILS_BUILD_TESTS)
  if(NOT NUVUTILS_GTEST_SOURCE_DIR)
    find_package(GTest QUIET)
  endif()
  if(GTest_FOUND OR NUVUTILS_GTEST_SOURCE_DIR)
    option(NUVUTILS_BUILD_TESTS "Build the test suite" ON)
  else()
    message(STATUS "test suite: left out, missing GoogleTest (libgtest-dev); "
      "scripts/deps.sh lists the packages (-DNUVUTILS_BUILD_TESTS=OFF silences this)")
    set(NUVUTILS_BUILD_TESTS OFF)
  endif()
endif()
