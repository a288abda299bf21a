#!/usr/bin/env python3
"""Fails when an include crosses the game's folder layers.

The layers come from src/CMakeLists.txt (each game folder is a library that links only the
folders it names), passed in as "folder:used,used" arguments. Every quoted include of a file
under a game folder must stay in its own folder, name a folder its library reaches (directly
or through the folders it uses), or name the engine (platform/). The engine includes no game
folder. The table itself must have no loop.

usage: layers_test.py SRC_DIR folder:used,used ...
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include\s*"([^"/]+)/[^"]*"', re.MULTILINE)


def read_layers(args):
    uses = {}
    for arg in args:
        folder, _, used = arg.partition(":")
        uses[folder] = [u for u in used.split(",") if u]
    return uses


def find_loop(uses):
    """A loop in the table as a list of folders, or None."""
    state = {}

    def visit(folder, path):
        state[folder] = "open"
        for used in uses.get(folder, []):
            if state.get(used) == "open":  # open folders are the ones on the path
                return path[path.index(used):] + [used]
            if used not in state:
                loop = visit(used, path + [used])
                if loop:
                    return loop
        state[folder] = "done"
        return None

    for folder in uses:
        if folder not in state:
            loop = visit(folder, [folder])
            if loop:
                return loop
    return None


def reach(uses, folder):
    seen, todo = set(), list(uses.get(folder, []))
    while todo:
        used = todo.pop()
        if used not in seen:
            seen.add(used)
            todo.extend(uses.get(used, []))
    return seen


def includes(folder_dir):
    for path in sorted(folder_dir.rglob("*")):
        if path.suffix in (".h", ".cpp"):
            text = path.read_text(encoding="utf-8")
            for match in INCLUDE.finditer(text):
                line = text.count("\n", 0, match.start()) + 1
                yield path, line, match.group(1)


def main():
    src = pathlib.Path(sys.argv[1])
    uses = read_layers(sys.argv[2:])
    faults = []
    for folder in uses:
        for used in uses[folder]:
            if used not in uses:
                faults.append(f"src/CMakeLists.txt: {folder} uses {used}, which is no game folder")
    loop = find_loop(uses)
    if loop:
        faults.append("src/CMakeLists.txt: the folders form a loop: " + " -> ".join(loop))

    for folder in uses:
        allowed = reach(uses, folder) | {folder, "platform"}
        for path, line, target in includes(src / folder):
            if target in uses and target not in allowed:
                faults.append(f"{path.relative_to(src.parent)}:{line}: {folder}/ includes "
                              f"{target}/, which its library does not link")
    for path, line, target in includes(src / "platform"):
        if target in uses:
            faults.append(f"{path.relative_to(src.parent)}:{line}: the engine includes the "
                          f"game folder {target}/")

    for fault in faults:
        print(fault)
    if not faults:
        edges = sum(len(u) for u in uses.values())
        print(f"{len(uses)} game folders, {edges} links down, no include leaves them")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
