"""Level 7: the boarded back door.

A one-storey house in the south (bedroom with the spawn, kitchen, workshop, a hall along them) and a
back yard in the north with the shed where the girl is caged. The back door at the west end of the
hall is boarded up (`BoundaryLevel8`); the drill on the workshop bench takes the boards off. In
the yard a beacon marks the story zone at the shed door: walking into it plays the rescue, then the
yard gate in the north lights up as the finish.

    z=24  +--------[gate]------+-------------------+  the finish in front of the gate
          | [shed]             |                   |
          | [girl] zone        f    his yard       |  f: a fence, with a gap in one loose board
          |                    f          villain  |
    z=0   +--[boards]----------+-------------------+  back door at x=-10
          |                   hall                 |
    z=-6  +--door----------+----door---+-----door--+
          | bedroom/spawn  |  kitchen  | workshop  |  drill on the bench
    z=-16 +----------------+-----------+-----------+
        x=-16             -5     x=4   5           16

The villain prowls his own yard east of the fence. The fence has no gate, only a gap where a board
is missing, wide enough for a person to squeeze through and too narrow for him, so he never comes
over to the west side of the yard, where the back door, the shed and the gate are. The way from the
back door to the shed and on to the gate keeps farther from the fence than his chase distance: a
player who keeps to it is never noticed, while one who squeezes into his yard is run down there.
The house has no door into his yard. The zone sits under the beacon (`SpecificLightLevel10`),
which the end of the rescue hides, so the player who is handed back inside it is not taken in again.
"""

from functools import partial

from .common import (FLOOR, GRASS, METAL, WALL_DARK, WOOD, after_zone, along, barrier, beacon, box, cut_camera,
                     finish, floor, lamp_bulb, level_music, marker, obj, particles, person, pickup, point_light,
                     room, sound, tracking_keys, walk_then_stand, wall)

# The people of this level, with their skin tone.
figure = partial(person, head=(0.85, 0.72, 0.6, 1))

CUT_SCENE = 8.0  # seconds of the rescue

ZONE = (-6.0, 18.0)
SHED = (-15.0, 14.0, -9.0, 22.0)
GIRL = (-12.5, 18.0)
FINISH_AT = (-3.5, 22.6)
FENCE_X = 4.0  # the fence between the west yard and his
FENCE_GAP = (1.5, 0.72)  # the missing board: centre z and width; a person fits, his navigation does not


def rescue():
    """The rescue's rig (8 s): the open cage, the girl walking out of it and the shed, the camera."""
    gx, gz = GIRL
    bars = (0.3, 0.3, 0.32, 0.6)
    cage = obj("OpenCage", [gx, 0, gz], children=[
        box("Back", [-0.7, 1.0, 0], [0.08, 2.0, 1.4], bars, solid=False),
        box("Left", [0, 1.0, -0.7], [1.4, 2.0, 0.08], bars, solid=False),
        box("Right", [0, 1.0, 0.7], [1.4, 2.0, 0.08], bars, solid=False),
        box("Roof", [0, 2.02, 0], [1.4, 0.06, 1.4], bars, solid=False),
        # The door of its east side, swung out against the shed's wall.
        box("DoorOpen", [0.75, 1.0, 1.2], [0.08, 2.0, 1.0], bars, solid=False)])
    # She waits a moment, then out of the cage, through the shed door and off towards the gate.
    girl, steps = walk_then_stand("FreedGirl", [(gx, gz), (-10.8, 18.0), (-9.0, 18.0), (-7.0, 19.2), (-4.4, 21.4)],
                                  0.5, 1.25, (0.8, 0.75, 0.3, 1), walk="Walk", rim=False)
    on_her = lambda t: along(steps, t)  # noqa: E731
    shots = [
        # From the shed's doorway: the open cage, and she comes towards the view.
        *tracking_keys([-10.0, 1.6, 15.2], [-9.8, 1.6, 15.5], 0.0, 3.3, on_her, height=1.1, step=1.1),
        # From the yard: she comes out of the shed and hurries for the gate; the view turns after her.
        *tracking_keys([-5.2, 1.7, 15.6], [-4.6, 1.7, 16.6], 3.4, CUT_SCENE, on_her, height=1.0, step=1.15),
    ]
    return [
        cut_camera(shots),
        point_light("ShedLight", [-11.0, 2.5, 16.5], color=(0.9, 0.75, 0.55, 1), intensity=1.3, range_=6,
                    active=True),
        cage,
        girl,
        sound("Creak", "door_open", loop=False, active=True),
    ]


def build(lv):
    lv.mission = ("Level 7: the back door is boarded up. Find the drill in the workshop, take the boards off "
                  "and free the girl in the shed.")

    # -- ground, house and yard ----------------------------------------------------------------------
    lv.add(floor("HouseFloor", -16, -16, 16, 0, FLOOR),
           floor("YardFloor", -16, 0, 16, 24, GRASS))
    lv.add(room("House", -16, -16, 16, 0, gaps={"N": [(6, 1.2)]}))
    lv.add(wall("YardW", (-16, 0), (-16, 24)), wall("YardE", (16, 0), (16, 24)), wall("YardN", (-16, 24), (16, 24)))
    lv.add(wall("Hall", (-16, -6), (16, -6), gaps=[(5.5, 1.2), (16, 1.2), (26.5, 1.2)]),
           wall("BedroomE", (-5, -16), (-5, -6)), wall("WorkshopW", (5, -16), (5, -6)))
    lv.add(barrier("BackDoorBoards", [-10, 1.5, 0], [1.5, 3.0, 0.3]))
    lv.io["BoundaryLevel8"] = lv.path("BackDoorBoards")

    # Furniture: a bed, the kitchen table, the workshop bench with the drill, a cupboard in the hall.
    lv.add(box("Bed", [-13.5, 0.3, -14.5], [2.0, 0.6, 2.4], (0.35, 0.3, 0.4, 1)),
           box("Wardrobe", [-6.0, 1.0, -15.3], [1.6, 2.0, 1.0], WOOD),
           box("KitchenTable", [0, 0.4, -11.5], [2.0, 0.8, 1.2], WOOD),
           box("Stove", [-3.8, 0.45, -15.4], [1.2, 0.9, 0.8], METAL),
           box("Workbench", [11, 0.45, -15.2], [3.0, 0.9, 1.2], WOOD),
           box("Shelf", [15.4, 1.0, -10], [0.8, 2.0, 3.0], WOOD),
           box("Cupboard", [14.6, 1.0, -3], [1.2, 2.0, 2.0], WOOD))
    lv.add(pickup("Drill", "Drill", [11, 1.0, -15.0], color=(0.9, 0.55, 0.1, 1), size=(0.35, 0.2, 0.25)))
    lv.add(point_light("BedroomLamp", [-10.5, 2.6, -11], intensity=1.0, range_=8, active=True),
           point_light("WorkshopLamp", [11, 2.6, -13], color=(0.8, 0.9, 1.0, 1), intensity=1.2, range_=8,
                       active=True),
           point_light("HallLamp", [0, 2.6, -3], intensity=0.8, range_=12, active=True),
           point_light("YardLamp", [15.7, 2.6, FENCE_GAP[0]], color=(1, 0.7, 0.45, 1), intensity=0.9, range_=10,
                       active=True, children=[lamp_bulb((1, 0.7, 0.45, 1))]))

    # The shed with the caged girl, its door facing the zone; yard clutter.
    x0, z0, x1, z1 = SHED
    lv.add(room("Shed", x0, z0, x1, z1, gaps={"E": [(4, 1.4)]}, color=WALL_DARK))
    lv.add(obj("GirlCage", [GIRL[0], 0, GIRL[1]], children=[
        box("Bars", [0, 1.0, 0], [1.4, 2.0, 1.4], (0.3, 0.3, 0.32, 0.6)),
        figure("Girl", [0, 0, 0], (0.8, 0.75, 0.3, 1)),
    ]))
    lv.add(box("Woodpile", [-3, 0.5, 8], [3.0, 1.0, 1.2], WOOD),
           box("Barrel", [8, 0.5, 5], [1.0, 1.0, 1.0], METAL),
           box("Trough", [9, 0.4, 17], [1.0, 0.8, 3.0], METAL),
           box("Gate", [FINISH_AT[0], 1.0, 23.85], [2.2, 2.0, 0.1], WOOD))
    # His yard's fence, from the house to the north wall, with the one loose board.
    lv.add(wall("YardFence", (FENCE_X, 0), (FENCE_X, 24), gaps=[FENCE_GAP], height=2.2, color=WOOD))

    # -- spawn, villain, dialogue, hints -------------------------------------------------------------
    lv.set_spawn([-10.5, 0, -12], 0)
    lv.villain((11, 0, 14), revive=((12, 0, 4), (13, 0, 20)), walkSpeed=0.7, runSpeed=3.6, chase_Distance=6.0,
               attack_Distance=1.8, patrol_Radius_Minimum=8.0, patrol_Radius_max=20.0, patrol_for_this_time=12.0)
    lv.dialogue("He boarded up the back door and locked her in the shed. There must be a drill in the workshop.",
                "Got the drill. The boards on the back door come off now: get to the shed.",
                "She is out and running. Get to the yard gate before he sees you!")
    lv.hints([
        [(-10.5, -9), (-10.5, -6), (-7, -3), (-1, -3), (5, -3), (10.5, -6), (11, -9.5), (11, -13)],
        [(10.5, -9), (9, -3.5), (2, -3), (-5, -3), (-10, -1.2), (-10, 1.5), (-9, 6), (-7.5, 12), (-6.5, 15.5)],
        [(-5.3, 19.6), (-4.4, 21.0), (-3.7, 22.2)],
    ])

    # -- the story zone and the rescue ---------------------------------------------------------------
    level_music(lv)
    lv.add(marker("VanPlaceholder", [0, 0, 0]))
    beacon(lv, ZONE, after_zone(lv, light=lv.path("Beacon"), van=lv.path("VanPlaceholder"), point=lv.path("ExitPoint"),
                                cut_scene=CUT_SCENE, GirlCageLevel10=lv.path("GirlCage")))
    # The rescue: in the shed, her cage door swung open, she gets up and comes out past the view; a cut
    # to the yard, where the view follows her from the shed door towards the gate.
    lv.add(obj("CutScene", active=False, children=rescue()))
    lv.add(obj("ExitPoint", active=False, children=[
        finish("Finish", [FINISH_AT[0], 1.0, FINISH_AT[1]]),
        point_light("GateLight", [FINISH_AT[0], 2.5, FINISH_AT[1] - 0.5], color=(1, 0.82, 0.55, 1), intensity=1.4,
                    range_=7, active=True),
        particles("GateGlow", [FINISH_AT[0], 0.2, FINISH_AT[1]], color=(1.0, 0.85, 0.55, 0.35), rate=16, additive=True),
    ]))
