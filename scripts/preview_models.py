#!/usr/bin/env python3
"""Draws every model of a folder into one PNG contact sheet (flat shading, software z-buffer),
to look at the generated models without the game.

    scripts/preview_models.py content/models /tmp/models.png [NAME ...] [--tile PIXELS]
"""
import json
import math
import os
import struct
import sys
import zlib

TILE = 200  # pixels per model, square
COLUMNS = 6
BACKGROUND = 235
# Seen from the front right, from above.
VIEW_HEADING = math.radians(35)
VIEW_PITCH = math.radians(25)
# The model's largest half-extent fills this share of a tile.
FILL = 0.42


def normalised(v):
    length = math.sqrt(sum(x * x for x in v))
    return tuple(x / length for x in v)


LIGHT = normalised((0.4, 0.8, 0.45))

GL_UNSIGNED_SHORT = 5123


def load_triangles(folder, name):
    """The model's triangles as (a, b, c, rgba) with positions in model space."""
    with open(os.path.join(folder, name + ".gltf"), encoding="utf-8") as f:
        gltf = json.load(f)
    with open(os.path.join(folder, gltf["buffers"][0]["uri"]), "rb") as f:
        data = f.read()

    def accessor(index):
        acc = gltf["accessors"][index]
        offset = gltf["bufferViews"][acc["bufferView"]]["byteOffset"]
        count = acc["count"]
        if acc["type"] == "VEC3":
            return [struct.unpack_from("<3f", data, offset + 12 * k) for k in range(count)]
        fmt = "<H" if acc["componentType"] == GL_UNSIGNED_SHORT else "<I"
        size = struct.calcsize(fmt)
        return [struct.unpack_from(fmt, data, offset + size * k)[0] for k in range(count)]

    triangles = []
    for primitive in gltf["meshes"][0]["primitives"]:
        positions = accessor(primitive["attributes"]["POSITION"])
        indices = accessor(primitive["indices"])
        material = gltf["materials"][primitive["material"]]
        colour = material["pbrMetallicRoughness"]["baseColorFactor"]
        # The baked occlusion (a grey vertex colour), averaged over each triangle.
        tints = accessor(primitive["attributes"]["COLOR_0"]) \
            if "COLOR_0" in primitive["attributes"] else None
        for k in range(0, len(indices), 3):
            a, b, c = (positions[i] for i in indices[k:k + 3])
            tint = [sum(tints[i][j] for i in indices[k:k + 3]) / 3 for j in range(3)] \
                if tints else (1, 1, 1)
            triangles.append((a, b, c, [colour[j] * tint[j] for j in range(3)]))
    return triangles


def projection(triangles):
    """A function from model space to tile pixels (x, y) and depth, framing the model."""
    points = [p for t in triangles for p in t[:3]]
    low = [min(p[k] for p in points) for k in range(3)]
    high = [max(p[k] for p in points) for k in range(3)]
    centre = [(low[k] + high[k]) / 2 for k in range(3)]
    radius = max(high[k] - low[k] for k in range(3)) / 2 or 1
    scale = TILE * FILL / radius
    cos_h, sin_h = math.cos(VIEW_HEADING), math.sin(VIEW_HEADING)
    cos_p, sin_p = math.cos(VIEW_PITCH), math.sin(VIEW_PITCH)

    def project(p):
        x, y, z = (p[k] - centre[k] for k in range(3))
        x, z = x * cos_h - z * sin_h, x * sin_h + z * cos_h
        y, z = y * cos_p - z * sin_p, y * sin_p + z * cos_p
        return (TILE / 2 + x * scale, TILE / 2 - y * scale, -z)

    return project


def shade(a, b, c):
    """Brightness of a face by its angle to the light, either side lit."""
    u = [b[k] - a[k] for k in range(3)]
    v = [c[k] - a[k] for k in range(3)]
    normal = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
    length = math.sqrt(sum(x * x for x in normal)) or 1
    return 0.35 + 0.65 * abs(sum(normal[k] * LIGHT[k] for k in range(3)) / length)


class Sheet:
    def __init__(self, tiles):
        self.width = TILE * min(COLUMNS, tiles)
        self.height = TILE * ((tiles + COLUMNS - 1) // COLUMNS)
        self.pixels = bytearray([BACKGROUND] * (self.width * self.height * 3))
        self.depth = [1e9] * (self.width * self.height)

    def fill_triangle(self, tile, a, b, c, rgb):
        """Fills the projected triangle inside tile number `tile`, nearest first."""
        left, top = (tile % COLUMNS) * TILE, (tile // COLUMNS) * TILE
        x0 = max(int(min(a[0], b[0], c[0])), 0)
        x1 = min(int(max(a[0], b[0], c[0])) + 1, TILE - 1)
        y0 = max(int(min(a[1], b[1], c[1])), 0)
        y1 = min(int(max(a[1], b[1], c[1])) + 1, TILE - 1)
        area = (b[1] - c[1]) * (a[0] - c[0]) + (c[0] - b[0]) * (a[1] - c[1])
        if abs(area) < 1e-9:
            return
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                # Barycentric weights of the pixel.
                wa = ((b[1] - c[1]) * (x - c[0]) + (c[0] - b[0]) * (y - c[1])) / area
                wb = ((c[1] - a[1]) * (x - c[0]) + (a[0] - c[0]) * (y - c[1])) / area
                wc = 1 - wa - wb
                if wa < 0 or wb < 0 or wc < 0:
                    continue
                z = wa * a[2] + wb * b[2] + wc * c[2]
                i = (top + y) * self.width + left + x
                if z < self.depth[i]:
                    self.depth[i] = z
                    self.pixels[i * 3:i * 3 + 3] = rgb

    def png(self):
        row = self.width * 3
        raw = b"".join(b"\0" + bytes(self.pixels[y * row:(y + 1) * row])
                       for y in range(self.height))

        def chunk(kind, body):
            crc = zlib.crc32(kind + body) & 0xFFFFFFFF
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", crc)

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)  # 8-bit RGB
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw))
                + chunk(b"IEND", b""))


def main():
    global TILE
    args = sys.argv[1:]
    if "--tile" in args:
        at = args.index("--tile")
        TILE = int(args[at + 1])
        del args[at:at + 2]
    folder, out, wanted = args[0], args[1], args[2:]
    names = sorted(f[:-len(".gltf")] for f in os.listdir(folder) if f.endswith(".gltf"))
    if wanted:
        names = [n for n in names if n in wanted]
    sheet = Sheet(len(names))
    for tile, name in enumerate(names):
        triangles = load_triangles(folder, name)
        project = projection(triangles)
        for a, b, c, colour in triangles:
            brightness = shade(a, b, c)
            rgb = bytes(min(255, int(colour[k] * brightness * 255)) for k in range(3))
            sheet.fill_triangle(tile, project(a), project(b), project(c), rgb)
    with open(out, "wb") as f:
        f.write(sheet.png())
    print(names)


if __name__ == "__main__":
    main()
