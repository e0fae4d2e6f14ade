"""Level 1: the caged girl.

A one-storey house across the whole width of the plot splits a fenced front yard (south) from a long
back garden (north), where he starts. The player wakes in the south-west bedroom; the key lies on the
kitchen table (north-west), the girl's cage stands in the store room (east). The front door in the
hall (south) is barred until the girl is free; the finish is in the front yard.

    z 44 +-----------------------------+  back garden: he starts at its far end
         |                 V           |
    z 10 +---------+----+  +-----------+
         | kitchen |  back door        |
         |   key   |hall|   store      |
    z 3  +---------+    |      [cage]  |
         | bedroom |    |              |
         |  spawn  |    |              |
    z -4 +---------+-##-+--------------+  ## Level1Boundary in the front door
         |         front yard  [F]     |
    z-15 +-----------------------------+
        x -13                        x 13

He walks through the 73.5-s opening while the player is hidden at the spawn, so he starts more than
walkSpeed x 73.5 s + chase_Distance (0.4 x 73.5 + 6 = 35.4 m) away from it: 42 m.
Nothing in this root removes Level1Boundary but the rescue: no door, room door or tool item.
"""

from .common import (FINISH, GRASS, WALL_DARK, WOOD, barrier, box, camera, finish, floor, hint_trail, obj,
                     person, pickup, point_light, prop, room, use, wall)

SPAWN = (-9.0, 0.0, -0.5)
VILLAIN = (2.0, 0.0, 40.0)

# The cage: a 2 x 2 m cell of bars against the store's east side; its gate (west side) swings out
# towards the room from a hinge at its north end.
CELL = (10.0, 2.0, 12.0, 4.0)  # x0, z0, x1, z1
GATE_HINGE = (10.0, 3.5)
BARS = [0.28, 0.28, 0.3, 0.9]
GIRL_DRESS = [0.85, 0.8, 0.9, 1]


def girl(name, pos, yaw=0.0, active=True):
    """The captive: a small figure without a collider, so it never blocks the scanner's ray."""
    return person(name, pos, GIRL_DRESS, yaw=yaw, active=active, kind="Captive")


def bars_box(name, center, size):
    """A side of the cage: its collider as before, drawn as a panel of bars (turned to run along z when
    the side does)."""
    o = box(name, center, size, BARS)
    along_z = size[2] > size[0]
    drawn = [size[2], size[1], size[0]] if along_z else list(size)
    o["components"][1] = prop("cage_bars", size=drawn)
    if along_z:
        o["children"] = [obj("Drawn", rotation=[0, 90, 0], components=[o["components"].pop(1)])]
    return o


def cage():
    x0, z0, x1, z1 = CELL
    h = 2.0
    t = 0.06
    hx, hz = GATE_HINGE
    bars = [
        bars_box("BarsNorth", [(x0 + x1) / 2, h / 2, z1], [x1 - x0, h, t]),
        bars_box("BarsSouth", [(x0 + x1) / 2, h / 2, z0], [x1 - x0, h, t]),
        bars_box("BarsEast", [x1, h / 2, (z0 + z1) / 2], [t, h, z1 - z0]),
        # The west side: bars either side of the 1-m gate.
        bars_box("BarsWestN", [x0, h / 2, (hz + z1) / 2], [t, h, z1 - hz]),
        bars_box("BarsWestS", [x0, h / 2, (z0 + hz - 1.0) / 2], [t, h, hz - 1.0 - z0]),
        box("Roof", [(x0 + x1) / 2, h + 0.03, (z0 + z1) / 2], [x1 - x0, 0.06, z1 - z0], BARS, material="rusty_metal"),
    ]
    # The gate leaf runs south from its hinge (yaw 90) and swings out west when it opens.
    gate = obj("GateHinge", [hx, 0, hz], rotation=[0, 90, 0], children=[use("CageDoor", "Cage")])
    return obj("CageCell", children=[*bars, gate])


def build(lv):
    lv.mission = "Find the key, free the girl from her cage and get out through the front door."
    lv.description = "Someone is locked in a cage in this house. The key is somewhere inside."

    # -- ground, fence and house shell --------------------------------------------------------------
    lv.add(floor("Ground", -13, -15, 13, 44, GRASS))
    lv.add(box("HouseFloor", [0, 0.005, 3], [26, 0.01, 14], [0.24, 0.18, 0.13, 1], solid=False))
    lv.add(room("Fence", -13, -15, 13, 44, height=2.4, color=WALL_DARK))
    lv.add(wall("HouseSouth", (-13, -4), (13, -4), gaps=[(13, 1.6)]))   # the front door
    lv.add(wall("HouseNorth", (-13, 10), (13, 10), gaps=[(13, 1.4)]))   # the back door, always open
    lv.add(wall("HallWest", (-4, -4), (-4, 10), gaps=[(4, 1.2), (11, 1.2)]))  # bedroom and kitchen doors
    lv.add(wall("BedroomNorth", (-13, 3), (-4, 3)))
    lv.add(wall("HallEast", (4, -4), (4, 10), gaps=[(7, 1.4)]))     # the store room door

    # -- bedroom: the player wakes here --------------------------------------------------------------
    lv.set_spawn(list(SPAWN), 90)
    lv.add(box("Bed", [-11.2, 0.3, -1.2], [2.0, 0.6, 1.6], [0.4, 0.3, 0.35, 1]))
    lv.add(box("Wardrobe", [-12.4, 1.0, 2.2], [0.8, 2.0, 1.4], WOOD))
    lv.add(point_light("BedroomLamp", [-9, 2.6, -1], intensity=0.7, range_=7, active=True))

    # -- kitchen: the key on the table ---------------------------------------------------------------
    lv.add(box("KitchenTable", [-8.5, 0.4, 5.8], [1.8, 0.8, 1.0], WOOD))
    lv.add(box("Counter", [-10.5, 0.45, 9.4], [4.5, 0.9, 0.8], [0.32, 0.3, 0.28, 1]))
    lv.add(pickup("Key", "key", [-8.5, 0.9, 5.6], color=(1.0, 0.85, 0.3, 1), size=(0.3, 0.12, 0.18)))
    lv.add(point_light("KitchenLamp", [-8.5, 2.6, 6], color=(0.9, 0.95, 1.0, 1), intensity=0.8, range_=7,
                       active=True))

    # -- hall ----------------------------------------------------------------------------------------
    lv.add(box("HallCabinet", [3.4, 0.45, 8.0], [0.8, 0.9, 1.6], WOOD))
    lv.add(point_light("HallLamp", [0, 2.6, 2], intensity=0.6, range_=8, active=True))

    # -- store room: the cage, the girl, the rescue camera -------------------------------------------
    lv.add(cage())
    lv.add(girl("GirlInCage", [11.0, 0, 3.0], yaw=-90))
    lv.io["Level1GirlinCage"] = lv.path("GirlInCage")
    lv.add(girl("GirlFreed", [8.4, 0, 3.9], yaw=-128, active=False))
    lv.io["Level1GirlOutOfCage"] = lv.path("GirlFreed")
    # Films the freed girl from the store room's door while the player stands still.
    lv.add(camera("RescueCamera", [5.2, 1.7, 1.4], [8, 52, 0]))
    lv.io["Level1CutSceneCamera1"] = lv.path("RescueCamera")
    lv.add(box("Crates", [6.0, 0.5, 8.8], [1.6, 1.0, 1.6], WOOD))
    lv.add(box("Shelves", [12.5, 1.0, 7.5], [0.6, 2.0, 3.0], WOOD))
    lv.add(point_light("StoreLamp", [9.5, 2.6, 3], color=(1.0, 0.6, 0.4, 1), intensity=0.9, range_=7,
                       active=True))

    # -- the front door, barred until the rescue ends; the finish in the front yard -------------------
    lv.add(barrier("FrontDoorBars", [0, 1.25, -4], [1.9, 2.5, 0.35]))
    lv.io["Level1Boundary"] = lv.path("FrontDoorBars")
    lv.add(box("Path", [0, 0.005, -9.5], [1.6, 0.01, 11], [0.3, 0.3, 0.3, 1], solid=False))
    lv.add(box("GateSign", [0, 1.2, -14.8], [2.4, 0.5, 0.1], FINISH, solid=False))
    lv.add(finish("Finish", [0, 1, -11], size=(3, 2, 3)))
    lv.add(point_light("PorchLamp", [0, 2.8, -5], intensity=0.8, range_=8, active=True))

    # -- back garden: his ground -----------------------------------------------------------------------
    lv.add(box("Shed", [9.5, 1.2, 24], [4, 2.4, 3], WALL_DARK))
    lv.add(box("Woodpile", [-9, 0.5, 30], [3, 1.0, 1.2], WOOD))
    lv.add(box("OldCar", [-6, 0.7, 18], [2.0, 1.4, 4.2], [0.25, 0.28, 0.32, 1]))
    for i, (x, z) in enumerate([(-10, 14), (4, 32), (-3, 36), (11, 15)]):
        lv.add(box(f"Tree{i}", [x, 2.0, z], [0.6, 4.0, 0.6], [0.18, 0.12, 0.08, 1]))
    lv.add(point_light("GardenLamp", [0, 2.8, 11], color=(0.7, 0.8, 1.0, 1), intensity=0.6, range_=10,
                       active=True))

    lv.dialogue("You wake up in a stranger's house. He keeps a girl locked in a cage in here. "
                "Find the key and set her free, quietly.",
                "She is free and the front door is open. Get out before he comes in from the garden!")
    # Stage 0: from the bedroom to the kitchen table, then to the cage. Stage 1: to the front yard.
    lv.hints([hint_trail((-7, -0.5), (-3, 0), (-2.5, 6.6), (-5, 7.3), (-6.5, 4.6), (-8.5, 4.6), (-6, 5.2),
                         (-4, 6.7), (-1, 6), (0, 3), (5, 3), (8.3, 2.4)),
              hint_trail((8.3, 2.4), (5, 3), (0, 2), (0, -4), (0, -10))])

    # Slow on patrol, quick once it has seen the player; 42 m from the spawn at the start (see above).
    lv.villain(VILLAIN, revive=((8, 0, 36), (-8, 0, 38)), yaw=180, walkSpeed=0.4, runSpeed=4.0,
               chase_Distance=6.0, attack_Distance=1.8, patrol_Radius_Minimum=6.0, patrol_Radius_max=20.0,
               patrol_for_this_time=8.0)
