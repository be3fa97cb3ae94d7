# Cross-builds for 64-bit ARM Linux with clang++, which takes its headers,
# libraries and linker from the GNU cross toolchain; tests under qemu-aarch64.
include(${CMAKE_CURRENT_LIST_DIR}/aarch64-linux-gnu-common.cmake)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET aarch64-linux-gnu)
set(CMAKE_CXX_COMPILER_TARGET aarch64-linux-gnu)
