"""Level 13: the paint and the garage shutter.

One block of house along the middle of the plot: the living room with the spawn (west), the utility
room with the paint spray (middle) and the garage (east), whose shutter opens onto the driveway. The
driveway and the front garden lie north of the block, the gate to the street at the driveway's end;
the back garden lies south of it, joined to the front only by a long passage down the east side.

    z=16  +------------------------------------------------+  street
    z=11  +========================[gate F]=====+   passage |  F: finish (after the cut scene)
          | front garden  <-watcher   | zone     |    |     |
    z=2   +-------+---------+----------[shutter]-+    |     |
          | living| utility |  garage  [car]     |    |     |
          | spawn |  paint  ##                   |    |     |  ## BoundaryLevel14
    z=-10 +-------+---------+--------------------+    |     |
          | back garden                       V            |  V: he starts here
    z=-24 +------------------------------------------------+
        x=-16  -12       -3        3              12        16

The paint takes the barrier out of the door between the utility room and the garage. The player opens
the shutter and walks out under the street lamp in the driveway, the story zone: the cut scene shows
the clown coming up the drive, the spray in his face (18 to 19.8 s after the entry) and the smoke
rising from him (22 s). Back in control he hunts (speed 5, range 30), but his way round by the back
garden and the passage is about 40 m long, while the gate is five metres from the lamp.

Distances (straight lines unless said otherwise):
- before the zone he walks at most 0.5 m/s x ~17 s = 8.5 m from his start, which lies 16 m from the
  nearest point of the player's way (chase range 6; and that is through the house's back wall) and
  11 m from the passage's foot, so he is still in the back garden when the cut scene starts;
- at the hand-back his path to the player is therefore more than 30 m long (6 s at speed 5); the
  player needs under 2 s to the gate.
- a watcher walks up and down the front garden looking west, away from the driveway; the revive
  spawns are in the back garden, more than 30 m from the spawn-switch zones of the driveway and gate.
"""

from .common import (FLOOR, GRASS, METAL, WALL_DARK, WOOD, after_zone, along, barrier, box, comp, cut_camera,
                     finish, floor, level_music, obj, particles, person, pickup, point_light, room, shape,
                     smoke_volume, sound, still, tracking_keys, trigger, use, walk_then_stand, wall)

figure = person

CUT_SCENE = 19.0  # > 16.8: the spray (18 to 19.8 s) and the clown smoke (22 s) fall inside 5.2 .. 24.2 s

VILLAIN_START = (10.0, 0.0, -21.0)
SHUTTER_AT = (7.5, 2.0)  # centre of the garage's shutter opening, in the block's north wall
ZONE = ((7.5, 1.0, 5.0), (3.0, 2.0, 2.0))
FINISH_AT = (7.5, 1.0, 10.0)
DRIVE = [0.2, 0.2, 0.21, 1]
CLOWN_SUIT = [0.55, 0.12, 0.12, 1]


SPRAY_AT = 12.8  # seconds into the cut scene: 18 s after the entry


def spray_scene():
    """The cut scene's rig (19 s): the clown up the passage to the lamplight, the spray, the smoke."""
    actor, steps = walk_then_stand("ClownActor", [(14.0, -4.0), (14.0, 9.7), (11.0, 9.7), (9.4, 5.8)], 0.5, 1.75,
                                   CLOWN_SUIT, then="Crouch", then_at=SPRAY_AT)
    on_him = lambda t: along(steps, t)  # noqa: E731
    shots = [
        *tracking_keys([14.6, 1.9, 10.4], [14.2, 1.9, 10.6], 0.0, 6.5, on_him, height=1.5, step=1.3),
        *tracking_keys([7.0, 1.6, 4.4], [7.2, 1.6, 4.7], 6.6, SPRAY_AT - 0.1, on_him, height=1.6, step=1.2),
        *tracking_keys([6.0, 1.5, 8.4], [5.6, 1.6, 8.9], SPRAY_AT, CUT_SCENE, still([9.0, 1.0, 5.6]), step=2.0),
    ]
    return [
        cut_camera(shots),
        point_light("Fill", [9.0, 3.5, 7.0], color=(0.6, 0.7, 1, 1), intensity=0.9, range_=12, active=True),
        actor,
        particles("Spray", [8.6, 1.5, 5.4], active=False, color=(0.2, 0.6, 0.9, 0.8), rate=60, lifetime=0.6,
                  size=0.12, spread=0.3),
        smoke_volume("ClownSmoke", [9.2, 1.8, 5.5], active=False, color=(0.6, 0.6, 0.62, 0.5), rate=30,
                     lifetime=2.5, size=0.6, spread=1.0),
        sound("Hiss", "hiss", loop=False, active=True),
    ]


def build(lv):
    lv.mission = ("Level 13: find the paint spray in the utility room, clear the way into the garage and get "
                  "out through its shutter.")

    # -- ground and walls ---------------------------------------------------------------------------
    lv.add(floor("HouseFloor", -12, -10, 12, 2, FLOOR),
           floor("BackGarden", -16, -24, 16, -10, GRASS),
           floor("FrontGarden", -16, 2, 3, 11, GRASS),
           floor("Driveway", 3, 2, 12, 11, DRIVE),
           floor("Passage", 12, -10, 16, 11, GRASS),
           floor("WestStripFloor", -16, -10, -12, 2, GRASS),
           floor("Street", -16, 11, 16, 16, DRIVE))
    sx, sz = SHUTTER_AT
    lv.add(room("House", -12, -10, 12, 2, gaps={"N": [(sx + 12, 2.6)]}))
    # The shutter's roller box above the opening: the lifted panel (2.3 .. 4.7 m) disappears into it.
    lv.add(box("ShutterBox", [sx, 3.65, sz], [2.9, 2.5, 0.3], WALL_DARK))
    lv.add(wall("LivingE", (-3, -10), (-3, 2), gaps=[(6, 1.2)]),
           wall("UtilityE", (3, -10), (3, 2), gaps=[(8, 1.2)]))
    lv.add(barrier("GarageDoorBlock", [3, 1.25, -2], [0.35, 2.5, 1.5]))
    lv.io["BoundaryLevel14"] = lv.path("GarageDoorBlock")
    # The plot: its outer walls, the wall that shuts the west strip off from the back garden, the
    # fence along the street with the gate, and the fence between the driveway and the passage.
    lv.add(wall("PlotW", (-16, -24), (-16, 16)), wall("PlotE", (16, -24), (16, 16)),
           wall("PlotS", (-16, -24), (16, -24)), wall("PlotN", (-16, 16), (16, 16), color=WALL_DARK),
           wall("WestStrip", (-16, -10), (-12, -10)))
    lv.add(wall("StreetFence", (-16, 11), (16, 11), gaps=[(FINISH_AT[0] + 16, 2.0)], height=2.0, color=WOOD))
    lv.add(wall("DriveFence", (12, 2), (12, 8.5), height=2.0, color=WOOD))

    # Furniture: sofa and cabinet in the living room, the washer and the shelf with the paint, the car
    # and the bench in the garage.
    lv.add(box("Sofa", [-8, 0.4, -9.2], [3.0, 0.8, 1.0], (0.3, 0.25, 0.35, 1)),
           box("Cabinet", [-11.4, 0.9, -3], [0.8, 1.8, 2.0], WOOD),
           box("Washer", [-2.2, 0.45, 1.3], [0.8, 0.9, 0.8], (0.85, 0.85, 0.88, 1)),
           box("Shelf", [0, 0.5, -9.4], [2.0, 1.0, 0.8], WOOD),
           box("Car", [7.5, 0.7, -6.8], [2.0, 1.4, 4.5], (0.2, 0.3, 0.5, 1)),
           box("Bench", [11.4, 0.45, -4], [0.8, 0.9, 3.0], WOOD),
           box("Tyres", [4, 0.4, -9.2], [1.2, 0.8, 1.0], (0.08, 0.08, 0.08, 1)))
    lv.add(pickup("PaintSpray", "paint", [0, 1.125, -9.4], color=(0.2, 0.6, 0.9, 1), size=(0.12, 0.25, 0.12)))
    lv.add(point_light("LivingLamp", [-8, 2.6, -5], intensity=0.9, range_=8, active=True),
           point_light("UtilityLamp", [0, 2.6, -6], color=(0.85, 0.95, 1, 1), intensity=1.0, range_=7, active=True),
           point_light("GarageLamp", [7.5, 2.6, -2], intensity=0.8, range_=8, active=True))
    lv.add(obj("CarLights", children=[
        box("Left", [6.9, 0.8, -4.54], [0.3, 0.15, 0.04], (1, 0.95, 0.8, 1), solid=False),
        box("Right", [8.1, 0.8, -4.54], [0.3, 0.15, 0.04], (1, 0.95, 0.8, 1), solid=False)]))

    # The garage's shutter, lifted by the hand row.
    lv.add(obj("ShutterFrame", [sx, 0, sz], children=[
        use("LiftingDoor", "Shutter", tag="Shutter", fields={"Shape.model": "shutter",
                                                                 "Shape.size": [2.6, 2.4, 0.08]})]))

    # Garden clutter and the back garden's shed.
    lv.add(box("Hedge", [-4, 0.6, 7], [5.0, 1.2, 1.0], (0.1, 0.25, 0.1, 1)),
           box("Bins", [3.9, 0.6, 9.9], [1.0, 1.2, 1.6], METAL),
           box("Shed", [-10, 1.2, -19], [4.0, 2.4, 3.0], WALL_DARK),
           box("Woodpile", [2, 0.5, -15], [3.0, 1.0, 1.2], WOOD))

    # -- the watcher: a sleepwalker pacing the front garden, looking west, away from the driveway --
    lv.add(obj("WatchPoints", children=[obj("North", [-9, 0, 9]), obj("South", [-9, 0, 3.5])]))
    lv.add(figure("Sleepwalker", [-9, 0, 9], (0.75, 0.75, 0.7, 1), yaw=270, components=[
        comp("BoxCollider", size=[0.5, 1.8, 0.4], center=[0, 0.9, 0], isKinematic=True),
        comp("MoveTowards", Spawns=[lv.path("WatchPoints/North"), lv.path("WatchPoints/South")], speed=0.6),
        comp("Animator", parameters=[{"name": "walk", "value": True}, {"name": "run"}])], children=[
        obj("Eyes", [0, 1.45, 0.35], components=[comp("NPCVision", FOV=70.0, detectionRange=8.0,
                                                       visibilityCheckInterval=0.2)])]))

    # -- spawn, villain, dialogue ------------------------------------------------------------------
    lv.set_spawn([-9, 0, -6], 45)
    lv.villain(VILLAIN_START, yaw=-90, revive=((-15, 0, -23), (-15, 0, -20.5)), walkSpeed=0.5, runSpeed=3.5,
               chase_Distance=6.0, attack_Distance=1.8, patrol_Radius_Minimum=4.0, patrol_Radius_max=12.0,
               patrol_for_this_time=12.0)
    lv.dialogue("The garage door is blocked from this side, and he is out in the back garden. There was a "
                "paint spray in the utility room.",
                "Got the paint. The garage is open now: lift the shutter and get out to the drive.",
                "That will sting for a moment. Run for the gate!")

    # Spawn-switch zones, one of each class: driveway and garage send him back to the far corner of
    # the back garden, the gate and the house to its west side.
    lv.add(trigger("SwitchDriveway", [7.5, 1.0, 4.5], [9.0, 2.0, 5.0], [comp("ClownsChangeSpawns")]),
           trigger("SwitchGarage", [7.5, 1.0, -4.0], [9.0, 2.0, 12.0], [comp("ClownsChangeSpawns3")]),
           trigger("SwitchGate", [7.5, 1.0, 9.0], [9.0, 2.0, 4.0], [comp("ClownsChangeSpawns1")]),
           trigger("SwitchHouse", [-4.5, 1.0, -4.0], [15.0, 2.0, 12.0], [comp("ClownsChangeSpawns2")]))

    # -- the story zone under the street lamp and the cut scene -------------------------------------
    (zx, zy, zz), zsize = ZONE
    level_music(lv)
    lv.add(box("LampPost", [zx + 2.0, 1.5, zz], [0.15, 3.0, 0.15], METAL))
    lv.add(obj("StreetLamp", [zx + 1.5, 3.0, zz], components=[
        comp("ParticleEffect", playOnAwake=True, loop=True, rate=18, lifetime=1.8, size=0.08, spread=0.6,
             color=[0.95, 0.9, 0.6, 0.8])], children=[
        obj("Bulb", components=[shape([0.3, 0.2, 0.3], (1, 0.9, 0.6, 1), emissive=1.0)]),
        point_light("Glow", [-1.0, -0.3, 0], color=(1, 0.88, 0.6, 1), intensity=1.5, range_=7, active=True),
        trigger("StoryZone", [zx - (zx + 1.5), zy - 3.0, 0], zsize, [after_zone(
            lv, light=lv.path("StreetLamp"), van=lv.path("CarLights"), point=lv.path("GatePoint"),
            cut_scene=CUT_SCENE, Level13SprayEffect=lv.path("CutScene/Spray"),
            Level13ClownSmokeEffect=lv.path("CutScene/ClownSmoke"))]),
    ]))
    # The cut scene: down the passage he comes for the drive; a cut to the lamplight as he rounds the
    # fence and strides at the view; from the side the paint hits him in the face (12.8 s in), he
    # doubles up, and the smoke rises from him (16.8 s).
    lv.add(obj("CutScene", active=False, children=spray_scene()))
    lv.add(obj("GatePoint", active=False, children=[
        finish("Finish", list(FINISH_AT)),
        point_light("GateLight", [FINISH_AT[0], 2.6, FINISH_AT[2]], color=(1, 0.82, 0.55, 1), intensity=1.4,
                    range_=7, active=True),
    ]))
