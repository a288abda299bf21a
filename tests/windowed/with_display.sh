#!/usr/bin/env bash
# Runs a command with an X display: the one there is, else a virtual one from xvfb-run.
# Exit 77 (skipped) with the reason when neither can be had.
set -u
if [ -n "${DISPLAY:-}" ] && command -v xdpyinfo >/dev/null 2>&1 && xdpyinfo >/dev/null 2>&1; then
  exec "$@"
fi
if ! command -v xvfb-run >/dev/null 2>&1 || ! command -v Xvfb >/dev/null 2>&1; then
  echo "SKIP: no X display and no xvfb-run/Xvfb to start one (scripts/setup installs xvfb)"
  exit 77
fi
exec xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
