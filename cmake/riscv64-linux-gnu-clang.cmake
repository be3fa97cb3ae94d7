# Cross-builds for riscv64 (64-bit RISC-V) Linux with clang++.
# Usage: cmake -DCMAKE_TOOLCHAIN_FILE=<this file>; the rest is in cross.cmake.
set(cross_triple riscv64-linux-gnu)
set(cross_compiler clang)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
