"""Level 9: the chained pen.

A house in the south (a long living room with the spawn, the garage with the bolt cutter) and a walled
garden in the north. In the garden's west half the girl sits in a cage inside a fenced pen whose gate is
chained shut (`BoundaryLevel10`); the cutter on the garage shelf cuts the chain. A beacon inside the pen
marks the story zone: walking into it plays the rescue (the girl walks out, the open cage stays), then
the back gate behind the pen, in the garden's north-west corner, lights up as the finish. The east
half of the garden is his, behind a fence; a doll at his tool shed watches it for him.

    z=26  +-[gate]----------------f-----------------+  the finish in front of the gate
          |   :  +--pen------+    f                 |
          |   :  | cage      |    f                 |
          |   :  | zone      |    f  his garden     |
    z=14  |   :  +--[chain]--+    f         ^       |
          |   :.......:           f  villain doll   |  the doll looks north up his garden
          |                       f        [shed]   |
    z=0   +----door---------------f-----------------+  f: a fence, with a gap in one loose board
          |  living room / spawn      |   garage   |  cutter on the shelf
    z=-14 +---------------------------+------------+
        x=-14                    x=3  4            14

The fence has no gate, only a gap where a board is missing near the house, wide enough for a person
to squeeze through and too narrow for him, so he never comes over to the west half. The way from the
porch to the pen and on round the pen's west side to the back gate keeps farther from the fence than
his chase distance: a player who keeps to it is never noticed, while one who squeezes into his garden
is run down there, or seen by the doll. The house has no door into his garden. The zone sits under
the beacon (`SpecificLightLevel10`), which the end of the rescue hides, so the player who is handed
back inside it is not taken in again. There is no "Cage" here: the rescue frees the girl, and the
scanner's cage rescue belongs to level 1.
"""

from functools import partial

from .common import (FLOOR, GRASS, METAL, WALL_DARK, WOOD, after_zone, along, barrier, beacon, box, comp,
                     cut_camera, finish, floor, lamp_bulb, level_music, marker, obj, particles, person, pickup,
                     point_light, room, sound, tracking_keys, walk_then_stand, wall)

# The people of this level, with their skin tone.
figure = partial(person, head=(0.85, 0.72, 0.6, 1))

CUT_SCENE = 9.0  # seconds of the rescue

PEN = (-10.0, 14.0, 0.0, 24.0)
PEN_GATE_X = -5.0
CAGE = (-5.0, 20.5)
ZONE = (-5.0, 17.0)
FINISH_AT = (-12.0, 24.6)
DOLL = (12.0, 9.5)
FENCE_X = 3.0  # the fence between the west half of the garden and his
FENCE_GAP = (1.5, 0.72)  # the missing board: centre z and width; a person fits, his navigation does not


def cage(name, *, open_, active=True, children=()):
    """The pen's cage: bars on three sides and a door that is shut (a solid front) or swung aside."""
    bars = (0.3, 0.3, 0.32, 0.6)
    parts = [box("Back", [0, 1.0, 0.7], [1.6, 2.0, 0.1], bars),
             box("Left", [-0.75, 1.0, 0], [0.1, 2.0, 1.4], bars),
             box("Right", [0.75, 1.0, 0], [0.1, 2.0, 1.4], bars),
             box("Roof", [0, 2.05, 0], [1.6, 0.1, 1.5], bars)]
    if open_:
        parts.append(box("DoorOpen", [-1.3, 1.0, -0.4], [0.1, 2.0, 1.2], bars))
    else:
        parts.append(box("Door", [0, 1.0, -0.7], [1.6, 2.0, 0.1], bars))
    return obj(name, [CAGE[0], 0, CAGE[1]], active=active, children=[*parts, *children])


def rescue():
    """The rescue's rig (9 s): the cage with its door swinging open, the girl, the camera."""
    bars = (0.3, 0.3, 0.32, 0.6)
    swing = {"name": "Swing", "length": 1.2, "tracks": [
        {"target": ".", "property": "Rotation", "from": [0, 0, 0], "to": [0, 110, 0]}]}
    opening = cage("CageOpening", open_=True)
    # Not the cage's shut front nor the open door of the hand-back: the door on its hinge, swinging.
    opening["children"] = [c for c in opening["children"] if c["name"] != "DoorOpen"] + [
        obj("DoorHinge", [-0.8, 0, -0.7], components=[comp("Animator", clips=[swing])], children=[
            box("Door", [0.8, 1.0, 0], [1.6, 2.0, 0.1], bars, solid=False)])]
    cx, cz = CAGE
    girl, steps = walk_then_stand("FreedGirl", [(cx, cz), (cx, 19.0), (PEN_GATE_X, 15.0), (PEN_GATE_X, 13.6),
                                                (-6.8, 12.6), (-10.0, 12.6), (-12.0, 14.5), (-12.0, 18.0)],
                                  1.0, 1.25, (0.8, 0.75, 0.3, 1), walk="Walk", rim=False)
    on_her = lambda t: along(steps, t)  # noqa: E731
    shots = [
        *tracking_keys([-2.6, 1.6, 15.4], [-2.4, 1.6, 15.8], 0.0, 4.6, on_her, height=1.0, step=1.15),
        *tracking_keys([-7.6, 1.7, 9.4], [-8.4, 1.7, 9.6], 4.7, CUT_SCENE, on_her, height=1.0, step=1.1),
    ]
    return [
        cut_camera(shots),
        point_light("PenLight", [-3.5, 2.6, 18.0], color=(0.75, 0.8, 1.0, 1), intensity=1.2, range_=8, active=True),
        opening,
        girl,
        sound("Snap", "cage", loop=False, active=True),
    ]


def build(lv):
    lv.mission = ("Level 9: the girl is locked in the garden pen. Find the bolt cutter in the garage, cut the "
                  "chain on the pen gate and free her.")

    # -- ground, house and garden --------------------------------------------------------------------
    lv.add(floor("HouseFloor", -14, -14, 14, 0, FLOOR),
           floor("GardenFloor", -14, 0, 14, 26, GRASS))
    lv.add(room("House", -14, -14, 14, 0, gaps={"N": [(6, 1.4)]}))
    lv.add(wall("GardenW", (-14, 0), (-14, 26)), wall("GardenE", (14, 0), (14, 26)),
           wall("GardenN", (-14, 26), (14, 26)))
    lv.add(wall("GarageW", (4, -14), (4, 0), gaps=[(7, 1.2)]))
    x0, z0, x1, z1 = PEN
    lv.add(wall("PenS", (x0, z0), (x1, z0), gaps=[(PEN_GATE_X - x0, 1.2)], height=2.2, color=METAL),
           wall("PenW", (x0, z0), (x0, z1), height=2.2, color=METAL),
           wall("PenE", (x1, z0), (x1, z1), height=2.2, color=METAL),
           wall("PenN", (x0, z1), (x1, z1), height=2.2, color=METAL))
    lv.add(barrier("ChainedGate", [PEN_GATE_X, 1.1, z0], [1.5, 2.2, 0.3]))
    lv.io["BoundaryLevel10"] = lv.path("ChainedGate")

    # Furniture: sofa and table in the living room, the garage's car and shelf with the cutter.
    lv.add(box("Sofa", [-10, 0.4, -12.8], [3.0, 0.8, 1.2], (0.3, 0.2, 0.25, 1)),
           box("CoffeeTable", [-6, 0.25, -9], [1.6, 0.5, 1.0], WOOD),
           box("Sideboard", [0, 0.5, -13.4], [2.4, 1.0, 0.8], WOOD),
           box("Car", [9, 0.7, -5], [2.0, 1.4, 4.2], (0.2, 0.25, 0.35, 1)),
           box("GarageShelf", [12, 0.45, -13.3], [3.0, 0.9, 1.0], METAL))
    lv.add(pickup("Cutter", "Cutter", [12, 1.0, -13.2], color=(0.85, 0.15, 0.15, 1), size=(0.45, 0.12, 0.2)))
    lv.add(point_light("LivingLamp", [-6, 2.6, -8], intensity=1.0, range_=10, active=True),
           point_light("GarageLamp", [10, 2.6, -10], color=(0.8, 0.9, 1.0, 1), intensity=1.2, range_=9,
                       active=True),
           point_light("PorchLamp", [-8, 2.6, 1.0], intensity=0.8, range_=8, active=True))

    # The garden: the tool shed in the east corner with the watching doll, a hedge, the back gate.
    lv.add(room("ToolShed", 10, 2, 14, 8, gaps={"W": [(3, 1.2)]}, color=WALL_DARK))
    lv.add(box("Hedge", [-1, 0.7, 7], [3.0, 1.4, 1.0], (0.1, 0.25, 0.1, 1)),
           box("Compost", [12.6, 0.5, 20], [2.0, 1.0, 2.0], WOOD),
           box("BackGate", [FINISH_AT[0], 1.0, 25.85], [2.2, 2.0, 0.1], WOOD))
    # His garden's fence, from the house to the north wall, with the one loose board.
    lv.add(wall("GardenFence", (FENCE_X, 0), (FENCE_X, 26), gaps=[FENCE_GAP], height=2.2, color=WOOD),
           point_light("ShedLamp", [13.7, 2.6, FENCE_GAP[0]], color=(1, 0.7, 0.45, 1), intensity=0.9, range_=9,
                       active=True, children=[lamp_bulb((1, 0.7, 0.45, 1))]))
    # Its sight: a cone of 70 degrees, 8 m long, up the strip along the east wall where he prowls.
    lv.add(figure("Doll", [DOLL[0], 0, DOLL[1]], (0.6, 0.3, 0.5, 1), components=[
        comp("Animator", parameters=[{"name": "walk"}, {"name": "run"}], clips=[
            {"name": "Sway", "loop": True, "length": 3.0,
             "tracks": [{"target": "./Head", "property": "Rotation", "from": [0, -15, 0], "to": [0, 15, 0]}]}]),
    ], children=[
        obj("Eyes", [0, 1.5, 0.2], components=[comp("NPCVision", visibilityCheckInterval=0.2, FOV=70.0,
                                                    detectionRange=8.0)]),
    ]))

    # The pen: the closed cage with the girl, and the open one the rescue leaves behind.
    lv.add(cage("GirlCage", open_=False, children=[figure("Girl", [0, 0, 0], (0.8, 0.75, 0.3, 1))]))
    lv.add(cage("OpenCage", open_=True, active=False))

    # -- spawn, villain, dialogue, hints -------------------------------------------------------------
    lv.set_spawn([-10, 0, -10], 0)
    lv.villain((9, 0, 16), revive=((10, 0, 22), (7, 0, 4)), walkSpeed=0.7, runSpeed=3.6, chase_Distance=6.0,
               attack_Distance=1.8, patrol_Radius_Minimum=8.0, patrol_Radius_max=20.0, patrol_for_this_time=12.0)
    lv.dialogue("She is locked in the pen at the end of the garden, and the gate is chained. "
                "There must be a cutter in the garage.",
                "Got the cutter: the chain on the pen gate comes off now. Keep away from the doll by the shed, "
                "it watches for him.",
                "She is free. Get to the back gate before he finds you!")
    lv.hints([
        [(-8, -8), (-3, -7), (2, -7), (5, -7), (8, -9), (11, -11.5)],
        [(5, -7), (0, -5), (-6, -3), (-8, -0.5), (-8, 3), (-7, 7), (-6, 10.5), (-5, 12.5), (-5, 15)],
        [(-5, 13), (-8.5, 12.6), (-12, 13.5), (-12, 17), (-12, 20.5), (-12, 23.5)],
    ])

    # -- the story zone and the rescue ---------------------------------------------------------------
    level_music(lv)
    lv.add(marker("VanPlaceholder", [0, 0, 0]))
    beacon(lv, ZONE, after_zone(lv, light=lv.path("Beacon"), van=lv.path("VanPlaceholder"), point=lv.path("ExitPoint"),
                                cut_scene=CUT_SCENE, GirlCageLevel10=lv.path("GirlCage"), Level9GirlCageOpen=lv.path("OpenCage")))
    # The rescue: in the pen, the cage door swings open and she comes out towards the view; a cut to
    # outside the pen, where she slips out of its gate and round its west side towards the back gate.
    lv.add(obj("CutScene", active=False, children=rescue()))
    lv.add(obj("ExitPoint", active=False, children=[
        finish("Finish", [FINISH_AT[0], 1.0, FINISH_AT[1]]),
        point_light("GateLight", [FINISH_AT[0], 2.5, FINISH_AT[1] - 0.5], color=(1, 0.82, 0.55, 1), intensity=1.4,
                    range_=7, active=True),
        particles("GateGlow", [FINISH_AT[0], 0.2, FINISH_AT[1]], color=(1.0, 0.85, 0.55, 0.35), rate=16, additive=True),
    ]))
