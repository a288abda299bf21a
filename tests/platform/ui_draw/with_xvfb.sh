#!/usr/bin/env bash
# Runs a command on a fresh virtual X server. Several suites start servers at once on a
# shared machine, so a clash over a display number is retried on another one.
set -u
if ! command -v xvfb-run >/dev/null 2>&1 || ! command -v Xvfb >/dev/null 2>&1; then
  echo "SKIP: no xvfb-run/Xvfb to start an X server (scripts/setup installs xvfb)"
  exit 77
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for attempt in 1 2 3 4 5; do
  display=$(( (RANDOM % 20000) + 200 ))
  xvfb-run -n "$display" -s "-screen 0 2400x1200x24" -e "$log" "$@"
  status=$?
  if [ "$status" -ne 0 ] && grep -q "Xvfb failed to start\|Server is already active" "$log"; then
    echo "Xvfb on :$display did not start (attempt $attempt), trying another display"
    continue
  fi
  exit "$status"
done
echo "SKIP: no X server could be started"
exit 77
