"""Level 4: the light switch and the bedroom window.

A sealed house (every outer door locked) in a fenced yard. The player starts in the north-west room;
the light switch in the hall turns on the yard lamp, under which the finish lies; the only way out is
the window in the south-west bedroom. He prowls the house from the living room (east) and cannot leave
it, so once out of the window the player only has to get away from the wall.

    z 12 +---------+----[s]--+------------------+   [s] the light switch
         |  spawn  |         |                  |
    z 5  +---------+  hall   |   living room    |
         | bedroom |         |       V          |
    z -2 +---[w]---+---------+------------------+   [w] the window
         |    |  climb-out                       |
         |   [F] under the yard lamp   yard      |
    z-16 +---------------------------------------+
        x -12    x -4      x 3                 x 12

The climb-out is the player rig's one "OutofWindow" clip: it carries the rig from just inside this
window to the yard just outside it, so it fits this window only.
"""

from .common import (GRASS, WALL, WALL_DARK, WOOD, box, finish, floor, hint_trail, lamp_bulb, obj, point_light, room,
                     use, wall)

SPAWN = (-8.0, 0.0, 9.0)
VILLAIN = (9.0, 0.0, 2.0)
WINDOW = (-8.0, -2.0)      # the opening's centre on the bedroom's south wall (x, z)
SILL, OPENING = 0.8, 1.0   # metres: sill height, opening width and height
CLIMB_FROM = [-8.0, 0.0, -1.3]
CLIMB_TO = [-8.0, 0.0, -3.0]
SWITCH = (0.0, 1.3, 11.88)  # on the hall's north wall
YARD_LAMP = (-8.0, 3.0, -10.0)


def window(lv):
    x, z = WINDOW
    # The wall under the sill and over the opening; the wall beside it comes from the house's south wall.
    lv.add(box("Sill", [x, SILL / 2, z], [OPENING, SILL, 0.2], WALL))
    top = SILL + OPENING
    lv.add(box("Lintel", [x, (top + 3.0) / 2, z], [OPENING, 3.0 - top, 0.2], WALL))
    # The sash slides up against the inside face of the wall.
    lv.add(obj("WindowFrame", [x, SILL, z + 0.13], children=[use("SlidingWindow", "Sash")]))
    # The way out, shown once the sash is up: the scanner finds it in the opening.
    lv.add(obj("WindowGap", [x, SILL + OPENING / 2, z], tag="OutofWindow", active=False,
               components=[{"type": "BoxCollider", "fields": {"size": [0.9, 0.9, 0.1]}}]))
    lv.io["DetectOutofWindowCollider"] = lv.path("WindowGap")
    lv.rig_clips.append({"name": "ClimbOut", "param": "OutofWindow", "length": 1.5, "tracks": [
        {"target": ".", "property": "Position", "from": CLIMB_FROM, "to": CLIMB_TO},
        {"target": ".", "property": "Rotation", "from": [0, 180, 0], "to": [0, 180, 0]}]})


def build(lv):
    lv.mission = "Find the light switch in the hall, then get out through the bedroom window."
    lv.description = "Every door is locked. Light up the yard from the hall, then climb out of a window."

    # -- ground, yard fence, the sealed house ----------------------------------------------------------
    lv.add(floor("Ground", -14, -16, 14, 14, GRASS))
    lv.add(box("HouseFloor", [0, 0.005, 5], [24, 0.01, 14], [0.25, 0.2, 0.16, 1], solid=False))
    lv.add(room("Fence", -14, -16, 14, 14, height=2.2, color=WALL_DARK))
    lv.add(room("House", -12, -2, 12, 12, gaps={"S": [(WINDOW[0] + 12, OPENING)]}))
    lv.add(wall("WestRooms", (-12, 5), (-4, 5)))
    lv.add(wall("HallWest", (-4, -2), (-4, 12), gaps=[(4.0, 1.2), (10.5, 1.2)]))
    lv.add(wall("HallEast", (3, -2), (3, 12), gaps=[(7.0, 1.4)]))
    # The front door is locked for good: a leaf painted on the wall, nothing to open.
    lv.add(box("LockedFrontDoor", [0, 1.05, -1.86], [0.95, 2.1, 0.06], [0.3, 0.2, 0.14, 1], solid=False))
    window(lv)

    # -- north-west room: the player starts here -------------------------------------------------------
    lv.set_spawn(list(SPAWN), 90)
    lv.add(box("Bathtub", [-10.8, 0.3, 10.6], [2.0, 0.6, 1.2], [0.8, 0.8, 0.82, 1]))
    lv.add(box("Cabinet", [-11.6, 0.5, 6.4], [0.6, 1.0, 1.2], WOOD))
    lv.add(point_light("RoomLamp", [-8, 2.6, 9], intensity=0.6, range_=7, active=True))

    # -- hall: the light switch --------------------------------------------------------------------
    sx, sy, sz = SWITCH
    lv.add(use("LightSwitch", "SwitchOnOff", [sx, sy, sz]))
    lv.add(box("Shoes", [2.4, 0.2, 0.0], [0.8, 0.4, 1.6], WOOD))
    lv.add(point_light("HallLamp", [-0.5, 2.6, 6], intensity=0.5, range_=8, active=True))

    # -- bedroom: the window ---------------------------------------------------------------------------
    lv.add(box("Bed", [-10.6, 0.3, 2.6], [2.0, 0.6, 2.2], [0.35, 0.3, 0.4, 1]))
    lv.add(box("Dresser", [-5.0, 0.5, 4.4], [1.4, 1.0, 0.6], WOOD))
    lv.add(point_light("BedroomLamp", [-8, 2.6, 2], color=(0.8, 0.85, 1.0, 1), intensity=0.4, range_=6,
                       active=True))

    # -- living room: where he starts -------------------------------------------------------------------
    lv.add(box("Sofa", [8.0, 0.4, 8.5], [3.0, 0.8, 1.0], [0.35, 0.2, 0.22, 1]))
    lv.add(box("Table", [7.0, 0.4, 3.5], [1.6, 0.8, 1.0], WOOD))
    lv.add(box("Fireplace", [11.6, 0.8, 4.0], [0.6, 1.6, 2.0], [0.25, 0.22, 0.2, 1]))
    lv.add(point_light("LivingLamp", [7, 2.6, 5], color=(1.0, 0.55, 0.35, 1), intensity=0.6, range_=9,
                       active=True))

    # -- the yard: the finish under the lamp the switch turns on -----------------------------------------
    lx, ly, lz = YARD_LAMP
    lv.add(point_light("YardLamp", [lx, ly, lz], color=(1.0, 0.95, 0.7, 1), intensity=2.0, range_=10,
                       children=[lamp_bulb((1.0, 0.95, 0.7, 1), 0.25),
                                 finish("Finish", [0, 1 - ly, -2.0], size=(3, 2, 3))]))
    lv.io["Level5Light"] = lv.path("YardLamp")
    lv.add(box("LampPost", [lx + 1.2, 1.5, lz], [0.12, 3.0, 0.12], [0.15, 0.15, 0.15, 1]))
    lv.add(box("Hedge", [4, 0.6, -9], [10, 1.2, 1.0], [0.1, 0.25, 0.1, 1]))

    lv.dialogue("He has locked every door of the house. Find the light switch in the hall: "
                "with the yard lit you will see the way out.",
                "The yard lamp is on. The bedroom window opens onto the yard: climb out and run to the lamp.")
    # Stage 0: from the spawn to the switch. Stage 1: to the bedroom window, out, and to the lamp.
    lv.hints([hint_trail((-7, 9), (-4, 8.5), (0, 11)),
              hint_trail((0, 11), (-2, 6), (-2, 2), (-4, 2), (-8, -0.9), (-8, -3.2), (-8, -12))])

    lv.villain(VILLAIN, revive=((9, 0, 10), (9, 0, -0.5)), yaw=-90, walkSpeed=0.6, runSpeed=4.0,
               chase_Distance=6.0, attack_Distance=1.8, patrol_Radius_Minimum=4.0, patrol_Radius_max=14.0,
               patrol_for_this_time=10.0)
