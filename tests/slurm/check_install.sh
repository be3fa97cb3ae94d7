#!/bin/sh
# Checks that the install puts the Slurm survey recipe under share/vantrel/slurm, executable and unchanged.
# Installs into a temporary directory of its own (DESTDIR), never into the system.
#
# Usage: check_install.sh CMAKE BUILD_DIR RECIPE_SOURCE
set -u
cmake=$1
build=$2
source=$3
stage=$(mktemp -d) || exit 1
trap 'rm -rf "$stage"' EXIT

if ! DESTDIR="$stage" "$cmake" --install "$build" --prefix /usr/local >"$stage/log" 2>&1; then
    cat "$stage/log" >&2
    exit 1
fi
recipe=$stage/usr/local/share/vantrel/slurm/vantrel-survey.sbatch
if [ ! -x "$recipe" ]; then
    echo "no executable share/vantrel/slurm/vantrel-survey.sbatch" >&2
    exit 1
fi
if ! cmp "$source" "$recipe"; then
    echo "the installed recipe differs from $source" >&2
    exit 1
fi
echo "the survey recipe is installed as share/vantrel/slurm/vantrel-survey.sbatch"
