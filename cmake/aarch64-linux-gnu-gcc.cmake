# Cross-builds for aarch64 (64-bit ARM) Linux with g++.
# Usage: cmake -DCMAKE_TOOLCHAIN_FILE=<this file>; the rest is in cross.cmake.
set(cross_triple aarch64-linux-gnu)
set(cross_compiler gcc)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
