#!/usr/bin/env bash
# The browser build's checks (./scripts/web test runs them after building):
#  - the headless game under Node plays all eight levels from the first scene and matches the
#    native build frame for frame, with a byte-identical progress file;
#  - tests/web/browser_test.mjs in headless chromium.
# Usage: tests/web/run.sh WEB_BUILD_DIR [NATIVE_BUILD_DIR]   (screenshots: TE_WEB_SHOTS)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
web=${1:?usage: run.sh WEB_BUILD_DIR [NATIVE_BUILD_DIR]}
native=${2:-$root/build}
shots=${TE_WEB_SHOTS:-$web/shots}
work=$(mktemp -d "${TMPDIR:-/tmp}/tycoon-web-test.XXXXXX")
server=""
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
export NODE_OPTIONS="--no-experimental-fetch${NODE_OPTIONS:+ $NODE_OPTIONS}"
failed=0

# 1. Node against native: the whole game by the autopilot, offline on both (the leaderboard's
#    sign-in follows the network, which the two see differently).
if [ ! -x "$native/src/app/tycoon-express" ]; then
  echo "web test: no native build in $native (cmake --build $native --target tycoon-express)" >&2
  exit 2
fi
run_game() {  # NAME COMMAND...
  local name=$1; shift
  local t0=$SECONDS
  if ! "$@" --headless --autopilot --offline --data-dir "$work/$name" >"$work/$name.log" 2>&1; then
    echo "FAILED: $name run (status $?), its log's end:"; tail -n 20 "$work/$name.log"; failed=1
  fi
  echo "$name: $((SECONDS - t0)) s"
}
run_game native "$native/src/app/tycoon-express" &
run_game node node "$web/src/app/tycoon-express-node.js" &
wait
levels='Autopilot: level [0-9]* complete.* at frame'
grep -h "$levels" "$work/native.log" | sort -u >"$work/native.levels" || true
grep -h "$levels" "$work/node.log" | sort -u >"$work/node.levels" || true
cat "$work/node.levels"
if [ "$(wc -l <"$work/native.levels")" -ne 8 ]; then
  echo "FAILED: the native build did not win all eight levels"; failed=1
elif ! diff "$work/native.levels" "$work/node.levels"; then
  echo "FAILED: the Node build's levels end at other frames than the native build's"; failed=1
else
  echo "ok: the Node build wins all eight levels at the native build's frames"
fi
if cmp "$work/native/SavedGame.gd" "$work/node/SavedGame.gd"; then
  echo "ok: the progress files are byte for byte the same ($(stat -c %s "$work/node/SavedGame.gd") bytes)"
else
  echo "FAILED: the progress files differ"; failed=1
fi

# 2. The page in chromium, served from a folder of its own on the loopback.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 "$root/scripts/web_serve.py" "$web/web" "$port" 127.0.0.1 >"$work/server.log" 2>&1 &
server=$!
for _ in $(seq 50); do
  python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/index.html')" \
    2>/dev/null && break
  sleep 0.2
done
if ! node "$here/browser_test.mjs" "http://127.0.0.1:$port" "$shots"; then failed=1; fi
echo "screenshots: $shots"
exit $failed
