# What both aarch64 cross toolchains share: the target, where its libraries
# live, and the emulator that runs its programs here. Never sets compile flags.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

# The GNU cross toolchain's libraries and headers (Debian: g++-aarch64-linux-gnu).
set(aarch64_sysroot /usr/aarch64-linux-gnu)
# Libraries for the target built here, such as GoogleTest cross-built by
# tools/build-gtest-aarch64.sh, live in a prefix of their own; by default
# the one the script installs into.
if(NOT VANTREL_AARCH64_PREFIX)
  set(VANTREL_AARCH64_PREFIX "$ENV{HOME}/.local/aarch64-linux-gnu")
endif()

# Programs (objdump, python) come from the build machine; libraries, headers
# and packages only from the target's directories, so that nothing built for
# the build machine is linked by mistake.
list(APPEND CMAKE_FIND_ROOT_PATH ${aarch64_sysroot} ${VANTREL_AARCH64_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The tests run the programs under user-mode qemu (Debian: qemu-user), which
# takes the target's dynamic loader and libraries from the sysroot.
find_program(aarch64_emulator NAMES qemu-aarch64 qemu-aarch64-static)
if(aarch64_emulator)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${aarch64_emulator} -L ${aarch64_sysroot})
endif()
