# What both aarch64 cross toolchains share: the target, where its libraries
# live, and the emulator that runs its programs here. Never sets compile flags.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(aarch64_sysroot /usr/aarch64-linux-gnu)
# Programs (objdump, python) come from the build machine; libraries, headers
# and packages (a cross-built GoogleTest) from the target's directories and
# CMAKE_PREFIX_PATH.
list(APPEND CMAKE_FIND_ROOT_PATH ${aarch64_sysroot})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# A prefix given on the command line (the cross-built GoogleTest) is searched
# as it is, not below the sysroot.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

find_program(aarch64_emulator NAMES qemu-aarch64 qemu-aarch64-static)
if(aarch64_emulator)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${aarch64_emulator} -L ${aarch64_sysroot})
endif()
