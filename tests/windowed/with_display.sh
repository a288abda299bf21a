#!/usr/bin/env bash
# Runs a command with an X display: the one there is, else a virtual one from xvfb-run.
# Exit 77 (skipped) with the reason when neither can be had.
set -u
if [ -n "${DISPLAY:-}" ] && command -v xdpyinfo >/dev/null 2>&1 && xdpyinfo >/dev/null 2>&1; then
  exec "$@"
fi
exec "$(dirname "$0")/../support/with_xvfb.sh" "$@"
