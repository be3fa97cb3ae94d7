# The Debian package of whatever `cmake --install` installs: every program and
# its manual page. `cpack -G DEB` in the build directory writes
# vantrel_VERSION_ARCH.deb for the architecture the build targets.
set(CPACK_PACKAGE_NAME vantrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "memory benchmark: how fast one core writes and reads memory")
set(CPACK_PACKAGE_DESCRIPTION "Block sweeps from cache-sized to memory-sized blocks and the Copy, Scale,
Add and Triad array kernels, over 32-bit integers and doubles, with tools
that record runs with their machine and compare saved runs.")
set(CPACK_PACKAGE_CONTACT "Vantrel developers <vantrel@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_STRIP_FILES ON)

# The Debian name of the target architecture: a cross build packages for the
# machine it targets, not for the one that built it. CMAKE_SYSTEM_PROCESSOR is
# the target's `uname -m` (a cross toolchain file sets it); each pair below is
# that name and Debian's.
foreach(names IN ITEMS x86_64:amd64 AMD64:amd64 amd64:amd64 aarch64:arm64 arm64:arm64 riscv64:riscv64
                      ppc64le:ppc64el s390x:s390x)
  string(REPLACE ":" ";" names ${names})
  list(GET names 0 processor)
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL processor)
    list(GET names 1 CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
  endif()
endforeach()

# Natively, dpkg-shlibdeps (Debian: dpkg-dev) reads the libraries the programs
# link; a cross build has no dpkg database for its target, so it names the ones
# dpkg-shlibdeps gives for the native build.
find_program(VANTREL_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(VANTREL_DPKG_SHLIBDEPS AND NOT CMAKE_CROSSCOMPILING)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 11)")
endif()

include(CPack)
