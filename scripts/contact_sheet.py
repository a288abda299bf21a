#!/usr/bin/env python3
"""One picture of the whole game: a frame of each of the eight levels and the three front-end
screens, taken by --screenshot runs in a real window (under xvfb-run when there is no display)
and laid out on one PNG with a label over each frame.

    scripts/contact_sheet.py BINARY CONTENT_DIR OUT.png [--graphics medium] [--keep DIR]

Each level runs with the autopilot from its own start (a fresh data folder, offline, the dev
host) for the number of frames in FRAMES below, picked so that the story panel is gone and the
level's scene is in view. Only the standard library is used (zlib for the PNG), so the sheet can
be made on any machine that runs the game.
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib
from concurrent.futures import ThreadPoolExecutor

WIDTH, HEIGHT = 1280, 720
SCALE = 2  # each frame is shrunk by this factor on the sheet
COLUMNS = 4
LABEL_HEIGHT = 22
GAP = 6

# (label, arguments after the common ones). Level frame counts sit past the story panel, in
# the middle of the first objective.
SHOTS = [
    ("MAIN MENU", ["--scene", "MainMenu", "--frames", "90"]),
    ("LEVEL SELECTION", ["--scene", "LevelSelection", "--frames", "90"]),
    ("VEHICLE SELECTION", ["--scene", "PlayerSelection", "--frames", "90"]),
    ("LEVEL 1", ["--level", "1", "--autopilot", "--frames", "450"]),
    ("LEVEL 2", ["--level", "2", "--autopilot", "--frames", "260"]),
    ("LEVEL 3", ["--level", "3", "--autopilot", "--frames", "260"]),
    ("LEVEL 4", ["--level", "4", "--autopilot", "--frames", "420"]),
    ("LEVEL 5", ["--level", "5", "--autopilot", "--frames", "600"]),
    ("LEVEL 6", ["--level", "6", "--autopilot", "--frames", "420"]),
    ("LEVEL 7", ["--level", "7", "--autopilot", "--frames", "260"]),
    ("LEVEL 8", ["--level", "8", "--autopilot", "--frames", "1300"]),
]


# --- PNG reading and writing (8-bit grey, RGB or RGBA, not interlaced) ------------------------


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read_png(path):
    """Return (width, height, rows of RGB bytes)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    pos, idat, header = 8, [], None
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos : pos + 4])
        kind = data[pos + 4 : pos + 8]
        body = data[pos + 8 : pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    if header is None:
        raise ValueError(f"{path}: no header")
    w, h, depth, colour, _, _, interlace = header
    channels = {0: 1, 2: 3, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace:
        raise ValueError(f"{path}: only 8-bit grey, RGB or RGBA without interlace is read")
    raw = zlib.decompress(b"".join(idat))
    stride = w * channels
    rows, prev = [], bytearray(stride)
    for y in range(h):
        start = y * (stride + 1)
        kind = raw[start]
        line = bytearray(raw[start + 1 : start + 1 + stride])
        if kind == 1:
            for i in range(channels, stride):
                line[i] = (line[i] + line[i - channels]) & 255
        elif kind == 2:
            line = bytearray((a + b) & 255 for a, b in zip(line, prev))
        elif kind == 3:
            for i in range(stride):
                left = line[i - channels] if i >= channels else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 255
        elif kind == 4:
            for i in range(stride):
                left = line[i - channels] if i >= channels else 0
                up_left = prev[i - channels] if i >= channels else 0
                line[i] = (line[i] + _paeth(left, prev[i], up_left)) & 255
        elif kind != 0:
            raise ValueError(f"{path}: bad filter {kind} in row {y}")
        prev = line
        if channels == 3:
            rows.append(bytes(line))
        elif channels == 4:
            rows.append(bytes(b for i, b in enumerate(line) if i % 4 != 3))
        else:
            rows.append(bytes(b for b in line for _ in range(3)))
    return w, h, rows


def write_png(path, w, h, rows):
    raw = b"".join(b"\x00" + bytes(r) for r in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        f.write(chunk(b"IEND", b""))


def shrink(w, h, rows, factor):
    """Box-filter an RGB picture down by an integer factor."""
    out = []
    nw = w // factor
    for y in range(h // factor):
        sums = [0] * (nw * 3)
        for dy in range(factor):
            row = rows[y * factor + dy]
            for x in range(nw):
                base = x * factor * 3
                for dx in range(factor):
                    p = base + dx * 3
                    sums[x * 3] += row[p]
                    sums[x * 3 + 1] += row[p + 1]
                    sums[x * 3 + 2] += row[p + 2]
        n = factor * factor
        out.append(bytes(s // n for s in sums))
    return nw, h // factor, out


# --- labels: a small 5x7 capital font, drawn at twice its size --------------------------------

FONT = {
    "A": "01110100011000111111100011000110001",
    "B": "11110100011000111110100011000111110",
    "C": "01110100011000010000100001000101110",
    "D": "11110100011000110001100011000111110",
    "E": "11111100001000011110100001000011111",
    "F": "11111100001000011110100001000010000",
    "G": "01110100011000010111100011000101111",
    "H": "10001100011000111111100011000110001",
    "I": "01110001000010000100001000010001110",
    "L": "10000100001000010000100001000011111",
    "M": "10001110111010110101100011000110001",
    "N": "10001110011010110011100011000110001",
    "O": "01110100011000110001100011000101110",
    "P": "11110100011000111110100001000010000",
    "R": "11110100011000111110101001001010001",
    "S": "01111100001000001110000010000111110",
    "T": "11111001000010000100001000010000100",
    "U": "10001100011000110001100011000101110",
    "V": "10001100011000110001100010101000100",
    "W": "10001100011000110101101011010101010",
    "X": "10001100010101000100010101000110001",
    "Y": "10001100010101000100001000010000100",
    "0": "01110100011001110101110011000101110",
    "1": "00100011000010000100001000010001110",
    "2": "01110100010000100010001000100011111",
    "3": "11110000010000101110000010000111110",
    "4": "00010001100101010010111110001000010",
    "5": "11111100001111000001000011000101110",
    "6": "00110010001000011110100011000101110",
    "7": "11111000010001000100010000100001000",
    "8": "01110100011000101110100011000101110",
    "9": "01110100011000101111000010001001100",
    " ": "0" * 35,
    "-": "00000000000000011111000000000000000",
    "(": "00010001000100001000010000010000010",
    ")": "01000001000001000010000100010001000",
}


def draw_text(canvas, cw, x0, y0, text, colour=(255, 255, 255), size=2):
    for n, ch in enumerate(text.upper()):
        glyph = FONT.get(ch, FONT[" "])
        for gy in range(7):
            for gx in range(5):
                if glyph[gy * 5 + gx] != "1":
                    continue
                for sy in range(size):
                    for sx in range(size):
                        x = x0 + n * 6 * size + gx * size + sx
                        y = y0 + gy * size + sy
                        if 0 <= x < cw and 0 <= y < len(canvas):
                            canvas[y][x * 3 : x * 3 + 3] = bytes(colour)


# --- the runs ---------------------------------------------------------------------------------


def take(binary, content, args, out, graphics, work, log):
    data = tempfile.mkdtemp(prefix="data-", dir=work)
    command = [
        binary,
        "--content",
        content,
        "--data-dir",
        data,
        "--offline",
        "--window",
        f"{WIDTH}x{HEIGHT}",
        # A fixed frame step: frame N is the same moment of play however fast the machine is.
        "--dt",
        "0.0166667",
        "--screenshot",
        out,
    ] + args
    if graphics and "--graphics" in subprocess.run([binary, "--help"], capture_output=True, text=True).stdout:
        command += ["--graphics", graphics]
    if not os.environ.get("DISPLAY"):
        command = ["xvfb-run", "-a", "-s", f"-screen 0 {WIDTH}x{HEIGHT}x24"] + command
    with open(log, "w") as f:
        result = subprocess.run(command, stdout=f, stderr=subprocess.STDOUT, timeout=600)
    return result.returncode


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("binary")
    parser.add_argument("content")
    parser.add_argument("out")
    parser.add_argument("--graphics", default="medium", help="graphics preset, where the build has one")
    parser.add_argument("--keep", help="keep the single frames and logs in this folder")
    parser.add_argument("--jobs", type=int, default=3, help="runs at once")
    parser.add_argument("--at", action="append", default=[], metavar="N=FRAMES",
                        help="take level N's frame at FRAMES instead (an older build plays another way)")
    opts = parser.parse_args()
    for item in opts.at:
        level, _, count = item.partition("=")
        if not (level.isdigit() and count.isdigit()):
            parser.error(f"--at {item}: want LEVEL=FRAMES")
        for label, args in SHOTS:
            if label == f"LEVEL {level}":
                args[args.index("--frames") + 1] = count

    binary = os.path.abspath(opts.binary)
    content = os.path.abspath(opts.content)
    work = os.path.abspath(opts.keep) if opts.keep else tempfile.mkdtemp(prefix="contact-sheet-")
    os.makedirs(work, exist_ok=True)

    frames = [os.path.join(work, f"{n:02d}.png") for n in range(len(SHOTS))]
    running = {}
    failed = []
    with ThreadPoolExecutor(max_workers=max(1, opts.jobs)) as pool:
        for n, (_, args) in enumerate(SHOTS):
            running[n] = pool.submit(take, binary, content, args, frames[n], opts.graphics, work,
                                     frames[n][:-4] + ".log")
        for n, job in running.items():
            code = job.result()
            if code != 0 or not os.path.exists(frames[n]):
                failed.append(f"{SHOTS[n][0]} (status {code}, log {frames[n][:-4]}.log)")

    tw, th = WIDTH // SCALE, HEIGHT // SCALE
    cell_w, cell_h = tw + GAP, th + LABEL_HEIGHT + GAP
    rows_n = (len(SHOTS) + COLUMNS - 1) // COLUMNS
    cw, ch = COLUMNS * cell_w + GAP, rows_n * cell_h + GAP
    canvas = [bytearray(b"\x20\x22\x28" * cw) for _ in range(ch)]
    for n, (label, _) in enumerate(SHOTS):
        x0 = GAP + (n % COLUMNS) * cell_w
        y0 = GAP + (n // COLUMNS) * cell_h
        draw_text(canvas, cw, x0 + 4, y0 + 4, label)
        if not os.path.exists(frames[n]):
            draw_text(canvas, cw, x0 + 20, y0 + LABEL_HEIGHT + th // 2, "NO FRAME", (255, 90, 90))
            continue
        w, h, pic = read_png(frames[n])
        factor = max(1, w // tw)
        w, h, pic = shrink(w, h, pic, factor)
        for y in range(min(h, th)):
            line = pic[y][: min(w, tw) * 3]
            canvas[y0 + LABEL_HEIGHT + y][x0 * 3 : x0 * 3 + len(line)] = line
    write_png(opts.out, cw, ch, canvas)
    if not opts.keep:
        shutil.rmtree(work, ignore_errors=True)
    print(f"{opts.out}: {len(SHOTS) - len(failed)} of {len(SHOTS)} frames")
    for f in failed:
        print(f"missing: {f}", file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
