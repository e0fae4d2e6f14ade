"""Level 3: the map and the gate key.

The house runs along the south of the plot: the study (spawn, the map on the desk), a hall, and a dark
garage. The map switches on the garage lamp, and the gate key hangs under that lamp, so it shows only
once the map is read. The key unbars the gate in the garden's east fence and lights it; the finish is
in the lane behind the gate. He patrols the garden, north of the house.

    z 22 +------------------------------+
         |  V        garden             |
    z 10 |                              ## gate --> lane [F]
    z 4  +------  ----------------  ----+
         | study  |  hall  |   garage   |
         |  map   |        |   key1 ||  |  (|| the workbench under the garage lamp)
         | spawn  |        |            |
    z-10 +--------+--------+------------+
        x -14    x -5     x 3         x 14     x 20
"""

from .common import (GRASS, WALL_DARK, WOOD, barrier, box, finish, floor, hint_trail, lamp_bulb, pickup, point_light,
                     wall)

SPAWN = (-10.0, 0.0, -7.0)
VILLAIN = (-8.0, 0.0, 17.0)
GARAGE_LAMP = (12.0, 2.6, -6.0)
GATE = (14.0, 10.0)


def build(lv):
    lv.mission = "Find his map on the study desk: it shows where he hides the gate key."
    lv.description = "The house is dark. His map on the study desk shows where the gate key is."

    # -- ground, fences, house shell --------------------------------------------------------------
    lv.add(floor("Ground", -14, -10, 14, 22, GRASS))
    lv.add(floor("Lane", 14, 6, 20, 14, [0.2, 0.2, 0.2, 1]))
    lv.add(box("HouseFloor", [0, 0.005, -3], [28, 0.01, 14], [0.25, 0.2, 0.16, 1], solid=False))
    lv.add(wall("HouseSouth", (-14, -10), (14, -10)))
    lv.add(wall("HouseWest", (-14, -10), (-14, 4)))
    lv.add(wall("HouseEast", (14, -10), (14, 4)))
    lv.add(wall("HouseNorth", (-14, 4), (14, 4), gaps=[(13.0, 1.4), (25.0, 2.0)]))  # back door, garage door
    lv.add(wall("StudyEast", (-5, -10), (-5, 4), gaps=[(4.0, 1.2)]))
    lv.add(wall("GarageWest", (3, -10), (3, 4), gaps=[(4.0, 1.4)]))
    lv.add(wall("GardenWest", (-14, 4), (-14, 22), height=2.4, color=WALL_DARK))
    lv.add(wall("GardenNorth", (-14, 22), (14, 22), height=2.4, color=WALL_DARK))
    lv.add(wall("GardenEast", (14, 4), (14, 22), gaps=[(GATE[1] - 4, 1.6)], height=2.4, color=WALL_DARK))
    lv.add(wall("LaneSouth", (14, 6), (20, 6), height=2.4, color=WALL_DARK))
    lv.add(wall("LaneEast", (20, 6), (20, 14), height=2.4, color=WALL_DARK))
    lv.add(wall("LaneNorth", (14, 14), (20, 14), height=2.4, color=WALL_DARK))

    # -- study: the player starts at the desk with the map ---------------------------------------------
    lv.set_spawn(list(SPAWN), 0)
    lv.add(box("Desk", [-10, 0.4, -3.5], [1.6, 0.8, 0.8], WOOD))
    lv.add(pickup("Map", "Map", [-10, 0.83, -3.6], color=(0.85, 0.8, 0.6, 1), size=(0.45, 0.04, 0.32)))
    lv.add(box("Bookshelf", [-13.6, 1.1, -6], [0.6, 2.2, 3.0], WOOD))
    lv.add(box("Armchair", [-7.2, 0.45, -8.6], [1.0, 0.9, 1.0], [0.3, 0.22, 0.3, 1]))
    lv.add(point_light("DeskLamp", [-10, 1.6, -3.2], color=(1.0, 0.8, 0.5, 1), intensity=0.6, range_=5,
                       active=True))

    # -- hall ---------------------------------------------------------------------------------------
    lv.add(box("Coats", [-1, 1.0, -9.6], [2.0, 2.0, 0.5], [0.22, 0.2, 0.25, 1]))
    lv.add(point_light("HallLamp", [-1, 2.6, -3], intensity=0.5, range_=7, active=True))

    # -- garage: the gate key on the workbench, under the lamp the map switches on ---------------------
    lv.add(box("Workbench", [12.9, 0.45, -6], [0.9, 0.9, 2.4], WOOD))
    lv.add(box("OldVan", [7.5, 1.0, -4.5], [2.2, 2.0, 4.6], [0.3, 0.32, 0.3, 1]))
    lx, ly, lz = GARAGE_LAMP
    lv.add(point_light("GarageLamp", [lx, ly, lz], color=(1.0, 0.95, 0.8, 1), intensity=1.6, range_=9, children=[
        lamp_bulb((1.0, 0.95, 0.8, 1)),
        pickup("GateKey", "key1", [12.7 - lx, 0.96 - ly, 0], color=(0.7, 0.9, 1.0, 1), size=(0.3, 0.12, 0.18))]))
    lv.io["Level3Light"] = lv.path("GarageLamp")

    # -- the gate: barred until the key, lit by it; the finish in the lane ---------------------------------
    gx, gz = GATE
    lv.add(barrier("GateBars", [gx, 1.25, gz], [0.35, 2.5, 1.9]))
    lv.io["Level4Boundary"] = lv.path("GateBars")
    lv.add(point_light("GateLamp", [gx + 1, 2.8, gz], color=(0.6, 1.0, 0.7, 1), intensity=1.6, range_=8,
                       children=[lamp_bulb((0.6, 1.0, 0.7, 1))]))
    lv.io["Level4Light"] = lv.path("GateLamp")
    lv.add(finish("Finish", [17.5, 1, gz], size=(3, 2, 3)))

    # -- garden: his ground ----------------------------------------------------------------------------
    lv.add(box("Greenhouse", [-2, 1.2, 15], [5, 2.4, 3], [0.3, 0.4, 0.35, 0.6]))
    lv.add(box("Compost", [8, 0.5, 19], [2.0, 1.0, 2.0], WOOD))
    for i, (x, z) in enumerate([(-11, 8), (3, 9), (10, 16), (-6, 20)]):
        lv.add(box(f"Tree{i}", [x, 2.0, z], [0.6, 4.0, 0.6], [0.18, 0.12, 0.08, 1]))
    lv.add(point_light("GardenLamp", [0, 2.8, 6], color=(0.7, 0.8, 1.0, 1), intensity=0.5, range_=10,
                       active=True))

    # Text 2 follows the map and the key alike.
    lv.dialogue("It is too dark to find your way in here. His map of the place should be on the desk.",
                "That will help you get out. Keep moving, and keep out of his sight.")
    # Stage 0: from the desk to the garage workbench. Stage 1: out of the garage to the gate and the lane.
    lv.hints([hint_trail((-10, -4.6), (-5, -6), (3, -6), (11.6, -6)),
              hint_trail((11.6, -6), (11, 2), (11, 5.5), (gx, gz), (17.5, gz))])

    lv.villain(VILLAIN, revive=((-10, 0, 18), (6, 0, 18)), yaw=90, walkSpeed=0.6, runSpeed=4.0,
               chase_Distance=6.0, attack_Distance=1.8, patrol_Radius_Minimum=5.0, patrol_Radius_max=15.0,
               patrol_for_this_time=10.0)
