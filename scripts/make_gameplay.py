#!/usr/bin/env python3
"""Writes the gameplay scene, content/scenes/gameplay.json: one world with the eight levels.

The scene is big (two districts, an airfield at each end, eight level roots, the panels and
overlays), so it is written by this script: a car, a character, a building or a panel is one
function here, placed as often as the levels need it. The car, the character, each kind of
building and the panel are prefabs (content/prefabs/*.json, written by this script too) that
the scene places with what differs. Edit this file and run it again.

World layout (metres, ground at y = 162):
  - City district around the origin: hotel, streets, a harbour pool on its west side, the
    golf club; levels 1 to 4 and the first half of level 7. Its own airfield lies along
    x = 143 from z = -140 northwards (level 5 takes off there and lands at the northern strip).
  - Airport district around z = 5650: terminal, car park, a pool, the second airfield whose
    runway runs south from (157, 162, 5730); levels 6, 8 and the second half of level 7.
    Level 8 lands on the southern strip near z = 4500.

    scripts/make_gameplay.py [OUT_FILE]
"""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from settings_panel import settings_panel  # noqa: E402

GROUND_Y = 162.0

objects = []
ids = set()
# Prefab files (content path -> their objects), written beside the scene.
prefabs = {}
# Ids other objects knew a part by before it moved into a prefab -> its path now.
aliases = {}


def place(o, parent, pos, euler, scale, tag, layer, active):
    if tag:
        o["tag"] = tag
    if layer is not None:
        o["layer"] = layer
    if active is False:
        o["active"] = False
    if parent:
        o["parent"] = parent
    if pos is not None:
        o["position"] = [round(v, 5) for v in pos]
    if euler is not None:
        o["euler"] = [round(v, 5) for v in euler]
    if scale is not None:
        o["scale"] = [round(v, 5) for v in scale]


def obj(oid, name=None, parent=None, pos=None, euler=None, scale=None, tag=None, layer=None,
        active=True, comps=()):
    assert oid not in ids, oid
    ids.add(oid)
    o = {"id": oid, "name": name or oid}
    place(o, parent, pos, euler, scale, tag, layer, active)
    if comps:
        o["components"] = list(comps)
    objects.append(o)
    return oid


def prefab(path, make):
    """The prefab file `path` holding what `make()` writes with obj(); made once."""
    global objects, ids
    if path not in prefabs:
        outer = objects, ids
        objects, ids = [], set()
        make()
        prefabs[path] = objects
        objects, ids = outer
    return path


def instance(oid, path, name=None, parent=None, pos=None, euler=None, scale=None, tag=None,
             layer=None, active=None, overrides=None):
    """Places the prefab `path`; `overrides` maps its objects' ids to what differs here. Keys
    left out (active=None) keep the prefab's values."""
    assert oid not in ids, oid
    ids.add(oid)
    o = {"id": oid, "prefab": path, "name": name or oid}
    place(o, parent, pos, euler, scale, tag, layer, active)
    if overrides:
        o["overrides"] = overrides
    objects.append(o)
    return oid


def ref(oid):
    return aliases.get(oid, oid)


def C(type_, **fields):
    d = {"type": type_}
    d.update(fields)
    return d


def mesh(name, colour=None):
    m = C("MeshRenderer", mesh=name)
    if colour:
        m["material"] = {"name": "flat", "color": list(colour)}
    return m


def model(name):
    return C("MeshRenderer", mesh="models/%s.gltf" % name)


# ------------------------------------------------------------------ shared pieces (prefabs)


def detailed(renderer, texture, size):
    """Grey detail from scripts/make_textures.py over the colour, a repeat every `size` m."""
    renderer["material"]["texture"] = "textures/%s.png" % texture
    renderer["material"]["texture_size"] = size
    return renderer


def ground(oid, x0, x1, z0, z1, colour=(0.36, 0.55, 0.30), parent=None, top=GROUND_Y):
    """A slab whose top face lies at `top`; layer 0 so the plane's probe sees it."""
    sx, sz = x1 - x0, z1 - z0
    return obj(oid, parent=parent, pos=((x0 + x1) / 2, top - 0.5, (z0 + z1) / 2),
               scale=(sx, 1.0, sz), layer=0,
               comps=[detailed(mesh("box", colour), "grass", 6.0), C("BoxCollider")])


def road(oid, x0, x1, z0, z1, parent="world"):
    return obj(oid, parent=parent, pos=((x0 + x1) / 2, GROUND_Y + 0.01, (z0 + z1) / 2),
               scale=(x1 - x0, 0.02, z1 - z0),
               comps=[detailed(mesh("box", (0.2, 0.2, 0.21)), "asphalt", 4.0)])


BUILDING_SIZES = {
    "building_office": (12.0, 19.2, 10.0),
    "building_tower": (9.0, 38.4, 9.0),
    "building_house": (7.0, 5.4, 6.0),
    # The buildings the levels name, each on the footprint of the kind it stands in for.
    "building_bank": (9.0, 38.4, 9.0),
    "building_golf_club": (12.0, 19.2, 10.0),
    "building_terminal": (12.0, 19.2, 10.0),
    "hangar": (30.0, 11.0, 24.0),
    "control_tower": (7.2, 21.6, 7.2),
}


def building(oid, kind, x, z, heading=0.0, parent="world"):
    """A solid building tagged "Buildings": the plane loses on touching it. One prefab per kind."""
    def make():
        w, h, d = BUILDING_SIZES[kind]
        obj(kind, tag="Buildings",
            comps=[model(kind), C("BoxCollider", size=[w, h, d], center=[0, h / 2, 0])])
    return instance(oid, prefab("prefabs/%s.json" % kind, make), parent=parent,
                    pos=(x, GROUND_Y, z), euler=(0, heading, 0))


def runway(oid, x, z):
    """A runway, marked on the minimap so a pilot sees where to land."""
    obj(oid, parent="world", pos=(x, GROUND_Y, z), comps=[model("runway")])
    for i, dz in enumerate((-200, 0, 200)):  # a dotted strip along its 600 m
        obj("%sIcon%d" % (oid, i), parent=oid, pos=(0, 0, dz), comps=[runway_icon()])


def runway_icon():
    return C("MinimapIcon", shape="square", kind="runway", color=[0.55, 0.55, 0.6, 1], size=1.0,
             rotate_with_object=False)


def tree(oid, x, z, kind="tree_round", parent="world"):
    return obj(oid, parent=parent, pos=(x, GROUND_Y, z), comps=[model(kind)])


def water_mesh():
    """The renderer draws a material named "water" with waves and the sky's reflection."""
    m = mesh("box", (0.15, 0.35, 0.65))
    m["material"]["name"] = "water"
    return m


def water(oid, x0, x1, z0, z1, parent="world"):
    """A pool: a trigger over a blue sheet. Whatever the player drives, walks or flies into it
    is lost (with a revive placement)."""
    return obj(oid, parent=parent, pos=((x0 + x1) / 2, GROUND_Y + 0.3, (z0 + z1) / 2),
               scale=(x1 - x0, 0.6, z1 - z0),
               comps=[water_mesh(),
                      C("BoxCollider", is_trigger=True),
                      C("WaterScript", blast="splashFx", camera="rigCam")])


GOAL_COLOUR = (1, 0.85, 0.1, 1)


def goal_icon(size=1.5):
    """The live finish point on the minimap: a gold diamond, held on the map's edge while it
    lies beyond it, so the way there always shows."""
    return C("MinimapIcon", shape="diamond", kind="goal", color=list(GOAL_COLOUR), size=size,
             rotate_with_object=False, keep_in_view=True)


# Parking finish points by level, in the order they are built: (level, id, x, z).
stops = []


def route_stops():
    """A small square on the minimap for every parking stop of a level, under its root. Each
    parking, when it ends, hides the object of the first minimap icon in the scene; these come
    first, so that is the mark of the stop just made, never a car, walker or plane. The level
    roots move to the front of the scene with them."""
    roots = [o for o in objects if o["id"] in {"level%d" % n for n in range(1, 9)}]
    for o in roots:
        objects.remove(o)
    marks = []
    for level, oid, x, z in stops:
        marks.append({"id": oid + "Stop", "name": oid + "Stop", "parent": "level%d" % level,
                      "position": [x, GROUND_Y, z],
                      "components": [C("MinimapIcon", shape="square", kind="stop",
                                       color=[0.75, 0.8, 0.9, 1], size=0.8,
                                       rotate_with_object=False)]})
    objects[:0] = roots + marks


def marker(oid, parent, x, z, tag=None, active=True):
    """The finish marker the player heads for (a ring of posts and an arrow)."""
    return obj(oid, parent=parent, pos=(x, GROUND_Y, z), tag=tag, active=active,
               comps=[model("finish_marker"), goal_icon(), C("Pulse", amount=0.12, period=1.1)])


def parking_zone(oid, x, z, heading=0.0, size=(5.0, 3.0, 7.0)):
    """A finish point that is a parking zone: trigger, bay markings and the "Parking" marker
    that the zone's routine hides."""
    root = obj(oid, parent="finishPoints", pos=(x, GROUND_Y, z), euler=(0, heading, 0),
               active=False)
    obj(oid + "Bay", parent=root, comps=[model("parking_bay")])
    obj(oid + "Zone", parent=root,
        comps=[C("BoxCollider", is_trigger=True, size=list(size), center=[0, size[1] / 2, 0]),
               C("ParkingScript", parkingImg="parkingImg:Image", Drive_Component="driveRig",
                 Mobile_Component="mobileRig", Drive_Cam="driveCam", Car1="car1", Car2="car2",
                 Plane="plane")])
    obj(oid + "Marker", parent=root, tag="Parking",
        comps=[model("finish_marker"), goal_icon(), C("Pulse", amount=0.12, period=1.1)])
    stops.append((int(oid[2]), oid, x, z))
    return root


def stopping_zone(oid, x, z, length=300.0, width=40.0, height=25.0):
    """Where the aeroplane glides in and stops: a long low trigger over a runway."""
    root = obj(oid, parent="finishPoints", pos=(x, GROUND_Y, z), active=False,
               comps=[goal_icon(2.2)])
    obj(oid + "Zone", parent=root,
        comps=[C("BoxCollider", is_trigger=True, size=[width, height, length],
                 center=[0, height / 2, 0]),
               C("CollisionScript", planeControls="planeCtrl", plane="plane",
                 throttle="throttle:Slider")])
    for i, dz in enumerate((-length / 2, 0.0, length / 2)):
        obj("%sFlag%d" % (oid, i), parent=root, pos=(width / 2 + 2, 0, dz),
            comps=[model("finish_marker")])
    return root


def guidance(oid, kind, parent, x, z, width=140.0, height=120.0, depth=20.0):
    """LiftUp / SpeedDown: a tall thin trigger across the flight path."""
    return obj(oid, parent=parent, pos=(x, GROUND_Y, z),
               comps=[C("BoxCollider", is_trigger=True, size=[width, height, depth],
                        center=[0, height / 2, 0]), C(kind)])


def collector(level, x, z):
    """Where the passenger picks up his luggage: a trigger with the suitcase and the golf kit
    beside it, hidden until the collector shows the one the level wants."""
    cid = "collector%d" % level
    obj(cid, parent="level%d" % level, pos=(x, GROUND_Y, z),
        comps=[C("BoxCollider", is_trigger=True, size=[3, 2, 3], center=[0, 1, 0]),
               C("StandingBoy", bCase="bCase%d" % level, golf_Kit="golfKit%d" % level)])
    obj("bCase%d" % level, name="bCase", parent=cid, pos=(0.6, 0, 0), active=False,
        comps=[model("suitcase")])
    obj("golfKit%d" % level, name="golf_Kit", parent=cid, pos=(-0.6, 0, 0), active=False,
        comps=[model("golf_kit")])


# Where a figure's arms and legs hang from (models/<kind>_arm and _leg pivot there).
LIMBS = {"armL": ("arm", (-0.25, 1.47, 0)), "armR": ("arm", (0.25, 1.47, 0)),
         "legL": ("leg", (-0.1, 0.9, 0)), "legR": ("leg", (0.1, 0.9, 0))}


def character_prefab():
    obj("character", name="Character",
        comps=[model("person"),
               C("RigidBody", mass=70, freeze_rotation=True),
               C("CapsuleCollider", radius=0.35, height=1.8, center=[0, 0.9, 0]),
               # The game enables the mover of the character it hands control to.
               C("CharacterMover", enabled=False),
               C("LimbSwing", left_arm="armL", right_arm="armR", left_leg="legL",
                 right_leg="legR")])
    map_icon("character", "dot", (0.2, 1, 0.3, 1), 1.0, "character")
    for oid, (part, at) in LIMBS.items():
        obj(oid, parent="character", pos=at, comps=[model("person_" + part)])


def character(oid, name, tag, kind, x, z, heading=0.0, parent=None, active=True):
    """A walking character: capsule body, its model, the walking mover fed by the joystick."""
    return instance(oid, prefab("prefabs/character.json", character_prefab), name=name,
                    parent=parent, pos=(x, GROUND_Y, z), euler=(0, heading, 0), tag=tag,
                    active=active,
                    overrides={".": {"components": [model(kind),
                                                    C("CharacterMover", camera="rigCam")]},
                               "characterIcon": {"name": oid + "Icon"},
                               **{limb: {"components": [model("%s_%s" % (kind, part))]}
                                  for limb, (part, _at) in LIMBS.items()}})


def map_icon(oid, shape, colour, size, kind, **more):
    """A car's, character's or plane's minimap icon, on a child of its own, so that hiding the
    icon never takes the object with it. The one the map follows is drawn in the map's own
    look (the arrow), so the player tells himself from the others."""
    return obj(oid + "Icon", parent=oid,
               comps=[C("MinimapIcon", shape=shape, color=list(colour), size=size, kind=kind,
                        **more)])


def car_prefab():
    obj("car", name="Car",
        comps=[C("RigidBody", mass=1200, angular_drag=0.5),
               C("BoxCollider", size=[1.8, 1.2, 4.4], center=[0, 0.3, 0]),
               C("VehicleController", engine_sound="engine:AudioSource",
                 tyre_smoke="tyreSmoke:ParticleEmitter"),
               # Its rigs and camera are the scene's: set where the car is placed.
               C("CarControlsActivation")])
    map_icon("car", "square", (1, 0.45, 0.2, 1), 1.0, "vehicle", rotate_with_object=False)
    obj("model", parent="car", pos=(0, -0.5, 0), comps=[model("car_sedan"), C("VehicleLook")])
    obj("driver", name="Driver", parent="car", pos=(-0.4, -0.05, -0.2), comps=[model("driver")])
    # Smoke off the rear tyres under hard braking: the controller sets how much.
    obj("tyreSmoke", parent="car", pos=(0, -0.75, -1.35),
        comps=[C("ParticleEmitter", rate=70, lifetime=1.3, velocity=[0, 0.7, -0.4], spread=0.7,
                 box=[0.8, 0.05, 0.25], gravity=-0.4, drag=1.6, size_start=0.35, size_end=2.2,
                 color_start=[0.78, 0.76, 0.72, 0.5], color_end=[0.7, 0.68, 0.64, 0],
                 max_particles=160)])
    # Runs from the start (a parked car idles; parking switches it off and on). Its pitch and
    # volume are the vehicle controller's; placed in the world, so the car that is driven, with
    # the camera behind it, is heard and a car down the road only faintly.
    obj("engine", parent="car",
        comps=[C("AudioSource", clip="engine", loop=True, play_on_awake=True, volume=0.25,
                 spatial_blend=1, min_distance=10, max_distance=400)])


# The vehicles player selection offers, in its order (scripts/make_frontend.py).
VEHICLE_MODELS = ["models/car_sedan.gltf", "models/car_suv.gltf"]


def car(oid, name, tag, kind, x, z, heading, driver_id, is_objective=True):
    """A car: body, model, driver figure (hidden until someone drives), engine sound, the
    vehicle controller, and the hand-over a walking passenger triggers by bumping it. The
    first car wears the model of the vehicle the player chose and the second the other one
    (VehicleLook); `kind` is what they wear before the choice is read."""
    first = kind == "car_sedan"
    looks = VEHICLE_MODELS if first else list(reversed(VEHICLE_MODELS))
    aliases[driver_id] = oid + "/driver"
    return instance(
        oid, prefab("prefabs/car.json", car_prefab), name=name, tag=tag,
        pos=(x, GROUND_Y + 0.5, z), euler=(0, heading, 0),
        overrides={".": {"components": [C("CarControlsActivation", Drive_Component="driveRig",
                                          Mobile_Component="mobileRig", Drive_Cam="driveCam",
                                          isObjective=is_objective)]},
                   "carIcon": {"name": oid + "Icon"},
                   "model": {"name": oid + "Model",
                             "components": [model(kind), C("VehicleLook", looks=looks)]},
                   "engine": {"name": oid + "Engine"}})


def ui_text(oid, parent, text, anchor, size, offset=(0, 0), font=32, colour=(1, 1, 1, 1),
            active=True, wrap=False):
    t = C("Text", text=text, font_size=font, color=list(colour),
          rect={"anchor": list(anchor), "offset": list(offset), "size": list(size)})
    if wrap:  # longer texts break into lines inside their box
        t["wrap"] = True
    return obj(oid, parent=parent, active=active, comps=[t])


def ui_image(oid, parent, anchor, size, colour, offset=(0, 0), active=True, sprite=None,
             fill=None):
    img = C("Image", color=list(colour),
            rect={"anchor": list(anchor), "offset": list(offset), "size": list(size)})
    if sprite:
        img["sprite"] = sprite
    if fill is not None:
        img["fill"] = fill
    return obj(oid, parent=parent, active=active, comps=[img])


def ui_button(oid, parent, label, anchor, size, bindings, offset=(0, 0), active=True, key=None):
    b = C("Button", label=label, on_click=bindings,
          rect={"anchor": list(anchor), "offset": list(offset), "size": list(size)})
    if key:  # pressed by this key while shown ("Escape": the back key)
        b["key"] = key
    return obj(oid, parent=parent, active=active, comps=[b])


def gc_op(op):
    return {"target": "gc", "component": "Velk_GameController", "op": op}


def panel_op(panel, op):
    return {"target": panel, "component": "PanelSwitch", "op": op}


PANEL_COLOUR = (0.05, 0.08, 0.15, 1)
PANEL_WIDTH = 640
PANEL_HEIGHT = 380
PANEL_ROW = 80  # a row of buttons
PANEL_COLUMNS = 3


def panel_prefab():
    # Modal: opaque, over the whole screen, which it dims and shuts off from pointer and keys.
    obj("panel", name="Panel", active=False,
        comps=[C("Image", color=list(PANEL_COLOUR), modal=True,
                 rect={"anchor": [0.5, 0.5], "offset": [0, 0],
                       "size": [PANEL_WIDTH, PANEL_HEIGHT]}),
               C("PanelSwitch", panel="panel")])
    ui_text("title", "panel", "", (0.5, 1.0), (600, 80), offset=(0, -80), font=48,
            colour=(1, 0.85, 0.2, 1))


def panel(oid, title, buttons, colour=PANEL_COLOUR):
    """A centred dialog with a title and its buttons in rows of three along the bottom, the
    panel as tall as its rows need; hidden until the game opens it."""
    rows = [buttons[i:i + PANEL_COLUMNS] for i in range(0, len(buttons), PANEL_COLUMNS)]
    height = PANEL_HEIGHT + PANEL_ROW * (len(rows) - 1)
    overrides = {"title": {"name": oid + "Title", "components": [C("Text", text=title)]}}
    image = {}
    if colour != PANEL_COLOUR:
        image["color"] = list(colour)
    if height != PANEL_HEIGHT:
        image["rect"] = {"anchor": [0.5, 0.5], "offset": [0, 0], "size": [PANEL_WIDTH, height]}
    if image:
        overrides["."] = {"components": [C("Image", **image)]}
    instance(oid, prefab("prefabs/panel.json", panel_prefab), parent="ui", overrides=overrides)
    for r, row in enumerate(rows):
        y = 60 + PANEL_ROW * (len(rows) - 1 - r)
        for i, (bid, label, binds, *key) in enumerate(row):
            x = (i - (len(row) - 1) / 2) * 200
            ui_button(bid, oid, label, (0.5, 0.0), (180, 64), binds, offset=(x, y),
                      key=key[0] if key else None)
    return oid


# ------------------------------------------------------------------ the world


def build_world():
    obj("world", name="World")
    # City district.
    # Farmland under and around the districts, a little lower than their ground: the view
    # never ends in the void, and a car that leaves a district rolls on instead of falling.
    ground("countryside", -1500, 1700, -1500, 7000, parent="world", colour=(0.42, 0.55, 0.30),
           top=GROUND_Y - 0.6)
    ground("cityGround", -250, 250, -250, 250, parent="world")
    ground("airfieldAGround", 60, 226, 250, 2100, parent="world", colour=(0.40, 0.58, 0.32))
    for i, (x0, x1, z0, z1) in enumerate([(-120, 240, -6, 6), (-6, 6, -240, 240),
                                          (-120, 240, 84, 96), (-120, 240, -126, -114),
                                          (84, 96, -240, 240), (-66, -54, -240, 240)]):
        road("cityRoad%d" % i, x0, x1, z0, z1)
    runway("runwayA1", 143, 160)
    runway("runwayA2", 143, 1700)
    building("hangarA", "hangar", 225, -120, -90)
    building("towerA", "control_tower", 215, -60)
    water("harbourPool", -240, -140, -200, 200)
    water("airfieldALake", 60, 226, 950, 1150)
    # The blocks east of the avenue stop at x = 120, clear of the runway (x 128 to 158).
    # The bank (level 2's first stop) and the golf club (level 1's drive) among them.
    blocks = [("building_office", 30, 30), ("building_bank", -30, 40), ("building_office", 30, -30),
              ("building_house", -30, -30), ("building_tower", 112, 30), ("building_office", 112, -30),
              ("building_house", -90, 60), ("building_house", -90, -60), ("building_golf_club", 60, 140),
              ("building_tower", -30, 140), ("building_office", -30, -170), ("building_tower", 30, -170),
              ("building_house", 60, 200), ("building_house", -90, 200)]
    for i, (kind, x, z) in enumerate(blocks):
        building("cityBlock%d" % i, kind, x, z)
    # A row of towers across level 5's route: the pilot has to climb over them.
    for i, x in enumerate((103, 123, 163, 183)):
        building("ridgeTower%d" % i, "building_tower", x, 760)
    for i, (x, z) in enumerate([(15, 15), (-15, 15), (15, -15), (-15, -15), (50, 60), (-45, 75),
                                (75, -45), (110, 110), (-110, 110), (-110, -100), (20, 110)]):
        tree("cityTree%d" % i, x, z, "tree_round" if i % 2 else "tree_pine")
    for i in range(8):
        obj("lamp%d" % i, parent="world", pos=(8, GROUND_Y, -105 + i * 30), comps=[model("lamp_post")])

    # Airport district.
    ground("airportGround", -200, 260, 5450, 5850, parent="world", colour=(0.38, 0.56, 0.31))
    ground("airfieldBGround", 90, 226, 4000, 5450, parent="world", colour=(0.40, 0.58, 0.32))
    for i, (x0, x1, z0, z1) in enumerate([(-120, 140, 5754, 5766), (-60, -48, 5560, 5780),
                                          (-60, 45, 5594, 5606)]):  # into the forecourt
        road("airportRoad%d" % i, x0, x1, z0, z1)
    runway("runwayB1", 157, 5430)
    runway("runwayB2", 157, 4550)
    building("terminal", "building_terminal", 20, 5790)
    building("terminal2", "building_terminal", -10, 5800, 0)
    building("hangarB", "hangar", 200, 5780, -90)
    building("towerB", "control_tower", 205, 5700)
    for i, (kind, x, z) in enumerate([("building_tower", -100, 5700), ("building_house", -100, 5640),
                                      ("building_office", 0, 5650), ("building_house", -15, 5700)]):
        building("airportBlock%d" % i, kind, x, z)
    water("airportPool", -190, -120, 5480, 5620)
    water("airfieldBLake", 90, 226, 4750, 4880)
    for i, (x, z) in enumerate([(-35, 5765), (60, 5740), (100, 5780), (-80, 5780), (30, 5620)]):
        tree("airportTree%d" % i, x, z, "tree_pine" if i % 2 else "tree_round")

    # The explosion that hazards copy where something crashes, and the splash where something
    # falls into water; templates, never shown themselves. The copy removes itself after 1 s.
    obj("blastFx", name="Blast", active=False,
        comps=[model("explosion"), C("AudioSource", clip="crash", play_on_awake=True),
               C("Explosion", particles=90, duration=1.0, radius=6, particle_size=1.4,
                 flash_range=40),
               C("ParticleEmitter", burst=40, lifetime=0.95, velocity=[0, 4, 0], spread=3,
                 box=[1.2, 0.4, 1.2], gravity=-1, drag=1.2, size_start=1.2, size_end=4.0,
                 color_start=[0.22, 0.2, 0.19, 0.75], color_end=[0.3, 0.28, 0.27, 0],
                 max_particles=60),
               C("Destory")])
    obj("splashFx", name="Splash", active=False,
        comps=[C("ParticleEmitter", burst=140, lifetime=0.95, velocity=[0, 7, 0], spread=3.2,
                 box=[1.5, 0.1, 1.5], gravity=14, drag=0.3, size_start=0.5, size_end=1.4,
                 color_start=[0.85, 0.92, 1.0, 0.85], color_end=[0.7, 0.82, 0.95, 0],
                 max_particles=160),
               C("Destory")])


# ------------------------------------------------------------------ the streets' dressing
# Trees, lamps, benches, fences and parked cars along the roads, the terminal forecourt and the
# southern approach's towers. Decorations carry no collider: nothing here can stand in a
# driver's, walker's or pilot's way or block a camera. Each kind is one model, so the renderer
# draws all of its copies in a few instanced calls.

# Centre lines of the roads the dressing lines: (x0, z0, x1, z1), 12 m wide.
CITY_ROADS = [(-120, 0, 240, 0), (0, -240, 0, 240), (-120, 90, 240, 90), (-120, -120, 240, -120),
              (90, -240, 90, 240), (-60, -240, -60, 240)]
AIRPORT_ROADS = [(-120, 5760, 140, 5760), (-54, 5560, -54, 5780)]
ROAD_HALF = 6.0
# Ground that stays bare: runways with their shoulders, the pools (x0, x1, z0, z1).
BARE = [(120, 168, -160, 2000), (134, 180, 4000, 5760), (-245, -135, -205, 205),
        (-195, -115, 5475, 5625)]


# The ways the levels go, straight from point to point as the players mostly take them
# (spawn, finish points, the people and collectors in between): dressing keeps off them, so
# no car or walker passes through a tree or a bench.
ROUTES = [
    [(10, 34), (10, 42), (100, 140), (106, 150), (112, 160), (100, 140)],
    [(0, -20), (0, 70), (70, 90), (90, -60)],
    [(-20, -60), (30, -60), (48, -72), (60, -120), (-40, 12), (-48, 16), (-60, 90)],
    [(-20, -100), (30, -150), (30, -135), (60, -156), (60, -140)],
    [(60, 5700), (70, 5612), (100, 5632), (100, 5612)],
    [(-60, -40), (-60, -150)],
    [(-53.4, 5663.3), (-54, 5740), (-46, 5742), (-38, 5744)],
    [(60, 5760), (135, 5745), (157, 5716)],
]
ROUTE_CLEAR = 7.0


def _off_routes(x, z):
    for route in ROUTES:
        for (ax, az), (bx, bz) in zip(route, route[1:]):
            dx, dz = bx - ax, bz - az
            length2 = dx * dx + dz * dz or 1.0
            t = max(0.0, min(1.0, ((x - ax) * dx + (z - az) * dz) / length2))
            px, pz = ax + dx * t, az + dz * t
            if (x - px) ** 2 + (z - pz) ** 2 < ROUTE_CLEAR ** 2:
                return False
    return True


def prop(oid, kind, x, z, heading=0.0, y=GROUND_Y):
    return obj(oid, parent="dressing", pos=(x, y, z), euler=(0, heading, 0) if heading else None,
               comps=[model(kind)])


def _world_points():
    """Where the scene's buildings, finish points, characters, cars and spawns stand: (x, z,
    radius kept clear)."""
    points = []
    for o in objects:
        pos = o.get("position")
        if not pos or o.get("parent") not in (None, "world", "finishPoints") and \
                not str(o.get("parent", "")).startswith("level"):
            continue
        path = o.get("prefab", "")
        if path.startswith("prefabs/building") or path.endswith(("hangar.json", "control_tower.json")):
            w, _, d = BUILDING_SIZES[os.path.splitext(os.path.basename(path))[0]]
            points.append((pos[0], pos[2], max(w, d) * 0.75 + 3))
        elif o["id"].startswith(("fp", "spawn", "collector", "person", "porter", "caddie",
                                 "doorman", "friend", "vip", "car", "plane", "lamp", "cityTree",
                                 "airportTree")):
            points.append((pos[0], pos[2], 9.0))
    return points


def _clear(x, z, points, roads, margin=0.5):
    if not _off_routes(x, z):
        return False
    for bx0, bx1, bz0, bz1 in BARE:
        if bx0 <= x <= bx1 and bz0 <= z <= bz1:
            return False
    for px, pz, r in points:
        if (x - px) ** 2 + (z - pz) ** 2 < r * r:
            return False
    for x0, z0, x1, z1 in roads:  # never on the asphalt
        if min(x0, x1) - ROAD_HALF - margin <= x <= max(x0, x1) + ROAD_HALF + margin and \
                min(z0, z1) - ROAD_HALF - margin <= z <= max(z0, z1) + ROAD_HALF + margin:
            return False
    return True


def _near_crossing(along, road, roads, gap):
    """Whether a point `along` a road lies within `gap` metres of a road crossing it."""
    x0, z0, x1, z1 = road
    for other in roads:
        if other is road:
            continue
        ox0, oz0, ox1, oz1 = other
        if z0 == z1 and ox0 == ox1 and min(oz0, oz1) <= z0 <= max(oz0, oz1):
            if abs(along - ox0) < gap:
                return True
        if x0 == x1 and oz0 == oz1 and min(ox0, ox1) <= x0 <= max(ox0, ox1):
            if abs(along - oz0) < gap:
                return True
    return False


def line_road(prefix, road, roads, points, placed):
    """Lamps, trees, benches and parked cars down both sides of one road."""
    x0, z0, x1, z1 = road
    along_x = z0 == z1
    start, end = (min(x0, x1), max(x0, x1)) if along_x else (min(z0, z1), max(z0, z1))
    n = 0

    def at(t, off):
        return (t, z0 + off) if along_x else (x0 + off, t)

    def heading_to_road(side):
        # Model fronts face +z: turn them to face the road from their side.
        if along_x:
            return 180.0 if side > 0 else 0.0
        return -90.0 if side > 0 else 90.0

    for side in (-1, 1):
        t = start + 14
        k = 0
        while t < end - 10:
            k += 1
            if not _near_crossing(t, road, roads, 20):
                lx, lz = at(t, side * (ROAD_HALF + 1.2))
                if k % 2 == (0 if side > 0 else 1) and _clear(lx, lz, points, roads):
                    n += 1
                    prop("%sLamp%d" % (prefix, n), "lamp_post", lx, lz, heading_to_road(side))
                    placed.append((lx, lz, 2.0))
                    bx, bz = at(t + 3, side * (ROAD_HALF + 2.0))
                    if k % 4 == 0 and _clear(bx, bz, points + placed, roads):
                        n += 1
                        prop("%sBench%d" % (prefix, n), "prop_bench", bx, bz, heading_to_road(side))
                        placed.append((bx, bz, 1.5))
                tx, tz = at(t + 8, side * (ROAD_HALF + 5.5))
                if _clear(tx, tz, points + placed, roads):
                    n += 1
                    kind = "tree_round" if (k + side) % 3 else "tree_pine"
                    prop("%sTree%d" % (prefix, n), kind, tx, tz)
                    placed.append((tx, tz, 2.5))
            t += 16
    return n


def parked_row(prefix, road, side, t0, count, roads, points, placed):
    """Cars parked nose to tail along the kerb of a side street."""
    x0, z0, x1, z1 = road
    along_x = z0 == z1
    for i in range(count):
        t = t0 + i * 6.5
        off = side * (ROAD_HALF + 1.6)
        x, z = (t, z0 + off) if along_x else (x0 + off, t)
        if not _clear(x, z, points + placed, roads, margin=0.0) and \
                not _clear(x, z, points + placed, [], margin=0.0):
            continue
        if not _clear(x, z, points + placed, [r for r in roads if r is not road], margin=0.0):
            continue
        heading = (90.0 if along_x else 0.0) + (180.0 if (i + side) % 3 == 0 else 0.0)
        kind = "car_suv" if (i * 7 + int(t)) % 3 == 0 else "car_sedan"
        prop("%sParked%d" % (prefix, i), kind, x, z, heading)
        placed.append((x, z, 3.5))


def fence_around(prefix, cx, cz, half, open_side):
    """A picket fence round a house plot, 4 m panels, open towards its street."""
    n = 0
    steps = int(half * 2 // 4)
    for side in ("n", "s", "e", "w"):
        if side == open_side:
            continue
        for i in range(steps):
            t = -half + 2 + i * 4
            if side in ("n", "s"):
                x, z, h = cx + t, cz + (half if side == "n" else -half), 0.0
            else:
                x, z, h = cx + (half if side == "e" else -half), cz + t, 90.0
            n += 1
            prop("%sFence%d" % (prefix, n), "prop_fence", x, z, h)


def forecourt():
    """Level 6's walk: the terminal's front across a paved forecourt, with planters, benches,
    bollards and lamps, the gates in front of its doors. The terminal front stands south of
    the gates; the walkers come down from the car park."""
    # The paving, 10 m squares, from the terminal's doors to the car park's edge.
    for i, x in enumerate((60, 90, 120)):
        for j, z in enumerate((5605, 5635, 5665, 5695)):
            prop("forecourtPaving%d_%d" % (i, j), "prop_paving", x, z)
    # The front: a long glazed hall with a concrete band over the doors and a sign, a canopy
    # over each gate. Tagged "Buildings" as every solid building is.
    front_z = 5580.0
    obj("terminalFront", parent="dressing", pos=(90, GROUND_Y, front_z), tag="Buildings",
        comps=[C("BoxCollider", size=[100, 14, 16], center=[0, 7, -8])])
    for oid, centre, size, colour in [
            ("Hall", (0, 5.0, -8), (100, 10, 16), (0.46, 0.62, 0.74)),
            ("Band", (0, 11.0, -8), (101, 2.0, 16.4), (0.80, 0.80, 0.78)),
            ("Roof", (0, 12.6, -8), (102, 1.2, 17), (0.55, 0.56, 0.60)),
            ("Plinth", (0, 0.4, -8), (100.6, 0.8, 16.6), (0.55, 0.54, 0.52)),
            ("Sign", (0, 15.0, -1.0), (26, 3.5, 0.6), (0.10, 0.25, 0.60)),
            ("SignBar", (0, 15.0, -0.6), (22, 0.8, 0.4), (0.95, 0.95, 0.95))]:
        obj("terminalFront" + oid, parent="terminalFront", pos=centre, scale=size,
            comps=[mesh("box", colour)])
    for k, x in enumerate((-20.0, 10.0)):  # the doors behind the two gates (x = 70, 100)
        obj("terminalDoor%d" % k, parent="terminalFront", pos=(x, 1.6, -0.05), scale=(5, 3.2, 0.2),
            comps=[mesh("box", (0.15, 0.17, 0.2))])
        obj("terminalCanopy%d" % k, parent="terminalFront", pos=(x, 0, 0), comps=[model("prop_canopy")])
    # Two rows of planters with benches between them, down both sides of the walk.
    n = 0
    for z in (5620, 5645, 5670, 5690):
        for x in (50, 82, 116, 130):
            if _off_routes(x, z) and (x - 86.4) ** 2 + (z - 5644.9) ** 2 > 64:  # Car2's spot
                n += 1
                prop("forecourtPlanter%d" % n, "prop_planter", x, z)
    for i, (x, z, h) in enumerate([(50, 5632, 90), (130, 5632, -90), (50, 5680, 90),
                                   (130, 5680, -90), (116, 5658, -90), (82, 5682, 90)]):
        prop("forecourtBench%d" % i, "prop_bench", x, z, h)
    # The kerb of the drop-off lane along the north edge, and the lamps over it.
    for i, x in enumerate(range(46, 135, 6)):
        if _off_routes(x, 5712):
            prop("forecourtBollard%d" % i, "prop_bollard", x, 5712)
    for i, x in enumerate((46, 76, 106, 134)):
        prop("forecourtLamp%d" % i, "lamp_post", x, 5708, 180)
        prop("forecourtLampS%d" % i, "lamp_post", x, 5600, 0)


def southern_approach():
    """Level 8's own way in: a harbour quarter of towers west of the southern strip and a
    pair of tall ones east of it, which the pilot threads between, unlike level 5's ridge."""
    ground("harbourGround", 10, 90, 4920, 5260, parent="world", colour=(0.38, 0.55, 0.31))
    for i, (kind, x, z, h) in enumerate([
            ("building_tower", 70, 5180, 0), ("building_office", 45, 5130, 90),
            ("building_tower", 76, 5070, 0), ("building_office", 40, 5010, 0),
            ("building_tower", 68, 4960, 0), ("building_house", 30, 5220, 90),
            ("building_tower", 214, 5110, 0), ("building_tower", 214, 5040, 0)]):
        building("approachTower%d" % i, kind, x, z, h, parent="dressing")


def dress_map():
    obj("dressing", name="Dressing")
    southern_approach()
    points = _world_points()
    placed = []
    for i, road in enumerate(CITY_ROADS):
        line_road("city%d" % i, road, CITY_ROADS, points, placed)
    for i, road in enumerate(AIRPORT_ROADS):
        line_road("airport%d" % i, road, AIRPORT_ROADS, points, placed)
    parked_row("streetA", CITY_ROADS[5], 1, -230, 4, CITY_ROADS, points, placed)
    parked_row("streetB", CITY_ROADS[2], -1, -100, 4, CITY_ROADS, points, placed)
    parked_row("streetC", CITY_ROADS[3], 1, 20, 3, CITY_ROADS, points, placed)
    parked_row("streetD", AIRPORT_ROADS[0], -1, -110, 5, AIRPORT_ROADS, points, placed)
    for i, (x, z, open_side) in enumerate([(-30, -30, "e"), (-90, 60, "e"), (-90, -60, "e"),
                                           (60, 200, "s"), (-90, 200, "s")]):
        fence_around("house%d" % i, x, z, 8.0, open_side)
    forecourt()


# ------------------------------------------------------------------ cars, people, plane, rigs


def build_actors():
    car("car1", "Car1", "Car1", "car_sedan", 10, 42, 90, "driver1")
    car("car2", "Car2", "Car2", "car_suv", 48, -72, 0, "driver2")
    character("vip", "Tycoon", "Tycoon", "vip", 10, 34, 0)

    # The aeroplane: its root carries the body physics and the flight controller; the visible
    # body banks; cockpit parts and control surfaces swing with the keys; the propeller spins.
    # Layer 1: the chase camera's and the ground probe's casts see scenery (layer 0) only,
    # never the aeroplane's own colliders.
    obj("plane", name="Plane", tag="Player", pos=(143, GROUND_Y + 1.5, -108), layer=1,
        comps=[C("RigidBody", mass=5000, drag=0.25, angular_drag=2, use_gravity=False,
                 freeze_rotation=True),
               C("BoxCollider", size=[4.0, 3.0, 20.0], center=[0, 0.4, 0]),
               C("BoxCollider", size=[19.0, 0.6, 2.6], center=[0, 0.4, 0.5]),
               C("PlaneController", planeBody="planeBody", moveSpeed=500, takeOffSpeed=10),
               C("AudioSource", clip="plane_engine", loop=True),
               C("CollisionAirPlaneBuilding", Image="planeCtrl", blast="blastFx", camera="rigCam"),
               C("CamStats", distance=22, height=7, heightDamping=3)])
    # Flying, the map widens to a kilometre and a half: the runway ahead comes into it.
    map_icon("plane", "triangle", (0.85, 0.85, 0.95, 1), 1.2, "aircraft", follow_span=1600)
    obj("planeBody", name="PlaneBody", parent="plane", pos=(0, 0.95, 0), comps=[model("plane_body")])
    # The pilot's view, over the nose; 视角 switches to it.
    obj("noseCam", name="NoseCam", tag="MainCamera", parent="planeBody", pos=(0, 2.3, 2.5),
        comps=[C("Camera", enabled=False, field_of_view=65, near_clip=0.5, far_clip=2500)])
    obj("propeller", parent="planeBody", pos=(0, 0, 10.1), comps=[model("plane_propeller"), C("spin")])
    # Exhaust from the back of the engine under each wing, thicker with the throttle.
    obj("exhaust", parent="planeBody", comps=[C("EngineExhaust")])
    for i, x in enumerate((-3.8, 3.8)):
        obj("exhaust%d" % i, parent="exhaust", pos=(x, -1.1, 0.4),
            comps=[C("ParticleEmitter", rate=45, lifetime=1.1, velocity=[0, 0.2, -5],
                     spread=0.4, box=[0.1, 0.1, 0.1], gravity=-0.3, drag=0.8, size_start=0.3,
                     size_end=1.8, color_start=[0.45, 0.45, 0.47, 0.45],
                     color_end=[0.6, 0.6, 0.62, 0], max_particles=120, seed=i)])
    obj("aileronL", parent="planeBody", pos=(-7.5, -0.5, -0.8), comps=[model("plane_aileron"),
                                                                       C("turnu0020L")])
    obj("aileronR", parent="planeBody", pos=(7.5, -0.5, -0.8), comps=[model("plane_aileron"),
                                                                      C("turnu0020R")])
    obj("elevator", parent="planeBody", pos=(0, 0.6, -10.7), comps=[model("plane_elevator"),
                                                                    C("elevators", angle=-30)])
    obj("rudder", parent="planeBody", pos=(0, 0.6, -11.0), comps=[model("plane_rudder"),
                                                                  C("turnu0020rudder")])
    obj("yoke", parent="planeBody", pos=(-0.4, -0.3, 8.8), comps=[model("cockpit_yoke"),
                                                                  C("joysticks")])

    # Driving rig: the on-screen driving controls and the car's chase camera.
    obj("driveRig", name="DriveRig",
        comps=[C("DrivingControls"), C("Canvas", sort_order=1)])
    obj("driveCam", name="DriveCam", tag="MainCamera", parent="driveRig",
        # Low and close behind the car, aimed over its roof down the road: a small pitch and
        # a moderate field of view keep the buildings along the street upright.
        comps=[C("Camera", field_of_view=50, near_clip=0.3, far_clip=1200),
               C("VehicleCamera", player_car="car1", distance=5.6, height=2.0, look_height=1.1,
                 look_ahead=5.0)])
    ui_image("steerPad", "driveRig", (0.12, 0.18), (220, 220), (1, 1, 1, 0.25))
    ui_text("steerHint", "steerPad", "方向", (0.5, 0.5), (200, 40), font=28)
    ui_image("pedals", "driveRig", (0.88, 0.18), (200, 220), (1, 1, 1, 0.25))
    ui_text("pedalHint", "pedals", "油门 / 刹车", (0.5, 0.5), (200, 40), font=26)

    # The game's own rig: walking follow camera and the plane chase camera.
    obj("mobileRig", name="MobileRig", active=False)
    obj("rigCam", name="RigCam", tag="MainCamera", parent="mobileRig",
        comps=[C("Camera", field_of_view=60, near_clip=0.3, far_clip=1000),
               # Walking: just behind and over the shoulder, tilted only a little, so the
               # street ahead and the buildings along it fill the view upright.
               C("FollowCamera", target="vip", distance=3.6, height=1.75, Angle=8),
               C("PlaneCameraSmoothFollow", enabled=False, target="plane", distance=22,
                 height=5.5)])

    obj("minimap", name="Minimap",
        comps=[C("Minimap", target="car1", height=150, zoom=1, target_shape="arrow",
                 target_color=[0.3, 0.95, 1, 1], target_size=1.5)])


# ------------------------------------------------------------------ UI


def build_ui():
    obj("ui", name="UI", comps=[C("Canvas", sort_order=5)])
    # HUD: instruction box, timer, pause, parking progress.
    obj("instructionBox", parent="ui", active=False,
        comps=[C("Image", color=[0, 0, 0, 0.6],
                 rect={"anchor": [0.5, 0.86], "offset": [0, 0], "size": [860, 110]})])
    ui_text("instructionText", "instructionBox", "", (0.5, 0.5), (820, 90), font=34, wrap=True)
    ui_button("instructionBtn", "instructionBox", "关闭", (1.0, 1.0), (90, 44),
              [gc_op("HideInstructionBox")], offset=(-50, -25), active=False)
    # Under the minimap, which takes the top right corner.
    obj("timer", parent="ui",
        comps=[C("Image", color=[0, 0, 0, 0.5],
                 rect={"anchor": [0.915, 0.66], "offset": [0, 0], "size": [170, 60]})])
    ui_text("timerText", "timer", "00:00", (0.5, 0.5), (160, 50), font=40,
            colour=(1, 0.9215686, 0.01568628, 1))
    ui_button("pauseBtn", "ui", "暂停", (0.05, 0.94), (110, 56),
              [gc_op("PauseGame"), panel_op("pauseMenu", "Open")])
    # Empty until a parking zone fills it: the zones show it from the start.
    ui_image("parkingImg", "ui", (0.5, 0.62), (300, 30), (0.2, 0.8, 0.3, 0.9), fill=0)
    # The way to the live finish point while it is off screen, at the screen's edge; the speed
    # (and flying, height and heading) under the instruction box. Panels are drawn over both.
    ui_image("goalPointer", "ui", (0.5, 0.9), (130, 84), (0, 0, 0, 0.55), active=False)
    ui_text("goalArrow", "goalPointer", "", (0.5, 0.5), (120, 50), offset=(0, 14), font=44,
            colour=GOAL_COLOUR)
    ui_text("goalDistance", "goalPointer", "", (0.5, 0.5), (126, 30), offset=(0, -24), font=24)
    ui_image("readout", "ui", (0.09, 0.70), (230, 110), (0, 0, 0, 0.5), active=False)
    ui_text("speedText", "readout", "", (0.5, 0.5), (220, 34), offset=(0, 34), font=26)
    ui_text("heightText", "readout", "", (0.5, 0.5), (220, 34), font=26, active=False)
    ui_text("headingText", "readout", "", (0.5, 0.5), (220, 34), offset=(0, -34), font=22,
            active=False)
    obj("hud", name="HudGuide",
        comps=[C("HudGuide", pointer="goalPointer", arrowText="goalArrow:Text",
                 distanceText="goalDistance:Text", readout="readout", speedText="speedText:Text",
                 heightText="heightText:Text", headingText="headingText:Text",
                 ground_height=GROUND_Y, keepClear=["instructionBox:Image"],
                 reviveNote="reviveWait",
                 spinner="reviveSpinner:Image",
                 rewardTexts=["levelCompleteReward:Text", "finalCompleteReward:Text"],
                 timeLeftTexts=["levelCompleteTimeLeft:Text", "finalCompleteTimeLeft:Text"])])

    # Panels of the level controller.
    panel("levelComplete", "任务完成！",
          [("lcNext", "下一关", [gc_op("NextLevel")]), ("lcRetry", "重玩", [gc_op("RetryLevel")]),
           ("lcMenu", "主菜单", [gc_op("MainMenu")])])
    panel("finalComplete", "恭喜！所有任务都完成了！",
          [("fcNext", "继续", [gc_op("NextLevel")]), ("fcRetry", "重玩", [gc_op("RetryLevel")]),
           ("fcMenu", "主菜单", [gc_op("MainMenu")])])
    # What the level earned, and the time left on timed levels (filled by the HUD guide).
    for p in ("levelComplete", "finalComplete"):
        ui_text(p + "Reward", p, "", (0.5, 0.5), (600, 44), offset=(0, 30), font=32,
                colour=GOAL_COLOUR)
        ui_text(p + "TimeLeft", p, "", (0.5, 0.5), (600, 36), offset=(0, -20), font=28)
    panel("levelFailed", "任务失败",
          [("lfRevive", "复活", [gc_op("Resuiiection"), panel_op("reviveWait", "Open")]),
           ("lfRetry", "重玩", [gc_op("RetryLevel")]),
           ("lfMenu", "主菜单", [gc_op("MainMenu")])], colour=(0.2, 0.03, 0.03, 0.9))
    # From the revive press until the host's answer brings the level back.
    obj("reviveWait", parent="levelFailed", active=False,
        comps=[C("PanelSwitch", panel="reviveWait")])
    ui_text("reviveWaitText", "reviveWait", "正在等待视频……", (0.5, 0.5), (400, 40),
            offset=(20, 20), font=30)
    ui_image("reviveSpinner", "reviveWait", (0.5, 0.5), (36, 36), GOAL_COLOUR, offset=(-180, 20))
    objects[-1]["components"][0]["fill_method"] = "radial"
    panel("pauseMenu", "游戏暂停",
          [("pmResume", "继续", [gc_op("ResumeGame"), panel_op("pauseMenu", "Close")]),
           ("pmRetry", "重玩", [gc_op("RetryLevel")]), ("pmMenu", "主菜单", [gc_op("MainMenu")]),
           ("pmHelp", "帮助", [panel_op("helpScreen", "Open")])])
    ui_button("pmSettings", "pauseMenu", "设置", (0.5, 0.5), (180, 56),
              [{"target": "settingsCtl", "component": "SettingsPanel", "op": "Open"}],
              offset=(0, 10))
    panel("gameExit", "确定要退出吗？",
          [("geYes", "是", [gc_op("MainMenu")]),
           ("geNo", "否", [panel_op("gameExit", "Close")], "Escape")])
    panel("helpScreen", "帮助",
          [("hsClose", "知道了", [panel_op("helpScreen", "Close")], "Escape")])
    ui_text("helpText", "helpScreen",
            "键盘：W A S D 或方向键走路、开车，空格刹车；飞行时 W/S 压低或抬起机头，A/D 转弯，"
            "R/F 加大或减小油门；Esc 暂停，Tab 和回车选按钮，F11 全屏。"
            "手柄：左摇杆走路、开车、飞行，右扳机油门，左扳机刹车，A 确定，B 返回或暂停。"
            "触屏：左下的摇杆走路或飞行，开车用左边的方向和右边的油门刹车，飞行用右边的滑块控制油门。",
            (0.5, 0.5), (600, 210), offset=(0, 0), font=22, wrap=True)
    for oid, parent, active, comps in settings_panel("settings", "ui"):
        obj(oid, parent=parent, active=active, comps=comps)
    # Larger than the reference screen: it covers windows of any shape.
    obj("loadingScreen", parent="ui", active=False,
        comps=[C("Image", color=[0, 0, 0, 1], modal=True,
                 rect={"anchor": [0.5, 0.5], "offset": [0, 0], "size": [4000, 4000]})])
    ui_text("loadingText", "loadingScreen", "加载中……", (0.5, 0.5), (400, 60), font=40)

    # Story panel of level 1: typed out, then OK.
    obj("storyImage", parent="ui", active=False,
        comps=[C("Image", color=[0.05, 0.05, 0.1, 1], modal=True,
                 rect={"anchor": [0.5, 0.5], "offset": [0, 0], "size": [900, 420]})])
    ui_text("storyTitle", "storyImage", "故事", (0.5, 0.5), (800, 60), offset=(0, 160), font=44,
            colour=(1, 0.85, 0.2, 1))
    ui_text("storyText", "storyImage", "", (0.5, 0.5), (820, 220), offset=(0, 10), font=30,
            wrap=True)
    obj("storySound", parent="storyImage", comps=[C("AudioSource", clip="click", volume=0.5)])
    ui_button("okBtn", "storyImage", "好的", (0.5, 0.5), (180, 64), [gc_op("StoryOkBtn")],
              offset=(0, -160), active=False)

    # Overlays: walking joystick; flying joystick, throttle and camera buttons.
    obj("mobileCtrl", name="Mobile_Ctrl", tag="Mobile_Ctrl", comps=[C("Canvas", sort_order=2)])
    obj("walkStick", parent="mobileCtrl",
        comps=[C("Image", color=[1, 1, 1, 0.3],
                 rect={"anchor": [0.13, 0.2], "offset": [0, 0], "size": [220, 220]}),
               C("VirtualJoystick", horizontal_axis="Horizontal", vertical_axis="Vertical",
                 rect={"anchor": [0.13, 0.2], "offset": [0, 0], "size": [220, 220]})])
    # Above the stick: its knob rests in the middle and would hide a caption there.
    ui_text("walkHint", "mobileCtrl", "走路", (0.13, 0.2), (200, 40), offset=(0, 134), font=28)
    obj("planeCtrl", name="Plane_Ctrl", tag="Plane_Ctrl", comps=[C("Canvas", sort_order=2)])
    obj("flyStick", parent="planeCtrl",
        comps=[C("Image", color=[1, 1, 1, 0.3],
                 rect={"anchor": [0.13, 0.2], "offset": [0, 0], "size": [220, 220]}),
               C("VirtualJoystick", horizontal_axis="Mouse X", vertical_axis="Mouse Y",
                 rect={"anchor": [0.13, 0.2], "offset": [0, 0], "size": [220, 220]})])
    ui_text("flyHint", "planeCtrl", "方向", (0.13, 0.2), (200, 40), offset=(0, 134), font=28)
    obj("throttle", name="Throttle", parent="planeCtrl",
        comps=[C("Slider", value=0, min_value=0, max_value=1, direction="bottom_to_top",
                 axis="Throttle", increase_key="R", decrease_key="F",
                 rect={"anchor": [0.92, 0.29], "offset": [0, 0], "size": [60, 270]},
                 on_value_changed=[{"target": "gc", "component": "Velk_GameController",
                                    "op": "PlaneForward", "dynamic": True}])])
    # Left of the slider, clear of its knob wherever it stands.
    ui_text("throttleHint", "throttle", "油门", (0.0, 0.5), (80, 40), offset=(-50, 0), font=26)
    # Between the timer under the minimap and the throttle.
    # 视角 goes from the chase camera to the nose camera and back.
    ui_button("camBtn", "planeCtrl", "视角", (0.915, 0.579), (110, 56),
              [{"target": "viewSwitch", "component": "cameraswitch", "op": "camToggle"}])
    obj("viewSwitch", name="ViewSwitch",
        comps=[C("cameraswitch", cams=["rigCam:Camera", "noseCam:Camera"])])

    # Sounds: music, the countdown warning; the controller adds the effects source itself.
    obj("sfx", name="SFXController")
    obj("music", name="BGMusic", parent="sfx",
        comps=[C("AudioSource", clip="music_level", loop=True, play_on_awake=True, volume=0.5)])
    obj("clicks", name="ButtonClicks", parent="sfx",
        comps=[C("AudioSource", clip="click", volume=0.5, ignore_pause=True),
               C("ButtonClickSound")])
    obj("countDown", name="CountDown", parent="sfx", active=False,
        comps=[C("AudioSource", clip="beep", loop=True, play_on_awake=True, volume=0.3)])


# ------------------------------------------------------------------ levels


def rewards(level):
    """Bands by remaining-time percentage; band n-1 is the reference band of level n."""
    n = max(level, 4)
    bands = []
    for i in range(n):
        lo = i * 101 // n
        hi = (i + 1) * 101 // n - 1
        bands.append({"MinTime": lo, "MaxTime": hi,
                      "RewardInfo": [{"RewardType": "Coins", "RewardAmount": 50 + 50 * i},
                                     {"RewardType": "Other", "RewardAmount": 1 + i}]})
    return bands


def level_root(n):
    return obj("level%d" % n, name="Level%d" % n, active=False)


def spawn(n, x, z, heading, y=GROUND_Y + 0.5, euler=None):
    return obj("spawn%d" % n, name="SpawnPoint%d" % n, parent="level%d" % n, pos=(x, y, z),
               euler=euler or (0, heading, 0))


def build_levels():
    levels = []

    # 1: the boss walks out of the hotel to his car, rides to the golf club, picks up his
    # luggage from the porter and gets back in.
    level_root(1)
    spawn(1, 10, 34, 0)  # the hotel door, facing the car
    obj("finishPoints", name="FinishPoints")
    marker("fp1a", "finishPoints", 10, 42, active=False)
    parking_zone("fp1b", 100, 140, 0)
    character("person1", "Person", "Person", "vip", 106, 150, 180, parent="level1")
    character("porter1", "StandingMan", "StandingMan", "standing_man", 112, 162, 180, parent="level1")
    collector(1, 112, 160)
    levels.append({"LevelObject": "level1", "SpawnPoint": "spawn1",
                   "Objectives": [
                       {"FinishPoint": "fp1a", "Instruction": "老板要出门了。走到你的车旁边。"},
                       {"FinishPoint": "fp1b", "Instruction": "开车去高尔夫俱乐部的停车场。"}],
                   "GiveReward": True, "RewardLevels": rewards(1)})

    # 2: timed errands around the city with three stops.
    level_root(2)
    spawn(2, 0, -20, 0)
    parking_zone("fp2a", 0, 70, 0)
    parking_zone("fp2b", 70, 90, 90)
    parking_zone("fp2c", 90, -60, 180)
    levels.append({"LevelObject": "level2", "SpawnPoint": "spawn2",
                   "Objectives": [
                       {"FinishPoint": "fp2a", "Instruction": "开车去银行门口停车。"},
                       {"FinishPoint": "fp2b", "Instruction": "现在去饭店接文件。"},
                       {"FinishPoint": "fp2c", "Instruction": "最后把车停到公司楼下。"}],
                   "isTimeBased": True, "Minutes": 4, "Seconds": 0,
                   "GiveReward": True, "RewardLevels": rewards(2)})

    # 3: bring the first car in, take the second, fetch the golfer with his kit, drive him on.
    level_root(3)
    spawn(3, -20, -60, 90)
    parking_zone("fp3a", 30, -60, 90)
    parking_zone("fp3b", 60, -120, 90)
    parking_zone("fp3c", -60, 90, 0)
    character("person3", "Person", "Person", "person", -40, 12, -90, parent="level3")
    character("caddie3", "StandingMan", "StandingMan", "standing_man", -48, 20, 180, parent="level3")
    collector(3, -48, 16)
    levels.append({"LevelObject": "level3", "SpawnPoint": "spawn3",
                   "Objectives": [
                       {"FinishPoint": "fp3a", "Instruction": "把第一辆车停到第二辆车旁边。"},
                       {"FinishPoint": "fp3b", "Instruction": "开第二辆车去俱乐部接客人。"},
                       {"FinishPoint": "fp3c", "Instruction": "送客人去球场停车场。"}],
                   "GiveReward": True, "RewardLevels": rewards(3)})

    # 4: two guests walk to their waiting places, one after the other, against the clock.
    level_root(4)
    spawn(4, -20, -100, 0)
    parking_zone("fp4a", 30, -135, 0, size=(3.0, 2.5, 3.0))
    parking_zone("fp4b", 60, -140, 0, size=(3.0, 2.5, 3.0))
    character("person4", "Person", "Person", "person", 30, -150, 0, parent="level4")
    character("person4b", "Person", "Person", "vip", 60, -156, 0, parent="level4")
    character("doorman4", "StandingMan", "StandingMan", "standing_man", 45, -158, 0, parent="level4")
    levels.append({"LevelObject": "level4", "SpawnPoint": "spawn4",
                   "Objectives": [
                       {"FinishPoint": "fp4a", "Instruction": "带第一位客人走到门口。"},
                       {"FinishPoint": "fp4b", "Instruction": "现在带第二位客人走到门口。"}],
                   "isTimeBased": True, "Minutes": 2, "Seconds": 0,
                   "GiveReward": True, "RewardLevels": rewards(4)})

    # 5: fly the boss's plane over the towers and land on the northern strip.
    level_root(5)
    # On the runway's southern end, facing down it to the north.
    spawn(5, 143, -108, 0, y=GROUND_Y + 1.5)
    stopping_zone("fp5", 143, 1640)
    guidance("liftUp5", "LiftUp", "level5", 143, 650)
    guidance("speedDown5", "SpeedDown", "level5", 143, 1350)
    levels.append({"LevelObject": "level5", "SpawnPoint": "spawn5",
                   "Objectives": [
                       {"FinishPoint": "fp5", "Instruction": "加大油门起飞，飞到北边的跑道降落。"}],
                   "GiveReward": True, "RewardLevels": rewards(5)})

    # 6: at the airport, a traveller and then his friend walk to the gate.
    level_root(6)
    spawn(6, 60, 5704, 90)  # the car waits at the forecourt's kerb
    parking_zone("fp6a", 70, 5612, 0, size=(3.0, 2.5, 3.0))
    parking_zone("fp6b", 100, 5612, 0, size=(3.0, 2.5, 3.0))
    character("person6", "Person", "Person", "person", 70, 5632, 180, parent="level6")
    character("friend6", "StandingMan", "StandingMan", "standing_man", 100, 5632, 180, parent="level6")
    levels.append({"LevelObject": "level6", "SpawnPoint": "spawn6",
                   "Objectives": [
                       {"FinishPoint": "fp6a", "Instruction": "带旅客走到登机口。"},
                       {"FinishPoint": "fp6b", "Instruction": "他的朋友也要走，带他过去。"}],
                   "isTimeBased": True, "Minutes": 2, "Seconds": 0,
                   "GiveReward": True, "RewardLevels": rewards(6)})

    # 7: return the second car in the city, then take the first car at the airport, pick up
    # the boss's suitcase and bring the boss to the car. The second car starts in the city
    # (the controller puts the first one at its airport spot) and the hand-over to the first
    # car happens behind the parking's cover.
    level_root(7)
    spawn(7, -60, -40, 180)
    parking_zone("fp7a", -60, -150, 180)
    parking_zone("fp7b", -54, 5740, 0)
    character("person7", "Person", "Person", "vip", -46, 5742, 90, parent="level7")
    character("porter7", "StandingMan", "StandingMan", "standing_man", -36, 5748, -90, parent="level7")
    collector(7, -38, 5744)
    levels.append({"LevelObject": "level7", "SpawnPoint": "spawn7",
                   "Objectives": [
                       {"FinishPoint": "fp7a", "Instruction": "把第二辆车还到城里的车库。"},
                       {"FinishPoint": "fp7b", "Instruction": "开第一辆车去航站楼门口接老板。"}],
                   "GiveReward": True, "RewardLevels": rewards(7)})

    # 8: drive to the airfield, fly south, land before time runs out.
    level_root(8)
    spawn(8, 60, 5760, 90)
    parking_zone("fp8a", 135, 5745, 90)
    stopping_zone("fp8b", 157, 4550)
    guidance("speedDown8", "SpeedDown", "level8", 157, 5080)
    guidance("liftUp8", "LiftUp", "level8", 157, 4850)
    levels.append({"LevelObject": "level8", "SpawnPoint": "spawn8",
                   "Objectives": [
                       {"FinishPoint": "fp8a", "Instruction": "开车去停机坪，飞机在等你。"},
                       {"FinishPoint": "fp8b", "Instruction": "起飞，向南飞，在跑道上停下。"}],
                   "isTimeBased": True, "Minutes": 5, "Seconds": 0,
                   "GiveReward": True, "RewardLevels": rewards(8)})
    return levels


def build_controller(levels):
    obj("gc", name="GameController", tag="GameController",
        comps=[C("Velk_GameController",
                 PreviousScene="MainMenu", NextScene="GamePlay",
                 # Either vehicle choice starts the level in the first car, which then
                 # wears the chosen vehicle's model (VehicleLook).
                 Players=["car1", "car1"],
                 Game_Elements={"LevelComplete": "levelComplete", "FinalComplete": "finalComplete",
                                "LevelFailed": "levelFailed", "GameExit": "gameExit",
                                "PauseMenu": "pauseMenu", "HelpScreen": "helpScreen",
                                "LoadingScreen": "loadingScreen", "Timer": "timer",
                                "Timer_txt": "timerText", "InstructionText": "instructionText"},
                 SFX_Elements={"BGMusicLoops": ["music"], "LevelCompleteSFX": "win",
                               "LevelFailedSFX": "fail", "CountDown": "countDown"},
                 PlayableLevels=8, Levels=levels, GameWinDelay=2, GameLooseDelay=1.5,
                 instructionBox="instructionBox", instructionBox1="storyText",
                 driver1=ref("driver1"), driver2=ref("driver2"), slider="throttle", okBtn="okBtn",
                 instructionBtn="instructionBtn", storyImage="storyImage",
                 instructionSound="storySound:AudioSource", Drive_Component="driveRig",
                 Mobile_Component="mobileRig", Tycoon="vip", Plane="plane")])
    obj("scripts", name="LevelScripts",
        comps=[C("LevelStats", levelInstructions=(
            "老板今天要去打高尔夫球，然后坐飞机去见客户。你是他的司机，"
            "一整天都要靠你了。别迟到，别把车开进水里！")),
               C("Levels_Script"), C("SecondManOn", Mobile_Component="mobileRig")])
    obj("bridge", name="AndroidBridge",
        comps=[C("SendMsgAndroidUtil"), C("LoadSceneAds", sceneName="GamePlay")])
    obj("receiver", name="AndroidMsgReceiver", comps=[C("ReciveAndroidMsgUtil")])


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "content", "scenes",
                                                             "gameplay.json")
    build_world()
    build_actors()
    build_ui()
    levels = build_levels()
    build_controller(levels)
    dress_map()
    route_stops()
    write(out, "GamePlay", objects)
    # The prefabs lie in the content folder's prefabs/, beside scenes/.
    content = os.path.dirname(os.path.dirname(os.path.abspath(out)))
    for path, objs in sorted(prefabs.items()):
        os.makedirs(os.path.dirname(os.path.join(content, path)), exist_ok=True)
        write(os.path.join(content, path), os.path.splitext(os.path.basename(path))[0], objs)


def write(path, name, objs):
    comment = "Written by scripts/make_gameplay.py; edit the script, not this file."
    with open(path, "w", encoding="utf-8") as f:
        f.write("{\"name\": %s,\n \"comment\": %s,\n \"objects\": [\n"
                % (json.dumps(name), json.dumps(comment)))
        f.write(",\n".join("  " + json.dumps(o, ensure_ascii=False) for o in objs))
        f.write("\n]}\n")
    print("%s: %d objects" % (path, len(objs)))


if __name__ == "__main__":
    main()
