"""Level 12: the horn.

A big fenced yard at night with an old van parked along the east fence, beside the yard gate, under a
street lamp. Walking up to the lamp starts the story: the van's cab door slides open and the horn shows.
The player squeezes in through the narrow cab door and holds the horn for two minutes of counted time,
until help hears it. The horn draws the villain, but the cab door is too narrow for him, and while the
player is inside he cannot strike: he waits outside the van next to where the player stands, on the
driver's side, away from the cab door. When the count runs out the gate lights up: let go of the horn and
slip out of the cab door to the gate while he is on the far side of the van.

    z=24  +----------------------------------------------+  fence
          |                    villain                   |
          |                                  +-----+     |
          |   shed                      west |van  |door gate   finish at the gate (under the point)
          |                                  +-----+     |
          |                                     lamp/zone|
          |                                 spawn        |
    z=-22 +----------------------------------------------+
        x=-20  revive spawn                             x=20

He starts in the middle of the yard's north side, behind the van, and the player comes up to the lamp
from the south, by the east fence. The horn draws him from up to 30 m, so he must be within that when
it first sounds:
- the player is at the lamp ~4.5 s after the start and in the cab ~3 s after the cut scene; he walks
  at most 1.2 m/s x ~7.5 s = 9 m in that time, and he starts 17.7 m from the horn, so the horn always
  reaches him;
- his start is 23 m from the lamp and 19 m from the cab door, so in those few seconds he never comes
  within his chase distance (8 m) of the way to the lamp and into the van.
A spawn-switch zone covers the van and the strip between it and the fence: a strike there (honking
from the doorstep, or stepping out while he is drawn in) lets the revive move the villain to the far
corner of the yard, more than the horn's 30 m away, where he patrols again.
"""

from .common import (GRASS, METAL, WALL_DARK, WOOD, aim, box, comp, countdown_figure, cut_camera, drawn_as, finish,
                     floor, key, motion_path, obj, point_light, room, sound, text, trigger, walk_then_stand)
from .level05 import van_shell

CUT_SCENE = 6.0

VAN_AT = (15.0, 6.0)         # the van's centre; 2.2 m wide (x), 5 m long (z), nose to the north
CAB_DOOR = (1.2, 0.74)       # the front door in the van's east wall: centre (local z) and width, too narrow
                             # for the villain's navigation, wide enough for the player
HORN = (-0.45, 1.1, 1.85)    # the steering wheel's horn, local: on the driver's (west) side, so that the player
                             # honking it stands far from the cab door, and the villain waits on that far side
ZONE_AT = (17.5, 2.5)
VILLAIN_AT = (0.0, 18.0)
FINISH_AT = (18.8, 7.2)      # in front of the gate in the east fence, beside the cab door
SPAWN = (12.0, -10.0)
REVIVE_FAR = (-18.0, -20.0)


def prowler():
    """He is somewhere in the yard: beyond the van's nose, out in the dark, he prowls along the yard's north
    side; as the cab door creaks open he stops, and his head turns towards the van."""
    actor, _ = walk_then_stand("ClownInTheYard", [(13.6, 18.3), (15.0, 17.6), (16.6, 17.0)], 0.0, 1.4,
                               (0.5, 0.1, 0.1, 1))
    head = [0, 1.5, 0]
    # He stops at 2.3 s turned along his last step (east-south-east); the van lies 78 degrees round to
    # his right, the view just short of it.
    actor["children"][1].setdefault("components", []).append(motion_path(
        key(0, head), key(2.4, head), key(3.1, head, [0, 70, 0])))
    return actor


def build(lv):
    lv.mission = "Level 12: get into the old van in the yard and sound its horn until help comes."
    lv.description = "Hide in the van and hold the horn for two minutes, then slip out to the gate."
    root = lv.path

    # -- the yard ------------------------------------------------------------------------------------
    lv.add(floor("YardFloor", -20, -22, 20, 24, GRASS))
    lv.add(room("Fence", -20, -22, 20, 24, height=2.4, color=WALL_DARK))
    lv.add(box("Shed", [-10, 1.3, 0], [4.0, 2.6, 3.0], WALL_DARK),
           box("WreckedCar", [-9, 0.7, -10], [2.0, 1.4, 4.2], (0.35, 0.2, 0.15, 1)),
           box("TreeTrunk", [8, 1.5, -6], [0.8, 3.0, 0.8], (0.2, 0.15, 0.1, 1)),
           box("Crates", [12, 0.6, 2], [2.0, 1.2, 2.0], WOOD),
           box("Barrels", [-5, 0.5, 16], [1.2, 1.0, 2.4], METAL),
           box("Woodpile", [14, 0.5, -14], [3.0, 1.0, 1.2], WOOD),
           point_light("PorchLight", [-10, 2.8, -1.8], intensity=0.8, range_=7, active=True))

    # -- the van ---------------------------------------------------------------------------------------
    hx, hy, hz = HORN
    door_z, door_w = CAB_DOOR
    lv.add(van_shell("Van", VAN_AT, east_gap=CAB_DOOR, color=(0.55, 0.6, 0.55, 1), children=[
        box("Dashboard", [0, 0.45, 2.15], [2.0, 0.9, 0.5], (0.15, 0.15, 0.15, 1)),
        box("Toolbox", [0.3, 0.25, -1.6], [0.7, 0.5, 0.6], (0.6, 0.15, 0.1, 1)),
        # The cab door: shut until the cut scene, then slid forward along the van's side.
        box("FrontDoorShut", [1.05, 1.05, door_z], [0.1, 2.1, door_w], (0.45, 0.5, 0.45, 1)),
        box("FrontDoorOpen", [1.13, 1.05, door_z + door_w], [0.04, 2.1, door_w], (0.45, 0.5, 0.45, 1),
            active=False),
        drawn_as(box("HornRod", [hx, hy, hz], [0.4, 0.4, 0.06], (0.85, 0.75, 0.2, 1), tag="Horn", active=False),
                 "horn"),
        sound("HornSound", "horn", pos=[hx, hy, hz], loop=True, active=False),
        trigger("Hideout", [0, 1.05, 0], [1.9, 2.0, 4.7], [comp("CheckPlayerInVan")]),
        point_light("CabLight", [0, 2.0, 1.0], color=(1, 0.85, 0.6, 1), intensity=0.5, range_=3, active=True),
    ]))
    lv.io["HornMusic"] = root("Van/HornSound")

    # The spawn-switch zone over the van and round it: a strike here sends the villain to the far corner.
    lv.add(trigger("VanSurroundings", [VAN_AT[0] + 1.0, 1.0, VAN_AT[1]], [8.0, 2.0, 10.0],
                   [comp("ClownsChangeSpawns")]))

    # -- the countdown and the gate ------------------------------------------------------------------
    lv.add(obj("GatePoint", active=False, children=[
        finish("Finish", [FINISH_AT[0], 1.0, FINISH_AT[1]], size=(2.2, 2, 2.2)),
        point_light("GateLight", [FINISH_AT[0], 2.5, FINISH_AT[1]], color=(1, 0.82, 0.55, 1), intensity=1.5,
                    range_=8, active=True),
        box("Gate", [19.9, 1.0, FINISH_AT[1]], [0.1, 2.0, 2.2], (0.3, 0.8, 0.4, 1), solid=False),
    ]))
    lv.add(obj("Countdown", active=False, components=[comp(
        "Timers", Timess=root("Countdown/Timess"), Level12SpecificPoint=root("GatePoint"))], children=[
        countdown_figure()]))

    # -- spawn, villain, dialogue --------------------------------------------------------------------
    lv.set_spawn([SPAWN[0], 0, SPAWN[1]], 0)
    lv.villain((VILLAIN_AT[0], 0, VILLAIN_AT[1]), revive=((REVIVE_FAR[0], 0, REVIVE_FAR[1]), (18, 0, -20)),
               yaw=90, horn_sound=root("Van/HornSound"), walkSpeed=1.2, runSpeed=3.4, chase_Distance=8.0,
               attack_Distance=1.8, patrol_Radius_Minimum=10.0, patrol_Radius_max=25.0, patrol_for_this_time=10.0)
    lv.dialogue("He is somewhere in the yard. The old van under the street lamp is your only hope: get to it.",
                "The van's door is open. Squeeze into the cab and hold the horn until help hears it. He will "
                "come, but he cannot get at you while you stay inside.",
                "Someone heard you: the gate beside the van is open! Let go of the horn and slip out of the cab "
                "door to the gate while he is on the other side of the van.")

    # -- the story zone and the cut scene ------------------------------------------------------------
    lv.add(obj("LevelMusic", components=[comp("AudioSource", clip="dread", loop=True, playOnAwake=True,
                                              volume=0.6)]))
    zx, zz = ZONE_AT
    lv.add(obj("StreetLamp", [zx, 0, zz], components=[
        comp("ParticleEffect", playOnAwake=True, loop=True, rate=14, lifetime=2.0, size=0.08, spread=0.6,
             color=[0.95, 0.9, 0.6, 0.6])], children=[
        box("Post", [2.3, 1.6, -1.6], [0.15, 3.2, 0.15], METAL),
        point_light("Lamp", [2.0, 3.1, -1.3], color=(1, 0.85, 0.55, 1), intensity=1.3, range_=9, active=True),
        trigger("StoryZone", [0, 1.0, 0], [2.0, 2.0, 2.4], [comp(
            "triggerEnterning", cutscene=root("CutScene"), Player="Player", PlayerInput="PlayerInput",
            IsAfterCutSceneLevel=True, Clown=root("Villain"), FadeIn="Canvas/Fade", Van=root("Van"),
            SpecificLightLevel10=root("StreetLamp"), waitforCompleteScene=CUT_SCENE,
            Level12VanFrontDoor1=root("Van/FrontDoorShut"), Level12VanFrontDoor2=root("Van/FrontDoorOpen"),
            Level12Timer=root("Countdown"), HornRod=root("Van/HornRod"),
            PickupButton="Canvas/Prompts/PickupButton", Music=root("LevelMusic"))]),
    ]))
    # The cut scene: the van under the lamp, its cab door sliding open by itself.
    shown = van_shell("ShownVan", VAN_AT, east_gap=CAB_DOOR, solid=False, color=(0.55, 0.6, 0.55, 1), children=[
        box("Door", [1.05, 1.05, door_z], [0.1, 2.1, door_w], (0.45, 0.5, 0.45, 1), solid=False),
        drawn_as(box("Horn", [hx, hy, hz], [0.4, 0.4, 0.06], (0.85, 0.75, 0.2, 1), solid=False), "horn"),
    ])
    shown["components"] = [comp("Animator", clips=[{"name": "DoorSlides", "length": 3.0, "tracks": [
        {"target": "./Door", "property": "Position", "from": [1.05, 1.05, door_z],
         "to": [1.13, 1.05, door_z + door_w]}]}])]
    # The camera: from under the lamp it creeps up on the cab door as the door slides, while beyond the
    # van's nose he prowls in the dark and stops to look; a cut to the doorway, looking in at the horn on
    # the steering wheel.
    vx, vz = VAN_AT
    door, horn = [vx + 1.1, 1.2, vz + door_z], [vx + hx, hy, vz + hz]
    shots = [key(0, [19.2, 2.0, 1.4], aim([19.2, 2.0, 1.4], door)),
             key(3.4, [18.3, 1.7, 4.6], aim([18.3, 1.7, 4.6], door)),
             key(3.5, [17.0, 1.5, 7.0], aim([17.0, 1.5, 7.0], horn), cut=True),
             key(CUT_SCENE, [16.45, 1.4, 7.2], aim([16.45, 1.4, 7.2], horn))]
    lv.add(obj("CutScene", active=False, children=[
        cut_camera(shots),
        shown,
        prowler(),
        point_light("CabGlow", [vx - 0.2, 2.0, vz + 1.6], color=(1, 0.85, 0.6, 1), intensity=0.9, range_=3,
                    active=True),
        sound("Creak", "door_open", loop=False, active=True),
    ]))
