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
    """Triangles grouped by colour, flat-shaded unless a shape gives its own normals.

    Every shape is also kept as an occluder part (its bounding box, a loft one box per
    segment) for the ambient occlusion the writer bakes into the vertex colours.
    """

    def __init__(self, ao_reach=0.5, ground=True):
        self.groups = {}  # colour -> ([positions], [normals], [indices], [part ids])
        self.parts = []  # part id -> [(min, max), ...] boxes that shade other parts
        self.ao_reach = ao_reach  # metres a crease or the ground darkens across
        self.ground = ground  # the model stands on y = 0, which shades its lower faces
        self._part = None

    def _group(self, colour):
        return self.groups.setdefault(colour, ([], [], [], []))

    def _begin(self):
        """A new occluder part; the shapes drawn until the next one belong to it."""
        self.parts.append([])
        self._part = len(self.parts) - 1

    def _occlude(self, pts):
        lo = tuple(min(p[k] for p in pts) for k in range(3))
        hi = tuple(max(p[k] for p in pts) for k in range(3))
        self.parts[self._part].append((lo, hi))

    def quad(self, colour, a, b, c, d):
        """A planar quad a-b-c-d, counter-clockwise seen from the front."""
        self.poly(colour, [a, b, c, d])

    def poly(self, colour, pts, normals=None, inside=None):
        """A planar polygon; a loose one (not inside a shape) is a part of its own. Given a
        point `inside`, it faces away from that point whatever order its corners come in."""
        loose = self._part is None
        if loose:
            self._begin()
        pos, nor, idx, ids = self._group(colour)
        n = _normal(pts[0], pts[1], pts[2])
        if inside is not None and sum(n[k] * (pts[0][k] - inside[k]) for k in range(3)) < 0:
            pts, n = list(reversed(pts)), (-n[0], -n[1], -n[2])
            normals = list(reversed(normals)) if normals else None
        base = len(pos)
        for k, p in enumerate(pts):
            pos.append(tuple(float(v) for v in p))
            nor.append(normals[k] if normals else n)
            ids.append(self._part)
        for i in range(1, len(pts) - 1):
            idx.extend((base, base + i, base + i + 1))
        if loose:
            self._occlude(pts)
            self._part = None

    def shape(self, draw, boxes=None):
        """Draws one occluder part: `draw()` adds its faces; `boxes` (default: the bounds
        of what was drawn) shade the other parts."""
        self._begin()
        counts = {c: len(g[0]) for c, g in self.groups.items()}
        draw()
        if boxes is None:
            pts = [p for c, g in self.groups.items() for p in g[0][counts.get(c, 0):]]
            self._occlude(pts)
        else:
            self.parts[self._part].extend(boxes)
        self._part = None

    def box(self, colour, centre, size):
        cx, cy, cz = centre
        hx, hy, hz = size[0] / 2, size[1] / 2, size[2] / 2
        x0, x1, y0, y1, z0, z1 = cx - hx, cx + hx, cy - hy, cy + hy, cz - hz, cz + hz

        def draw():
            self.quad(colour, (x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1))  # +z
            self.quad(colour, (x1, y0, z0), (x0, y0, z0), (x0, y1, z0), (x1, y1, z0))  # -z
            self.quad(colour, (x1, y0, z1), (x1, y0, z0), (x1, y1, z0), (x1, y1, z1))  # +x
            self.quad(colour, (x0, y0, z0), (x0, y0, z1), (x0, y1, z1), (x0, y1, z0))  # -x
            self.quad(colour, (x0, y1, z1), (x1, y1, z1), (x1, y1, z0), (x0, y1, z0))  # +y
            self.quad(colour, (x0, y0, z0), (x1, y0, z0), (x1, y0, z1), (x0, y0, z1))  # -y

        self.shape(draw)

    def cylinder(self, colour, centre, radius, length, axis="y", segments=10, radius2=None,
                 smooth=False):
        """A cylinder (or a cone frustum when radius2 differs) along an axis; `smooth`
        rounds its side's shading."""
        r2 = radius if radius2 is None else radius2
        ring0, ring1, rim = [], [], []
        for i in range(segments):
            a = 2 * math.pi * i / segments
            u, v = math.cos(a), math.sin(a)
            ring0.append(_axis_point(centre, axis, -length / 2, u * radius, v * radius))
            ring1.append(_axis_point(centre, axis, length / 2, u * r2, v * r2))
            slope = (radius - r2) / length
            rim.append(_unit(_axis_point((0, 0, 0), axis, slope, u, v)))

        def draw():
            for i in range(segments):
                j = (i + 1) % segments
                ns = [rim[i], rim[j], rim[j], rim[i]] if smooth else None
                if r2 > 0:
                    self.poly(colour, [ring0[i], ring0[j], ring1[j], ring1[i]], ns, centre)
                else:
                    self.poly(colour, [ring0[i], ring0[j], ring1[i]], ns and ns[:3], centre)
            self.poly(colour, ring0, inside=centre)
            if r2 > 0:
                self.poly(colour, ring1, inside=centre)

        self.shape(draw)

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

        def draw():
            self.poly(colour, [a, b, rf])
            self.poly(colour, [c, d, rb])
            self.quad(colour, b, c, rb, rf)
            self.quad(colour, d, a, rf, rb)

        self.shape(draw)

    def sphere(self, colour, centre, radius, rings=5, segments=8, smooth=False,
               scale=(1.0, 1.0, 1.0)):
        cx, cy, cz = centre

        def unit(ri, si):
            t = math.pi * ri / rings
            a = 2 * math.pi * si / segments
            return (math.sin(t) * math.cos(a), math.cos(t), math.sin(t) * math.sin(a))

        def p(ri, si):
            u = unit(ri, si)
            return (cx + radius * scale[0] * u[0], cy + radius * scale[1] * u[1],
                    cz + radius * scale[2] * u[2])

        def n(ri, si):
            u = unit(ri, si)
            return _unit((u[0] / scale[0], u[1] / scale[1], u[2] / scale[2]))

        def draw():
            for ri in range(rings):
                for si in range(segments):
                    corners = [(ri, si), (ri, si + 1), (ri + 1, si + 1), (ri + 1, si)]
                    if ri == 0:
                        corners = [corners[0], corners[2], corners[3]]
                    elif ri == rings - 1:
                        corners = [corners[0], corners[1], corners[3]]
                    self.poly(colour, [p(*c) for c in corners],
                              [n(*c) for c in corners] if smooth else None)

        self.shape(draw)

    def loft(self, colour_of, sections, boxes=True, upright=False):
        """A body swept along z through chamfered cross-sections, symmetric in x.

        Each section is (z, bottom y, top y, half-width at the bottom, half-width at the
        top, chamfer). `colour_of(segment, strip)` colours the faces between sections
        segment and segment + 1; strips run round the section from the bottom (0) over
        the right side (2), the top (4) and the left side (6); segment -1 is the back cap
        and len(sections) - 1 the front one. With `boxes` each segment shades other parts.
        `upright` sweeps it up y instead: a section is then (y, back z, front z, half-width
        at the back, at the front, chamfer) and segment -1 the bottom cap.
        """
        def put(pts):
            return [(p[0], p[2], p[1]) for p in reversed(pts)] if upright else pts

        rings = []
        for z, y0, y1, hb, ht, c in sections:
            c = min(c, (y1 - y0) * 0.45, hb * 0.45, ht * 0.45)  # a low section stays convex
            rings.append([(-hb + c, y0, z), (hb - c, y0, z), (hb, y0 + c, z), (ht, y1 - c, z),
                          (ht - c, y1, z), (-ht + c, y1, z), (-ht, y1 - c, z),
                          (-hb, y0 + c, z)])
        seg_boxes = []
        # A point inside each segment: every face turns away from it.
        middle = [put([tuple(sum(p[k] for p in r0 + r1) / 16 for k in range(3))])[0]
                  for r0, r1 in zip(rings, rings[1:])]

        def draw():
            for s in range(len(rings) - 1):
                r0, r1 = rings[s], rings[s + 1]
                for k in range(8):
                    j = (k + 1) % 8
                    quad = [r0[k], r0[j], r1[j], r1[k]]
                    if _area(quad) > 1e-9:
                        self.poly(colour_of(s, k), put(quad), inside=middle[s])
                seg_boxes.append(_bounds(put(r0 + r1)))
            self.poly(colour_of(-1, 0), put(rings[0]), inside=middle[0])
            self.poly(colour_of(len(rings) - 1, 0), put(rings[-1]), inside=middle[-1])

        self.shape(draw, seg_boxes if boxes else [])

    def lathe(self, colour_of, profile, segments=12, centre=(0.0, 0.0, 0.0), squash=1.0):
        """A round body along z, smooth-shaded: `profile` lists (z, radius) from the back
        to the front, a radius of 0 closing an end, a third number lifting that ring's
        centre; `squash` scales its height (y).
        `colour_of(ring, i)` colours the faces between profile points ring and ring + 1."""
        cx, cy, cz = centre
        lift = {p[0]: (p[2] if len(p) > 2 else 0.0) for p in profile}
        profile = [(p[0], p[1]) for p in profile]

        def point(z, r, a):
            return (cx + r * math.cos(a), cy + lift[z] + r * squash * math.sin(a), cz + z)

        def normal(k, a):
            # The profile's slope at point k tilts the ring's normals forwards or back.
            z0, r0 = profile[max(k - 1, 0)]
            z1, r1 = profile[min(k + 1, len(profile) - 1)]
            slope = (r0 - r1) / ((z1 - z0) or 1.0)
            return _unit((math.cos(a), math.sin(a) / squash, slope))

        boxes = []

        def draw():
            for k in range(len(profile) - 1):
                (z0, r0), (z1, r1) = profile[k], profile[k + 1]
                pts = []
                for i in range(segments):
                    a0 = 2 * math.pi * i / segments
                    a1 = 2 * math.pi * (i + 1) / segments
                    quad = [point(z0, r0, a1), point(z0, r0, a0), point(z1, r1, a0),
                            point(z1, r1, a1)]
                    ns = [normal(k, a1), normal(k, a0), normal(k + 1, a0), normal(k + 1, a1)]
                    if r0 == 0:
                        quad, ns = quad[1:], ns[1:]
                    elif r1 == 0:
                        quad, ns = quad[:3], ns[:3]
                    axis = (cx, cy + (lift[z0] + lift[z1]) / 2, cz + (z0 + z1) / 2)
                    self.poly(colour_of(k, i), quad, ns, axis)
                    pts.extend(quad)
                # Each band shades others by the box inside its narrower ring.
                r = min(r0, r1) * 0.7071
                if r > 0:
                    y = cy + (lift[z0] + lift[z1]) / 2
                    boxes.append(((cx - r, y - r * squash, cz + z0),
                                  (cx + r, y + r * squash, cz + z1)))
            for end, (z, r), (zn, _rn) in ((0, profile[0], profile[1]),
                                           (1, profile[-1], profile[-2])):
                if r > 0:
                    ring = [point(z, r, 2 * math.pi * i / segments) for i in range(segments)]
                    self.poly(colour_of(-1 if end == 0 else len(profile) - 1, 0), ring,
                              inside=(cx, cy + lift[zn], cz + zn))

        self.shape(draw, boxes)

    def slab(self, colour, bottom, top, colour_of_side=None):
        """A solid between two outlines with as many corners, corner i of one facing corner i
        of the other (a wing, a fin, a pediment); it faces outwards whichever way round the
        outlines run."""
        n = _normal(top[0], top[1], top[2])
        ct = [sum(p[k] for p in top) / len(top) for k in range(3)]
        cb = [sum(p[k] for p in bottom) / len(bottom) for k in range(3)]
        if sum(n[k] * (ct[k] - cb[k]) for k in range(3)) < 0:
            top, bottom = list(reversed(top)), list(reversed(bottom))

        def draw():
            self.poly(colour, top)
            self.poly(colour, list(reversed(bottom)))
            for i in range(len(top)):
                j = (i + 1) % len(top)
                self.quad(colour_of_side(i) if colour_of_side else colour,
                          bottom[i], bottom[j], top[j], top[i])

        self.shape(draw)

    def arch(self, colour, centre, radius, width, x):
        """A half ring standing in the plane at x (a wheel arch's trim), facing out."""
        cy, cz = centre
        side = 1 if x > 0 else -1
        steps = 8

        def draw():
            for i in range(steps):
                a0, a1 = math.pi * i / steps, math.pi * (i + 1) / steps
                pts = [(x, cy + radius * math.sin(a), cz + radius * math.cos(a)) for a in (a0, a1)]
                out = [(x, cy + (radius + width) * math.sin(a),
                        cz + (radius + width) * math.cos(a)) for a in (a1, a0)]
                quad = pts + out
                self.poly(colour, quad if side < 0 else list(reversed(quad)))

        self.shape(draw)


def _unit(v):
    length = math.sqrt(v[0] ** 2 + v[1] ** 2 + v[2] ** 2) or 1.0
    return (v[0] / length, v[1] / length, v[2] / length)


def _bounds(pts):
    return (tuple(min(p[k] for p in pts) for k in range(3)),
            tuple(max(p[k] for p in pts) for k in range(3)))


def _area(pts):
    n = (0.0, 0.0, 0.0)
    for i in range(1, len(pts) - 1):
        u, v = _sub(pts[i], pts[0]), _sub(pts[i + 1], pts[0])
        c = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
        n = (n[0] + c[0], n[1] + c[1], n[2] + c[2])
    return math.sqrt(n[0] ** 2 + n[1] ** 2 + n[2] ** 2) / 2


# --- ambient occlusion, baked into the vertex colours

# Directions spread evenly over the sphere; a vertex looks along those in front of it.
AO_RAYS = []
for _i in range(48):
    _y = 1 - 2 * (_i + 0.5) / 48
    _r = math.sqrt(1 - _y * _y)
    _a = _i * math.pi * (3 - math.sqrt(5))
    AO_RAYS.append((_r * math.cos(_a), _y, _r * math.sin(_a)))
AO_STRENGTH = 0.75
AO_DARKEST = 0.3


def _ray_box(o, d, lo, hi, reach):
    """Distance along the ray o + t d to the box, when it lies within reach."""
    t0, t1 = 1e-4, reach
    for k in range(3):
        if abs(d[k]) < 1e-12:
            if o[k] < lo[k] or o[k] > hi[k]:
                return None
            continue
        a, b = (lo[k] - o[k]) / d[k], (hi[k] - o[k]) / d[k]
        if a > b:
            a, b = b, a
        t0, t1 = max(t0, a), min(t1, b)
        if t0 > t1:
            return None
    return t0


def ambient_occlusion(mesh):
    """A brightness factor per vertex, per colour group: 1 in the open, darker in creases,
    under overhangs and near the ground. The parts' boxes and the ground are the occluders;
    a part never shades itself, nor a box the vertex sits in (a part sunk into another)."""
    reach = mesh.ao_reach
    cache = {}
    out = {}
    for colour, (pos, nor, _idx, ids) in mesh.groups.items():
        values = []
        for p, n, part in zip(pos, nor, ids):
            key = (p, n, part)
            if key not in cache:
                o = (p[0] + n[0] * 0.005, p[1] + n[1] * 0.005, p[2] + n[2] * 0.005)
                near = []
                for other, boxes in enumerate(mesh.parts):
                    if other == part:
                        continue
                    for lo, hi in boxes:
                        if all(lo[k] - reach <= o[k] <= hi[k] + reach for k in range(3)) and \
                                not all(lo[k] < o[k] < hi[k] for k in range(3)):
                            near.append((lo, hi))
                total = hit = 0.0
                for d in AO_RAYS:
                    w = d[0] * n[0] + d[1] * n[1] + d[2] * n[2]
                    if w <= 0.05:
                        continue
                    total += w
                    best = None
                    if mesh.ground and d[1] < 0 and o[1] > -1e-3:
                        t = max(o[1], 0.0) / -d[1]
                        if t < reach:
                            best = t
                    for lo, hi in near:
                        t = _ray_box(o, d, lo, hi, reach if best is None else best)
                        if t is not None:
                            best = t
                    if best is not None:
                        hit += w * (1 - best / reach)
                ao = 1 - AO_STRENGTH * (hit / total if total else 0.0)
                cache[key] = round(max(AO_DARKEST, ao) * 255) / 255
            values.append(cache[key])
        out[colour] = values
    return out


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


class CarSpec:
    """What tells one car from the other. The wheels stand where the vehicle's physics has
    them (axles 1.3 m before and behind the middle, wheel centres 0.8 m out) and touch the
    ground at y = 0; the off-road car rides higher on bigger tyres."""

    def __init__(self, paint, half_length, wheel_radius, tyre_width, floor, waist, cabin,
                 trim=None):
        self.paint = paint
        self.half_length = half_length
        self.wheel_radius = wheel_radius
        self.tyre_width = tyre_width
        self.floor = floor  # underside between the wheels
        self.waist = waist  # (z, top of the body) from the back to the front
        self.cabin = cabin  # (z, roof height, half-width at the waist, at the roof)
        self.trim = trim  # colour of arch flares and sills; None: body colour


AXLE_Z = 1.3
WHEEL_X = 0.8
BODY_HALF_WIDTH = 0.88
WELL = (0.05, 0.05, 0.05)
BUMPER = (0.16, 0.16, 0.17)
PLATE = (0.95, 0.95, 0.85)

SEDAN = CarSpec(PAINT_RED, 2.15, 0.35, 0.22, 0.24,
                waist=[(-2.15, 0.84), (-2.0, 0.96), (-1.3, 0.98), (0.95, 0.92), (1.9, 0.8),
                       (2.15, 0.68)],
                cabin=[(-1.6, 0.99, 0.84, 0.76), (-1.2, 1.26, 0.83, 0.7),
                       (-0.9, 1.41, 0.82, 0.66), (0.2, 1.43, 0.82, 0.66),
                       (0.6, 1.22, 0.84, 0.72), (1.05, 0.94, 0.86, 0.78)])
SUV = CarSpec((0.14, 0.30, 0.62), 2.25, 0.42, 0.28, 0.42,
              waist=[(-2.25, 1.1), (-2.15, 1.16), (1.2, 1.14), (2.05, 1.04), (2.25, 0.94)],
              cabin=[(-2.14, 1.80, 0.85, 0.8), (-2.0, 1.88, 0.84, 0.78),
                     (0.35, 1.9, 0.84, 0.78), (0.75, 1.62, 0.86, 0.8),
                     (1.25, 1.16, 0.87, 0.82)],
              trim=(0.10, 0.10, 0.11))


def _waist(spec, z):
    pts = spec.waist
    for (z0, y0), (z1, y1) in zip(pts, pts[1:]):
        if z0 <= z <= z1:
            return y0 + (y1 - y0) * (z - z0) / ((z1 - z0) or 1)
    return pts[0][1] if z < pts[0][0] else pts[-1][1]


def car(spec):
    """A car body lofted through its cross-sections with the wheel arches cut into its lower
    edge, a glass cabin with painted roof and pillars, lights, bumpers, mirrors and wheels."""
    m = Mesh(ao_reach=0.5)
    r, hl, hw = spec.wheel_radius, spec.half_length, BODY_HALF_WIDTH
    arch = r + 0.07  # the arch clears the tyre
    # Sections from the back to the front; the arches lift the bottom edge over each axle.
    zs = [(-hl, spec.floor + 0.1), (-hl + 0.12, spec.floor + 0.02)]
    arch_segments = set()
    for axle in (-AXLE_Z, AXLE_Z):
        zs.append((axle - arch - 0.05, spec.floor))
        first = len(zs)
        for i in range(7):
            a = math.pi * (6 - i) / 6  # back edge of the arch to its front edge
            zs.append((axle + arch * math.cos(a), max(spec.floor, r + arch * math.sin(a))))
        arch_segments.update(range(first, first + 6))
        zs.append((axle + arch + 0.05, spec.floor))
    zs += [(hl - 0.12, spec.floor + 0.02), (hl, spec.floor + 0.12)]
    sections = []
    for z, y0 in zs:
        end = abs(z) > hl - 0.05
        w = hw - (0.06 if end else 0.0)
        sections.append((z, y0, _waist(spec, z), w, w - 0.03, 0.06 if end else 0.09))
    trim = spec.trim or spec.paint

    def body_colour(seg, strip):
        if seg in arch_segments and strip in (0, 1, 7):
            return WELL  # inside the wheel well
        if strip in (0,):
            return WELL if spec.trim else spec.paint
        if strip in (1, 7) and spec.trim:
            return trim  # sills
        return spec.paint

    m.loft(body_colour, sections)

    # The cabin: glass all round, roof and pillars in the body colour. Two sections put in
    # the roof's middle make the B pillar.
    cab = list(spec.cabin)
    roof = max(range(len(cab) - 1), key=lambda s: min(cab[s][1], cab[s + 1][1]))
    top = min(cab[roof][1], cab[roof + 1][1])
    roof_back, roof_front = cab[roof][0], cab[roof + 1][0]
    mid = (roof_back + roof_front) / 2
    pillar = roof + 1
    cab[roof + 1:roof + 1] = [(mid - 0.2, top) + cab[roof][2:], (mid - 0.08, top) + cab[roof][2:]]
    n = len(cab)
    base = _waist(spec, 0.0) - 0.06
    csec = [(z, base, y1, hb, ht, 0.07) for z, y1, hb, ht in cab]

    def cabin_colour(seg, strip):
        if seg < 0 or seg >= n - 1:
            return spec.paint
        if strip == 4:  # the top: rear window, roof, windscreen
            return spec.paint if min(cab[seg][1], cab[seg + 1][1]) >= top - 0.01 else GLASS
        if strip in (2, 6) and 0 < seg < n - 2 and seg != pillar:
            return GLASS  # the side windows
        return spec.paint  # the roof's edges, the pillars

    m.loft(cabin_colour, csec)
    if spec.trim:
        m.box(GLASS, (0, (base + top) / 2 + 0.1, cab[0][0] - 0.005), (1.3, 0.42, 0.02))
    for sx in (-1, 1):
        # Mirror and door handles.
        mz = cab[-1][0] - 0.25
        m.box(spec.paint, (sx * (hw + 0.05), _waist(spec, mz) + 0.08, mz), (0.1, 0.1, 0.07))
        for hz in (mid + 0.3, mid - 0.55):
            m.box(BUMPER, (sx * (hw + 0.005), _waist(spec, hz) - 0.08, hz), (0.02, 0.03, 0.14))
        # Head and tail lights.
        front_y = _waist(spec, hl) - 0.1
        m.box(LAMP, (sx * 0.58, front_y, hl + 0.005), (0.36, 0.12, 0.04))
        m.box(TAIL, (sx * 0.62, _waist(spec, -hl) - 0.12, -hl - 0.005), (0.32, 0.13, 0.04))
        # Wheels: tyre, rim, hub.
        for axle in (-AXLE_Z, AXLE_Z):
            wx = sx * WHEEL_X
            m.cylinder(TYRE, (wx, r, axle), r, spec.tyre_width, "x", 14, smooth=True)
            face = wx + sx * spec.tyre_width / 2
            m.cylinder(RIM, (face + sx * 0.005, r, axle), r * 0.62, 0.02, "x", 10)
            m.cylinder(STEEL, (face + sx * 0.02, r, axle), r * 0.2, 0.03, "x", 6)
            if spec.trim:
                m.arch(trim, (r, axle), arch, 0.08, sx * (hw + 0.012))
    # Grille, bumpers, number plate.
    m.box(WELL, (0, _waist(spec, hl) - 0.24, hl + 0.005), (0.66, 0.14, 0.03))
    m.box(BUMPER, (0, spec.floor + 0.1, hl + 0.02), (1.74, 0.16, 0.14))
    m.box(BUMPER, (0, spec.floor + 0.12, -hl - 0.02), (1.74, 0.16, 0.14))
    m.box(PLATE, (0, spec.floor + 0.3, -hl - 0.01), (0.5, 0.12, 0.02))
    if spec.trim:
        # Off-road kit: a roof rack, a spare wheel on the tailgate, a skid plate.
        for sx in (-1, 1):
            m.box(STEEL, (sx * 0.66, top + 0.06, mid), (0.05, 0.05, roof_front - roof_back - 0.2))
        for k in range(3):
            z = roof_back + 0.3 + k * (roof_front - roof_back - 0.6) / 2
            m.box(STEEL, (0, top + 0.08, z), (1.36, 0.04, 0.05))
        m.cylinder(TYRE, (0, 1.0, -hl - 0.14), 0.36, 0.22, "z", 14, smooth=True)
        m.cylinder(RIM, (0, 1.0, -hl - 0.26), 0.2, 0.02, "z", 8)
        m.box(STEEL, (0, spec.floor - 0.04, hl - 0.3), (1.2, 0.04, 0.7))
    return m


# A walking figure is three models: the body (torso and head, origin on the ground), an arm
# (pivot at the shoulder, hanging down -y) and a leg (pivot at the hip), each arm and leg
# placed twice; the game swings them while the figure walks.
HIP_Y = 0.9
SHOULDER = (0.25, 1.47)  # x out from the middle, height
HIP_X = 0.1


class Figure:
    def __init__(self, top, legs, tie=None, hat=None, hair=HAIR, skin=SKIN):
        self.top, self.legs, self.tie, self.hat, self.hair, self.skin = \
            top, legs, tie, hat, hair, skin


FIGURES = {
    "vip": Figure(SUIT, SUIT, tie=TIE),
    "person": Figure((0.85, 0.55, 0.15), JEANS),
    "standing_man": Figure((0.30, 0.55, 0.30), (0.35, 0.30, 0.25), hat=(0.55, 0.45, 0.30),
                           hair=(0.30, 0.22, 0.14)),
}


def head(m, f, y):
    """Neck, head, hair, face; `y` is the neck's foot."""
    m.cylinder(f.skin, (0, y + 0.05, 0), 0.055, 0.1, "y", 8)
    c = y + 0.22
    m.sphere(f.skin, (0, c, 0.005), 0.13, 6, 10, smooth=True, scale=(0.9, 1.05, 1.0))
    m.sphere(f.hair, (0, c + 0.035, -0.012), 0.132, 4, 10, smooth=True, scale=(0.93, 1.0, 1.0))
    m.box(f.skin, (0, c - 0.01, 0.128), (0.035, 0.05, 0.04))  # nose
    for sx in (-1, 1):
        m.box(PAINT_BLACK, (sx * 0.045, c + 0.02, 0.118), (0.03, 0.02, 0.02))  # eyes
        m.box(f.skin, (sx * 0.118, c, 0), (0.03, 0.05, 0.04))  # ears
    if f.hat:
        m.cylinder(f.hat, (0, c + 0.12, 0), 0.2, 0.02, "y", 12)
        m.cylinder(f.hat, (0, c + 0.19, 0), 0.125, 0.13, "y", 12, 0.115)
    return c


def figure_body(f):
    m = Mesh(ao_reach=0.25)
    # Torso from the hips to the shoulders, swept up y.
    torso = [(HIP_Y - 0.04, -0.11, 0.11, 0.16, 0.16, 0.04),
             (1.05, -0.11, 0.12, 0.17, 0.17, 0.05),
             (1.3, -0.12, 0.13, 0.2, 0.2, 0.06),
             (1.47, -0.11, 0.11, 0.22, 0.22, 0.06),
             (1.56, -0.08, 0.08, 0.13, 0.13, 0.04)]
    m.loft(lambda seg, strip: f.top, torso, upright=True)
    m.box(f.legs, (0, HIP_Y + 0.02, 0), (0.33, 0.12, 0.23))  # seat of the trousers
    m.box(SHOE if f.tie else LEATHER, (0, HIP_Y + 0.1, 0), (0.35, 0.05, 0.24))  # belt
    if f.tie:
        # Shirt front, tie and lapels on the jacket.
        m.poly(SHIRT, [(-0.07, 1.5, 0.121), (0.0, 1.3, 0.136), (0.07, 1.5, 0.121)])
        m.poly(f.tie, [(-0.02, 1.47, 0.13), (0.0, 1.22, 0.142), (0.02, 1.47, 0.13)])
    else:
        m.box(SHIRT, (0, 1.56, 0.02), (0.15, 0.03, 0.12))  # collar
    head(m, f, 1.55)
    return m


def figure_arm(f):
    m = Mesh(ao_reach=0.15, ground=False)
    m.cylinder(f.top, (0, -0.16, 0), 0.062, 0.34, "y", 8, 0.055)
    m.cylinder(f.top, (0, -0.45, 0.01), 0.055, 0.26, "y", 8, 0.045)
    if f.tie:
        m.cylinder(SHIRT, (0, -0.585, 0.01), 0.047, 0.03, "y", 8)  # cuff
    m.box(f.skin, (0, -0.65, 0.015), (0.06, 0.11, 0.09))
    m.sphere(f.top, (0, -0.03, 0), 0.06, 3, 8, smooth=True)  # shoulder
    return m


def figure_leg(f):
    m = Mesh(ao_reach=0.15, ground=False)
    m.cylinder(f.legs, (0, -0.22, 0), 0.085, 0.46, "y", 8, 0.07)
    m.cylinder(f.legs, (0, -0.63, 0), 0.068, 0.4, "y", 8, 0.055)
    m.box(SHOE, (0, -0.855, 0.04), (0.11, 0.09, 0.26))
    m.box(SHOE, (0, -0.83, 0.15), (0.1, 0.06, 0.06))
    return m


def driver():
    """Seated figure: torso, head and arms reaching forward to the wheel; sits in a car."""
    f = Figure(SHIRT, JEANS)
    m = Mesh(ao_reach=0.2, ground=False)
    m.loft(lambda seg, strip: SHIRT,
           [(0.05, -0.11, 0.1, 0.18, 0.18, 0.05), (0.35, -0.12, 0.11, 0.2, 0.2, 0.06),
            (0.52, -0.1, 0.1, 0.21, 0.21, 0.05), (0.6, -0.07, 0.07, 0.12, 0.12, 0.03)],
           upright=True)
    head(m, f, 0.58)
    for sx in (-1, 1):
        m.box(SHIRT, (sx * 0.22, 0.44, 0.14), (0.1, 0.1, 0.34))
        m.box(SKIN, (sx * 0.2, 0.44, 0.34), (0.07, 0.08, 0.08))
        m.box(JEANS, (sx * 0.1, 0.06, 0.22), (0.15, 0.14, 0.44))  # thighs
    return m


BELLY = (0.78, 0.79, 0.80)


def plane_body():
    """The airliner without its moving parts: a round fuselage with cockpit and cabin windows,
    tapered wings with engines under them, the tail, and the landing gear. The ailerons,
    elevator, rudder and propeller are models of their own, hinged where these leave room."""
    m = Mesh(ao_reach=1.2, ground=False)
    segments = 16

    def hull(ring, i):
        a = 2 * math.pi * (i + 0.5) / segments
        if -0.5 < math.sin(a) < -0.05:
            return PAINT_BLUE  # the stripe along both sides
        if math.sin(a) <= -0.5:
            return BELLY
        return PAINT_WHITE

    profile = [(-11.2, 0.22, 0.75), (-10.4, 0.55, 0.55), (-9.0, 0.95, 0.3), (-7.2, 1.3, 0.08),
               (-5.5, 1.4, 0.0), (6.0, 1.4, 0.0), (7.8, 1.32, -0.04), (9.0, 1.05, -0.12),
               (9.7, 0.62, -0.18), (10.0, 0.3, -0.2)]
    m.lathe(hull, profile, segments)

    def on_hull(z, a, out=0.02):
        """A point on the fuselage's skin at z (on its middle part), at angle a."""
        r = 1.4 + out
        return (r * math.cos(a), r * math.sin(a), z)

    # Cabin windows, and the cockpit's glass on the nose.
    for sx in (-1, 1):
        a = math.radians(18) if sx > 0 else math.radians(162)
        for i in range(12):
            z = 5.0 - i * 0.85
            pts = [on_hull(z - 0.2, a - 0.07), on_hull(z + 0.2, a - 0.07),
                   on_hull(z + 0.2, a + 0.07), on_hull(z - 0.2, a + 0.07)]
            m.poly(WINDOW, pts if sx > 0 else list(reversed(pts)))
        # The door at the front.
        z = 6.0
        pts = [on_hull(z - 0.4, a - 0.3), on_hull(z + 0.4, a - 0.3), on_hull(z + 0.4, a + 0.12),
               on_hull(z - 0.4, a + 0.12)]
        m.poly(BELLY, pts if sx > 0 else list(reversed(pts)))
    for k in range(4):
        a0, a1 = math.radians(50 + k * 20), math.radians(70 + k * 20)
        y0, y1 = -0.04, -0.1
        pts = [(1.12 * math.cos(a0), 1.12 * math.sin(a0) + y0 + 0.02, 8.75),
               (0.98 * math.cos(a0), 0.98 * math.sin(a0) + y1 + 0.02, 9.2),
               (0.98 * math.cos(a1), 0.98 * math.sin(a1) + y1 + 0.02, 9.2),
               (1.12 * math.cos(a1), 1.12 * math.sin(a1) + y0 + 0.02, 8.75)]
        m.poly(GLASS, pts)
    for sx in (-1, 1):
        # Wings: the trailing edge stays straight at z = -0.8 where the ailerons hinge.
        root, tip = 1.2 * sx, 9.75 * sx
        y = -0.5

        def wing(dy, rt, tt):
            pts = [(root, y + dy * rt, -0.8), (tip, y + dy * tt, -0.8), (tip, y + dy * tt, 0.9),
                   (root, y + dy * rt, 2.3)]
            return pts if sx > 0 else list(reversed(pts))

        m.slab(PAINT_WHITE, wing(-1, 0.16, 0.07), wing(1, 0.16, 0.07))
        m.box(PAINT_BLUE, (sx * 9.8, -0.3, 0.05), (0.12, 0.7, 1.4))  # tip
        # An engine under each wing: pylon, nacelle, intake, exhaust.
        ex = sx * 3.8
        m.box(PAINT_WHITE, (ex, -0.75, 1.2), (0.16, 0.5, 1.6))
        m.lathe(lambda ring, i: STEEL if ring < 4 else WELL,
                [(-1.1, 0.0), (-0.9, 0.3), (-0.5, 0.45), (0.6, 0.55), (1.0, 0.52), (1.02, 0.42),
                 (1.03, 0.0)], 12, centre=(ex, -1.1, 1.6))
        # Stabilisers, level with the elevator's hinge line.
        st = [(sx * 0.6, 0.6, -10.7), (sx * 3.7, 0.6, -10.7), (sx * 3.7, 0.6, -9.9),
              (sx * 0.6, 0.6, -8.9)]
        lo = [(p[0], p[1] - 0.08, p[2]) for p in st]
        hi = [(p[0], p[1] + 0.08, p[2]) for p in st]
        m.slab(PAINT_WHITE, lo if sx > 0 else list(reversed(lo)),
               hi if sx > 0 else list(reversed(hi)))
        # Main gear: strut, twin wheels, fairing.
        gx = sx * 1.6
        m.box(STEEL, (gx, -1.6, -0.6), (0.12, 0.9, 0.12))
        for dz in (-0.22, 0.22):
            m.cylinder(TYRE, (gx, -2.1, -0.6 + dz), 0.35, 0.22, "x", 12, smooth=True)
            m.cylinder(RIM, (gx + sx * 0.115, -2.1, -0.6 + dz), 0.2, 0.02, "x", 8)
        m.box(BELLY, (sx * 1.2, -1.25, -0.6), (0.6, 0.25, 1.5))
    # The fin, swept back over the rudder's hinge.
    fin = [(-11.0, 0.6), (-9.0, 0.6), (-10.2, 3.6), (-10.9, 3.6)]
    m.slab(PAINT_WHITE, [(-0.1, y, z) for z, y in fin], [(0.1, y, z) for z, y in fin])
    m.box(PAINT_BLUE, (0, 3.3, -10.5), (0.22, 0.6, 0.9))
    # Nose gear.
    m.box(STEEL, (0, -1.55, 7.2), (0.1, 1.0, 0.1))
    m.cylinder(TYRE, (0, -2.1, 7.2), 0.3, 0.25, "x", 12, smooth=True)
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


# Buildings fill the boxes their colliders have (footprint width x depth, height h, origin on
# the ground under the middle, front +z); what stands out of the walls stays within 0.2 m.
STONE = (0.80, 0.76, 0.66)
GLASS_DARK = (0.20, 0.30, 0.40)
SIGN_BLUE = (0.10, 0.25, 0.60)
SIGN_GREEN = (0.10, 0.40, 0.20)
ROOF_GREEN = (0.18, 0.40, 0.30)
AWNING = (0.15, 0.45, 0.25)
FLAG_RED = (0.85, 0.10, 0.10)
METAL_DARK = (0.30, 0.31, 0.33)


def glass_bands(m, colour, width, depth, y0, storey, floors, band=1.6):
    """A ribbon of glass round the building on each floor."""
    for f in range(floors):
        y = y0 + f * storey + (storey - band) / 2 + 0.2
        m.box(colour, (0, y + band / 2, 0), (width + 0.06, band, depth + 0.06))


def pilasters(m, colour, width, depth, y0, y1, across, along):
    """Upright ribs over the façades, `across` on the front and back, `along` on each side."""
    for i in range(across):
        x = -width / 2 + width * (i + 0.5) / across
        for sz in (-1, 1):
            m.box(colour, (x, (y0 + y1) / 2, sz * (depth / 2 + 0.05)), (0.35, y1 - y0, 0.1))
    for i in range(along):
        z = -depth / 2 + depth * (i + 0.5) / along
        for sx in (-1, 1):
            m.box(colour, (sx * (width / 2 + 0.05), (y0 + y1) / 2, z), (0.1, y1 - y0, 0.35))


def parapet(m, colour, width, depth, y, height=0.6, inset=0.0):
    w, d = width - 2 * inset, depth - 2 * inset
    for sz in (-1, 1):
        m.box(colour, (0, y + height / 2, sz * (d / 2 - 0.15)), (w, height, 0.3))
    for sx in (-1, 1):
        m.box(colour, (sx * (w / 2 - 0.15), y + height / 2, 0), (0.3, height, d - 0.6))


def entrance(m, width, depth, door, canopy, sign=None, sign_width=None, height=3.0):
    """Glass doors at the front with a canopy over them and a sign band above it."""
    z = depth / 2
    m.box(PAINT_BLACK, (0, 1.25, z + 0.04), (width * 0.9, 2.5, 0.08))  # door frame
    for i in (-1, 1):
        m.box(door, (i * width * 0.22, 1.2, z + 0.09), (width * 0.4, 2.3, 0.04))
    m.box(canopy, (0, height, z + 0.1), (width + 1.0, 0.2, 0.2))
    m.box(canopy, (0, height - 0.15, z - 0.4), (width + 1.0, 0.12, 1.0))
    if sign:
        m.box(sign, (0, height + 0.6, z + 0.12), (sign_width or width, 0.8, 0.1))


def office(floors, width, depth, wall, storey=3.2):
    """A block of offices: a glass lobby on the ground floor, ribbon windows, ribs, a roof
    with its parapet and plant room."""
    m = Mesh(ao_reach=2.0)
    h = floors * storey
    roof = h - 0.8  # the parapet and the plant room stand on it, up to h
    m.box(wall, (0, roof / 2, 0), (width, roof, depth))
    m.box(GLASS_DARK, (0, 1.7, 0), (width + 0.08, 3.0, depth + 0.08))  # lobby
    glass_bands(m, WINDOW, width, depth, storey, storey, floors - 1)
    pilasters(m, wall, width, depth, 0.0, roof, max(2, int(width // 3)),
              max(2, int(depth // 3)))
    entrance(m, 3.0, depth, GLASS, METAL_DARK, sign=SIGN_BLUE, sign_width=4.0)
    parapet(m, CONCRETE, width, depth, roof)
    m.box(METAL_DARK, (width * 0.15, roof + 0.4, -depth * 0.1),
          (width * 0.35, 0.8, depth * 0.35))  # plant room
    return m


def glass_tower():
    """A glass tower: corners of stone, glass between, a lobby, a stepped crown."""
    m = Mesh(ao_reach=2.0)
    w, d, h = 9.0, 9.0, 38.4
    frame = (0.55, 0.60, 0.66)
    body = h - 1.0  # the crown sits on it
    m.box(GLASS_DARK, (0, body / 2, 0), (w - 0.1, body, d - 0.1))
    for sx in (-1, 1):
        for sz in (-1, 1):
            m.box(frame, (sx * (w / 2 - 0.6), body / 2, sz * (d / 2 - 0.6)), (1.2, body, 1.2))
    for f in range(1, 12):
        m.box(frame, (0, f * 3.2, 0), (w + 0.06, 0.35, d + 0.06))  # floor lines
    entrance(m, 3.0, d - 0.1, GLASS, METAL_DARK, sign=SIGN_BLUE, sign_width=3.4)
    m.box(frame, (0, body + 0.3, 0), (w, 0.6, d))
    m.box(METAL_DARK, (0, body + 0.8, 0), (w * 0.5, 0.4, d * 0.5))
    return m


def bank():
    """The bank: a stone tower on the tower's footprint, its ground floor behind a portico of
    columns under a pediment, the bank's gold sign and coin over the door."""
    m = Mesh(ao_reach=2.0)
    w, d, h = 9.0, 9.0, 38.4
    front = d / 2 - 1.4  # the portico stands in front of the hall
    m.box(STONE, (0, (h - 1.2) / 2, -0.7), (w, h - 1.2, d - 1.4))
    m.box(STONE, (0, 0.2, 0), (w, 0.4, d))  # steps
    m.box(STONE, (0, 0.45, d / 2 - 0.5), (w - 1.0, 0.1, 1.0))
    for i in range(4):
        x = -3.0 + i * 2.0
        m.cylinder(STONE, (x, 3.0, d / 2 - 0.5), 0.3, 5.2, "y", 10, smooth=True)
    m.box(STONE, (0, 5.9, d / 2 - 0.7), (w, 0.6, 1.4))  # the beam on the columns
    ped = [(-w / 2, 6.2), (w / 2, 6.2), (0, 7.6)]  # the pediment over the portico
    m.slab(STONE, [(x, y, front) for x, y in ped], [(x, y, d / 2) for x, y in ped])
    m.box(PAINT_BLACK, (0, 2.2, front + 0.03), (2.4, 4.0, 0.06))  # the door
    m.box(GOLD, (0, 5.45, d / 2 + 0.02), (5.0, 0.55, 0.06))  # the sign band
    m.cylinder(GOLD, (0, 6.75, d / 2 + 0.03), 0.45, 0.06, "z", 12)  # the coin
    # Narrow windows between stone ribs above, a cornice and a stepped crown.
    glass_bands(m, GLASS_DARK, w - 0.4, d - 1.8, 8.0, 3.2, 9, band=1.8)
    pilasters(m, STONE, w, d - 1.4, 8.0, h - 2.0, 6, 6)
    m.box(STONE, (0, h - 1.6, -0.7), (w + 0.2, 0.5, d - 1.2))
    m.box(STONE, (0, h - 0.6, -0.7), (w - 3.0, 1.2, d - 4.4))
    return m


def golf_club():
    """The golf club's house on an office block's footprint: white walls with balconies, a
    steep green roof, the club's flag on top, a green awning and sign at the door."""
    m = Mesh(ao_reach=2.0)
    w, d = 12.0, 10.0
    walls = 12.0
    m.box(PAINT_WHITE, (0, walls / 2, 0), (w, walls, d))
    for f in range(4):
        y = 1.0 + f * 3.0
        for sz in (-1, 1):
            for i in range(4):
                x = -4.5 + i * 3.0
                if f == 0 and sz > 0 and i in (1, 2):
                    continue  # the entrance
                m.box(WINDOW, (x, y + 0.9, sz * (d / 2 + 0.02)), (1.2, 1.5, 0.04))
        for sx in (-1, 1):
            for i in range(3):
                m.box(WINDOW, (sx * (w / 2 + 0.02), y + 0.9, -3.0 + i * 3.0), (0.04, 1.5, 1.2))
        if f > 0:
            m.box(PAINT_WHITE, (0, y - 0.05, d / 2 + 0.1), (w - 1.0, 0.12, 0.2))  # balcony
    # A mansard roof: steep sides, flat top.
    corners = [(-1, -1), (1, -1), (1, 1), (-1, 1)]
    m.slab(ROOF_GREEN, [(sx * w / 2, walls, sz * d / 2) for sx, sz in corners],
           [(sx * (w / 2 - 1.6), 17.0, sz * (d / 2 - 1.6)) for sx, sz in corners])
    for sx in (-1, 1):  # dormers
        m.box(PAINT_WHITE, (sx * 2.5, 13.6, d / 2 - 0.9), (1.4, 1.6, 0.8))
        m.box(WINDOW, (sx * 2.5, 13.6, d / 2 - 0.48), (0.9, 1.0, 0.04))
    m.cylinder(STEEL, (0, 18.1, 0), 0.05, 2.2, "y", 6)  # the flag on top
    m.poly(FLAG_RED, [(0.0, 19.1, 0), (0.0, 18.5, 0), (0.0, 18.8, 0.9)])
    entrance(m, 3.6, d, GLASS, AWNING, sign=SIGN_GREEN, sign_width=5.0)
    m.cylinder(PAINT_WHITE, (0, 3.6, d / 2 + 0.1), 0.3, 0.04, "z", 12)  # the ball on the sign
    return m


def terminal():
    """The airport terminal on an office block's footprint: a hall of glass between concrete
    piers under a vaulted roof, a long canopy at the kerb and the terminal's sign."""
    m = Mesh(ao_reach=2.0)
    w, d, hall = 12.0, 10.0, 14.0
    m.box(GLASS_DARK, (0, hall / 2, 0), (w - 0.2, hall, d - 0.2))
    for i in range(5):
        x = -w / 2 + 0.3 + i * (w - 0.6) / 4
        for sz in (-1, 1):
            m.box(CONCRETE, (x, hall / 2, sz * (d / 2 - 0.2)), (0.6, hall, 0.4))
    for sx in (-1, 1):
        m.box(CONCRETE, (sx * (w / 2 - 0.2), hall / 2, 0), (0.4, hall, d - 0.8))
    for y in (4.5, 9.0):
        m.box(METAL_DARK, (0, y, 0), (w - 0.1, 0.25, d - 0.1))  # floors behind the glass
    # A vault of five facets from front to back, closing the box at 19.2 m.
    arc = [(-d / 2, hall), (-d / 2 + 1.2, hall + 3.0), (-1.6, hall + 4.8), (1.6, hall + 4.8),
           (d / 2 - 1.2, hall + 3.0), (d / 2, hall)]
    inside = (0, hall, 0)
    for (z0, y0), (z1, y1) in zip(arc, arc[1:]):
        m.poly(PAINT_WHITE, [(-w / 2, y0, z0), (w / 2, y0, z0), (w / 2, y1, z1), (-w / 2, y1, z1)],
               inside=inside)
    for sx in (-1, 1):
        m.poly(CONCRETE, [(sx * w / 2, y, z) for z, y in arc], inside=inside)
    entrance(m, 5.0, d - 0.2, GLASS, PAINT_WHITE, sign=PAINT_WHITE, sign_width=7.0, height=4.0)
    m.box(SIGN_BLUE, (0, 4.6, d / 2 + 0.07), (6.6, 0.6, 0.06))  # the sign's lettering band
    for sx in (-1, 1):
        m.box(METAL_DARK, (sx * 5.5, 2.0, d / 2 - 0.5), (0.15, 4.0, 0.15))  # canopy posts
    return m


def house():
    """A brick house: gable roof with eaves, a porch over the door, framed windows, a chimney."""
    m = Mesh(ao_reach=1.0)
    m.box(BRICK, (0, 1.6, 0), (7.0, 3.2, 6.0))
    m.box(CONCRETE, (0, 0.15, 0), (7.1, 0.3, 6.1))  # plinth
    m.prism_roof(ROOF, (0, 3.2, 0), (7.4, 2.2, 6.4))
    m.box(BRICK, (2.2, 4.3, -1.2), (0.6, 1.4, 0.6))  # chimney, below the ridge
    m.box(SHOE, (0, 1.1, 3.02), (1.1, 2.1, 0.05))  # door
    m.box(GOLD, (0.4, 1.1, 3.06), (0.08, 0.08, 0.04))
    m.box(PAINT_WHITE, (0, 2.45, 3.1), (1.6, 0.12, 0.2))  # porch roof
    for sx in (-1, 1):
        m.box(PAINT_WHITE, (sx * 2.2, 1.8, 3.02), (1.3, 1.2, 0.05))  # frame
        m.box(WINDOW, (sx * 2.2, 1.8, 3.05), (1.1, 1.0, 0.04))
        m.box(PAINT_WHITE, (sx * 3.52, 1.8, 0), (0.05, 1.2, 1.3))
        m.box(WINDOW, (sx * 3.55, 1.8, 0), (0.04, 1.0, 1.1))
        m.box(WINDOW, (sx * 2.0, 1.8, -3.03), (1.1, 1.0, 0.04))
    return m


def hangar():
    """A hangar: ribbed steel walls under a shallow vaulted roof, its big doors at the front
    with a sign band over them."""
    m = Mesh(ao_reach=2.0)
    w, d, wall, top = 30.0, 24.0, 7.0, 11.0
    m.box(STEEL, (0, wall / 2, 0), (w, wall, d))
    arc = [(-w / 2 + 15 * (1 - math.cos(math.pi * k / 8)), wall + (top - wall) *
            math.sin(math.pi * k / 8)) for k in range(9)]
    inside = (0, wall, 0)
    for (x0, y0), (x1, y1) in zip(arc, arc[1:]):
        m.poly(CONCRETE, [(x0, y0, -d / 2), (x1, y1, -d / 2), (x1, y1, d / 2), (x0, y0, d / 2)],
               inside=inside)
    for sz in (-1, 1):
        m.poly(STEEL, [(x, y, sz * d / 2) for x, y in arc], inside=inside)
    for i in range(9):  # ribs along the side walls
        z = -d / 2 + 1.5 + i * (d - 3.0) / 8
        for sx in (-1, 1):
            m.box(METAL_DARK, (sx * (w / 2 + 0.05), wall / 2, z), (0.1, wall, 0.3))
    for i in range(4):  # the door leaves
        x = -8.25 + i * 5.5
        m.box(METAL_DARK, (x, 3.3, d / 2 + 0.05), (5.3, 6.6, 0.1))
        m.box(WINDOW, (x, 5.6, d / 2 + 0.11), (4.6, 0.8, 0.02))
    m.box(SIGN_BLUE, (0, 8.2, d / 2 + 0.04), (12.0, 1.2, 0.08))
    m.box(PAINT_WHITE, (0, 8.2, d / 2 + 0.09), (10.0, 0.3, 0.02))
    return m


def tower():
    """The control tower: a base with its door, a concrete shaft, a balcony, the glass cab
    leaning out and its roof."""
    m = Mesh(ao_reach=1.5)
    m.box(CONCRETE, (0, 1.6, 0), (6.0, 3.2, 6.0))
    m.box(PAINT_BLACK, (0, 1.1, 3.02), (1.2, 2.2, 0.05))
    m.box(WINDOW, (2.0, 2.0, 3.02), (1.2, 0.9, 0.05))
    m.cylinder(CONCRETE, (0, 10.6, 0), 1.8, 14.8, "y", 12, smooth=True)
    for k in range(4):
        m.box(WINDOW, (0, 6.0 + k * 3.0, 1.79), (0.5, 1.0, 0.06))  # stair windows
    m.cylinder(PAINT_WHITE, (0, 18.1, 0), 3.0, 0.3, "y", 12)  # the balcony
    m.cylinder(METAL_DARK, (0, 18.5, 0), 3.0, 0.5, "y", 12, 3.4)  # sill
    m.cylinder(GLASS, (0, 19.9, 0), 3.4, 2.3, "y", 12, 3.6)  # the cab, leaning out
    m.cylinder(PAINT_WHITE, (0, 21.3, 0), 3.6, 0.6, "y", 12)
    return m


def tree(kind):
    m = Mesh(ao_reach=0.8)
    if kind == "pine":
        m.cylinder(BARK, (0, 0.8, 0), 0.2, 1.6, "y", 6)
        m.cone(LEAF_DARK, (0, 1.2, 0), 1.6, 2.4)
        m.cone(LEAF_DARK, (0, 2.6, 0), 1.2, 2.0)
        m.cone(LEAF_DARK, (0, 3.8, 0), 0.8, 1.6)
    else:
        m.cylinder(BARK, (0, 1.2, 0), 0.22, 2.4, "y", 6)
        for sx in (-1, 1):
            m.cylinder(BARK, (sx * 0.35, 2.5, 0), 0.1, 0.9, "x", 5)  # branches
        m.sphere(LEAF, (0, 3.5, 0), 1.4, 5, 8, smooth=True)
        for sx in (-1, 1):  # side clumps, kept symmetric
            m.sphere(LEAF_DARK, (sx * 0.95, 3.0, 0.2), 0.85, 4, 7, smooth=True)
        m.sphere(LEAF, (0, 4.3, -0.3), 0.8, 4, 7, smooth=True)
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
    **{kind: (lambda f=f: figure_body(f)) for kind, f in FIGURES.items()},
    **{kind + "_arm": (lambda f=f: figure_arm(f)) for kind, f in FIGURES.items()},
    **{kind + "_leg": (lambda f=f: figure_leg(f)) for kind, f in FIGURES.items()},
    "car_sedan": lambda: car(SEDAN),
    "car_suv": lambda: car(SUV),
    "driver": driver,
    "plane_body": plane_body,
    "plane_propeller": propeller,
    "plane_aileron": lambda: control_surface(3.5, 0.6),
    "plane_elevator": lambda: control_surface(2.8, 0.5),
    "plane_rudder": rudder,
    "cockpit_yoke": yoke,
    "building_office": lambda: office(6, 12.0, 10.0, CONCRETE),
    "building_tower": glass_tower,
    "building_house": house,
    "building_bank": bank,
    "building_golf_club": golf_club,
    "building_terminal": terminal,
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

    shade = ambient_occlusion(mesh)
    for colour in sorted(mesh.groups):
        pos, nor, idx, _ids = mesh.groups[colour]
        pdata = b"".join(struct.pack("<3f", *p) for p in pos)
        ndata = b"".join(struct.pack("<3f", *n) for n in nor)
        # The baked occlusion as a grey vertex colour; the reader multiplies it in.
        cdata = b"".join(struct.pack("<3f", s, s, s) for s in shade[colour])
        big = len(pos) > 65535
        idata = b"".join(struct.pack("<I" if big else "<H", i) for i in idx)
        pv, nv, cv = add_view(pdata, 34962), add_view(ndata, 34962), add_view(cdata, 34962)
        iv = add_view(idata, 34963)
        # Bounds as the stored 32-bit floats, as the format asks.
        mins = [min(struct.unpack("<f", struct.pack("<f", p[k]))[0] for p in pos) for k in range(3)]
        maxs = [max(struct.unpack("<f", struct.pack("<f", p[k]))[0] for p in pos) for k in range(3)]
        accessors.append({"bufferView": pv, "componentType": 5126, "count": len(pos),
                          "type": "VEC3", "min": mins, "max": maxs})
        accessors.append({"bufferView": nv, "componentType": 5126, "count": len(nor),
                          "type": "VEC3"})
        accessors.append({"bufferView": cv, "componentType": 5126, "count": len(pos),
                          "type": "VEC3"})
        accessors.append({"bufferView": iv, "componentType": 5125 if big else 5123,
                          "count": len(idx), "type": "SCALAR"})
        materials.append({"name": "c%02x%02x%02x" % tuple(int(round(c * 255)) for c in colour),
                          "pbrMetallicRoughness": {
                              "baseColorFactor": [round(c, 4) for c in colour] + [1.0],
                              "metallicFactor": 0.0, "roughnessFactor": 0.8}})
        a = len(accessors)
        primitives.append({"attributes": {"POSITION": a - 4, "NORMAL": a - 3, "COLOR_0": a - 2},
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



# === Street and forecourt props ===============================================================
# The map's decorations: fences, benches, planters, bollards and the terminal forecourt's
# paving and canopy. Few colours each, so the renderer draws every kind in a handful of
# instanced calls however often the map places it.

FENCE_WOOD = (0.55, 0.40, 0.24)
BENCH_WOOD = (0.50, 0.32, 0.16)
PLANTER_STONE = (0.62, 0.60, 0.56)
SHRUB = (0.18, 0.44, 0.16)
PAVING = (0.66, 0.64, 0.60)
PAVING_JOINT = (0.52, 0.50, 0.47)
CANOPY = (0.85, 0.86, 0.88)


def fence():
    """A 4 m run of picket fence along x, 1 m high: posts at both ends and two rails."""
    m = Mesh()
    for x in (-2.0, 2.0):
        m.box(FENCE_WOOD, (x, 0.55, 0), (0.12, 1.1, 0.12))
    for y in (0.35, 0.8):
        m.box(FENCE_WOOD, (0, y, 0), (4.0, 0.1, 0.05))
    for i in range(9):
        m.box(FENCE_WOOD, (-1.6 + i * 0.4, 0.5, 0.04), (0.09, 0.9, 0.03))
    return m


def bench():
    """A park bench 1.8 m long facing +z: wooden seat and back on steel legs."""
    m = Mesh()
    for x in (-0.75, 0.75):
        m.box(STEEL, (x, 0.22, 0), (0.06, 0.44, 0.45))
        m.box(STEEL, (x, 0.62, -0.2), (0.06, 0.4, 0.06))
    for z in (-0.12, 0.0, 0.12):
        m.box(BENCH_WOOD, (0, 0.46, z), (1.8, 0.04, 0.1))
    for y in (0.62, 0.76):
        m.box(BENCH_WOOD, (0, y, -0.22), (1.8, 0.1, 0.04))
    return m


def planter():
    """A square stone planter with a rounded shrub, 1.2 m a side."""
    m = Mesh()
    m.box(PLANTER_STONE, (0, 0.3, 0), (1.2, 0.6, 1.2))
    m.sphere(SHRUB, (0, 0.85, 0), 0.55, 4, 7)
    return m


def bollard():
    m = Mesh()
    m.cylinder(STEEL, (0, 0.45, 0), 0.1, 0.9, "y", 8)
    return m


def paving():
    """A 30 m square of paving slabs, 2 cm proud of the ground, joints every 3 m."""
    m = Mesh()
    m.box(PAVING, (0, 0.01, 0), (30.0, 0.02, 30.0))
    for i in range(1, 10):
        d = -15.0 + i * 3.0
        m.box(PAVING_JOINT, (d, 0.022, 0), (0.08, 0.006, 30.0))
        m.box(PAVING_JOINT, (0, 0.022, d), (30.0, 0.006, 0.08))
    return m


def canopy():
    """The terminal's entrance canopy: a flat roof 16 m wide and 6 m deep on four columns,
    the front edge 4 m up; it stands in front of the building, its back along z = 0."""
    m = Mesh()
    m.box(CANOPY, (0, 4.1, 3.0), (16.0, 0.25, 6.0))
    for x in (-7.0, 7.0):
        m.box(STEEL, (x, 2.0, 5.5), (0.25, 4.0, 0.25))
        m.box(STEEL, (x, 2.0, 0.5), (0.25, 4.0, 0.25))
    return m


MODELS.update({
    "prop_fence": fence,
    "prop_bench": bench,
    "prop_planter": planter,
    "prop_bollard": bollard,
    "prop_paving": paving,
    "prop_canopy": canopy,
})


if __name__ == "__main__":
    main()
