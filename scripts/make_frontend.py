#!/usr/bin/env python3
"""Writes the front-end scenes: splash, main menu, level selection and player selection.

    scripts/make_frontend.py [OUT_DIR]     (default: content/scenes)

UI rects are laid out on a 1280x720 reference screen: anchor (0..1 of the parent, y up),
offset and size in pixels. Every text the player sees is Chinese. The consent scene
("Sample", scenes/sample.json) is kept by hand.
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from settings_panel import settings_panel  # noqa: E402

LEVELS = 8
LEADERBOARD = "tycoon_express_best"
COVER = (4000, 4000)  # a full-screen cover, whatever the window's shape


class Scene:
    def __init__(self, name, comment):
        self.name = name
        self.comment = comment
        self.objects = []

    def obj(self, oid, name=None, parent=None, pos=None, euler=None, scale=None, active=None,
            comps=()):
        o = {"id": oid, "name": name or oid}
        if active is not None:
            o["active"] = active
        if parent:
            o["parent"] = parent
        if pos is not None:
            o["position"] = pos
        if euler is not None:
            o["euler"] = euler
        if scale is not None:
            o["scale"] = scale
        if comps:
            o["components"] = list(comps)
        self.objects.append(o)
        return oid

    def find(self, oid):
        return next(o for o in self.objects if o["id"] == oid)

    def write(self, path):
        with open(path, "w", encoding="utf-8") as f:
            f.write("{\"name\": %s,\n \"comment\": %s,\n \"objects\": [\n"
                    % (json.dumps(self.name), json.dumps(self.comment, ensure_ascii=False)))
            f.write(",\n".join("  " + json.dumps(o, ensure_ascii=False) for o in self.objects))
            f.write("\n]}\n")
        print("%s: %d objects" % (path, len(self.objects)))


def C(type_, **fields):
    d = {"type": type_}
    d.update(fields)
    return d


def rect(anchor, size, offset=(0, 0)):
    return {"anchor": list(anchor), "offset": list(offset), "size": list(size)}


def text(content, anchor, size, font=32, colour=(1, 1, 1, 1), offset=(0, 0)):
    return C("Text", text=content, font_size=font, color=list(colour),
             rect=rect(anchor, size, offset))


def image(anchor, size, colour, offset=(0, 0), **extra):
    return C("Image", color=list(colour), rect=rect(anchor, size, offset), **extra)


def button(label, anchor, size, calls, offset=(0, 0)):
    return C("Button", label=label, rect=rect(anchor, size, offset), on_click=calls)


def call(target, component, op, arg=None):
    b = {"target": target, "component": component, "op": op}
    if arg is not None:
        b["arg"] = arg
    return b


def host_objects(s, announce):
    """Every front-end scene carries the host bridge and announces itself."""
    s.obj("bridge", name="AndroidBridge",
          comps=[C("SendMsgAndroidUtil"), C("LoadSceneAds", sceneName=announce)])


def camera(s, pos, euler, background):
    s.obj("camera", name="Main Camera", pos=pos, euler=euler,
          comps=[C("Camera", field_of_view=50, near_clip=0.3, far_clip=300,
                   background=background)])


def loading_overlay(s, parent):
    """A full-screen cover with a progress bar; the screen shows it while the next loads. It
    is larger than the reference screen so that it covers windows of any shape."""
    s.obj("loading", name="LoadingScreen", parent=parent,
          comps=[image((0.5, 0.5), COVER, (0.05, 0.07, 0.12, 1))])
    s.obj("loadingText", name="LoadingText", parent="loading",
          comps=[text("加载中……", (0.5, 0.5), (600, 60), font=40, offset=(0, 40))])
    s.obj("loadingBar", name="LoadingBar", parent="loading",
          comps=[C("Slider", value=0, min_value=0, max_value=1,
                   rect=rect((0.5, 0.5), (640, 28), (0, -30)))])


def splash():
    s = Scene("Splash", "The first scene: the game's title for 12 s, then the consent screen. "
              "Written by scripts/make_frontend.py.")
    camera(s, [0, 2, -8], [8, 0, 0], [0.08, 0.1, 0.16, 1])
    host_objects(s, "Splash")
    music(s)
    s.obj("boot", name="Boot", comps=[
        C("Splash"),
        C("NotificationScript", Notifications=[
            "大亨今天还有重要的行程，快来接他吧！",
            "新的一天，新的任务。司机，出发吧！",
            "飞机已经加满油，就等你来驾驶了。",
            "别让老板等太久，快回来完成任务！",
        ])])
    s.obj("canvas", name="Canvas", comps=[C("Canvas")])
    s.obj("background", name="Background", parent="canvas",
          comps=[image((0.5, 0.5), COVER, (0.08, 0.1, 0.16, 1))])
    s.obj("title", name="Title", parent="canvas",
          comps=[text("大亨快车", (0.5, 0.6), (900, 140), font=110, colour=(1, 0.85, 0.2, 1))])
    s.obj("subtitle", name="Subtitle", parent="canvas",
          comps=[text("司机·管家·机长，一天的行程全靠你", (0.5, 0.45), (900, 60), font=36)])
    s.obj("loadingHint", name="LoadingHint", parent="canvas",
          comps=[text("正在加载……", (0.5, 0.1), (400, 40), font=28,
                      colour=(0.8, 0.8, 0.8, 1))])
    return s


DIALOG_COLOUR = (0.06, 0.08, 0.14, 1)
TITLE_COLOUR = (1, 0.85, 0.2, 1)
MENU_MUSIC = "music_menu"


def dialog(s, oid, name, parent, size, title, buttons, body=None, body_size=None, active=None):
    """A modal dialog: opaque, drawn over the screen (which it dims and shuts off from input),
    a title at the top, an optional body text, and its buttons in a row along the bottom."""
    width, height = size
    s.obj(oid, name=name, parent=parent, active=active,
          comps=[image((0.5, 0.5), size, DIALOG_COLOUR, modal=True)])
    s.obj(oid + "Title", name=name + "Title", parent=oid,
          comps=[text(title, (0.5, 1.0), (width - 60, 60), font=40, colour=TITLE_COLOUR,
                      offset=(0, -52))])
    if body is not None:
        s.obj(oid + "Text", name=name + "Text", parent=oid,
              comps=[C("Text", text=body, font_size=28, color=[1, 1, 1, 1], wrap=True,
                       rect=rect((0.5, 0.5), body_size or (width - 80, height - 200), (0, 4)))])
    n = len(buttons)
    for i, (bid, label, calls) in enumerate(buttons):
        x = (i - (n - 1) / 2) * 220
        s.obj(bid, parent=oid,
              comps=[button(label, (0.5, 0.0), (190, 64), calls, offset=(x, 56))])
    return oid


def music(s, clip=MENU_MUSIC, volume=0.45):
    """The screen's music; the click every button press makes comes from the same object."""
    s.obj("music", name="Music",
          comps=[C("AudioSource", clip=clip, loop=True, play_on_awake=True, volume=volume)])
    s.obj("clicks", name="ButtonClicks",
          comps=[C("AudioSource", clip="click", volume=0.5, ignore_pause=True),
                 C("ButtonClickSound")])


def flat(s, oid, pos, size, colour, parent=None, mesh="box"):
    """A flat-coloured block of the stage scenery."""
    return s.obj(oid, parent=parent, pos=list(pos), scale=list(size),
                 comps=[C("MeshRenderer", mesh=mesh,
                          material={"name": oid, "color": list(colour)})])


def prop(s, oid, model, pos, heading=0.0):
    return s.obj(oid, pos=list(pos), euler=[0, heading, 0] if heading else None,
                 comps=[C("MeshRenderer", mesh="models/%s.gltf" % model)])


def street_set(s):
    """The main menu's backdrop: a city street at the kerb, the car turning on the road, shops
    and a tower across the pavement, trees, lamps and a bench; the camera looks along it a
    little from the side."""
    flat(s, "ground", (0, -0.1, 10), (80, 0.2, 60), (0.36, 0.52, 0.30))
    flat(s, "road", (0, 0.0, 0.5), (80, 0.04, 9), (0.22, 0.22, 0.23))
    for i in range(-8, 9):  # the centre line, dashed
        flat(s, "roadDash%d" % (i + 8), (i * 4.0, 0.03, -1.6), (2.0, 0.01, 0.14), (0.92, 0.92, 0.88))
    for side, z in (("Near", -4.1), ("Far", 5.1)):
        flat(s, "kerb" + side, (0, 0.06, z), (80, 0.14, 0.25), (0.7, 0.7, 0.68))
    flat(s, "pavement", (0, 0.05, 7.2), (80, 0.12, 4.0), (0.62, 0.61, 0.58))
    for oid, model, pos, h in [
            ("shopA", "building_house", (-9, 0.1, 15), 180),
            ("shopB", "building_office", (8, 0.1, 26), 180),
            ("shopC", "building_house", (17, 0.1, 15), 180),
            ("towerA", "building_tower", (-24, 0.1, 34), 180),
            ("towerB", "building_tower", (30, 0.1, 38), 180),
            ("treeA", "tree_round", (-4.5, 0.1, 7.6), 0), ("treeB", "tree_pine", (10.5, 0.1, 7.8), 0),
            ("treeC", "tree_round", (-14, 0.1, 7.4), 0),
            ("lampA", "lamp_post", (-8.5, 0.1, 5.6), 180), ("lampB", "lamp_post", (7.0, 0.1, 5.6), 180),
            ("bench", "prop_bench", (1.0, 0.1, 6.4), 180),
            ("planter", "prop_planter", (-1.6, 0.1, 6.6), 0),
            ("parkedCar", "car_suv", (-7.5, 0.0, 3.0), 90)]:
        prop(s, oid, model, pos, h)


def showroom_set(s):
    """Vehicle selection's backdrop: a showroom with a polished floor, a back wall of glass
    panels between pillars, ceiling lights and the turntable's stage in the middle."""
    flat(s, "floor", (0, -0.1, 4), (40, 0.2, 30), (0.5, 0.52, 0.56))
    for i in range(-4, 5):  # floor tiles' joints
        flat(s, "floorJoint%d" % (i + 4), (i * 3.0, 0.005, 4), (0.04, 0.01, 30), (0.38, 0.4, 0.44))
    flat(s, "backWall", (0, 4, 9), (40, 8, 0.4), (0.78, 0.8, 0.84))
    for i in range(-3, 4):
        flat(s, "pillar%d" % (i + 3), (i * 5.0, 4, 8.6), (0.6, 8, 0.6), (0.35, 0.37, 0.42))
        if i < 3:
            flat(s, "glass%d" % (i + 3), (i * 5.0 + 2.5, 3.6, 8.7), (4.2, 5.6, 0.1), (0.42, 0.58, 0.72))
    flat(s, "ceiling", (0, 8.1, 4), (40, 0.2, 30), (0.85, 0.86, 0.88))
    for i in range(-2, 3):
        flat(s, "ceilingLight%d" % (i + 2), (i * 4.0, 7.95, 2.5), (1.6, 0.1, 1.6), (1, 0.97, 0.9))
    flat(s, "sign", (0, 6.6, 8.7), (7, 1.1, 0.1), (0.1, 0.25, 0.6))
    flat(s, "signBar", (0, 6.6, 8.62), (5.6, 0.3, 0.05), (0.96, 0.96, 0.96))
    for i, x in enumerate((-6.5, 6.5)):
        prop(s, "planter%d" % i, "prop_planter", (x, 0.0, 6.5))


def main_menu():
    s = Scene("MainMenu", "The main menu. Written by scripts/make_frontend.py.")
    camera(s, [0, 2.2, -7], [10, 0, 0], [0.45, 0.62, 0.85, 1])
    host_objects(s, "MainMenu")
    music(s)
    s.obj("menu", name="MainMenu", comps=[
        C("Velk_MainMenu", NextScene="LevelSelection", HelpScreen="help",
          ExitDialogue="exitDialog"),
        C("Velk_StoreManager"),
        C("LeaderBoardScript", leaderboard=LEADERBOARD)])
    switches = {}
    for panel in ["help", "exitDialog", "resetDialog", "resetDone", "leaderboard", "rateNote",
                  "moreNote"]:
        switches[panel] = s.obj(panel + "Switch", name=panel[0].upper() + panel[1:] + "Switch",
                                comps=[C("PanelSwitch", panel=panel)])

    def open_(panel):
        return call(switches[panel], "PanelSwitch", "Open")

    def close(panel):
        return call(switches[panel], "PanelSwitch", "Close")

    # A car turning slowly on the street behind the menu.
    street_set(s)
    s.obj("turntable", name="Turntable", pos=[2.5, 0.02, 0], comps=[C("RotationScript", speed=20)])
    s.obj("menuCar", name="MenuCar", parent="turntable",
          comps=[C("MeshRenderer", mesh="models/car_sedan.gltf")])

    s.obj("canvas", name="Canvas", comps=[C("Canvas")])
    s.obj("title", name="Title", parent="canvas",
          comps=[text("大亨快车", (0.5, 0.85), (800, 120), font=84, colour=TITLE_COLOUR)])
    # The left column; the slot under the last button is left free for one more.
    s.obj("PlayButton", parent="canvas",
          comps=[button("开始游戏", (0.25, 0.62), (300, 76), [call("menu", "Velk_MainMenu", "PlayBtn")])])
    s.obj("HelpButton", parent="canvas",
          comps=[button("帮助", (0.25, 0.51), (300, 60), [open_("help")])])
    s.obj("LeaderboardButton", parent="canvas",
          comps=[button("排行榜", (0.25, 0.41), (300, 60),
                        [call("menu", "LeaderBoardScript", "OnShowLeaderBoard"),
                         call("bridge", "SendMsgAndroidUtil", "ClickRankBtn", True),
                         open_("leaderboard")])])
    s.obj("ResetButton", parent="canvas",
          comps=[button("重置进度", (0.25, 0.31), (300, 60), [open_("resetDialog")])])
    s.obj("ExitButton", parent="canvas",
          comps=[button("退出", (0.25, 0.21), (300, 60), [open_("exitDialog")])])
    s.obj("SettingsButton", parent="canvas",
          comps=[button("设置", (0.25, 0.11), (300, 60),
                        [call("settingsCtl", "SettingsPanel", "Open")])])
    s.obj("RateButton", parent="canvas",
          comps=[button("评价我们", (0.9, 0.92), (180, 56),
                        [call("menu", "Velk_MainMenu", "RateUsBtn"), open_("rateNote")])])
    s.obj("MoreButton", parent="canvas",
          comps=[button("更多游戏", (0.9, 0.82), (180, 56),
                        [call("menu", "Velk_MainMenu", "MoreFunBtn"), open_("moreNote")])])

    # The dialogs, last so they draw over the menu; start-up hides the help and exit ones, the
    # others start hidden.
    dialog(s, "help", "HelpScreen", "canvas", (820, 500), "玩法说明",
           [("helpClose", "关闭", [close("help")])],
           body="驾驶汽车、护送大亨、驾驶飞机，完成每一关的任务。\n"
                "把车停进停车区、送大亨上车、让飞机在跑道上停稳，\n就完成了一个目标。\n"
                "撞上建筑或掉进水里，任务就会失败。\n限时关卡要在时间用完前完成。")
    dialog(s, "exitDialog", "ExitDialogue", "canvas", (620, 300), "退出游戏",
           [("exitYes", "确定", [call("menu", "Velk_MainMenu", "Exit")]),
            ("exitNo", "取消", [close("exitDialog")])],
           body="确定要退出游戏吗？")
    dialog(s, "resetDialog", "ResetDialogue", "canvas", (660, 320), "重置进度",
           [("resetYes", "确定", [call("menu", "Velk_MainMenu", "ResetSaveData"),
                                  close("resetDialog"), open_("resetDone")]),
            ("resetNo", "取消", [close("resetDialog")])],
           body="所有已解锁的关卡都会清除，从第1关重新开始。\n确定要重置吗？", active=False)
    dialog(s, "resetDone", "ResetDone", "canvas", (560, 280), "重置进度",
           [("resetOk", "好的", [close("resetDone")])], body="进度已重置，从第1关重新开始。",
           active=False)
    dialog(s, "leaderboard", "LeaderboardScreen", "canvas", (860, 480), "排行榜",
           [("leaderboardClose", "关闭",
             [call("bridge", "SendMsgAndroidUtil", "ClickRankBtn", False), close("leaderboard")])],
           body="", active=False)
    # The list of scores, filled by the panel each time it opens.
    s.find("leaderboard")["components"].append(
        C("LeaderboardPanel", leaderboard=LEADERBOARD, list="leaderboardText"))
    dialog(s, "rateNote", "RateNote", "canvas", (560, 280), "评价我们",
           [("rateOk", "好的", [close("rateNote")])], body="桌面版暂不提供评价功能。",
           active=False)
    dialog(s, "moreNote", "MoreNote", "canvas", (560, 280), "更多游戏",
           [("moreOk", "好的", [close("moreNote")])], body="桌面版暂不提供更多游戏。",
           active=False)
    for oid, parent, active, comps in settings_panel("settings", "canvas"):
        s.obj(oid, parent=parent, active=None if active else False, comps=comps)
    return s


def level_selection():
    s = Scene("LevelSelection", "Level selection: one button per level, named by its number "
              "for the host (\"Click1Level\"). Written by scripts/make_frontend.py.")
    camera(s, [0, 2, -8], [8, 0, 0], [0.16, 0.22, 0.32, 1])
    host_objects(s, "LevelSelection")
    music(s)
    buttons = [str(n) for n in range(1, LEVELS + 1)]
    s.obj("selector", name="LevelSelection", comps=[
        C("Velk_LevelSelection", PreviousScene="MainMenu", NextScene="PlayerSelection",
          LoadingScreen="loading", FillBar="loadingBar", LevelButtons=buttons, Locked=True)])
    s.obj("canvas", name="Canvas", comps=[C("Canvas")])
    s.obj("title", name="Title", parent="canvas",
          comps=[text("选择关卡", (0.5, 0.88), (600, 90), font=60, colour=(1, 0.85, 0.2, 1))])
    for n in range(1, LEVELS + 1):
        column, row = (n - 1) % 4, (n - 1) // 4
        s.obj(str(n), parent="canvas", comps=[
            button("第%d关" % n, (0.2 + 0.2 * column, 0.62 - 0.26 * row), (200, 140),
                   [call("selector", "Velk_LevelSelection", "PlayLevel", n)])])
    s.obj("BackButton", parent="canvas",
          comps=[button("返回", (0.08, 0.08), (160, 60),
                        [call("selector", "Velk_LevelSelection", "BackBtn")])])
    loading_overlay(s, "canvas")
    return s


VEHICLES = [
    # name, model, speed, handling, acceleration, level required, hint while locked
    ("轿车", "models/car_sedan.gltf", 70, 80, 60, 1, ""),
    ("越野车", "models/car_suv.gltf", 85, 65, 75, 4, "通过第3关后解锁越野车"),
]


def player_selection():
    s = Scene("PlayerSelection", "Vehicle selection; the order of the vehicles is the order of "
              "the gameplay controller's Players. Written by scripts/make_frontend.py.")
    camera(s, [0, 2.4, -7.5], [12, 0, 0], [0.3, 0.36, 0.45, 1])
    host_objects(s, "PlayerSelection")
    music(s)
    players = []
    for i, (name, _, speed, handling, accel, required, info) in enumerate(VEHICLES):
        players.append({"Name": name, "Info": info, "PlayerObject": "vehicle%d" % i,
                        "Speed": speed, "Handling": handling, "Acceleration": accel,
                        "LevelRequired": required})
    s.obj("selector", name="PlayerSelection", comps=[
        C("Velk_PlayerSelection", PreviousScene="LevelSelection", NextScene="GamePlay",
          Players=players,
          Selection_UI={"LoadingScreen": "loading", "FillBar": "loadingBar",
                        "Speed_Bar": "speedBar", "Handling_Bar": "handlingBar",
                        "Acceleration_Bar": "accelerationBar", "InfoText": "info",
                        "PlayBtn": "PlayButton", "NextBtn": "NextButton",
                        "PrevBtn": "PrevButton"})])
    # The stage: a turntable that carries every vehicle; only the one on show is active.
    showroom_set(s)
    s.obj("stage", name="Stage", pos=[0, 0, 0], scale=[8, 0.2, 8],
          comps=[C("MeshRenderer", mesh="cylinder",
                   material={"name": "stage", "color": [0.75, 0.75, 0.78]})])
    s.obj("turntable", name="Turntable", pos=[0, 0.15, 0], comps=[C("RotationScript", speed=25)])
    for i, (_, model, *_rest) in enumerate(VEHICLES):
        s.obj("vehicle%d" % i, name="Vehicle%d" % i, parent="turntable",
              comps=[C("MeshRenderer", mesh=model)])

    s.obj("canvas", name="Canvas", comps=[C("Canvas")])
    s.obj("title", name="Title", parent="canvas",
          comps=[text("选择车辆", (0.5, 0.9), (600, 80), font=56, colour=(1, 0.85, 0.2, 1))])
    # Under the model: the stats.
    s.obj("stats", name="Stats", parent="canvas",
          comps=[image((0.5, 0.255), (520, 136), (0.05, 0.07, 0.12, 0.85))])
    for row, (oid, label) in enumerate([("speed", "速度"), ("handling", "操控"),
                                        ("acceleration", "加速")]):
        y = 0.8 - 0.3 * row
        s.obj(oid + "Label", name=oid.capitalize() + "Label", parent="stats",
              comps=[text(label, (0.16, y), (100, 38), font=26)])
        s.obj(oid + "Back", name=oid.capitalize() + "Back", parent="stats",
              comps=[image((0.6, y), (320, 20), (0.2, 0.2, 0.22, 1))])
        s.obj(oid + "Bar", name=oid.capitalize() + "Bar", parent=oid + "Back",
              comps=[image((0.5, 0.5), (320, 20), (1, 0.75, 0.1, 1), fill=1)])
    # Under the title, clear of the model: why a locked vehicle cannot be played.
    s.obj("info", name="InfoText", parent="canvas",
          comps=[text("", (0.5, 0.79), (800, 44), font=32, colour=(1, 0.45, 0.38, 1))])
    # Beside the model, left and right of it. Under each arrow a dim one stays when the
    # button is hidden at the end of the list, so the way back is always seen.
    for oid, label, arrow, op, x in [("PrevButton", "◀ 上一辆", "◀", "Previous", -420),
                                     ("NextButton", "下一辆 ▶", "▶", "Next", 420)]:
        s.obj(oid + "Rest", name=oid + "Rest", parent="canvas",
              comps=[image((0.5, 0.56), (170, 70), (0.45, 0.45, 0.48, 0.35), offset=(x, 0)),
                     text(arrow, (0.5, 0.56), (170, 70), font=40, colour=(1, 1, 1, 0.3),
                          offset=(x, 0))])
        s.obj(oid, parent="canvas",
              comps=[button(label, (0.5, 0.56), (170, 70),
                            [call("selector", "Velk_PlayerSelection", op)], offset=(x, 0))])
    s.obj("PlayButton", parent="canvas",
          comps=[button("开始", (0.5, 0.09), (260, 76),
                        [call("selector", "Velk_PlayerSelection", "PlayLevel")])])
    # The back key returns from here (level selection and the menu leave it alone).
    back = button("返回", (0.08, 0.08), (160, 60),
                  [call("selector", "Velk_PlayerSelection", "BackBtn")])
    back["key"] = "Escape"
    s.obj("BackButton", parent="canvas", comps=[back])
    loading_overlay(s, "canvas")
    return s


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "content", "scenes")
    for scene, file in [(splash(), "splash.json"), (main_menu(), "main_menu.json"),
                        (level_selection(), "level_selection.json"),
                        (player_selection(), "player_selection.json")]:
        scene.write(os.path.join(out, file))


if __name__ == "__main__":
    main()
