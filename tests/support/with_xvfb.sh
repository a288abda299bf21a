#!/usr/bin/env bash
# Runs a command on a fresh virtual X server and exits with the command's own status.
#   with_xvfb.sh [-s "Xvfb args"] COMMAND [ARGS...]
# Several suites start servers at once, so a clash over a display number is retried on another
# one; and xvfb-run's own status is not trusted, since it reports a failed clean-up of its
# temporary folder (exit 5) instead of the command's status.
set -u
screen="-screen 0 1920x1080x24"
if [ "${1:-}" = "-s" ]; then
  screen=$2
  shift 2
fi
if ! command -v xvfb-run >/dev/null 2>&1 || ! command -v Xvfb >/dev/null 2>&1; then
  echo "SKIP: no xvfb-run/Xvfb to start an X server (scripts/setup installs xvfb)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for attempt in 1 2 3 4 5; do
  display=$(((RANDOM % 20000) + 200))
  rm -f "$work/status"
  xvfb-run -n "$display" -s "$screen" -e "$work/log" \
    sh -c '"$@"; echo $? >"$0"' "$work/status" "$@"
  if [ -s "$work/status" ]; then
    exit "$(cat "$work/status")"
  fi
  if grep -q "Xvfb failed to start\|Server is already active" "$work/log" 2>/dev/null; then
    echo "Xvfb on :$display did not start (attempt $attempt), trying another display"
    continue
  fi
  echo "xvfb-run ended without running the command:" >&2
  cat "$work/log" >&2 2>/dev/null
  exit 1
done
echo "SKIP: no X server could be started"
exit 77
