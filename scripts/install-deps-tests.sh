#!/usr/bin/env bash
# Tests of install-deps.sh's lock wait over stand-ins of dpkg-query and apt-get on PATH: a lock held
# for a while is waited for, any other apt failure ends the install at once, and a lock held past
# the timeout gives up with apt's exit code.
set -uo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
FAILURES=0

# fake_apt <mode> <busy calls>: apt-get fails busy times ("lock": with apt's lock message), then succeeds.
fake_apt() {
  rm -rf "$WORK/bin" && mkdir -p "$WORK/bin" && echo 0 > "$WORK/calls"
  printf '#!/bin/sh\necho "deinstall ok config-files"\n' > "$WORK/bin/dpkg-query"
  cat > "$WORK/bin/apt-get" <<FAKE
#!/bin/sh
n=\$((\$(cat "$WORK/calls") + 1)); echo \$n > "$WORK/calls"
if [ "\$n" -le $2 ]; then
  if [ "$1" = lock ]; then
    echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)" >&2
  else
    echo "E: Unable to locate package libnothing-dev" >&2
  fi
  exit 100
fi
exit 0
FAKE
  chmod +x "$WORK/bin/dpkg-query" "$WORK/bin/apt-get"
}

# expect <name> <exit code> <apt calls or -> <pattern in output or -> <timeout>
expect() {
  local status=0 output
  output="$(PATH="$WORK/bin:$PATH" VZ_APT_LOCK_TIMEOUT="$5" "$ROOT/scripts/install-deps.sh" 2>&1)" || status=$?
  local calls
  calls="$(cat "$WORK/calls")"
  if [ "$status" -ne "$2" ] || { [ "$3" != - ] && [ "$calls" -ne "$3" ]; } || { [ "$4" != - ] && ! grep -q "$4" <<< "$output"; }; then
    echo "FAILED: $1 (exit $status, $calls apt calls)"
    echo "$output"
    FAILURES=$((FAILURES + 1))
  else
    echo "passed: $1"
  fi
}

fake_apt lock 2
expect "a lock held for two tries is waited for" 0 4 "waiting for the package manager's lock" 60
fake_apt other 1
expect "another failure ends the install at once" 100 1 "Unable to locate package" 60
fake_apt lock 1000
# How many tries fit into the second depends on the machine's pace.
expect "a lock held past the timeout gives up" 100 - "still held after 1 s" 1
exit $((FAILURES > 0))
