#!/usr/bin/env python3
"""Refuses an #include that points the wrong way between the layers (run by ctest as `layering`):

    app -> game -> engine -> platform        desktop -> engine's front-end API + platform

  src/platform   platform only
  src/engine     platform and engine
  game folders   platform and the game folders (the engine is linked, never included)
  src/desktop    platform, desktop and src/engine/frontend_api
  src/app        anything

Prints every offending line as FILE:LINE: and exits 1 if there is one."""

import pathlib
import re
import sys

GAME = {"levelflow", "interaction", "antagonists", "frontend", "monetization"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def allowed(layer, target):
    top = target.split("/", 1)[0]
    if layer == "platform":
        return top == "platform"
    if layer == "engine":
        return top in {"platform", "engine"}
    if layer in GAME:
        return top == "platform" or top in GAME
    if layer == "desktop":
        return top in {"platform", "desktop"} or target.startswith("engine/frontend_api/")
    return True


def main():
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "src")
    bad = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in {".h", ".cpp"}:
            continue
        layer = path.relative_to(src).parts[0]
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            m = INCLUDE.match(line)
            # Includes without a folder are the file's own neighbours (generated glad headers aside).
            if m and "/" in m.group(1) and not allowed(layer, m.group(1)):
                bad.append(f"{path}:{number}: {layer} must not include \"{m.group(1)}\"")
    for line in bad:
        print(line)
    print(f"layering: {len(bad)} include(s) across a forbidden edge")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
