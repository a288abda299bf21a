#!/usr/bin/env python3
"""Draws the game's icon: dist/icons/tycoon-express.svg, and PNGs of it at the sizes a desktop
menu asks for (dist/icons/<N>x<N>/tycoon-express.png), rasterised by rsvg-convert
(librsvg2-bin). A road under an evening sky, a red car on it and a passenger plane above."""
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "dist", "icons")
SIZES = (48, 64, 128, 256, 512)

SVG = """<?xml version="1.0" encoding="UTF-8"?>
<!-- Tycoon Express icon, drawn by scripts/make_icons.py. -->
<svg xmlns="http://www.w3.org/2000/svg" width="512" height="512" viewBox="0 0 512 512">
  <defs>
    <linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#2f6fd6"/>
      <stop offset="1" stop-color="#9fd3ff"/>
    </linearGradient>
    <clipPath id="tile"><rect x="16" y="16" width="480" height="480" rx="96"/></clipPath>
  </defs>
  <g clip-path="url(#tile)">
    <rect x="0" y="0" width="512" height="512" fill="url(#sky)"/>
    <circle cx="392" cy="150" r="54" fill="#ffd75e"/>
    <path d="M0 330 L512 300 L512 512 L0 512 Z" fill="#3f9b4a"/>
    <path d="M150 512 L250 315 L290 313 L420 512 Z" fill="#3b3f46"/>
    <path d="M262 330 L272 330 L276 360 L264 360 Z M258 385 L276 385 L282 425 L256 425 Z
             M252 455 L284 455 L292 512 L244 512 Z" fill="#ffd23c"/>
    <g transform="translate(196 372)">
      <rect x="0" y="30" width="150" height="52" rx="16" fill="#d93a2f"/>
      <path d="M28 30 L52 0 L108 0 L130 30 Z" fill="#d93a2f"/>
      <path d="M42 28 L58 8 L78 8 L78 28 Z M86 28 L86 8 L104 8 L118 28 Z" fill="#cfe9ff"/>
      <circle cx="36" cy="84" r="20" fill="#1d1f24"/>
      <circle cx="116" cy="84" r="20" fill="#1d1f24"/>
      <circle cx="36" cy="84" r="8" fill="#b9bec8"/>
      <circle cx="116" cy="84" r="8" fill="#b9bec8"/>
    </g>
    <g transform="translate(70 110) rotate(-12)">
      <path d="M0 40 Q0 26 20 26 L230 26 Q262 26 272 40 Q262 54 230 54 L20 54 Q0 54 0 40 Z"
            fill="#ffffff"/>
      <path d="M100 30 L150 -36 L176 -36 L150 30 Z M100 50 L150 116 L176 116 L150 50 Z"
            fill="#e8edf5"/>
      <path d="M6 30 L-8 -10 L16 -10 L40 28 Z" fill="#d93a2f"/>
      <rect x="60" y="34" width="150" height="6" rx="3" fill="#2f6fd6"/>
    </g>
  </g>
</svg>
"""


def main():
    os.makedirs(OUT, exist_ok=True)
    svg_path = os.path.join(OUT, "tycoon-express.svg")
    with open(svg_path, "w", encoding="utf-8") as f:
        f.write(SVG)
    for n in SIZES:
        folder = os.path.join(OUT, f"{n}x{n}")
        os.makedirs(folder, exist_ok=True)
        png = os.path.join(folder, "tycoon-express.png")
        try:
            subprocess.run(["rsvg-convert", "-w", str(n), "-h", str(n), "-o", png, svg_path],
                           check=True)
        except FileNotFoundError:
            sys.exit("make_icons.py: rsvg-convert is missing (Debian package librsvg2-bin)")
    print(f"wrote {svg_path} and PNGs at {', '.join(str(n) for n in SIZES)} px")


if __name__ == "__main__":
    main()
