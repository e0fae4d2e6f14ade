"""Level 14: the iron rod and the boarded back door.

A house in the south (bedroom with the spawn, storeroom with the iron rod, a long living room along
the north side) with its back door boarded up, and a walled garden in the north where he waits. The
porch light over the back door marks the story zone.

    z=26  +------------------------------------------+
          |  V                                        |  V: he starts in the far corner
          |  garden          [shed]                   |
    z=6   +-------------------[##]-------------------+  ## BoundaryLevel13, the porch beyond it
          |  living room                              |
    z=-2  +---door-------------+-------------door----+
          |  bedroom  spawn    |   storeroom  rod     |
    z=-10 +--------------------+---------------------+
        x=-16    -10           0                 10    16

The rod prises the boards off the back door. The player steps out under the porch light: the cut
scene shows him crossing the garden towards the porch and, 30 s after the entry, the smoke that
swallows him; when it ends the level is complete, with the player still hidden in it.

He walks at most 0.5 m/s x ~16 s = 8 m before the cut scene starts, and his start lies 19 m from the
porch and farther from every other point of the way, beyond his chase range of 6 m plus that walk.
"""

from .common import (FLOOR, GRASS, METAL, WALL_DARK, WOOD, after_zone, along, barrier, box, comp, cut_camera, floor,
                     level_music, marker, obj, particles, person, pickup, point_light, room, shape, smoke_volume,
                     sound, still, tracking_keys, trigger, walk_then_stand, wall)

figure = person

CUT_SCENE = 27.0  # > 24.8: the clown smoke at 30 s after the entry falls inside the cut scene (5.2 .. 32.2 s)

VILLAIN_START = (-13.0, 0.0, 22.0)
BACK_DOOR = (0.0, 6.0)
ZONE = ((0.0, 1.0, 8.2), (3.0, 2.0, 2.0))
CLOWN_SUIT = [0.55, 0.12, 0.12, 1]


SMOKE_AT = 24.8  # seconds into the cut scene: 30 s after the entry


def smoke_scene():
    """The cut scene's rig (27 s): the clown across the garden to the porch and the smoke that takes him."""
    actor, steps = walk_then_stand("ClownActor", [(-13.0, 23.5), (-11.0, 20.0), (-6.5, 17.0), (-3.0, 13.0),
                                                  (-1.5, 11.0)], 2.0, 0.8, CLOWN_SUIT)
    on_him = lambda t: along(steps, t)  # noqa: E731
    shots = [
        *tracking_keys([-4.0, 2.4, 7.2], [-3.0, 2.3, 7.7], 0.0, 8.9, on_him, height=1.2, step=1.5),
        *tracking_keys([-3.0, 1.6, 20.5], [-1.5, 1.6, 18.8], 9.0, 17.9, on_him, height=1.3, step=1.5),
        *tracking_keys([0.2, 1.2, 8.0], [0.0, 1.25, 7.6], 18.0, 24.5, on_him, height=1.8, step=1.3),
        *tracking_keys([3.8, 1.8, 9.2], [4.6, 2.1, 8.6], 24.6, CUT_SCENE, still([-1.5, 1.2, 11.0]), step=1.2),
    ]
    return [
        cut_camera(shots),
        point_light("Moonlight", [-4.0, 5.0, 15.0], color=(0.6, 0.7, 1, 1), intensity=1.2, range_=16, active=True),
        actor,
        smoke_volume("ClownSmoke", [-1.5, 1.2, 11], active=False, color=(0.55, 0.55, 0.58, 0.6), rate=50,
                     lifetime=3.0, size=0.8, spread=1.6),
        sound("Creak", "door_open", loop=False, active=True),
    ]


def build(lv):
    lv.mission = ("Level 14: find the iron rod in the storeroom and prise the boards off the back door.")

    # -- house and garden ---------------------------------------------------------------------------
    lv.add(floor("HouseFloor", -10, -10, 10, 6, FLOOR),
           floor("Garden", -16, 6, 16, 26, GRASS))
    bx, bz = BACK_DOOR
    lv.add(room("House", -10, -10, 10, 6, gaps={"N": [(bx + 10, 1.2)]}))
    lv.add(wall("Rooms", (-10, -2), (10, -2), gaps=[(4, 1.2), (16, 1.2)]),
           wall("RoomsSplit", (0, -10), (0, -2)))
    lv.add(wall("GardenW", (-16, 6), (-16, 26)), wall("GardenE", (16, 6), (16, 26)),
           wall("GardenN", (-16, 26), (16, 26), color=WALL_DARK),
           wall("GardenSW", (-16, 6), (-10, 6)), wall("GardenSE", (10, 6), (16, 6)))
    lv.add(barrier("BackDoorBoards", [bx, 1.25, bz], [1.5, 2.5, 0.35]))
    lv.io["BoundaryLevel13"] = lv.path("BackDoorBoards")

    # Furniture: the bed and wardrobe, the storeroom's rack with the rod, the living room's table.
    lv.add(box("Bed", [-7.5, 0.3, -8.6], [2.4, 0.6, 2.0], (0.35, 0.3, 0.4, 1)),
           box("Wardrobe", [-1.0, 1.0, -8.0], [1.0, 2.0, 1.6], WOOD),
           box("Rack", [9.4, 0.55, -6.0], [0.8, 1.1, 3.0], METAL),
           box("Crates", [2.0, 0.5, -9.0], [1.6, 1.0, 1.2], WOOD),
           box("DiningTable", [-5.0, 0.4, 2.0], [2.4, 0.8, 1.4], WOOD),
           box("Sideboard", [8.0, 0.5, 5.3], [2.4, 1.0, 0.8], WOOD))
    lv.add(pickup("IronRod", "rod1", [9.4, 1.15, -6.0], color=(0.55, 0.3, 0.18, 1), size=(0.1, 0.1, 1.2)))
    lv.add(point_light("BedroomLamp", [-5, 2.6, -6], intensity=0.9, range_=8, active=True),
           point_light("StoreLamp", [5, 2.6, -6], color=(0.85, 0.95, 1, 1), intensity=1.0, range_=8, active=True),
           point_light("LivingLamp", [0, 2.6, 2], intensity=0.8, range_=10, active=True))

    # The garden: a shed, two trees, a bench; lights along the path, which the cut scene turns off.
    lv.add(box("Shed", [6, 1.2, 19], [4.0, 2.4, 3.0], WALL_DARK),
           box("TreeA", [-6, 2.0, 14], [0.6, 4.0, 0.6], (0.25, 0.18, 0.12, 1)),
           box("TreeB", [11, 2.0, 11], [0.6, 4.0, 0.6], (0.25, 0.18, 0.12, 1)),
           box("Bench", [-10, 0.3, 18], [2.0, 0.6, 0.6], WOOD))
    lv.add(obj("GardenLights", children=[
        box(f"Lantern{i}", [x, 0.3, z], [0.12, 0.6, 0.12], (1, 0.8, 0.45, 1), solid=False)
        for i, (x, z) in enumerate([(-2, 11), (-4, 15), (-7, 19)])]))

    # -- spawn, villain, dialogue ------------------------------------------------------------------
    lv.set_spawn([-6, 0, -5], 0)
    lv.villain(VILLAIN_START, yaw=135, revive=((14, 0, 24), (-14, 0, 8)), walkSpeed=0.5, runSpeed=3.5,
               chase_Distance=6.0, attack_Distance=1.8, patrol_Radius_Minimum=4.0, patrol_Radius_max=12.0,
               patrol_for_this_time=12.0)
    lv.dialogue("The back door is boarded up, and he is out in the garden. There was an iron rod in the "
                "storeroom.",
                "Got the rod. The boards come off the back door now: get out onto the porch.")

    # -- the story zone under the porch light and the cut scene -------------------------------------
    (zx, zy, zz), zsize = ZONE
    level_music(lv)
    lv.add(obj("PorchLight", [bx, 2.6, bz + 0.25], components=[
        comp("ParticleEffect", playOnAwake=True, loop=True, rate=18, lifetime=1.8, size=0.08, spread=0.5,
             color=[0.95, 0.9, 0.6, 0.8])], children=[
        obj("Bulb", components=[shape([0.25, 0.18, 0.2], (1, 0.9, 0.6, 1), emissive=1.0)]),
        point_light("Glow", [0, -0.2, 0.6], color=(1, 0.88, 0.6, 1), intensity=1.4, range_=6, active=True),
        trigger("StoryZone", [zx - bx, zy - 2.6, zz - (bz + 0.25)], zsize, [after_zone(
            lv, light=lv.path("PorchLight"), van=lv.path("GardenLights"), point=lv.path("GateMarker"),
            cut_scene=CUT_SCENE, Level14ClownSmokeEffect=lv.path("CutScene/ClownSmoke"))]),
    ]))
    # The cut scene: from the porch the dark garden, and far off he leaves his corner; from by the shed
    # the view follows him across the lawn; low at the porch he comes on at the view; from the side the
    # smoke swallows him (24.8 s in) and the level ends in it.
    lv.add(obj("CutScene", active=False, children=smoke_scene()))
    # The way out beyond the garden, shown once the level is complete.
    lv.add(obj("GateMarker", active=False, children=[
        marker("Gate", [0, 0, 25.5]),
        point_light("GateLight", [0, 2.5, 25.0], color=(1, 0.82, 0.55, 1), intensity=1.2, range_=6, active=True),
    ]))
