#!/bin/sh
# Checks that cmake --install puts vantrel-record beside vantrel, where it
# looks for the vantrel to run, and its manual page with the others.
# Usage: check_install.sh CMAKE BUILD_DIR
set -u
cmake=$1
build=$2
stage=$(mktemp -d) || exit 1
trap 'rm -rf "$stage"' EXIT

if ! DESTDIR="$stage/root" "$cmake" --install "$build" --prefix /usr/local >"$stage/log" 2>&1; then
    cat "$stage/log" >&2
    exit 1
fi
status=0
for program in vantrel vantrel-record; do
    if [ ! -x "$stage/root/usr/local/bin/$program" ]; then
        echo "no executable bin/$program" >&2
        status=1
    fi
done
if [ ! -s "$stage/root/usr/local/share/man/man1/vantrel-record.1" ]; then
    echo "no share/man/man1/vantrel-record.1" >&2
    status=1
fi
[ "$status" -eq 0 ] && echo "vantrel-record installed beside vantrel, with its manual page"
exit "$status"
