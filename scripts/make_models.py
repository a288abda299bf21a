#!/usr/bin/env python3
"""Writes the game's low-poly models as glTF 2.0 (.gltf + .bin) into content/models/.

Every model is built here from boxes, cylinders, cones, prisms and low spheres with flat
colours; nothing is imported. Run it again after changing a recipe; the output is
byte-for-byte the same for the same recipes, so the checked-in files only change when a
recipe does.

Conventions of every model: metres, y up, the front faces +z, the model is symmetric
left-right (so a loader that mirrors x to change handedness shows the same thing), the
origin sits on the ground under the model's centre (cars, people, buildings, trees) or at the
part's pivot (propeller, control surfaces, yoke).

    scripts/make_models.py [OUT_DIR]      # default: content/models next to this script
"""

import json
import math
import os
import struct
import sys

# --- colours (linear-ish RGB, 0..1)
PAINT_RED = (0.78, 0.12, 0.10)
PAINT_BLUE = (0.12, 0.28, 0.70)
PAINT_WHITE = (0.92, 0.92, 0.90)
PAINT_BLACK = (0.08, 0.08, 0.09)
GLASS = (0.35, 0.55, 0.70)
TYRE = (0.06, 0.06, 0.06)
RIM = (0.70, 0.70, 0.72)
LAMP = (0.98, 0.92, 0.60)
TAIL = (0.85, 0.05, 0.05)
SKIN = (0.87, 0.68, 0.52)
HAIR = (0.12, 0.08, 0.05)
SUIT = (0.10, 0.10, 0.16)
SHIRT = (0.95, 0.95, 0.95)
TIE = (0.70, 0.08, 0.10)
JEANS = (0.18, 0.26, 0.48)
SHOE = (0.15, 0.10, 0.06)
CONCRETE = (0.72, 0.72, 0.70)
BRICK = (0.62, 0.30, 0.22)
WINDOW = (0.30, 0.45, 0.60)
ROOF = (0.35, 0.20, 0.16)
BARK = (0.40, 0.26, 0.14)
LEAF = (0.20, 0.50, 0.18)
LEAF_DARK = (0.12, 0.36, 0.14)
ASPHALT = (0.18, 0.18, 0.19)
MARKING = (0.95, 0.95, 0.92)
LEATHER = (0.42, 0.24, 0.10)
CANVAS = (0.20, 0.38, 0.22)
STEEL = (0.65, 0.66, 0.70)
GOLD = (0.85, 0.68, 0.20)
CHECKER = (0.95, 0.80, 0.10)


class Mesh:
    """Flat-shaded triangles grouped by colour."""

    def __init__(self):
        self.groups = {}  # colour -> ([positions], [normals], [indices])

    def _group(self, colour):
        return self.groups.setdefault(colour, ([], [], []))

    def quad(self, colour, a, b, c, d):
        """A planar quad a-b-c-d, counter-clockwise seen from the front."""
        self.poly(colour, [a, b, c, d])

    def poly(self, colour, pts):
        pos, nor, idx = self._group(colour)
        n = _normal(pts[0], pts[1], pts[2])
        base = len(pos)
        for p in pts:
            pos.append(tuple(float(v) for v in p))
            nor.append(n)
        for i in range(1, len(pts) - 1):
            idx.extend((base, base + i, base + i + 1))

    def box(self, colour, centre, size):
        cx, cy, cz = centre
        hx, hy, hz = size[0] / 2, size[1] / 2, size[2] / 2
        x0, x1, y0, y1, z0, z1 = cx - hx, cx + hx, cy - hy, cy + hy, cz - hz, cz + hz
        self.quad(colour, (x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1))  # +z
        self.quad(colour, (x1, y0, z0), (x0, y0, z0), (x0, y1, z0), (x1, y1, z0))  # -z
        self.quad(colour, (x1, y0, z1), (x1, y0, z0), (x1, y1, z0), (x1, y1, z1))  # +x
        self.quad(colour, (x0, y0, z0), (x0, y0, z1), (x0, y1, z1), (x0, y1, z0))  # -x
        self.quad(colour, (x0, y1, z1), (x1, y1, z1), (x1, y1, z0), (x0, y1, z0))  # +y
        self.quad(colour, (x0, y0, z0), (x1, y0, z0), (x1, y0, z1), (x0, y0, z1))  # -y

    def cylinder(self, colour, centre, radius, length, axis="y", segments=10, radius2=None):
        """A cylinder (or a cone frustum when radius2 differs) along an axis."""
        r2 = radius if radius2 is None else radius2
        ring0, ring1 = [], []
        for i in range(segments):
            a = 2 * math.pi * i / segments
            u, v = math.cos(a), math.sin(a)
            ring0.append(_axis_point(centre, axis, -length / 2, u * radius, v * radius))
            ring1.append(_axis_point(centre, axis, length / 2, u * r2, v * r2))
        for i in range(segments):
            j = (i + 1) % segments
            if r2 > 0:
                self.quad(colour, ring0[i], ring0[j], ring1[j], ring1[i])
            else:
                self.poly(colour, [ring0[i], ring0[j], ring1[i]])
        self.poly(colour, list(reversed(ring0)))
        if r2 > 0:
            self.poly(colour, ring1)

    def cone(self, colour, base_centre, radius, height, segments=8):
        c = (base_centre[0], base_centre[1] + height / 2, base_centre[2])
        self.cylinder(colour, c, radius, height, "y", segments, 0.0)

    def prism_roof(self, colour, centre, size):
        """A gable roof: ridge along z, base size (x, height, z), base at centre's y."""
        cx, cy, cz = centre
        hx, h, hz = size[0] / 2, size[1], size[2] / 2
        a, b = (cx - hx, cy, cz + hz), (cx + hx, cy, cz + hz)
        c, d = (cx + hx, cy, cz - hz), (cx - hx, cy, cz - hz)
        rf, rb = (cx, cy + h, cz + hz), (cx, cy + h, cz - hz)
        self.poly(colour, [a, b, rf])
        self.poly(colour, [c, d, rb])
        self.quad(colour, b, c, rb, rf)
        self.quad(colour, d, a, rf, rb)

    def sphere(self, colour, centre, radius, rings=5, segments=8):
        cx, cy, cz = centre

        def p(ri, si):
            t = math.pi * ri / rings
            a = 2 * math.pi * si / segments
            return (cx + radius * math.sin(t) * math.cos(a), cy + radius * math.cos(t),
                    cz + radius * math.sin(t) * math.sin(a))

        for ri in range(rings):
            for si in range(segments):
                a, b = p(ri, si), p(ri, si + 1)
                c, d = p(ri + 1, si + 1), p(ri + 1, si)
                if ri == 0:
                    self.poly(colour, [a, c, d])
                elif ri == rings - 1:
                    self.poly(colour, [a, b, d])
                else:
                    self.quad(colour, a, b, c, d)


def _sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def _normal(a, b, c):
    u, v = _sub(b, a), _sub(c, a)
    n = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
    length = math.sqrt(n[0] ** 2 + n[1] ** 2 + n[2] ** 2) or 1.0
    return (n[0] / length, n[1] / length, n[2] / length)


def _axis_point(centre, axis, along, u, v):
    cx, cy, cz = centre
    if axis == "y":
        return (cx + u, cy + along, cz - v)
    if axis == "x":
        return (cx + along, cy + u, cz + v)
    return (cx + v, cy + u, cz + along)  # z


# --- recipes


def car(paint, stretch=1.0, roof_rack=False):
    m = Mesh()
    length = 4.2 * stretch
    m.box(paint, (0, 0.65, 0), (1.8, 0.6, length))  # lower body
    m.box(paint, (0, 1.18, -0.25 * stretch), (1.6, 0.5, 2.1 * stretch))  # cabin
    m.box(GLASS, (0, 1.18, 0.83 * stretch), (1.45, 0.42, 0.04))  # windscreen
    m.box(GLASS, (0, 1.18, -1.32 * stretch), (1.45, 0.40, 0.04))  # rear window
    for sx in (-1, 1):
        m.box(GLASS, (sx * 0.81, 1.2, -0.25 * stretch), (0.02, 0.36, 1.8 * stretch))
        m.box(LAMP, (sx * 0.6, 0.72, length / 2 + 0.01), (0.35, 0.16, 0.02))
        m.box(TAIL, (sx * 0.6, 0.72, -length / 2 - 0.01), (0.35, 0.16, 0.02))
        for sz in (-1, 1):
            c = (sx * 0.88, 0.36, sz * 1.35 * stretch)
            m.cylinder(TYRE, c, 0.36, 0.26, "x", 12)
            m.cylinder(RIM, (c[0] + sx * 0.135, c[1], c[2]), 0.2, 0.02, "x", 8)
    m.box(PAINT_BLACK, (0, 0.42, length / 2 + 0.02), (1.7, 0.14, 0.05))  # bumpers
    m.box(PAINT_BLACK, (0, 0.42, -length / 2 - 0.02), (1.7, 0.14, 0.05))
    if roof_rack:
        m.box(STEEL, (0, 1.47, -0.25 * stretch), (1.3, 0.06, 1.6 * stretch))
    return m


def person(top, legs, tie=None, hat=None):
    m = Mesh()
    for sx in (-1, 1):
        m.box(legs, (sx * 0.12, 0.45, 0), (0.18, 0.9, 0.22))  # legs
        m.box(SHOE, (sx * 0.12, 0.05, 0.04), (0.2, 0.1, 0.3))
        m.box(top, (sx * 0.3, 1.2, 0), (0.12, 0.6, 0.16))  # arms
        m.box(SKIN, (sx * 0.3, 0.85, 0), (0.1, 0.12, 0.12))  # hands
    m.box(top, (0, 1.22, 0), (0.48, 0.66, 0.26))  # torso
    if tie:
        m.box(SHIRT, (0, 1.38, 0.131), (0.16, 0.3, 0.01))
        m.box(tie, (0, 1.3, 0.14), (0.05, 0.36, 0.01))
    m.box(SKIN, (0, 1.6, 0), (0.1, 0.1, 0.1))  # neck
    m.sphere(SKIN, (0, 1.77, 0), 0.15)
    m.box(HAIR, (0, 1.9, -0.02), (0.26, 0.06, 0.26))
    if hat:
        m.cylinder(hat, (0, 1.96, 0), 0.22, 0.02, "y", 10)
        m.cylinder(hat, (0, 2.03, 0), 0.14, 0.14, "y", 10)
    for sx in (-1, 1):
        m.box(PAINT_BLACK, (sx * 0.06, 1.8, 0.14), (0.04, 0.03, 0.02))  # eyes
    return m


def driver():
    """Seated figure: torso, head and arms reaching forward; sits inside a car."""
    m = Mesh()
    m.box(SHIRT, (0, 0.3, 0), (0.42, 0.55, 0.24))
    m.box(SKIN, (0, 0.62, 0), (0.09, 0.08, 0.09))
    m.sphere(SKIN, (0, 0.78, 0), 0.14)
    m.box(HAIR, (0, 0.9, -0.02), (0.24, 0.05, 0.24))
    for sx in (-1, 1):
        m.box(SHIRT, (sx * 0.24, 0.38, 0.18), (0.1, 0.1, 0.4))
    return m


def plane_body():
    m = Mesh()
    m.cylinder(PAINT_WHITE, (0, 0, 0), 1.4, 16.0, "z", 12)  # fuselage
    m.cylinder(PAINT_WHITE, (0, 0, 9.0), 1.4, 2.0, "z", 12, 0.7)  # nose
    m.cylinder(PAINT_WHITE, (0, 0.3, -9.5), 1.4, 3.0, "z", 12, 0.45)  # tail cone
    m.box(PAINT_BLUE, (0, -0.2, 0), (2.86, 0.25, 16.0))  # stripe band
    for sx in (-1, 1):
        m.box(PAINT_WHITE, (sx * 5.5, -0.5, 0.5), (8.5, 0.3, 2.6))  # wings
        m.box(PAINT_BLUE, (sx * 9.6, -0.3, 0.5), (0.2, 0.7, 2.4))  # wing tips
        m.cylinder(STEEL, (sx * 3.8, -1.1, 1.6), 0.45, 2.2, "z", 10)  # engine pods
        m.box(PAINT_WHITE, (sx * 2.2, 0.6, -10.0), (3.0, 0.18, 1.4))  # stabilisers
        for i in range(6):
            m.box(WINDOW, (sx * 1.41, 0.45, 5.2 - i * 1.6), (0.02, 0.35, 0.5))
        m.cylinder(TYRE, (sx * 1.6, -2.1, -0.6), 0.35, 0.3, "x", 10)  # main gear
        m.box(STEEL, (sx * 1.6, -1.6, -0.6), (0.12, 0.9, 0.12))
    m.box(PAINT_WHITE, (0, 2.1, -10.2), (0.2, 3.0, 1.6))  # fin
    m.box(PAINT_BLUE, (0, 3.3, -10.4), (0.22, 0.6, 1.2))
    m.box(GLASS, (0, 0.7, 9.4), (1.3, 0.45, 0.9))  # cockpit glass
    m.cylinder(TYRE, (0, -2.1, 7.2), 0.3, 0.25, "x", 10)  # nose gear
    m.box(STEEL, (0, -1.6, 7.2), (0.1, 0.9, 0.1))
    return m


def propeller():
    """Pivot on the spin axis (z); blades in the x-y plane."""
    m = Mesh()
    m.cylinder(PAINT_BLACK, (0, 0, 0), 0.25, 0.5, "z", 8, 0.05)  # spinner
    m.box(PAINT_BLACK, (0, 0, 0), (3.0, 0.25, 0.06))
    m.box(GOLD, (1.45, 0, 0.04), (0.12, 0.25, 0.02))
    m.box(GOLD, (-1.45, 0, 0.04), (0.12, 0.25, 0.02))
    return m


def control_surface(span, chord, thick=0.1, colour=PAINT_BLUE):
    """Hinged at its leading edge: the pivot is the origin, the surface trails to -z."""
    m = Mesh()
    m.box(colour, (0, 0, -chord / 2), (span, thick, chord))
    return m


def rudder():
    m = Mesh()
    m.box(PAINT_BLUE, (0, 1.2, -0.4), (0.12, 2.4, 0.8))
    return m


def yoke():
    """Cockpit control column with its wheel; pivot at the base."""
    m = Mesh()
    m.box(PAINT_BLACK, (0, 0.35, 0), (0.08, 0.7, 0.08))
    m.box(PAINT_BLACK, (0, 0.72, 0), (0.5, 0.06, 0.06))
    for sx in (-1, 1):
        m.box(PAINT_BLACK, (sx * 0.25, 0.82, 0), (0.06, 0.22, 0.06))
    return m


def office(floors, width, depth, wall):
    m = Mesh()
    h = floors * 3.2
    m.box(wall, (0, h / 2, 0), (width, h, depth))
    for f in range(floors):
        y = 1.7 + f * 3.2
        nx = max(1, int(width // 3))
        nz = max(1, int(depth // 3))
        for i in range(nx):
            x = -width / 2 + (i + 0.5) * width / nx
            m.box(WINDOW, (x, y, depth / 2 + 0.02), (1.4, 1.4, 0.04))
            m.box(WINDOW, (x, y, -depth / 2 - 0.02), (1.4, 1.4, 0.04))
        for i in range(nz):
            z = -depth / 2 + (i + 0.5) * depth / nz
            m.box(WINDOW, (width / 2 + 0.02, y, z), (0.04, 1.4, 1.4))
            m.box(WINDOW, (-width / 2 - 0.02, y, z), (0.04, 1.4, 1.4))
    m.box(CONCRETE, (0, h + 0.25, 0), (width + 0.4, 0.5, depth + 0.4))
    m.box(PAINT_BLACK, (0, 1.2, depth / 2 + 0.03), (2.0, 2.4, 0.05))  # door
    return m


def house():
    m = Mesh()
    m.box(BRICK, (0, 1.6, 0), (7.0, 3.2, 6.0))
    m.prism_roof(ROOF, (0, 3.2, 0), (7.6, 2.2, 6.6))
    m.box(SHOE, (0, 1.1, 3.02), (1.2, 2.2, 0.05))
    for sx in (-1, 1):
        m.box(WINDOW, (sx * 2.2, 1.8, 3.02), (1.2, 1.1, 0.05))
    return m


def hangar():
    m = Mesh()
    m.box(STEEL, (0, 4.0, 0), (30.0, 8.0, 24.0))
    m.prism_roof(CONCRETE, (0, 8.0, 0), (30.6, 3.0, 24.6))
    m.box(PAINT_BLACK, (0, 3.5, 12.02), (22.0, 7.0, 0.05))
    return m


def tower():
    m = Mesh()
    m.cylinder(CONCRETE, (0, 9.0, 0), 1.8, 18.0, "y", 10)
    m.cylinder(GLASS, (0, 19.5, 0), 3.2, 3.0, "y", 10)
    m.cylinder(PAINT_WHITE, (0, 21.3, 0), 3.6, 0.6, "y", 10)
    return m


def tree(kind):
    m = Mesh()
    if kind == "pine":
        m.cylinder(BARK, (0, 0.8, 0), 0.2, 1.6, "y", 6)
        m.cone(LEAF_DARK, (0, 1.2, 0), 1.6, 2.4)
        m.cone(LEAF_DARK, (0, 2.6, 0), 1.2, 2.0)
        m.cone(LEAF_DARK, (0, 3.8, 0), 0.8, 1.6)
    else:
        m.cylinder(BARK, (0, 1.2, 0), 0.22, 2.4, "y", 6)
        m.sphere(LEAF, (0, 3.4, 0), 1.6, 4, 7)
    return m


def runway(length, width):
    """A strip lying on y = 0, centred, running along z."""
    m = Mesh()
    m.box(ASPHALT, (0, 0.02, 0), (width, 0.04, length))
    n = int(length // 30)
    for i in range(n):
        z = -length / 2 + 15 + i * 30
        m.box(MARKING, (0, 0.045, z), (0.8, 0.01, 12.0))  # centre line
    for sx in (-1, 1):
        m.box(MARKING, (sx * (width / 2 - 0.6), 0.045, 0), (0.4, 0.01, length))
        for end in (-1, 1):
            for i in range(4):
                m.box(MARKING, (sx * (2.5 + i * 2.4), 0.045, end * (length / 2 - 12)),
                      (1.2, 0.01, 16.0))
    return m


def suitcase():
    m = Mesh()
    m.box(LEATHER, (0, 0.35, 0), (0.55, 0.6, 0.22))
    m.box(GOLD, (0, 0.36, 0.115), (0.5, 0.03, 0.01))
    m.box(PAINT_BLACK, (0, 0.7, 0), (0.2, 0.05, 0.05))
    for sx in (-1, 1):
        m.box(PAINT_BLACK, (sx * 0.09, 0.675, 0), (0.03, 0.06, 0.04))
        m.box(PAINT_BLACK, (sx * 0.22, 0.03, 0), (0.06, 0.06, 0.06))
    return m


def golf_kit():
    m = Mesh()
    m.cylinder(CANVAS, (0, 0.5, 0), 0.16, 0.95, "y", 10)
    m.cylinder(PAINT_WHITE, (0, 0.98, 0), 0.17, 0.06, "y", 10)
    for i, (dx, dz) in enumerate(((-0.06, 0.04), (0.06, 0.03), (0.0, -0.06))):
        h = 0.3 + 0.05 * i
        m.box(STEEL, (dx, 1.0 + h / 2, dz), (0.02, h, 0.02))
        m.box(STEEL, (dx + 0.03, 1.0 + h, dz), (0.09, 0.04, 0.04))
    m.box(PAINT_BLACK, (0.17, 0.6, 0), (0.02, 0.5, 0.05))  # strap
    return m


def finish_marker():
    """A ring of posts and a floating arrow: what the player drives or walks to."""
    m = Mesh()
    for i in range(8):
        a = 2 * math.pi * i / 8
        m.box(CHECKER, (2.6 * math.cos(a), 0.5, 2.6 * math.sin(a)), (0.25, 1.0, 0.25))
    m.box(CHECKER, (0, 3.3, 0), (0.5, 1.2, 0.5))
    m.cylinder(CHECKER, (0, 2.35, 0), 0.01, 0.7, "y", 8, 0.8)  # arrow head (points down)
    return m


def parking_bay():
    m = Mesh()
    for sx in (-1, 1):
        m.box(MARKING, (sx * 1.6, 0.02, 0), (0.15, 0.02, 5.2))
    m.box(MARKING, (0, 0.02, -2.6), (3.35, 0.02, 0.15))
    m.box(PAINT_BLUE, (0, 0.021, 0), (1.2, 0.02, 1.2))
    return m


def lamp_post():
    m = Mesh()
    m.cylinder(STEEL, (0, 2.5, 0), 0.08, 5.0, "y", 6)
    m.box(STEEL, (0, 5.0, 0.4), (0.12, 0.12, 0.9))
    m.box(LAMP, (0, 4.9, 0.8), (0.3, 0.1, 0.3))
    return m


def explosion():
    m = Mesh()
    m.sphere((1.0, 0.55, 0.1), (0, 1.0, 0), 1.0, 4, 7)
    m.sphere((1.0, 0.85, 0.2), (0.5, 1.5, 0.2), 0.6, 3, 6)
    m.sphere((0.3, 0.3, 0.3), (-0.4, 1.8, -0.2), 0.7, 3, 6)
    return m


MODELS = {
    "car_sedan": lambda: car(PAINT_RED),
    "car_suv": lambda: car(PAINT_BLUE, 1.1, roof_rack=True),
    "vip": lambda: person(SUIT, SUIT, tie=TIE),
    "person": lambda: person((0.85, 0.55, 0.15), JEANS),
    "standing_man": lambda: person((0.30, 0.55, 0.30), (0.35, 0.30, 0.25), hat=(0.55, 0.45, 0.30)),
    "driver": driver,
    "plane_body": plane_body,
    "plane_propeller": propeller,
    "plane_aileron": lambda: control_surface(3.5, 0.6),
    "plane_elevator": lambda: control_surface(2.8, 0.5),
    "plane_rudder": rudder,
    "cockpit_yoke": yoke,
    "building_office": lambda: office(6, 12.0, 10.0, CONCRETE),
    "building_tower": lambda: office(12, 9.0, 9.0, (0.55, 0.60, 0.66)),
    "building_house": house,
    "hangar": hangar,
    "control_tower": tower,
    "tree_pine": lambda: tree("pine"),
    "tree_round": lambda: tree("round"),
    "runway": lambda: runway(600.0, 30.0),
    "suitcase": suitcase,
    "golf_kit": golf_kit,
    "finish_marker": finish_marker,
    "parking_bay": parking_bay,
    "lamp_post": lamp_post,
    "explosion": explosion,
}


def write_gltf(name, mesh, out_dir):
    blob = bytearray()
    views, accessors, primitives, materials = [], [], [], []

    def add_view(data, target):
        while len(blob) % 4:
            blob.append(0)
        views.append({"buffer": 0, "byteOffset": len(blob), "byteLength": len(data),
                      "target": target})
        blob.extend(data)
        return len(views) - 1

    for colour in sorted(mesh.groups):
        pos, nor, idx = mesh.groups[colour]
        pdata = b"".join(struct.pack("<3f", *p) for p in pos)
        ndata = b"".join(struct.pack("<3f", *n) for n in nor)
        big = len(pos) > 65535
        idata = b"".join(struct.pack("<I" if big else "<H", i) for i in idx)
        pv, nv, iv = add_view(pdata, 34962), add_view(ndata, 34962), add_view(idata, 34963)
        # Bounds as the stored 32-bit floats, as the format asks.
        mins = [min(struct.unpack("<f", struct.pack("<f", p[k]))[0] for p in pos) for k in range(3)]
        maxs = [max(struct.unpack("<f", struct.pack("<f", p[k]))[0] for p in pos) for k in range(3)]
        accessors.append({"bufferView": pv, "componentType": 5126, "count": len(pos),
                          "type": "VEC3", "min": mins, "max": maxs})
        accessors.append({"bufferView": nv, "componentType": 5126, "count": len(nor),
                          "type": "VEC3"})
        accessors.append({"bufferView": iv, "componentType": 5125 if big else 5123,
                          "count": len(idx), "type": "SCALAR"})
        materials.append({"name": "c%02x%02x%02x" % tuple(int(round(c * 255)) for c in colour),
                          "pbrMetallicRoughness": {
                              "baseColorFactor": [round(c, 4) for c in colour] + [1.0],
                              "metallicFactor": 0.0, "roughnessFactor": 0.8}})
        a = len(accessors)
        primitives.append({"attributes": {"POSITION": a - 3, "NORMAL": a - 2},
                           "indices": a - 1, "material": len(materials) - 1})

    doc = {
        "asset": {"version": "2.0", "generator": "Tycoon Express scripts/make_models.py"},
        "scene": 0,
        "scenes": [{"nodes": [0]}],
        "nodes": [{"name": name, "mesh": 0}],
        "meshes": [{"name": name, "primitives": primitives}],
        "materials": materials,
        "accessors": accessors,
        "bufferViews": views,
        "buffers": [{"uri": name + ".bin", "byteLength": len(blob)}],
    }
    with open(os.path.join(out_dir, name + ".bin"), "wb") as f:
        f.write(bytes(blob))
    with open(os.path.join(out_dir, name + ".gltf"), "w", encoding="utf-8") as f:
        json.dump(doc, f, indent=1, sort_keys=True)
        f.write("\n")
    return sum(len(g[2]) for g in mesh.groups.values()) // 3


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "content", "models")
    os.makedirs(out_dir, exist_ok=True)
    for name in sorted(MODELS):
        tris = write_gltf(name, MODELS[name](), out_dir)
        print(f"{name}.gltf: {tris} triangles")


if __name__ == "__main__":
    main()
