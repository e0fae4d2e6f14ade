"""Level 11: the smoke and the van.

A one-storey house in the south (hall with the spawn, kitchen with the smoke grenade) opens by its back
door onto a long fenced yard. A box van is parked in the gap of the yard's north fence, with a pair of
doors on each side: the only way from the yard to the street, where the finish comes on after the cut
scene. A lamp hangs over the van's yard-side doors; its light is the story zone.

    z=30  +--------------------------------------------+
          |  street                        [F]         |  F: finish (after the cut scene)
    z=22  +=============fence==============[VAN]=fence=+  doors on both sides, the hideout inside
          | [shed]                        lamp: zone   |
          |  V   <-doll                       |        |  V: he starts by the shed; the doll
          |                                   |        |     looks west, away from every way
    z=-2  +--------------+---------------[##]-+--------+  ## BoundaryLevel12 in the back door
                         | kitchen [grenade]  |
                  z=-8   +--door--------------+
                         | hall  spawn        |
                  z=-14  +--------------------+
              x=-20     -6                   10     14

The grenade takes the barrier out of the back door. The player opens the van from beside its doors
and steps into the lamplight: the cut scene shows the clown coming round the shed and the grenade
bursting into smoke (15 s after the entry). Back in control, he hunts (speed 5, range 30): one step
takes the player into the van, where he loses the scent (distances 0); leaving the van by the street
doors sets him on the hunt again (speed 4, range 30, attack 2), with the finish three metres away.

Distances that keep a careful player alive (all straight lines):
- before the zone he walks at most 0.5 m/s x ~16 s = 8 m from his start, and the nearest point of the
  way lies 22 m from it, well beyond his chase range of 6 m plus that walk;
- at the hand-back he is therefore at least 25 - 8 = 17 m from the van doors; the player needs about
  a second to be inside.
- the revive spawns (hall, kitchen) lie more than 30 m from the spawn-switch zones by the van and in
  the street, so a player revived there finds him back on patrol, out of range, 35 m of path away.
"""

from .common import (FLOOR, GRASS, METAL, WALL_DARK, WOOD, after_zone, along, barrier, box, comp, cut_camera,
                     finish, floor, key, level_music, motion_path, obj, particles, person, pickup, point_light,
                     room, shape, smoke_volume, sound, still, tracking_keys, trigger, use, walk_then_stand, wall)

figure = person

CUT_SCENE = 12.0  # > 9.8: the smoke at 15 s after the entry falls inside the cut scene (5.2 .. 17.2 s)

VILLAIN_START = (-16.0, 0.0, 12.0)
VAN = (5.5, 21.0, 10.5, 23.2)  # x0, z0, x1, z1 of the van's body
# The doorways run up to the roof: the player's step-up lift (0.4 m) would catch a lintel lower than
# 1.8 + 0.4 m, so there is none, and the roof stands above that height.
VAN_HEIGHT = 2.4
DOOR_GAP = (7.1, 8.9)  # the doorway on both sides
ZONE = ((8.0, 1.0, 20.1), (3.0, 2.0, 1.4))  # centre and size: in front of the yard-side doors
FINISH_AT = (8.0, 1.0, 27.0)
ASPHALT = [0.14, 0.14, 0.15, 1]
VAN_PAINT = [0.62, 0.64, 0.58, 1]
VAN_DOORS = [0.48, 0.5, 0.45, 1]
CLOWN_SUIT = [0.55, 0.12, 0.12, 1]


def van_door(name, hinge, yaw, swing):
    """One leaf of a van door: the hinge object carries the placement, the leaf its own opening swing
    (`swing` degrees about the hinge; -100 or 100 so that every leaf opens into the van)."""
    clip = {"name": "Open", "param": "DoorOpen", "length": 1.0,
            "tracks": [{"target": ".", "property": "Rotation", "from": [0, 0, 0], "to": [0, swing, 0]}]}
    return obj(f"{name}Hinge", [hinge[0], 0, hinge[1]], rotation=[0, yaw, 0] if yaw else None, children=[
        use("HingedDoor", name, tag="VanDoor", fields={
            "Shape.color": VAN_DOORS, "Shape.kind": "Box", "Shape.size": [0.9, 2.1, 0.06],
            "Shape.material": "painted_metal", "Animator.clips": [clip]})])


def van():
    """The box van in the fence gap: walls, roof, wheels and four door leaves (all four open together)."""
    x0, z0, x1, z1 = VAN
    h = VAN_HEIGHT
    gx0, gx1 = DOOR_GAP
    gap = [((gx0 + gx1) / 2 - x0, gx1 - gx0)]
    parts = [
        *wall("VanSouth", (x0, z0 + 0.05), (x1, z0 + 0.05), gaps=gap, height=h, thickness=0.1, color=VAN_PAINT),
        *wall("VanNorth", (x0, z1 - 0.05), (x1, z1 - 0.05), gaps=gap, height=h, thickness=0.1, color=VAN_PAINT),
        *wall("VanWest", (x0 + 0.05, z0), (x0 + 0.05, z1), height=h, thickness=0.1, color=VAN_PAINT),
        *wall("VanEast", (x1 - 0.05, z0), (x1 - 0.05, z1), height=h, thickness=0.1, color=VAN_PAINT),
        box("VanRoof", [(x0 + x1) / 2, h + 0.05, (z0 + z1) / 2], [x1 - x0, 0.1, z1 - z0], VAN_PAINT),
        box("Stripe", [(x0 + x1) / 2, 1.2, z0 - 0.01], [x1 - x0 - 0.2, 0.15, 0.02], (0.7, 0.2, 0.15, 1),
            solid=False),
    ]
    for i, (wx, wz) in enumerate([(x0 + 0.9, z0), (x1 - 0.9, z0), (x0 + 0.9, z1), (x1 - 0.9, z1)]):
        parts.append(box(f"Wheel{i}", [wx, 0.25, wz], [0.6, 0.5, 0.25], (0.05, 0.05, 0.05, 1), solid=False))
    parts += [
        # Yard side: the west leaf opens by the template's swing, the east one is turned round and
        # swings the other way; both end up inside the van against the doorway's edges.
        van_door("VanDoor1", (gx0, z0), 0, -100),
        van_door("VanDoor2", (gx1, z0), 180, 100),
        # Street side, the same mirrored.
        van_door("VanDoor3", (gx0, z1), 0, 100),
        van_door("VanDoor4", (gx1, z1), 180, -100),
        # The hideout: the whole load space, clear of the walls.
        trigger("Hideout", [(x0 + x1) / 2, 1.1, (z0 + z1) / 2], [x1 - x0 - 0.4, 2.0, z1 - z0 - 0.3],
                [comp("CheckPlayerInVan")]),
        point_light("CargoLight", [(x0 + x1) / 2, 2.1, (z0 + z1) / 2], color=(0.8, 0.85, 1, 1), intensity=0.6,
                    range_=3, active=True),
    ]
    return obj("Van", children=parts)


SMOKE_AT = 9.8  # seconds into the cut scene: 15 s after the entry


def smoke_scene():
    """The cut scene's rig (12 s): the clown from his shed to the van, the grenade, the camera."""
    actor, steps = walk_then_stand("ClownActor", [(-16.5, 14.6), (-16.5, 12.8), (-6.0, 13.5), (4.2, 17.4)],
                                   0.4, 2.5, CLOWN_SUIT)
    on_him = lambda t: along(steps, t)  # noqa: E731
    shots = [
        *tracking_keys([-9.4, 1.8, 8.6], [-8.4, 1.7, 9.4], 0.0, 4.9, on_him, height=1.4, step=1.0),
        *tracking_keys([-2.5, 1.0, 17.5], [-2.0, 1.0, 17.8], 5.0, 8.0, on_him, height=1.6, step=1.0),
        *tracking_keys([9.6, 1.5, 19.2], [10.4, 1.9, 18.4], 8.1, CUT_SCENE, still([4.6, 0.9, 17.8]), step=1.3),
    ]
    # Thrown from the lamplight: it bounces down at 8.2 s and rolls the last metres to his feet.
    grenade = motion_path(key(0, [8.0, 1.2, 20.0], visible=False), key(7.9, [8.0, 1.2, 20.0], visible=False),
                          key(8.2, [6.8, 0.1, 19.3], [0, 0, 90]), key(9.4, [4.7, 0.1, 18.0], [0, 0, 400]))
    return [
        cut_camera(shots),
        point_light("Moonlight", [0.0, 5.0, 15.0], color=(0.6, 0.7, 1, 1), intensity=1.0, range_=14, active=True),
        # The bare bulb over his shed door.
        point_light("ShedBulb", [-16.5, 2.6, 13.3], color=(1.0, 0.75, 0.45, 1), intensity=1.4, range_=7, active=True),
        actor,
        obj("Grenade", [5.0, 0.1, 18.0], components=[grenade], children=[
            box("Can", [0, 0, 0], [0.18, 0.22, 0.18], (0.35, 0.55, 0.3, 1), solid=False),
            particles("Fizz", [0, 0.2, 0], color=(0.85, 0.85, 0.85, 0.5), rate=12, size=0.1, spread=0.1)]),
        sound("Hiss", "hiss", loop=False, active=True),
    ]


def build(lv):
    lv.mission = ("Level 11: find the smoke grenade in the kitchen, clear the back door and get out through "
                  "the van at the yard fence.")

    # -- ground, house, yard and street -----------------------------------------------------------
    lv.add(floor("HouseFloor", -6, -14, 10, -2, FLOOR),
           floor("YardFloor", -20, -2, 14, 22, GRASS),
           floor("StreetFloor", -20, 22, 14, 30, ASPHALT))
    lv.add(room("House", -6, -14, 10, -2, gaps={"N": [(13, 1.2)]}))
    lv.add(wall("HallWall", (-6, -8), (10, -8), gaps=[(3, 1.4)]))
    lv.add(wall("YardSouthW", (-20, -2), (-6, -2)), wall("YardSouthE", (10, -2), (14, -2)),
           wall("YardWest", (-20, -2), (-20, 30)), wall("YardEast", (14, -2), (14, 30)),
           wall("StreetNorth", (-20, 30), (14, 30), color=WALL_DARK))
    lv.add(wall("FenceW", (-20, 22), (VAN[0], 22), height=2.2, color=WOOD),
           wall("FenceE", (VAN[2], 22), (14, 22), height=2.2, color=WOOD))
    lv.add(barrier("BackDoorBlock", [7, 1.25, -2], [1.5, 2.5, 0.35]))
    lv.io["BoundaryLevel12"] = lv.path("BackDoorBlock")

    # Furniture: the kitchen table with the grenade, a stove and a dresser; a sofa in the hall.
    lv.add(box("KitchenTable", [2, 0.45, -5], [2.0, 0.9, 1.2], WOOD),
           box("Stove", [-4.6, 0.45, -2.8], [1.2, 0.9, 0.8], METAL),
           box("Dresser", [8.9, 1.0, -6.0], [1.4, 2.0, 0.8], WOOD),
           box("Sofa", [4, 0.4, -13.0], [3.0, 0.8, 1.0], (0.3, 0.25, 0.35, 1)),
           box("Cupboard", [-5.2, 1.0, -12.5], [1.0, 2.0, 2.0], WOOD))
    lv.add(pickup("SmokeGrenade", "SmokeGrenade", [2, 1.0, -5], color=(0.35, 0.55, 0.3, 1), size=(0.18, 0.22, 0.18)))
    lv.add(point_light("KitchenLamp", [2, 2.6, -5], intensity=1.0, range_=8, active=True),
           point_light("HallLamp", [-2, 2.6, -11], intensity=0.8, range_=8, active=True))

    # The yard: the shed in the north-west where he starts, a woodpile, two trees, the garden table.
    lv.add(room("Shed", -19, 14, -14, 20, gaps={"S": [(2.5, 1.4)]}, color=WALL_DARK))
    lv.add(box("Woodpile", [-8, 0.5, 6], [3.0, 1.0, 1.2], WOOD),
           box("TreeA", [0, 2.0, 8], [0.6, 4.0, 0.6], (0.25, 0.18, 0.12, 1)),
           box("TreeB", [-10, 2.0, 18], [0.6, 4.0, 0.6], (0.25, 0.18, 0.12, 1)),
           box("GardenTable", [-4, 0.4, 14], [1.6, 0.8, 1.0], WOOD),
           box("Bins", [12.8, 0.6, 2], [1.0, 1.2, 2.0], METAL))
    lv.add(point_light("BackDoorLight", [7, 2.6, -1.2], intensity=0.8, range_=7, active=True))

    # The van in the fence gap, its doors and the hideout.
    lv.add(van())
    lv.io.update({f"VanDoor{i}": lv.path(f"Van/VanDoor{i}Hinge/VanDoor{i}") for i in range(1, 5)})
    # The van's hazard lights: what the cut scene hides while it shows its own view of the yard.
    lv.add(obj("VanLights", children=[
        box("LightW", [VAN[0] + 0.15, 1.6, VAN[1] - 0.02], [0.2, 0.12, 0.04], (1, 0.6, 0.1, 1), solid=False),
        box("LightE", [VAN[2] - 0.15, 1.6, VAN[1] - 0.02], [0.2, 0.12, 0.04], (1, 0.6, 0.1, 1), solid=False),
    ]))

    # -- the watcher: a doll on the shed's bench looking west over the lawn, away from every way ----
    lv.add(figure("Doll", [-13.0, 0, 9.0], (0.85, 0.8, 0.9, 1), yaw=270, components=[
        comp("Animator", parameters=[{"name": "walk"}, {"name": "run"}])], children=[
        obj("Eyes", [0, 1.45, 0.3], components=[comp("NPCVision", FOV=70.0, detectionRange=8.0,
                                                      visibilityCheckInterval=0.2)])]))

    # -- spawn, villain, dialogue ------------------------------------------------------------------
    lv.set_spawn([-3, 0, -12], 0)
    lv.villain(VILLAIN_START, yaw=90, revive=((-3.5, 0, -13.3), (-4, 0, -6.5)), walkSpeed=0.5, runSpeed=3.5,
               chase_Distance=6.0, attack_Distance=1.8, patrol_Radius_Minimum=4.0, patrol_Radius_max=12.0,
               patrol_for_this_time=12.0)
    lv.dialogue("He is out in the yard and the back door is blocked. There was a smoke grenade in the kitchen.",
                "Got the smoke grenade. The back door is clear: open the van at the fence and step into "
                "the lamplight.",
                "The smoke will not hold him for long. Hide in the van, then slip out the street side!")

    # Spawn-switch zones: struck by the van or in the street, the player is revived with him sent back
    # into the house (hall or kitchen), more than his hunting range of 30 m away.
    lv.add(trigger("SpawnSwitchYard", [9.0, 1.0, 18.5], [10.0, 2.0, 5.0], [comp("ClownsChangeSpawns")]),
           trigger("SpawnSwitchStreet", [-3.0, 1.0, 26.7], [34.0, 2.0, 6.6], [comp("ClownsChangeSpawns1")]))

    # -- the story zone and the cut scene ----------------------------------------------------------
    (zx, zy, zz), zsize = ZONE
    level_music(lv)
    lv.add(obj("VanLamp", [zx, 2.4, VAN[1] - 0.25], components=[
        comp("ParticleEffect", playOnAwake=True, loop=True, rate=18, lifetime=1.8, size=0.08, spread=0.5,
             color=[0.95, 0.9, 0.6, 0.8])], children=[
        obj("Bulb", [0, 0, 0.1], components=[shape([0.25, 0.18, 0.2], (1, 0.9, 0.6, 1), emissive=1.0)]),
        point_light("Glow", [0, -0.2, -0.3], color=(1, 0.88, 0.6, 1), intensity=1.4, range_=6, active=True),
        trigger("StoryZone", [0, zy - 2.4, zz - (VAN[1] - 0.25)], zsize, [after_zone(
            lv, light=lv.path("VanLamp"), van=lv.path("VanLights"), point=lv.path("StreetPoint"),
            cut_scene=CUT_SCENE, Level11SmokeEffect=lv.path("Smoke"),
            Level11SmokeGrenadeOfff=lv.path("CutScene/Grenade"))]),
    ]))
    # The smoke stays in the yard once the grenade has gone off.
    lv.add(smoke_volume("Smoke", [5.5, 1.0, 18.0], active=False, color=(0.85, 0.87, 0.9, 0.5), rate=60,
                        lifetime=3.5, size=1.4, spread=3.0))
    # The cut scene: from the lawn, he comes out of his shed under its bulb and sets off for the van;
    # a cut down low as he strides for the lamplight; from beside the van the grenade rolls to his
    # feet and bursts (9.8 s in), and the smoke takes him.
    lv.add(obj("CutScene", active=False, children=smoke_scene()))
    lv.add(obj("StreetPoint", active=False, children=[
        finish("Finish", list(FINISH_AT)),
        point_light("StreetLight", [FINISH_AT[0], 2.6, FINISH_AT[2]], color=(1, 0.82, 0.55, 1), intensity=1.4,
                    range_=7, active=True),
    ]))
