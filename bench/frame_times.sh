#!/usr/bin/env bash
# Frame times of the windowed game at 1280x720 under Xvfb (Mesa's software renderer): the
# sample scene and a stress scene of 2,000 lit, shadow-casting objects. Prints the median and
# the 99th percentile of the whole frame and of its parts (update, render submit, present).
#   bench/frame_times.sh [BUILD_DIR] [FRAMES]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
frames=${2:-600}
game="$build/src/app/tycoon-express"
[ -x "$game" ] || { echo "no $game: build first" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The stress scene: a camera over a 40 x 50 grid of boxes, cylinders and spheres on a ground.
mkdir -p "$work/content/scenes"
echo '{"scenes": [{"name": "Stress", "file": "scenes/stress.json"}]}' > "$work/content/build.json"
python3 - "$work/content/scenes/stress.json" <<'PY'
import json, sys
objects = [
    {"id": "cam", "name": "Camera", "tag": "MainCamera", "position": [0, 30, -70], "euler": [25, 0, 0],
     "components": [{"type": "Camera", "far_clip": 600}]},
    {"id": "sun", "name": "Sun", "euler": [50, 30, 0], "components": [{"type": "Light"}]},
    {"id": "ground", "name": "Ground", "scale": [30, 1, 30],
     "components": [{"type": "MeshRenderer", "mesh": "plane", "material": {"color": [0.3, 0.55, 0.3]}}]},
]
meshes = ["box", "cylinder", "sphere", "capsule", "cone", "wedge"]
for i in range(2000):
    x, z = i % 40, i // 40
    objects.append({"id": f"o{i}", "name": f"Thing{i}", "position": [x * 3 - 60, 0.5, z * 3 - 40],
                    "euler": [0, (i * 37) % 360, 0],
                    "components": [{"type": "MeshRenderer", "mesh": meshes[i % len(meshes)],
                                    "material": {"color": [0.4 + (i % 5) * 0.1, 0.4, 0.3 + (i % 3) * 0.2]}}]})
json.dump({"name": "Stress", "objects": objects}, open(sys.argv[1], "w"))
PY

run() {  # name, extra arguments
  local name=$1; shift
  xvfb-run -a -s "-screen 0 1280x720x24" "$game" --window 1280x720 --no-vsync --frame-times \
    --frames "$frames" --data-dir "$work/data" --host none "$@" 2>/dev/null |
    grep '^frame ' > "$work/$name.txt"
  python3 - "$name" "$work/$name.txt" <<'PY'
import sys
name, path = sys.argv[1], sys.argv[2]
rows = [l.split() for l in open(path)]
rows = rows[len(rows) // 10:]  # the first tenth warms up (shaders, first uploads)
cols = {"total": 3, "update": 5, "render": 7, "present": 9}
def pct(v, p):
    v = sorted(v); return v[min(len(v) - 1, int(round(p / 100 * (len(v) - 1))))]
out = [f"{name:7s} frames {len(rows)}"]
for k, c in cols.items():
    v = [float(r[c]) for r in rows]
    out.append(f"{k} median {pct(v, 50):.2f} ms p99 {pct(v, 99):.2f} ms")
print("  ".join(out))
PY
}

run sample --scene Sample
run stress --content "$work/content" --scene Stress
