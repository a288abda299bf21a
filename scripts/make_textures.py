#!/usr/bin/env python3
"""Writes the surface textures, content/textures/*.png: tileable grey detail that multiplies a
material's colour, so one texture serves every shade of grass or tarmac the scenes ask for.

  grass.png    tufts and patches: blades of light and dark over soft clumps
  asphalt.png  fine grain with lighter stones and a few darker patches

Each is drawn from seeded value noise that wraps at the picture's edge, so it repeats without
a seam; the PNGs are written by hand (zlib, no imaging library) and come out byte for byte the
same on every run. Edit this file and run it again.

    scripts/make_textures.py [OUT_DIR]
"""

import math
import os
import random
import struct
import sys
import zlib

SIZE = 256


def write_png(path, size, rows):
    """A greyscale 8-bit PNG from `rows` (lists of 0..255)."""
    raw = b"".join(b"\x00" + bytes(r) for r in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 0, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(png)


def lattice(cells, seed):
    rng = random.Random(seed)
    return [[rng.random() for _ in range(cells)] for _ in range(cells)]


def noise(grid, cells, x, y):
    """Smooth value noise over a wrapping grid of cells; x, y in [0, 1)."""
    fx, fy = x * cells, y * cells
    ix, iy = int(fx), int(fy)
    tx, ty = fx - ix, fy - iy
    tx, ty = tx * tx * (3 - 2 * tx), ty * ty * (3 - 2 * ty)
    a = grid[iy % cells][ix % cells]
    b = grid[iy % cells][(ix + 1) % cells]
    c = grid[(iy + 1) % cells][ix % cells]
    d = grid[(iy + 1) % cells][(ix + 1) % cells]
    return (a * (1 - tx) + b * tx) * (1 - ty) + (c * (1 - tx) + d * tx) * ty


def fbm(layers, x, y):
    total = weight = 0.0
    for grid, cells, w in layers:
        total += w * noise(grid, cells, x, y)
        weight += w
    return total / weight


def layers(seed, octaves):
    return [(lattice(c, seed + i), c, w) for i, (c, w) in enumerate(octaves)]


def grass():
    clumps = layers(11, [(4, 1.0), (8, 0.6), (16, 0.35)])
    blades = layers(21, [(64, 1.0), (128, 0.8)])
    rows = []
    for j in range(SIZE):
        row = []
        for i in range(SIZE):
            x, y = i / SIZE, j / SIZE
            v = 0.80 + 0.16 * fbm(clumps, x, y) + 0.10 * (fbm(blades, x, y) - 0.5)
            row.append(max(0, min(255, round(255 * v))))
        rows.append(row)
    return rows


def asphalt():
    patches = layers(31, [(4, 1.0), (8, 0.5)])
    grain = layers(41, [(128, 1.0), (256, 0.7)])
    rng = random.Random(51)
    stones = {(rng.randrange(SIZE), rng.randrange(SIZE)) for _ in range(900)}
    rows = []
    for j in range(SIZE):
        row = []
        for i in range(SIZE):
            x, y = i / SIZE, j / SIZE
            v = 0.84 + 0.08 * fbm(patches, x, y) + 0.12 * (fbm(grain, x, y) - 0.5)
            if (i, j) in stones:
                v += 0.10
            row.append(max(0, min(255, round(255 * v))))
        rows.append(row)
    return rows


TEXTURES = {"grass.png": grass, "asphalt.png": asphalt}


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "content", "textures")
    os.makedirs(out, exist_ok=True)
    for name, make in TEXTURES.items():
        write_png(os.path.join(out, name), SIZE, make())
        print(os.path.join(out, name))


if __name__ == "__main__":
    main()
