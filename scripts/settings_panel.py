"""The settings panel, shared by the main menu (make_frontend.py) and the gameplay scene's
pause panel (make_gameplay.py): one column of general settings, one of keyboard bindings and
one of pad bindings, over a dark box of 1240x640 on the 1280x720 reference screen.

    for oid, parent, active, comps in settings_panel("settings", "canvas"): ...

The key and pad rows follow the order of te::key_actions() and te::pad_actions()
(src/platform/services/settings.cpp); the SettingsPanel component names their actions."""

KEY_ACTIONS = [("forward", "前进"), ("back", "后退"), ("left", "左转"), ("right", "右转"),
               ("forward_arrow", "前进（方向键）"), ("back_arrow", "后退（方向键）"),
               ("left_arrow", "左转（方向键）"), ("right_arrow", "右转（方向键）"),
               ("brake", "刹车"), ("pause", "暂停 / 返回"), ("confirm", "确认"),
               ("next_button", "下一个按钮")]
PAD_ACTIONS = [("confirm", "确认"), ("back", "返回"), ("pause", "暂停"), ("focus_up", "向上"),
               ("focus_down", "向下"), ("focus_left", "向左"), ("focus_right", "向右")]

GOLD = [1, 0.85, 0.2, 1]
WHITE = [1, 1, 1, 1]


def _rect(anchor, size, offset=(0, 0)):
    return {"anchor": list(anchor), "offset": list(offset), "size": list(size)}


def _text(content, offset, size, font=24, colour=WHITE, align="left"):
    return {"type": "Text", "text": content, "font_size": font, "color": list(colour),
            "align": align, "rect": _rect((0.5, 0.5), size, offset)}


def _button(label, offset, size, calls, font=22, key=None):
    b = {"type": "Button", "label": label, "font_size": font, "on_click": calls,
         "rect": _rect((0.5, 0.5), size, offset)}
    if key:
        b["key"] = key
    return b


def settings_panel(pid, parent):
    """The panel object `pid` (hidden), its controller `pid + "Ctl"` (Open, CloseSettings...)
    and its rows, as (id, parent, active, components) in drawing order."""
    ctl = pid + "Ctl"
    out = []

    def add(oid, comps, par=pid, active=True):
        out.append((oid, par, active, comps))
        return oid

    def call(op, arg=None, dynamic=False):
        c = {"target": ctl, "component": "SettingsPanel", "op": op}
        if arg is not None:
            c["arg"] = arg
        if dynamic:
            c["dynamic"] = True
        return c

    keys = [pid + "Key_" + a for a, _ in KEY_ACTIONS]
    pads = [pid + "Pad_" + a for a, _ in PAD_ACTIONS]
    out.append((ctl, None, True, [{
        "type": "SettingsPanel", "Panel": pid, "MusicSlider": pid + "Music",
        "EffectsSlider": pid + "Effects", "GraphicsButton": pid + "Graphics",
        "FullscreenButton": pid + "Fullscreen", "LanguageButton": pid + "Language",
        "KeyButtons": keys, "PadButtons": pads, "Message": pid + "Message"}]))
    # Modal: drawn over the screen, which it shuts off from input while open.
    add(pid, [{"type": "Image", "color": [0.04, 0.06, 0.11, 0.97], "modal": True,
               "rect": _rect((0.5, 0.5), (1240, 660))}], par=parent, active=False)
    add(pid + "Title", [_text("设置", (0, 290), (600, 60), font=44, colour=GOLD,
                              align="center")])

    # Columns: general at x -420, keyboard at 0, pad at 420 (centres), rows 42 px apart.
    top = 215
    add(pid + "GeneralHead", [_text("通用", (-420, top), (380, 40), font=28, colour=GOLD)])
    add(pid + "KeysHead", [_text("键盘", (0, top), (380, 40), font=28, colour=GOLD)])
    add(pid + "PadHead", [_text("手柄", (420, top), (380, 40), font=28, colour=GOLD)])

    def row_y(i):
        return top - 48 - 36 * i

    general = [("Music", "音乐音量"), ("Effects", "音效音量"), ("Graphics", "画质"),
               ("Fullscreen", "全屏"), ("Language", "语言")]
    for i, (oid, label) in enumerate(general):
        y = row_y(i) - (8 * i)  # the general rows a little apart: sliders need room
        add(pid + oid + "Label", [_text(label, (-510, y), (180, 36))])
        if oid in ("Music", "Effects"):
            op = "SetMusicVolume" if oid == "Music" else "SetEffectsVolume"
            add(pid + oid, [{"type": "Slider", "value": 1, "min_value": 0, "max_value": 1,
                             "rect": _rect((0.5, 0.5), (140, 24), (-280, y)),
                             "on_value_changed": [call(op, dynamic=True)]}])
        else:
            op = {"Graphics": "NextGraphics", "Fullscreen": "ToggleFullscreen",
                  "Language": "NextLanguage"}[oid]
            add(pid + oid, [_button("", (-320, y), (180, 36), [call(op)])])
    for i, (action, label) in enumerate(KEY_ACTIONS):
        y = row_y(i)
        add(pid + "KeyLabel_" + action, [_text(label, (-80, y), (220, 32), font=22)])
        add(keys[i], [_button("", (110, y), (150, 32), [call("RebindKey", i)])])
    for i, (action, label) in enumerate(PAD_ACTIONS):
        y = row_y(i)
        add(pid + "PadLabel_" + action, [_text(label, (340, y), (220, 32), font=22)])
        add(pads[i], [_button("", (530, y), (150, 32), [call("RebindPad", i)])])

    add(pid + "Message", [_text("", (0, -265), (1100, 36), font=24,
                                colour=[1, 0.55, 0.4, 1], align="center")])
    add(pid + "Close", [_button("返回", (0, -305), (200, 44), [call("CloseSettings")], font=26,
                                key="Escape")])
    return out
