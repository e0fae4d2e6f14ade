#!/usr/bin/env python3
"""Writes tests/data/content/reference.json: a gameplay scene on which every content check passes.

It is not a level set anyone plays: each root is the plainest layout that holds what its level needs (the
shared objects come from tools/gameplay/shared.py, the blocks from tools/gameplay/common.py). The content
checker's tests load it as the base that the broken fixtures of tests/data/content/broken edit, so a fixture
shows one fault against a scene that has none. Run it again after changing it:

    python3 tests/data/content/make_reference.py
"""

import json
import pathlib
import sys

HERE = pathlib.Path(__file__).resolve().parent
REPO = HERE.parents[2]
sys.path.insert(0, str(REPO / "tools"))

from gameplay.common import (Level, barrier, box, camera, comp, finish, floor, obj,  # noqa: E402
                             particles, pickup, point_light, room, sound, text, trigger, use, wall)
from gameplay.shared import canvas, shared_objects  # noqa: E402

PLAYER, INPUT, FADE, PICKUP_PROMPT = "Player", "PlayerInput", "Canvas/Fade", "Canvas/Prompts/PickupButton"


def house(lv, spawn=(0, 0, -9)):
    lv.add(floor("Floor", -12, -12, 12, 12))
    lv.add(room("Outer", -12, -12, 12, 12))
    lv.set_spawn(list(spawn))


def divided(lv, barrier_field):
    """A wall across the house at z = 2 whose only gap is closed by the level's barrier."""
    lv.add(wall("Divide", (-12, 2), (12, 2), gaps=[(12, 1.6)]))
    lv.add(barrier("Barrier", [0, 1.5, 2], [1.8, 3, 0.4]))
    lv.io[barrier_field] = lv.path("Barrier")


def standard(lv, villain_at=(9, 0, -3), **tuning):
    lv.mission = f"Reference level {lv.n}."
    lv.dialogue(f"Level {lv.n} starts.", "Picked up.", "Run.")
    lv.villain(villain_at, revive=((10, 0, -10), (-10, 0, 10)), **tuning)


def animated(name, pos, tag, param, size=(1, 2, 0.1), active=True):
    """A solid object that opens on `param` (its clip swings it about its origin)."""
    return obj(name, pos, tag=tag, active=active, components=[
        comp("BoxCollider", size=list(size)),
        comp("Animator", parameters=[{"name": param}],
             clips=[{"name": "Open", "param": param, "length": 1,
                     "tracks": [{"target": ".", "property": "Rotation", "from": [0, 0, 0], "to": [0, -100, 0]}]}]),
    ])


def story_zone(lv, pos, *, cs, after=True, extra=None, children=(), point=True, finish_in_point=True, van=()):
    """The level's story zone under its light (with a particle effect), its cut-scene rig, the van and, for
    most levels, the finish point holding the finish."""
    zl = lv.path("ZoneLight")
    fields = {"cutscene": lv.path("CutScene"), "Player": PLAYER, "PlayerInput": INPUT,
              "IsAfterCutSceneLevel": after, "Clown": lv.path("Villain"), "FadeIn": FADE, "Van": lv.path("Van"),
              "SpecificLightLevel10": zl, "waitforCompleteScene": cs, "Music": lv.path("ZoneMusic"),
              "PickupButton": PICKUP_PROMPT, **(extra or {})}
    if point:
        fields["LevelCompleteSpecificPoint"] = lv.path("FinishPoint")
        lv.add(obj("FinishPoint", [0, 0, 10], active=False,
                   children=[finish("Finish", [0, 1, 0])] if finish_in_point else ()))
    lv.add(obj("ZoneLight", pos, components=[comp("ParticleEffect", playOnAwake=True)], children=[
        trigger("Zone", [0, 1, 0], [3, 2, 3], [comp("triggerEnterning", **fields)])]))
    lv.add(obj("CutScene", active=False, children=[camera("Camera", [0, 4, -6], [20, 0, 0], active=True),
                                                   *children]))
    lv.add(obj("Van", [-8, 0, 8], children=van), sound("ZoneMusic", "ambient", active=True))


def level01(lv):
    house(lv)
    divided(lv, "Level1Boundary")
    lv.add(pickup("Key", "key", [-4, 1, -6]))
    lv.add(use("CageDoor", "Cage", [4, 0, -6]))
    lv.add(obj("GirlInCage", [4.5, 0, -5.5]), obj("GirlFreed", [4.5, 0, -4], active=False),
           camera("RescueCamera", [4, 2, -9], [10, 0, 0]))
    lv.io.update({"Level1GirlinCage": lv.path("GirlInCage"), "Level1GirlOutOfCage": lv.path("GirlFreed"),
                  "Level1CutSceneCamera1": lv.path("RescueCamera")})
    lv.hints([[[-4, -8]], [[0, 1]]])
    lv.add(finish("Finish", [0, 1, 9]))
    # The opening lasts 73.5 s: slow and short-sighted enough to be far from the spawn at its end.
    standard(lv, villain_at=(10, 0, 0), walkSpeed=0.1, chase_Distance=5, current_Chase_Distance=5)


def level02(lv):
    house(lv)
    lv.add(use("Fridge", "Fridge", [-8, 0, 8]))
    lv.add(pickup("IceCream", "IceCream", [-8, 1.3, 8]))
    lv.add(wall("Hall", (-12, 4), (12, 4), gaps=[(18, 1.0)]))
    lv.add(use("HingedDoor", "Door", [5.55, 0, 4]))
    lv.add(point_light("Light", [6, 2.5, 9], children=[finish("Finish", [0, -1.5, 0])]))
    lv.io["Level2Light"] = lv.path("Light")
    lv.hints([[[-8, 6]], [[6, 6]]])
    standard(lv)


def level03(lv):
    house(lv)
    divided(lv, "Level4Boundary")
    lv.add(pickup("Map", "Map", [-5, 1, -6]), pickup("Key1", "key1", [5, 1, -6]))
    lv.add(point_light("MapLight", [-5, 2.5, -6]), point_light("WayLight", [0, 2.5, 6]))
    lv.io.update({"Level3Light": lv.path("MapLight"), "Level4Light": lv.path("WayLight")})
    lv.hints([[[5, -8]], [[0, 4]]])
    lv.add(finish("Finish", [0, 1, 9]))
    standard(lv)


def level04(lv):
    house(lv, spawn=(0, 0, -3))
    # The house, closed on every side; its only way out is the window in the north wall.
    lv.add(room("House", -6, -6, 6, 6, gaps={"N": [(6, 1.0)]}))
    lv.add(box("Sill", [0, 0.45, 6], [1.0, 0.9, 0.2]), box("Lintel", [0, 2.45, 6], [1.0, 1.1, 0.2]))
    lv.add(use("SlidingWindow", "Window", [0, 0.9, 6]))
    lv.add(obj("OutOfWindow", [0, 1.4, 6.4], tag="OutofWindow", active=False,
               components=[comp("BoxCollider", size=[1, 1, 0.4], isTrigger=True)]))
    lv.add(use("LightSwitch", "Switch", [-5.85, 1.3, 0], rotation=[0, 90, 0]))
    lv.add(point_light("Light", [0, 2.5, 0]))
    lv.io.update({"Level5Light": lv.path("Light"), "DetectOutofWindowCollider": lv.path("OutOfWindow")})
    lv.hints([[[-5, 0]], [[0, 5]]])
    lv.add(finish("Finish", [0, 1, 9]))
    standard(lv, villain_at=(4, 0, 4))


def level05(lv):
    house(lv)
    lv.add(wall("Garage", (-12, 2), (12, 2), gaps=[(12, 2.6)]))
    lv.add(obj("GarageFrame", [0, 0, 2], children=[use("LiftingDoor", "GarageDoor")]))
    story_zone(lv, [0, 0, 6], cs=5, point=False,
               extra={"Van1": lv.path("VanInside"), "PlayerPositionInvan": lv.path("VanInside/Seat"),
                      "Level12Timer": lv.path("Countdown")})
    lv.add(obj("VanInside", [8, 0, -8], active=False, children=[
        obj("Seat", [0, 0, 0]), pickup("MusicHorn", "MusicHorn", [0.8, 1.2, 0.5]),
        trigger("Hideout", [0, 1, 0], [2, 2, 3], [comp("CheckPlayerInVan")])]))
    lv.add(obj("Dancer", [6, 0, -6], components=[
        comp("Animator", parameters=[{"name": "Dance"}, {"name": "run"}],
             clips=[{"name": "Dance", "param": "Dance", "loop": True, "length": 1}])]))
    lv.add(sound("DanceMusic", "ambient"), sound("GameMusic", "ambient"))
    lv.add(obj("Countdown", active=False, components=[comp("Timers", **{
        "Timess": lv.path("Countdown/Seconds"), "timess": 120, "Level5SpecificPoint": lv.path("EndPoint"),
        "Clown": lv.path("Dancer"), "DanceMusic": lv.path("DanceMusic"), "GameMusic": lv.path("GameMusic")})],
        children=[text("Seconds", "120", (600, 20, 80, 50))]))
    lv.add(obj("EndPoint", [-9, 0, -9], active=False, children=[finish("Finish", [0, 1, 0])]))
    lv.io.update({"ClownLevel5": lv.path("Dancer"), "DanceMusic": lv.path("DanceMusic")})
    lv.hints([[[0, 0]], [[-8, -8]]])
    standard(lv)


def level06(lv):
    house(lv)
    lv.add(room("Locked", 4, 4, 10, 10, gaps={"S": [(3, 1.0)]}))
    lv.add(use("HingedDoor", "RoomDoor", [6.5, 0, 4], tag="RoomDoor"))
    lv.add(pickup("Key", "key", [-5, 1, -5]))
    lv.add(finish("Finish", [7, 1, 7]))
    lv.add(obj("Opening", active=False, children=[camera("Camera", [0, 6, -12], [20, 0, 0], active=True)]))
    lv.add(obj("Level6Canvas"), sound("OpeningMusic", "ambient", active=True))
    # The scene check asks every zone below "Levels" for the water button's references, since root 8
    # holds one.
    lv.add(obj("StoryLight", [-9, 0, 9], components=[comp("ParticleEffect")], children=[
        trigger("Story", [0, 1, 0], [2, 2, 2], [comp("triggerEnterning", **{
            "cutscene": lv.path("Opening"), "PlayerInput": INPUT, "Level6Canvs": lv.path("Level6Canvas"),
            "Music": lv.path("OpeningMusic"), "PickupButton": PICKUP_PROMPT, "Clown": lv.path("Villain"),
            "SpecificLightLevel10": lv.path("StoryLight"), "FadeIn": FADE})])]))
    lv.hints([[[-5, -7]], [[7, 2]]])
    # 25 s of opening while the player cannot move.
    standard(lv, villain_at=(-10, 0, 10), chase_Distance=8, current_Chase_Distance=8)


def barrier_story(lv, field, item_tag, hints, zone_at=(0, 0, 6), **zone):
    house(lv)
    divided(lv, field)
    lv.add(pickup(item_tag.capitalize(), item_tag, [-5, 1, -6]))
    story_zone(lv, list(zone_at), **zone)
    if hints:
        lv.hints(hints)
    standard(lv)


def level07(lv):
    barrier_story(lv, "BoundaryLevel8", "Drill", [[[-5, -8]], [[0, 0]], [[0, 9]]], cs=10,
                  extra={"GirlCageLevel10": lv.path("Captive")})
    lv.add(obj("Captive", [3, 0, 6]))


def level08(lv):
    house(lv)
    lv.add(box("WaterButton", [-11.8, 1.2, 0], [0.1, 0.3, 0.3], tag="WaterButton"))
    story_zone(lv, [0, 0, 6], cs=6, after=False,
               extra={"PickupButton": PICKUP_PROMPT, "Level8WaterFalling": lv.path("CutScene/Water")},
               children=[particles("Water", [0, 3, 0], active=False)])
    lv.hints([[[-10, 0]], [[0, 9]]])
    standard(lv)


def level09(lv):
    barrier_story(lv, "BoundaryLevel10", "Cutter", [[[-5, -8]], [[0, 0]], [[0, 9]]], cs=10,
                  extra={"GirlCageLevel10": lv.path("Captive"), "Level9GirlCageOpen": lv.path("CaptiveFreed")})
    lv.add(obj("Captive", [3, 0, 6]), obj("CaptiveFreed", [3, 0, 7], active=False))


def level10(lv):
    barrier_story(lv, "BoundaryLevel11", "Rod", [[[-5, -8]], [[0, 0]], [[0, 9]]], cs=28,
                  extra={"Level10TyreLeakgeeffect": lv.path("TyreLeak"),
                         "Level10CutSceneClown": lv.path("CutScene/ClownAfter"),
                         "Level10CutSceneClown1": lv.path("CutScene/ClownBefore")},
                  children=[obj("ClownAfter", [1, 0, 0], active=False), obj("ClownBefore", [1, 0, 0])])
    lv.add(particles("TyreLeak", [-8, 0.3, 8], active=False))


def level11(lv):
    barrier_story(lv, "BoundaryLevel12", "SmokeGrenade", None, cs=10,
                  extra={"Level11SmokeEffect": lv.path("Smoke"), "Level11SmokeGrenadeOfff": lv.path("Grenade")})
    lv.add(particles("Smoke", [0, 1, 6], active=False), obj("Grenade", [0, 0.1, 7]))
    doors = []
    for i, (x, z) in enumerate([(-1, -1.5), (1, -1.5), (-1, 1.5), (1, 1.5)], start=1):
        doors.append(animated(f"VanDoor{i}", [x, 1, z], "VanDoor", "DoorOpen", size=(0.1, 1.6, 1)))
    lv.add(obj("Refuge", [-8, 0, -6], children=[
        *doors, trigger("Inside", [0, 1, 0], [1.8, 2, 2.8], [comp("CheckPlayerInVan")])]))
    lv.io.update({f"VanDoor{i}": lv.path(f"Refuge/VanDoor{i}") for i in range(1, 5)})


def level12(lv):
    house(lv)
    story_zone(lv, [0, 0, 6], cs=10, point=False, extra={
        "Level12VanFrontDoor1": lv.path("Van/FrontDoorShut"), "Level12VanFrontDoor2": lv.path("Van/FrontDoorOpen"),
        "Level12Timer": lv.path("Countdown"), "HornRod": lv.path("Van/Horn")},
        van=[obj("FrontDoorShut"), obj("FrontDoorOpen", active=False),
             box("Horn", [0, 1.2, 0.6], [0.2, 0.2, 0.2], tag="Horn", active=False),
             trigger("Inside", [0, 1, 0], [1.8, 2, 2.8], [comp("CheckPlayerInVan")])])
    lv.add(obj("Countdown", active=False, components=[comp("Timers", **{
        "Timess": lv.path("Countdown/Seconds"), "timess": 120, "Level12SpecificPoint": lv.path("EndPoint")})],
        children=[text("Seconds", "120", (600, 20, 80, 50))]))
    lv.add(obj("EndPoint", [9, 0, -9], active=False, children=[finish("Finish", [0, 1, 0])]))
    lv.add(sound("HornSound", "ambient"))
    lv.io["HornMusic"] = lv.path("HornSound")
    standard(lv, horn_sound=lv.path("HornSound"))


def level13(lv):
    barrier_story(lv, "BoundaryLevel14", "paint", None, zone_at=(0, 0, 7.5), cs=17,
                  extra={"Level13SprayEffect": lv.path("Spray"), "Level13ClownSmokeEffect": lv.path("ClownSmoke")})
    lv.add(wall("Inner", (-12, 4.5), (12, 4.5), gaps=[(12, 2.6)]))
    lv.add(obj("ShutterFrame", [0, 0, 4.5], children=[use("LiftingDoor", "Shutter", tag="Shutter")]))
    lv.add(particles("Spray", [0, 1, 6], active=False), particles("ClownSmoke", [0, 1, 7], active=False))
    lv.add(trigger("SpawnSwitch", [-6, 1, -6], [3, 2, 3], [comp("ClownsChangeSpawns")]))


def level14(lv):
    barrier_story(lv, "BoundaryLevel13", "rod1", None, cs=25, finish_in_point=False,
                  extra={"Level14ClownSmokeEffect": lv.path("ClownSmoke")})
    lv.add(particles("ClownSmoke", [0, 1, 7], active=False))


def level15(lv):
    house(lv)
    lv.add(use("Fridge", "Fridge", [-8, 0, 8]))
    lv.add(pickup("IceCream1", "IceCream1", [-8, 0.4, 8]))
    lv.add(point_light("Light", [6, 2.5, 9], children=[finish("Finish", [0, -1.5, 0])]))
    lv.io["Level15Light"] = lv.path("Light")
    standard(lv)


LEVELS = [level01, level02, level03, level04, level05, level06, level07, level08, level09, level10, level11,
          level12, level13, level14, level15]


def build():
    levels = []
    for n, make in enumerate(LEVELS, start=1):
        lv = Level(n)
        make(lv)
        levels.append(lv)
    objects = shared_objects(levels, [lv.mission for lv in levels])
    objects.append({"name": "Levels", "children": [
        {"name": f"Level{lv.n}", "active": False, "children": lv.children} for lv in levels]})
    objects.append(canvas())
    return {"objects": objects}


def main():
    scene = build()
    out = HERE / "reference.json"
    # One shared object or level root per line keeps the file diffable without the size of indentation.
    def line(o):
        return json.dumps(o, separators=(",", ":"))
    rows = []
    for o in scene["objects"]:
        if o["name"] == "Levels":
            roots = ",\n".join(line(r) for r in o["children"])
            rows.append('{"name":"Levels","children":[\n' + roots + "\n]}")
        else:
            rows.append(line(o))
    out.write_text('{"objects":[\n' + ",\n".join(rows) + "\n]}\n")
    print(f"wrote {out}")


if __name__ == "__main__":
    main()
