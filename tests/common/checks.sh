# The shell tests' shared helpers, sourced by each: checks counted as they pass or fail, the closing line, and free
# loopback ports. Defines functions and two counters only; it runs nothing and changes no setting of its caller.
# shellcheck shell=bash

passed=0
failed=0

# check WHAT COMMAND...: runs COMMAND and says "ok: WHAT" or "FAILED: WHAT".
check() {
  local what=$1
  shift
  if "$@"; then
    echo "ok: $what"
    passed=$((passed + 1))
  else
    echo "FAILED: $what"
    failed=$((failed + 1))
  fi
}

# The closing line, "N passed, N failed"; its status is 0 when none failed.
summary() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

# free_ports N: N ports free on the loopback, on one line.
free_ports() {
  python3 - "$1" <<'PY'
import socket, sys
sockets = [socket.socket() for _ in range(int(sys.argv[1]))]
for s in sockets:
    s.bind(("127.0.0.1", 0))
print(*(s.getsockname()[1] for s in sockets))
PY
}
