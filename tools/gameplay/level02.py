"""Level 2: the ice cream in his fridge.

A house with a fenced front yard. The player starts in the living room (south-west); the ice cream is
in the kitchen fridge (north-west); he starts in the east wing. The front door (a hinged "Door") opens
onto the porch, where the finish lies under the porch light that the ice cream switches on, so the
level cannot be finished before the ice cream is taken.

    z 12 +---------------+---------------+
         | kitchen  [fr] |               |
         |               |   east wing   |
    z 4  +----  ---------+      V        |
         | living room        (he starts |
         |   spawn       |      here)    |
    z -4 +--[D]----------+---------------+   [D] the front door
         |   [F] porch light             |
    z-12 +-------------------------------+   front yard, fenced
        x -10          x 0             x 10
"""

from .common import (GRASS, WALL_DARK, WOOD, box, finish, floor, hint_trail, lamp_bulb, obj, pickup, point_light,
                     room, use, wall)

SPAWN = (-6.0, 0.0, -1.0)
VILLAIN = (7.0, 0.0, 6.0)
FRIDGE = (-7.0, 0.0, 11.5)        # against the kitchen's north wall, doors facing south
FRONT_DOOR_HINGE = (-4.5, -4.0)   # the leaf hangs west from here and swings out onto the porch
PORCH_LIGHT = (-5.0, 2.8, -7.0)


def build(lv):
    lv.mission = "Take the ice cream from the kitchen fridge, then slip out of the front door."
    lv.description = "The kitchen fridge is full of his ice cream. Take one and leave by the front door."

    # -- ground, yard fence and house shell -----------------------------------------------------------
    lv.add(floor("Ground", -10, -12, 10, 12, GRASS))
    lv.add(box("HouseFloor", [0, 0.005, 4], [20, 0.01, 16], [0.26, 0.2, 0.15, 1], solid=False))
    lv.add(room("House", -10, -4, 10, 12, gaps={"S": [(5.0, 1.0)]}))   # the front door's opening
    lv.add(wall("YardWest", (-10, -12), (-10, -4), height=2.0, color=WALL_DARK))
    lv.add(wall("YardEast", (10, -12), (10, -4), height=2.0, color=WALL_DARK))
    lv.add(wall("YardSouth", (-10, -12), (10, -12), height=2.0, color=WALL_DARK))
    lv.add(wall("LivingNorth", (-10, 4), (0, 4), gaps=[(7.0, 1.4)]))     # living room to kitchen
    lv.add(wall("WingWest", (0, -4), (0, 12), gaps=[(4.0, 1.4), (12.0, 1.4)]))  # to the east wing

    # -- living room ----------------------------------------------------------------------------------
    lv.set_spawn(list(SPAWN), 0)
    lv.add(box("Sofa", [-8.6, 0.4, 0.5], [1.0, 0.8, 2.4], [0.35, 0.2, 0.22, 1]))
    lv.add(box("LowTable", [-6.8, 0.22, 1.2], [1.2, 0.44, 0.7], WOOD))
    lv.add(box("TvStand", [-2.0, 0.3, 3.5], [1.8, 0.6, 0.5], WOOD))
    lv.add(point_light("LivingLamp", [-5, 2.6, 0], intensity=0.7, range_=8, active=True))

    # -- kitchen: the fridge with the ice cream on its upper shelf --------------------------------------
    fx, fy, fz = FRIDGE
    lv.add(use("Fridge", "Fridge", [fx, fy, fz], children=[
        pickup("IceCream", "IceCream", [0, 1.04, 0.02], color=(0.95, 0.75, 0.85, 1), size=(0.22, 0.2, 0.22))]))
    lv.add(box("Counter", [-3.5, 0.45, 11.5], [5.0, 0.9, 0.8], [0.32, 0.3, 0.28, 1]))
    lv.add(box("KitchenTable", [-5.0, 0.4, 7.0], [1.6, 0.8, 1.0], WOOD))
    lv.add(point_light("KitchenLamp", [-6, 2.6, 9], color=(0.9, 0.95, 1.0, 1), intensity=0.8, range_=7,
                       active=True))

    # -- east wing: where he starts -------------------------------------------------------------------
    lv.add(box("DiningTable", [5.0, 0.4, 3.0], [2.4, 0.8, 1.2], WOOD))
    lv.add(box("Piano", [9.2, 0.6, -2.0], [1.2, 1.2, 2.0], [0.1, 0.08, 0.08, 1]))
    lv.add(box("Bookcase", [9.6, 1.0, 8.0], [0.6, 2.0, 3.0], WOOD))
    lv.add(point_light("WingLamp", [5, 2.6, 6], color=(1.0, 0.6, 0.4, 1), intensity=0.6, range_=9,
                       active=True))

    # -- the front door and the porch ----------------------------------------------------------------
    hx, hz = FRONT_DOOR_HINGE
    lv.add(obj("FrontDoor", [hx, 0, hz], rotation=[0, 180, 0], children=[use("HingedDoor", "Leaf")]))
    lx, ly, lz = PORCH_LIGHT
    # The finish exists only while the porch light is on: the ice cream switches it on.
    lv.add(point_light("PorchLight", [lx, ly, lz], color=(1.0, 0.9, 0.6, 1), intensity=1.8, range_=8,
                       children=[lamp_bulb(), finish("Finish", [0, 1 - ly, -2.0], size=(3, 2, 3))]))
    lv.io["Level2Light"] = lv.path("PorchLight")
    lv.add(box("PorchSteps", [-5, 0.005, -5.5], [2.2, 0.01, 2.4], [0.3, 0.3, 0.3, 1], solid=False))

    lv.dialogue("He keeps a fridge full of ice cream for the children he lures here. "
                "Take one from the kitchen, then get out without meeting him.",
                "Got it! The porch light just came on: leave by the front door.")
    # Stage 0: from the living room to the fridge. Stage 1: back through the living room to the porch.
    lv.hints([hint_trail((-6, 0.5), (-3, 3), (-3, 5.5), (-6.8, 9.8)),
              hint_trail((-6.8, 9.8), (-3, 5.5), (-3, 3), (-5, -1), (-5, -3), (-5, -8))])

    lv.villain(VILLAIN, revive=((8, 0, 9), (6, 0, -2)), yaw=-90, walkSpeed=0.6, runSpeed=4.0,
               chase_Distance=6.0, attack_Distance=1.8, patrol_Radius_Minimum=4.0, patrol_Radius_max=14.0,
               patrol_for_this_time=10.0)
