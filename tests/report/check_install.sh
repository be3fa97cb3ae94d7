#!/bin/sh
# Checks what cmake --install puts where: both programs in bin/ and both
# manual pages in share/man/man1, under a staging DESTDIR as packagers use.
# Usage: check_install.sh CMAKE BUILD_DIR
set -u
cmake=$1
build=$2
stage=$(mktemp -d) || exit 1
trap 'rm -rf "$stage"' EXIT

if ! DESTDIR="$stage" "$cmake" --install "$build" --prefix /usr/local >"$stage.log" 2>&1; then
    cat "$stage.log" >&2
    rm -f "$stage.log"
    exit 1
fi
rm -f "$stage.log"
status=0
for program in vantrel vantrel-report; do
    if [ ! -x "$stage/usr/local/bin/$program" ]; then
        echo "no executable bin/$program" >&2
        status=1
    fi
done
for page in vantrel.1 vantrel-report.1; do
    if [ ! -s "$stage/usr/local/share/man/man1/$page" ]; then
        echo "no share/man/man1/$page" >&2
        status=1
    fi
done
if [ "$status" -eq 0 ]; then
    echo "installed: $(cd "$stage/usr/local" && find . -type f | sort | tr '\n' ' ')"
fi
exit "$status"
