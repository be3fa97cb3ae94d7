#!/bin/sh
# Checks what cmake --install puts where, under a staging DESTDIR as
# packagers use, never into the system itself.
# Usage: check_install.sh CMAKE BUILD_DIR WHAT...
#   WHAT is, below the /usr/local prefix, "run:PATH" (an executable file),
#   "page:PATH" (a file that is not empty) or "same:PATH:SOURCE" (an
#   executable file with the bytes of SOURCE).
set -u
cmake=$1
build=$2
shift 2
stage=$(mktemp -d) || exit 1
trap 'rm -rf "$stage"' EXIT

if ! DESTDIR="$stage/root" "$cmake" --install "$build" --prefix /usr/local >"$stage/log" 2>&1; then
    cat "$stage/log" >&2
    exit 1
fi
status=0
for what in "$@"; do
    kind=${what%%:*}
    path=${what#*:}
    source=
    if [ "$kind" = same ]; then
        source=${path#*:}
        path=${path%%:*}
    fi
    installed=$stage/root/usr/local/$path
    case $kind in
        run | same) [ -f "$installed" ] && [ -x "$installed" ] || { echo "no executable $path" >&2; status=1; } ;;
        page) [ -s "$installed" ] || { echo "no $path" >&2; status=1; } ;;
        *) echo "check_install.sh: unknown check $what" >&2; exit 2 ;;
    esac
    if [ -n "$source" ] && [ -f "$installed" ] && ! cmp "$source" "$installed"; then
        echo "the installed $path differs from $source" >&2
        status=1
    fi
done
if [ "$status" -eq 0 ]; then
    echo "installed: $(cd "$stage/root/usr/local" && find . -type f | sort | tr '\n' ' ')"
fi
exit "$status"
