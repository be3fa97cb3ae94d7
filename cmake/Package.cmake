# The Debian package of whatever `cmake --install` installs: every program and
# its manual page, with what Debian asks of a package added in staging
# (cmake/PackageStaging.cmake). `cpack -G DEB` in the build directory writes
# vantrel_VERSION_ARCH.deb for the architecture the build targets.
set(CPACK_PACKAGE_NAME vantrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "memory benchmark: how fast one core writes and reads memory")
set(CPACK_PACKAGE_DESCRIPTION "Vantrel measures how fast one processor core writes and reads memory.
Its block sweeps write and read blocks of doubling size, from 1 Kb up to
main memory's scale, so that each cache level and main memory show in one
table; its array kernels run Copy, Scale, Add and Triad over arrays far
larger than the caches. Each benchmark exists for 32-bit integers and for
doubles. vantrel-latency measures how long one load waits for its data,
from 1 Kb blocks to main memory, with a chase of dependent loads.

vantrel-record runs the benchmark pinned to one CPU and saves each run with
a description of its machine; vantrel-report compares saved runs in a
table, as CSV or as an SVG chart.")
set(CPACK_PACKAGE_CONTACT "Vantrel developers <vantrel@vantrel.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)

# Compressed manual pages, the copyright (cmake/debian/copyright, the
# license of LICENSE) and the changelog go in as cpack stages the package,
# so that `cmake --install` still installs plain pages alone.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/PackageStaging.cmake)
set(CPACK_VANTREL_DEBIAN_DIR ${PROJECT_SOURCE_DIR}/cmake/debian)
set(CPACK_VANTREL_STRIP ${CMAKE_STRIP})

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
