# The one definition of every cross build, included by each toolchain file
# cmake/TRIPLE-COMPILER.cmake after it has set `cross_triple` (the GNU target,
# e.g. riscv64-linux-gnu) and `cross_compiler` (gcc or clang). It says where
# the target's libraries live, which compiler builds for it and which emulator
# runs its programs here; it never sets compile flags.

# The processor as the target's `uname -m` names it, which is also the name of
# its user-mode emulator (qemu-riscv64) and of its prefix variable below.
set(cross_processors
  aarch64-linux-gnu aarch64
  riscv64-linux-gnu riscv64
  powerpc64le-linux-gnu ppc64le
  s390x-linux-gnu s390x)
list(FIND cross_processors "${cross_triple}" cross_index)
if(cross_index LESS 0 OR NOT cross_compiler MATCHES "^(gcc|clang)$")
  message(FATAL_ERROR "No cross build for target '${cross_triple}' with compiler '${cross_compiler}'")
endif()
math(EXPR cross_index "${cross_index} + 1")
list(GET cross_processors ${cross_index} cross_processor)

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${cross_processor})

# The GNU cross toolchain (Debian: g++-TRIPLE) has the target's headers and
# libraries; clang++ builds for the target with them and links with its linker.
if(cross_compiler STREQUAL "gcc")
  set(CMAKE_C_COMPILER ${cross_triple}-gcc)
  set(CMAKE_CXX_COMPILER ${cross_triple}-g++)
else()
  set(CMAKE_C_COMPILER clang)
  set(CMAKE_CXX_COMPILER clang++)
  set(CMAKE_C_COMPILER_TARGET ${cross_triple})
  set(CMAKE_CXX_COMPILER_TARGET ${cross_triple})
endif()
set(cross_sysroot /usr/${cross_triple})

# Libraries built here for the target, such as GoogleTest cross-built by
# tools/build-gtest-cross.sh, live in a prefix of their own, given as
# VANTREL_<PROCESSOR>_PREFIX (VANTREL_RISCV64_PREFIX, VANTREL_PPC64LE_PREFIX);
# by default the one the script installs into.
string(TOUPPER "VANTREL_${cross_processor}_PREFIX" cross_prefix_variable)
if(NOT ${cross_prefix_variable})
  set(${cross_prefix_variable} "$ENV{HOME}/.local/${cross_triple}")
endif()

# Programs (objdump, python) come from the build machine; libraries, headers
# and packages only from the target's directories, so that nothing built for
# the build machine is linked by mistake.
list(APPEND CMAKE_FIND_ROOT_PATH ${cross_sysroot} ${${cross_prefix_variable}})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The tests run the programs under user-mode qemu (Debian: qemu-user), which
# takes the target's dynamic loader and libraries from the sysroot.
find_program(cross_emulator NAMES qemu-${cross_processor} qemu-${cross_processor}-static)
if(cross_emulator)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${cross_emulator} -L ${cross_sysroot})
endif()
