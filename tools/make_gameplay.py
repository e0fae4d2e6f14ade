#!/usr/bin/env python3
"""Writes content/scenes/GamePlay.json from the shared objects (tools/gameplay/shared.py) and the fifteen
level modules (tools/gameplay/levelNN.py).

  tools/make_gameplay.py                 writes content/scenes/GamePlay.json
  tools/make_gameplay.py --content DIR   makes DIR a content folder of its own (links to the checked-in
                                         audio, configuration and scenes) and writes DIR/scenes/GamePlay.json,
                                         so a layout can be tried without touching the checked-in scene
  tools/make_gameplay.py --check         exits 1 when the checked-in scene is not what the modules write
                                         (the ctest gameplay_scene_is_generated)
"""

import argparse
import importlib
import json
import os
import pathlib
import sys

HERE = pathlib.Path(__file__).resolve().parent
REPO = HERE.parent
sys.path.insert(0, str(HERE))

from gameplay.common import Level  # noqa: E402
from gameplay.shared import canvas, shared_objects  # noqa: E402

LEVELS = 15


def build():
    levels = []
    for n in range(1, LEVELS + 1):
        lv = Level(n)
        importlib.import_module(f"gameplay.level{n:02d}").build(lv)
        if not lv.mission:
            raise ValueError(f"level {n} has no mission text")
        levels.append(lv)
    objects = shared_objects(levels, [lv.mission for lv in levels])
    objects.append({"name": "Levels", "children": [
        {"name": f"Level{lv.n}", "active": False, "children": lv.children} for lv in levels]})
    objects.append(canvas())
    return {"objects": objects}


def link_content(dest):
    """A content folder whose files are links to the checked-in ones, except the gameplay scene."""
    src = REPO / "content"
    for path in sorted(src.rglob("*")):
        rel = path.relative_to(src)
        target = dest / rel
        if path.is_dir():
            target.mkdir(parents=True, exist_ok=True)
        elif rel != pathlib.Path("scenes/GamePlay.json") and not target.exists():
            target.parent.mkdir(parents=True, exist_ok=True)
            os.symlink(path, target)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--content", type=pathlib.Path, help="write into a content folder of its own")
    ap.add_argument("--check", action="store_true", help="compare with the checked-in scene, write nothing")
    args = ap.parse_args()
    scene = build()
    text = json.dumps(scene, indent=1) + "\n"
    if args.check:
        out = REPO / "content" / "scenes" / "GamePlay.json"
        if out.read_text() != text:
            print(f"{out} is not what tools/gameplay writes: run tools/make_gameplay.py and commit the result")
            return 1
        print(f"{out} is what tools/gameplay writes")
        return 0
    if args.content:
        link_content(args.content)
        out = args.content / "scenes" / "GamePlay.json"
        if out.is_symlink():
            out.unlink()
    else:
        out = REPO / "content" / "scenes" / "GamePlay.json"
    out.write_text(text)
    print(f"wrote {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
