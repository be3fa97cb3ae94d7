# Cross-builds for ppc64le (64-bit POWER, little-endian) Linux with clang++.
# Usage: cmake -DCMAKE_TOOLCHAIN_FILE=<this file>; the rest is in cross.cmake.
set(cross_triple powerpc64le-linux-gnu)
set(cross_compiler clang)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
