"""Level 10: the van in the drive.

A back yard in the south with the house (the spawn) and the tool shed (the iron rod on its rack), and
the drive in the north, where the villain's van stands by the street gate. A fence runs between the
two with a locked side gate (`BoundaryLevel11`) that the rod forces. A tall hedge splits the drive:
he prowls its west side, the way up to the van keeps to its east side. A beacon beside the van marks
the story zone: the cut scene shows the villain at the van's cab door, the tyre going flat and the
villain crouching to look at it; then he hunts (5 m/s within 30 m), so the street gate, the finish,
is a few steps from the zone.

    z=24  +-----------h--------------[street gate]---+  the finish in front of the gate
          | villain   h      [van]  zone             |
          |           h                              |  spawn-switch zone A over the north of the drive
          |  [skip]   h                              |
          |           h                              |  h: the hedge; its only way round is at its
    z=0   +-----------:-----------------[side gate]--+     south end, by the fence
          |                                          |  spawn-switch zone B over the yard's way
    z=-12 +--door--------+                 +---------+
          | house/spawn  |                 |  shed   |  the rod on the rack
    z=-24 +--------------+-----------------+--door---+
        x=-16        x=-4   -2             6         16

He starts in the far corner of his side of the drive. The hedge keeps him there; its only way round
is at its south end, by the fence:
- before the zone he walks at most 0.7 m/s x ~30 s = 21 m, and that gap is 24 m from his start, so he
  is still on his side of the hedge when the cut scene starts; the way up the drive keeps farther
  from the hedge than his chase distance, so he never notices the player going up to the van;
- at the hand-back every place on his side lies within the hunt's 30 m of the zone (he comes for a
  player who lingers there, in 5 to 9 s), but his way round the hedge's south end to the zone is more
  than 20 m long, while the street gate is three steps (about 1.3 s) from the zone.
Revives: struck in the north of the drive (zone A), the villain goes back to the yard between the house
and the shed, more than 30 m off, so he patrols again instead of hunting; struck in the yard (zone B),
he goes to the far corner of his side of the drive. The zone sits under the beacon
(`SpecificLightLevel10`), which the end of the cut scene hides, so the player who is handed back
inside it is not taken in again.
"""

from functools import partial

from .common import (GRASS, METAL, PROP_SIZE, WALL_DARK, WOOD, after_zone, aim, barrier, beacon, box, camera, comp,
                     finish, floor, key, level_music, motion_path, obj, particles, person, pickup,
                     point_light, prop, room, shape, sound, trigger, walk_keys, wall)

# The people of this level, with their skin tone.
figure = partial(person, head=(0.92, 0.9, 0.86, 1))

CUT_SCENE = 29.0  # seconds; the actors swap 27.5 s in, the tyre goes flat 19.8 s in
LEAK_AT = 19.8
ASPHALT = [0.16, 0.16, 0.17, 1]
VAN_BODY = (0.55, 0.5, 0.42, 1)

VAN = (0.0, 17.0)
ZONE = (3.8, 19.5)
FINISH_AT = (6.0, 22.6)
WHEEL = (1.3, 0.4, 15.3)  # the rear right wheel, where the tyre leaks
HEDGE_X = -4.0
HEDGE_FROM_Z = 1.8  # the way round the hedge: between its south end and the fence
VILLAIN_START = (-15.0, 0.0, 23.0)
HEDGE = (0.1, 0.25, 0.1, 1)


def van(name, *, solid, components=()):
    """The villain's van: body, cab, four wheels. Along z, the cab to the north."""
    x, z = VAN
    wheels = [obj(f"Wheel{i}", [dx, 0.4, dz], rotation=[0, 0, 90], components=[prop("wheel")])
              for i, (dx, dz) in enumerate([(-1.3, -1.7), (1.3, -1.7), (-1.3, 1.9), (1.3, 1.9)])]
    # The collider keeps the box; the drawn van stands on its wheels, its bumpers 0.2 m up.
    body = box("Body", [0, 1.35, 0], [2.4, 2.3, 5.4], VAN_BODY, solid=solid)
    van_size = PROP_SIZE["van"]
    body["components"][-1] = prop("van", offset=[0, 0.2 + van_size[1] / 2 - 1.35, 0])
    return obj(name, [x, 0, z], components=components, children=[body, *wheels])


def clown_at_the_cab():
    """The villain of the cut scene until the actors swap: at the cab door he hears the first faint hiss
    behind him and looks round at the van's rear, then turns and stares up the drive, straight at the
    street gate where the view watches him from, and goes back to his door; there he hears it again
    and turns to peer down the van's side, and back; once the tyre hisses
    in earnest he walks back along the van towards it, and stops short of the wheel, looking at it."""
    cab = (VAN[0] + 1.7, VAN[1] + 1.6)
    steps, _ = walk_keys([cab, (2.2, 17.4), (2.1, 16.5)], LEAK_AT + 0.6, 0.9)
    for k in steps[:-1]:
        k["pose"] = "walking"
    at, door, gate = steps[0]["position"], [0, -90, 0], [0, 38, 0]
    # The turn to the gate: his body 1 s behind his head, which leads it by a little more.
    # Back at his door (the second shot) he hears it again: his head goes round to the rear, then he
    # turns to peer down the van's side, and back to the door once it is quiet.
    rear = [0, -165, 0]
    turns = [key(0, at, door), key(2.6, at, door), key(3.6, at, gate), key(5.8, at, gate), key(6.8, at, door),
             key(12.4, at, door), key(13.4, at, rear), key(15.4, at, rear), key(16.4, at, door)]
    head = [0, 1.5, 0]
    looks = motion_path(key(0, head), key(1.2, head), key(2.0, head, [0, -70, 0]), key(2.6, head, [0, -70, 0]),
                        key(3.6, head, [0, 15, 0]), key(5.8, head, [0, 15, 0]), key(6.8, head),
                        key(10.0, head), key(10.6, head, [0, -70, 0]), key(12.4, head, [0, -70, 0]),
                        key(13.4, head, [12, 0, 0]), key(15.4, head, [12, 0, 0]), key(16.2, head))
    path = motion_path(*turns, *steps, key(steps[-1]["time"] + 0.6, steps[-1]["position"], [0, -146, 0]))
    actor = figure("ClownDriving", at, (0.45, 0.1, 0.1, 1), yaw=-90, components=[
        comp("Animator", parameters=[{"name": "walking"}], clips=[
            {"name": "Stalk", "param": "walking", "loop": True, "length": 1.1},
            {"name": "Idle", "loop": True, "length": 3.0}]), path])
    actor["children"][1].setdefault("components", []).append(looks)
    return actor


def first_hiss():
    """The tyre's first faint hiss, a second into the scene, from the wheel where it will go flat, and a
    thin wisp of dust out of its side: what makes him look round, and what the low view of the wheel
    finds before the leak bursts out. (Its holder's path shows them from 1 s on; the sound starts as it
    shows.)"""
    at = [WHEEL[0] + 0.2, WHEEL[1], WHEEL[2]]
    return obj("FirstHiss", components=[motion_path(key(0, [0, 0, 0], visible=False), key(1.0, [0, 0, 0]))],
               children=[sound("Hiss", "hiss", pos=at, loop=True, active=False, spatial=True, volume=0.35,
                               minDistance=1.5, maxDistance=14.0),
                         particles("Wisp", at, active=False, color=(0.85, 0.85, 0.9, 0.4), rate=8, lifetime=0.7,
                                   size=0.06, spread=0.12, drift=(0.6, 0.1, 0))])


def build(lv):
    lv.mission = ("Level 10: the side gate to the drive is locked. Find the iron rod in the tool shed, force the "
                  "gate and get past his van to the street.")

    # -- ground, walls, the fence with its side gate -------------------------------------------------
    lv.add(floor("YardFloor", -16, -24, 16, 0, GRASS),
           floor("DriveFloor", -16, 0, 16, 24, ASPHALT))
    lv.add(room("Outer", -16, -24, 16, 24))
    lv.add(wall("HouseN", (-16, -12), (-2, -12), gaps=[(7, 1.4)]), wall("HouseE", (-2, -24), (-2, -12)),
           wall("ShedN", (6, -16), (16, -16), color=WALL_DARK),
           wall("ShedW", (6, -24), (6, -16), gaps=[(4, 1.4)], color=WALL_DARK))
    lv.add(wall("Fence", (-16, 0), (16, 0), gaps=[(28, 1.4)], height=2.5, color=WOOD))
    lv.add(barrier("SideGate", [12, 1.25, 0], [1.7, 2.5, 0.3]))
    lv.add(wall("Hedge", (HEDGE_X, HEDGE_FROM_Z), (HEDGE_X, 24), height=2.4, thickness=0.8, color=HEDGE))
    lv.io["BoundaryLevel11"] = lv.path("SideGate")

    # Furniture and clutter: the house's table and bed, the shed's rack with the rod, bins by the fence.
    lv.add(box("Table", [-9, 0.4, -18], [1.8, 0.8, 1.2], WOOD),
           box("Bed", [-13.5, 0.3, -21.5], [2.0, 0.6, 2.4], (0.35, 0.3, 0.4, 1)),
           box("RodRack", [15.3, 0.5, -22], [0.8, 1.0, 3.0], METAL),
           box("Workbench", [11, 0.45, -23.3], [3.0, 0.9, 1.0], WOOD),
           box("Bins", [-6, 0.6, -2], [2.4, 1.2, 1.0], (0.15, 0.3, 0.15, 1)),
           box("Skip", [-10, 0.7, 8], [2.5, 1.4, 4.0], (0.5, 0.35, 0.1, 1)),
           box("StreetGate", [FINISH_AT[0], 1.25, 23.85], [2.4, 2.5, 0.1], METAL))
    lv.add(pickup("Rod", "Rod", [15.1, 1.1, -22], color=(0.55, 0.55, 0.6, 1), size=(0.12, 0.12, 1.2)))
    lv.add(point_light("HouseLamp", [-9, 2.6, -18], intensity=1.0, range_=10, active=True),
           point_light("ShedLamp", [11, 2.6, -20], color=(0.8, 0.9, 1.0, 1), intensity=1.2, range_=9, active=True),
           point_light("YardLamp", [4, 2.8, -6], intensity=0.7, range_=12, active=True),
           point_light("StreetLamp", [10, 3.5, 21], color=(1, 0.75, 0.45, 1), intensity=1.0, range_=12,
                       active=True))

    # The van in the drive (hidden while the cut scene shows its own) and the leak at its wheel.
    lv.add(van("Van", solid=True))
    # The leak: a hissing jet of air and dust out of the tyre's side.
    lv.add(particles("TyreLeak", [WHEEL[0] + 0.2, WHEEL[1], WHEEL[2]], active=False, color=(0.9, 0.9, 0.95, 0.7),
                     rate=60, lifetime=0.9, size=0.12, spread=0.3, drift=(1.6, 0.3, 0)))

    # Where a revive puts the villain: out of the hunt's 30 m from the north of the drive (zone A), and
    # the far end of the drive from the yard's way (zone B).
    lv.add(trigger("SpawnSwitchDrive", [4, 1.5, 18], [20, 3, 12], [comp("ClownsChangeSpawns")]),
           trigger("SpawnSwitchYard", [4, 1.5, -8], [24, 3, 16], [comp("ClownsChangeSpawns1")]))

    # -- spawn, villain, dialogue, hints -------------------------------------------------------------
    lv.set_spawn([-9, 0, -21], 0)
    lv.villain(VILLAIN_START, revive=((2, 0, -20), (-13, 0, 21)), walkSpeed=0.7, runSpeed=3.6, chase_Distance=7.0,
               attack_Distance=1.8, patrol_Radius_Minimum=8.0, patrol_Radius_max=20.0, patrol_for_this_time=12.0)
    lv.dialogue("His van blocks the drive and the side gate is locked. There is an iron rod in the tool shed.",
                "Got the rod: the side gate gives now. Sneak up to his van.",
                "His van is going nowhere, and he knows who did it. Run for the street gate!")
    lv.hints([
        [(-9, -16), (-9, -12), (-5, -9), (1, -10), (4, -15), (4.5, -20), (8, -20), (12, -21.5), (14, -22)],
        [(10, -19), (6.5, -19.5), (6, -13), (9, -6), (12, -2), (12, 2), (10, 8), (7, 13), (4.5, 16.5)],
        [(5, 21), (5.8, 22.2)],
    ])

    # -- the story zone and the cut scene ------------------------------------------------------------
    level_music(lv)
    beacon(lv, ZONE, after_zone(
        lv, light=lv.path("Beacon"), van=lv.path("Van"), point=lv.path("ExitPoint"), cut_scene=CUT_SCENE,
        Level10TyreLeakgeeffect=lv.path("TyreLeak"), Level10CutSceneClown=lv.path("CutScene/ClownAtWheel"),
        Level10CutSceneClown1=lv.path("CutScene/ClownDriving")))
    # The cut scene: the van from the street gate; the villain at the cab door; down low at the rear tyre
    # as it leaks (19.8 s in) and the van's corner sinks; the van seen down on its corner; the villain
    # crouched at the flat tyre once the actors swap (27.5 s in).
    van_at = [VAN[0], 0, VAN[1]]
    sink = motion_path(key(0, van_at), key(LEAK_AT, van_at),
                       key(LEAK_AT + 2.5, [VAN[0], -0.05, VAN[1]], [-1.6, 0, -2.2]))  # rear right corner down
    cab_door, wheel = [VAN[0] + 1.7, 1.9, VAN[1] + 1.6], [WHEEL[0], 0.45, WHEEL[2]]
    shots = motion_path(
        # From the street gate the view creeps in on him until he stands large by his cab door.
        key(0, [8.4, 3.0, 23.4], aim([8.4, 3.0, 23.4], [0.5, 1.0, 17.0])),
        key(4.0, [6.6, 2.4, 22.3], aim([6.6, 2.4, 22.3], [1.3, 1.3, 18.0])),
        key(7.9, [4.9, 1.9, 21.1], aim([4.9, 1.9, 21.1], [1.7, 1.5, 18.6])),
        key(8.0, [4.5, 1.8, 16.2], aim([4.5, 1.8, 16.2], cab_door), cut=True),
        key(16.4, [3.9, 1.8, 16.8], aim([3.9, 1.8, 16.8], cab_door)),
        key(16.5, [3.6, 0.5, 13.0], aim([3.6, 0.5, 13.0], wheel), cut=True),
        key(23.9, [3.3, 0.45, 13.4], aim([3.3, 0.45, 13.4], wheel)),
        key(24.0, [6.5, 1.6, 12.0], aim([6.5, 1.6, 12.0], [0.5, 0.9, 16.5]), cut=True),
        key(27.4, [6.2, 1.55, 12.3], aim([6.2, 1.55, 12.3], [0.5, 0.9, 16.5])),
        key(27.5, [4.6, 1.2, 12.6], aim([4.6, 1.2, 12.6], [2.2, 0.7, 14.9]), cut=True),
        key(CUT_SCENE, [4.3, 1.1, 12.9], aim([4.3, 1.1, 12.9], [2.2, 0.7, 14.9])))
    lv.add(obj("CutScene", active=False, children=[
        camera("CutCamera", [8.0, 3.0, 23.0], [14, -118, 0], active=True, depth=20, components=[shots]),
        van("CutSceneVan", solid=False, components=[sink]),
        clown_at_the_cab(),
        first_hiss(),
        figure("ClownAtWheel", [WHEEL[0] + 0.9, 0, WHEEL[2] - 0.4], (0.45, 0.1, 0.1, 1), active=False, yaw=-90,
               components=[comp("Animator", clips=[{"name": "Crouch", "loop": True, "length": 2.0}])]),
        sound("Engine", "engine", loop=True, active=True, spatial=True, volume=0.7),
    ]))
    lv.add(obj("ExitPoint", active=False, children=[
        finish("Finish", [FINISH_AT[0], 1.0, FINISH_AT[1]]),
        point_light("GateLight", [FINISH_AT[0], 2.5, FINISH_AT[1] - 0.5], color=(1, 0.82, 0.55, 1), intensity=1.4,
                    range_=7, active=True),
        particles("GateGlow", [FINISH_AT[0], 0.2, FINISH_AT[1]], color=(1.0, 0.85, 0.55, 0.35), rate=16, additive=True),
    ]))
