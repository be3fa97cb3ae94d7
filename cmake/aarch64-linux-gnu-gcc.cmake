# Cross-builds for 64-bit ARM Linux with the GNU cross compiler; the tests
# run under qemu-aarch64. Usage: cmake -DCMAKE_TOOLCHAIN_FILE=<this file>.
include(${CMAKE_CURRENT_LIST_DIR}/aarch64-linux-gnu-common.cmake)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
