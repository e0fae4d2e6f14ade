"""Level 15: the last ice cream.

A house in the south (hall with the spawn, kitchen with the fridge, a pantry) and a garden in the north
where he prowls. The ice cream lies in the fridge's lower compartment; taking it switches on the porch
light outside the kitchen's back door, and the finish lies in that light, so it only counts once the
ice cream is taken. The back door stands open all along.

    z=24  +------------------------------------------+
          |                                       V  |  V: he starts in the far corner
          |  garden           (porch light: F)       |
    z=6   +---------------------  door  -------------+
          |  kitchen                       [fridge]  |
    z=-2  +--------door---------+--------------------+
          |  hall  spawn        |  pantry            |
    z=-10 +---------------------+--------------------+
        x=-14    -8             0                  8   14

He walks at most 0.5 m/s x ~15 s = 7.5 m before the player is through, and his start lies more than
20 m from every point of the way, beyond his chase range of 6 m plus that walk.
"""

from .common import (FLOOR, GRASS, METAL, WALL_DARK, WOOD, box, finish, floor, obj, particles,
                     pickup_look, point_light, room, use, wall)

VILLAIN_START = (11.5, 0.0, 22.0)
BACK_DOOR = (-4.0, 6.0)
FRIDGE_AT = (7.4, 0.0)  # against the kitchen's east wall, its doors facing west
FINISH_AT = (-4.0, 1.0, 8.4)


def build(lv):
    lv.mission = "Level 15: the last ice cream is in the kitchen fridge. Take it, then follow the porch light out."

    # -- house and garden ---------------------------------------------------------------------------
    lv.add(floor("HouseFloor", -8, -10, 8, 6, FLOOR),
           floor("Garden", -14, 6, 14, 24, GRASS))
    bx, bz = BACK_DOOR
    lv.add(room("House", -8, -10, 8, 6, gaps={"N": [(bx + 8, 1.2)]}))
    lv.add(wall("HallWall", (-8, -2), (8, -2), gaps=[(4, 1.2), (12, 1.2)]),
           wall("PantryWall", (0, -10), (0, -2)))
    lv.add(wall("GardenW", (-14, 6), (-14, 24)), wall("GardenE", (14, 6), (14, 24)),
           wall("GardenN", (-14, 24), (14, 24), color=WALL_DARK),
           wall("GardenSW", (-14, 6), (-8, 6)), wall("GardenSE", (8, 6), (14, 6)))

    # Furniture: the kitchen counter and table, the hall's coat stand, the pantry's shelves.
    lv.add(box("Counter", [0, 0.45, 5.3], [5.0, 0.9, 0.8], WOOD),
           box("KitchenTable", [2, 0.4, 1.5], [2.0, 0.8, 1.2], WOOD),
           box("Stove", [7.4, 0.45, 3.5], [0.8, 0.9, 1.2], METAL),
           box("CoatStand", [-7.4, 1.0, -9.4], [0.5, 2.0, 0.5], WOOD),
           box("Shelves", [7.4, 1.0, -6], [0.8, 2.0, 3.0], WOOD))
    lv.add(point_light("KitchenLamp", [3, 2.6, 1], intensity=1.0, range_=9, active=True),
           point_light("HallLamp", [-4, 2.6, -6], intensity=0.8, range_=8, active=True))

    # The fridge, turned to face the room; the ice cream in its lower compartment.
    fx, fz = FRIDGE_AT
    lv.add(obj("FridgeSpot", [fx, 0, fz], rotation=[0, 90, 0], children=[
        use("Fridge", "Fridge", children=[
            use("Pickup", "IceCream1", [0, 0.35, 0], tag="IceCream1",
                fields={"BoxCollider.size": [0.2, 0.15, 0.2], **pickup_look("ice_cream")})])]))
    lv.add(point_light("FridgeGlow", [fx - 0.6, 1.0, fz], color=(0.8, 0.9, 1, 1), intensity=0.5, range_=3,
                       active=True))

    # The garden: a shed, a tree, a swing.
    lv.add(box("Shed", [-9, 1.2, 19], [4.0, 2.4, 3.0], WALL_DARK),
           box("Tree", [4, 2.0, 14], [0.6, 4.0, 0.6], (0.25, 0.18, 0.12, 1)),
           box("Swing", [-2, 1.0, 18], [2.0, 2.0, 0.2], WOOD))

    # The porch light and, in its light, the finish: off until the ice cream is taken.
    lv.add(obj("PorchLight", [bx, 0, bz], active=False, children=[
        point_light("Lamp", [0, 2.6, 0.3], color=(1, 0.9, 0.6, 1), intensity=1.6, range_=8, active=True),
        particles("Moths", [0, 2.5, 0.4], color=(0.95, 0.9, 0.6, 0.8), rate=14, size=0.07, spread=0.4),
        finish("Finish", [FINISH_AT[0] - bx, FINISH_AT[1], FINISH_AT[2] - bz]),
    ]))
    lv.io["Level15Light"] = lv.path("PorchLight")

    # -- spawn, villain, dialogue ------------------------------------------------------------------
    lv.set_spawn([-4, 0, -7], 0)
    lv.villain(VILLAIN_START, yaw=-135, revive=((12, 0, 8), (-12, 0, 22)), walkSpeed=0.5, runSpeed=3.5,
               chase_Distance=6.0, attack_Distance=1.8, patrol_Radius_Minimum=4.0, patrol_Radius_max=12.0,
               patrol_for_this_time=12.0)
    lv.dialogue("One last ice cream, in the kitchen fridge. He is out in the garden, so keep quiet.",
                "Got it. The porch light is on: out through the back door, and you are free.")
