#!/usr/bin/env python3
"""Cuts the UI font to the characters the game can show, for the browser build's download.

The characters: printable ASCII (the UI always has it) and every non-ASCII character in the
content's scene files and in the game's sources (texts the code puts together at run time).
Writes the cut font and, beside it, glyphs.txt with the characters kept.
"""
import argparse
import json
import pathlib
import subprocess
import sys


def shown_characters(root: pathlib.Path) -> set:
    chars = {chr(c) for c in range(0x20, 0x7F)}
    files = list((root / "content").rglob("*.json"))
    for ext in ("*.cpp", "*.h"):
        files += list((root / "src").rglob(ext))
    for f in files:
        text = f.read_text(encoding="utf-8", errors="ignore")
        if f.suffix == ".json":
            # Escaped characters (\uXXXX) count as the ones they stand for.
            try:
                text = json.dumps(json.loads(text), ensure_ascii=False)
            except ValueError:
                pass
        chars.update(ch for ch in text if ord(ch) > 0x7F)
    # Line breaks and marks the UI never draws as glyphs.
    return {ch for ch in chars if ch.isprintable()}


def main() -> int:
    ap = argparse.ArgumentParser()
    ap.add_argument("--source", required=True, help="the full font (TTF or TTC)")
    ap.add_argument("--root", required=True, help="the source tree")
    ap.add_argument("--out", required=True, help="the cut TTF to write")
    a = ap.parse_args()
    chars = sorted(shown_characters(pathlib.Path(a.root)))
    out = pathlib.Path(a.out)
    out.parent.mkdir(parents=True, exist_ok=True)
    listing = out.parent / "glyphs.txt"
    listing.write_text("".join(chars) + "\n", encoding="utf-8")
    unicodes = ",".join("U+%04X" % ord(ch) for ch in chars)
    cmd = ["pyftsubset", a.source, "--font-number=0", "--unicodes=" + unicodes,
           "--output-file=" + str(out), "--layout-features=", "--no-hinting",
           "--desubroutinize", "--name-IDs=*", "--notdef-outline"]
    r = subprocess.run(cmd, capture_output=True, text=True)
    if r.returncode != 0:
        sys.stderr.write(r.stderr)
        return r.returncode
    print("web_font: %d characters, %d bytes" % (len(chars), out.stat().st_size))
    return 0


if __name__ == "__main__":
    sys.exit(main())
