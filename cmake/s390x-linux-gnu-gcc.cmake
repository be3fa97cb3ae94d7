# Cross-builds for s390x (64-bit IBM Z, big-endian) Linux with g++.
# Usage: cmake -DCMAKE_TOOLCHAIN_FILE=<this file>; the rest is in cross.cmake.
set(cross_triple s390x-linux-gnu)
set(cross_compiler gcc)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
