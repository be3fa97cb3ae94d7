# What the build, the tests and CI need, each thing with the Debian package
# that has it: a command on the PATH, or a file (a path from /, which may hold
# a wildcard: the fuzzer's runtime lies under clang's version). Sourced by
# tools/test.sh and .ci/run, which install what is missing; it runs nothing.
#
# missing_packages LIST... prints the packages of the LIST's things that are
# not there, once each.

# The C++ compiler named by CXX (default c++) and its package.
test_compiler=${CXX:-c++}
case $test_compiler in
  *clang++*) test_compiler_package=clang ;;
  *) test_compiler_package=g++ ;;
esac

# tools/test.sh: the build and the whole test suite.
test_requirements=(
  "$test_compiler:$test_compiler_package"
  "cmake:cmake"
  "make:make"
  "python3:python3"
  "objdump:binutils"
  "xmllint:libxml2-utils"
  "rsvg-convert:librsvg2-bin"
  "groff:groff-base"
  "man:man-db"
  "script:bsdutils"
  "/usr/include/gtest/gtest.h:libgtest-dev"
  "/usr/include/nlohmann/json.hpp:nlohmann-json3-dev"
  "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf:fonts-dejavu-core"
)

# .ci/run, beyond the suite's own needs: both compilers, the fuzzer's
# runtime, the linter and formatter, dpkg-shlibdeps and lintian for the
# packages, the cross toolchains with the emulator and GoogleTest's sources,
# Slurm with munge for the one-node cluster, and Prometheus's node exporter,
# which reads the node check's gauges back.
ci_requirements=(
  "g++:g++"
  "clang++:clang"
  "clang-tidy:clang-tidy"
  "clang-format:clang-format"
  "dpkg-shlibdeps:dpkg-dev"
  "lintian:lintian"
  "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a:libclang-rt-dev"
  "file:file"
  "qemu-riscv64:qemu-user"
  "/usr/src/googletest/CMakeLists.txt:googletest"
  "slurmctld:slurm-wlm"
  "slurmd:slurm-wlm"
  "sbatch:slurm-wlm"
  "munged:munge"
  "prometheus-node-exporter:prometheus-node-exporter"
)
for cross_triple in aarch64-linux-gnu riscv64-linux-gnu powerpc64le-linux-gnu s390x-linux-gnu; do
  ci_requirements+=("$cross_triple-g++:g++-$cross_triple" "$cross_triple-objdump:binutils-$cross_triple")
done
unset cross_triple

missing_packages() {
  local requirement thing package found=()
  for requirement in "$@"; do
    thing=${requirement%:*}
    package=${requirement##*:}
    if [[ $thing == /* ]]; then
      compgen -G "$thing" >/dev/null && continue
    else
      command -v "$thing" >/dev/null 2>&1 && continue
    fi
    [[ " ${found[*]} " == *" $package "* ]] || found+=("$package")
  done
  echo "${found[*]}"
}
