"""Level 5: the van in the garage.

A fenced yard with the house in the north-west and the garage beside it. The garage's lifting door faces
the yard; inside stands the van, and the only other way into the garage is the door from the house,
where the villain prowls. Opening the garage door and stepping in starts the story: the van's engine
turns over, the player is put in the back of the van (with its side door open), and the villain comes
for him from the house. The radio in the van plays dance music: the clown in the garage dances, the
villain stands still, and the countdown runs. After two minutes the music stops, the villain gives
chase (slowly), and the yard gate in the south-east lights up as the way out.

    z=18  +----------------+------------------------------+  fence
          |   house        |  garage       clown          |
          |     villain   door   [ van ]  side door->     |
    z=4   +----------------+--[GarageDoor]---+            |
          |                     zone           car        |
          |  spawn          tree                          |
          |                                          gate |  finish (under the gate point)
    z=-16 +-----------------------------------------------+
        x=-16            x=-2      x=4        x=10        16

The story zone sits under the garage beacon (`SpecificLightLevel10`), which the end of the cut scene
hides; the player is moved into the van anyway, out of the zone.
"""

from .common import (FLOOR, GRASS, METAL, PROP_SIZE, VILLAIN_SUIT, WALL, WALL_DARK, WOOD, aim, box, comp,
                     countdown_figure, cut_camera, drawn_as, figure_of, finish, floor, hint_trail, key, marker,
                     motion_path, obj, person, point_light, prop, room, shape, sound, text, trigger, use, walk_keys,
                     wall)

CUT_SCENE = 6.0  # seconds of the van's engine turning over

GARAGE = (-2.0, 4.0, 10.0, 16.0)
GARAGE_DOOR_X = 4.0
VAN_AT = (4.0, 10.5)        # the van's centre; it is 2.2 m wide (x) and 5 m long (z)
VAN_SIZE = (2.2, 5.0, 2.3)  # width, length, height
SIDE_DOOR = (-0.5, 1.2)     # Van1's side door in its east wall: centre (local z) and width
SEAT = (0.0, -0.5)          # where the cut scene leaves the player (local x, z)
RADIO = (-0.75, 1.0, 0.5)   # the radio ("MusicHorn"), local
ZONE_AT = (4.0, 5.3)
VILLAIN_AT = (-9.0, 11.0)
FINISH_AT = (13.0, -13.0)
SPAWN = (-10.0, -12.0)


def van_shell(name, center, *, size=VAN_SIZE, east_gap=None, solid=True, color=(0.78, 0.78, 0.74, 1),
              spin_wheels=False, active=True, children=()):
    """A van as a hollow box standing on the ground, its nose to the north (+z): four walls, a roof and
    four wheels, in the object's own coordinates. `east_gap` = (centre z, width) of a door gap in the
    east wall. With `spin_wheels` the wheels turn (`WheelMover`, about their own axle)."""
    width, length, height = size
    hx, hz = width / 2 - 0.05, length / 2 - 0.05
    wall_h = height - 0.1

    def side(name_, a, b, gaps=()):
        segments = wall(name_, a, b, gaps=gaps, height=wall_h, thickness=0.1, color=color, material="painted_metal")
        if not solid:  # a prop for a cut scene: shapes only, nothing to walk into or build the mesh from
            for seg in segments:
                seg["components"] = [c for c in seg["components"] if c["type"] != "BoxCollider"]
        return segments

    gaps = [(east_gap[0] + length / 2, east_gap[1])] if east_gap else ()
    parts = [*side("WallW", (-hx, -length / 2), (-hx, length / 2)),
             *side("WallE", (hx, -length / 2), (hx, length / 2), gaps),
             *side("WallS", (-width / 2, -hz), (width / 2, -hz)),
             *side("WallN", (-width / 2, hz), (width / 2, hz)),
             box("Roof", [0, height - 0.05, 0], [width, 0.1, length], color, solid=solid, material="painted_metal"),
             box("Windscreen", [0, 1.6, length / 2 + 0.01], [width - 0.3, 0.7, 0.02], (0.2, 0.3, 0.4, 0.7),
                 solid=False),
             *[box(f"Stripe{i}", [sx * (width / 2 + 0.006), 1.0, 0], [0.01, 0.25, length - 0.6],
                   (0.7, 0.15, 0.1, 1), solid=False) for i, sx in enumerate((-1, 1))]]
    # Each wheel is a cylinder laid on its side, its own y axis the axle; the hub plate shows it turning.
    for i, (wx, wz) in enumerate([(-1, -1), (1, -1), (-1, 1), (1, 1)]):
        wheel = [comp("WheelMover", turnSpeed=6.0, Y=True)] if spin_wheels else []
        parts.append(obj(f"Wheel{i}", [wx * (width / 2 + 0.13), 0.38, wz * (length / 2 - 0.9)], rotation=[0, 0, 90],
                         components=[*wheel, prop("wheel", size=[0.76, 0.24, 0.76])],
                         children=[obj("Hub", [0.2, 0, 0], components=[shape([0.18, 0.26, 0.12], METAL)])]))
    return obj(name, [center[0], 0, center[1]], active=active, children=[*parts, *children])


def figure(name, pos, color, *, yaw=0.0, components=()):
    """The dancer: an articulated figure without a collider, on a Body the dance sways, with an arm
    object the run clip swings."""
    return obj(name, pos, rotation=[0, yaw, 0] if yaw else None, components=components, children=[
        obj("Body", components=[figure_of("Dancer", color)], children=[
            obj("Arm", [0.42, 1.3, 0], children=[obj("Hand", [0, -0.35, 0])]),
        ])])


def build(lv):
    lv.mission = "Level 5: the van in the garage is your hideout. Open the garage door and get in."
    lv.description = "Open the garage, hide in the van, keep the radio playing for two minutes, then run for the gate."
    root = lv.path

    # -- yard, house and garage ----------------------------------------------------------------------
    lv.add(floor("YardFloor", -16, -16, 16, 18, GRASS),
           box("GarageSlab", [(GARAGE[0] + GARAGE[2]) / 2, 0.005, (GARAGE[1] + GARAGE[3]) / 2],
               [GARAGE[2] - GARAGE[0], 0.01, GARAGE[3] - GARAGE[1]], FLOOR, solid=False),
           box("HouseSlab", [-9, 0.005, 11], [14, 0.01, 14], FLOOR, solid=False))
    lv.add(room("Fence", -16, -16, 16, 18, height=2.4, color=WALL_DARK))
    gx0, gz0, gx1, gz1 = GARAGE
    lv.add(wall("GarageS", (gx0, gz0), (gx1, gz0), gaps=[(GARAGE_DOOR_X - gx0, 2.6)]),
           wall("GarageE", (gx1, gz0), (gx1, gz1)),
           wall("GarageN", (gx0, gz1), (gx1, gz1)),
           # The house door into the garage: the villain's way in.
           wall("GarageW", (gx0, gz0), (gx0, 18), gaps=[(9.5, 1.0)]),
           wall("HouseS", (-16, gz0), (gx0, gz0), color=WALL))
    lv.add(obj("GarageDoorFrame", [GARAGE_DOOR_X, 0, gz0], children=[use("LiftingDoor", "GarageDoor")]))

    # Inside the house: a table, a sofa, a half wall to walk round.
    lv.add(box("HouseTable", [-11, 0.4, 8], [1.6, 0.8, 1.0], WOOD),
           box("HouseSofa", [-6, 0.4, 15.5], [2.6, 0.8, 0.9], (0.3, 0.2, 0.3, 1)),
           wall("HouseWall", (-16, 11), (-9.5, 11), height=2.6),
           point_light("HouseLamp", [-9, 2.6, 12], color=(1, 0.6, 0.4, 1), intensity=0.8, range_=9, active=True))
    # In the garage: a workbench and shelves along the walls.
    lv.add(box("Workbench", [-1.3, 0.45, 8.0], [1.0, 0.9, 3.0], WOOD),
           box("GarageShelf", [9.4, 1.0, 15.2], [1.0, 2.0, 1.2], WOOD),
           point_light("GarageLamp", [4, 2.7, 12], color=(0.9, 0.9, 0.7, 1), intensity=0.9, range_=9, active=True))
    # In the yard: a tree, a parked car, a woodpile, the porch light over the garage door.
    lv.add(box("TreeTrunk", [-4, 1.5, -4], [0.7, 3.0, 0.7], (0.2, 0.15, 0.1, 1)),
           box("Car", [8, 0.7, -4], [2.0, 1.4, 4.2], (0.2, 0.25, 0.35, 1)),
           box("Woodpile", [-11, 0.5, -2], [3.0, 1.0, 1.2], WOOD),
           box("Bins", [13.5, 0.6, 2], [1.2, 1.2, 2.0], METAL),
           point_light("PorchLight", [GARAGE_DOOR_X, 2.8, 3.4], intensity=1.0, range_=8, active=True))

    # -- the van, before and after the cut scene -----------------------------------------------------
    vx, vz = VAN_AT
    lv.add(van_shell("Van", VAN_AT))
    rx, ry, rz = RADIO
    lv.add(van_shell("Van1", VAN_AT, east_gap=SIDE_DOOR, active=False, children=[
        marker("SeatPoint", [SEAT[0], 0, SEAT[1]]),
        box("RadioShelf", [rx - 0.05, 0.45, rz], [0.3, 0.9, 1.0], WOOD),
        drawn_as(box("Radio", [rx, ry, rz], [0.3, 0.2, 0.45], (0.15, 0.15, 0.18, 1), tag="MusicHorn", children=[
            # The lit dial on the radio's face (+x; the model stands on the box's bottom).
            obj("Dial", [0.06, 0.0, -0.09], components=[shape([0.01, 0.04, 0.1], (0.95, 0.6, 0.2, 1),
                                                              emissive=0.9, material="glass")])]),
                 "radio", yaw=90, offset=[0, PROP_SIZE["radio"][1] / 2 - 0.1, 0]),
        sound("DanceMusic", "dance_music", pos=[rx, ry, rz], loop=True, active=False),
        trigger("Hideout", [0, 1.1, 0], [1.9, 2.0, 4.7], [comp("CheckPlayerInVan")]),
        point_light("VanLight", [0, 2.0, 0], color=(1, 0.85, 0.6, 1), intensity=0.6, range_=4, active=True),
    ]))
    lv.io["DanceMusic"] = root("Van1/DanceMusic")

    # The clown that dances to the radio: a figure of its own in the garage, facing the van.
    sway = {"target": "./Body", "property": "Rotation", "from": [0, -25, -8], "to": [0, 25, 8]}
    flail = {"target": "./Body/Arm", "property": "Rotation", "from": [-120, 0, 0], "to": [40, 0, 0]}
    lv.add(figure("Clown", [7.8, 0, 12.0], (0.2, 0.5, 0.2, 1), yaw=-90, components=[
        comp("Animator", parameters=[{"name": "Dance"}, {"name": "run"}], clips=[
            {"name": "Dance", "param": "Dance", "loop": True, "length": 0.8, "tracks": [sway]},
            {"name": "Run", "param": "run", "loop": True, "length": 0.4, "tracks": [flail]},
            {"name": "Idle", "loop": True, "length": 2.0}])]))
    lv.io["ClownLevel5"] = root("Clown")

    # -- the countdown and the gate ------------------------------------------------------------------
    lv.add(obj("GatePoint", active=False, children=[
        finish("Finish", [FINISH_AT[0], 1.0, FINISH_AT[1]], size=(2.4, 2, 2.4)),
        point_light("GateLight", [FINISH_AT[0], 2.5, FINISH_AT[1]], color=(1, 0.82, 0.55, 1), intensity=1.5,
                    range_=8, active=True),
        box("Gate", [15.9, 1.0, FINISH_AT[1]], [0.1, 2.0, 2.0], (0.3, 0.5, 0.35, 1), solid=False,
            material="painted_metal"),
    ]))
    lv.add(sound("ChaseMusic", "dread", loop=True, active=False))
    lv.add(obj("Countdown", active=False, components=[comp(
        "Timers", Timess=root("Countdown/Timess"), Level5SpecificPoint=root("GatePoint"), Clown=root("Clown"),
        DanceMusic=root("Van1/DanceMusic"), GameMusic=root("ChaseMusic"))], children=[
        countdown_figure()]))

    # -- spawn, villain, dialogue, hints -------------------------------------------------------------
    lv.set_spawn([SPAWN[0], 0, SPAWN[1]], 45)
    lv.villain((VILLAIN_AT[0], 0, VILLAIN_AT[1]), revive=((-12, 0, 15), (-5, 0, 6)), yaw=90,
               walkSpeed=1.0, runSpeed=3.4, chase_Distance=8.0, attack_Distance=1.8,
               patrol_Radius_Minimum=3.0, patrol_Radius_max=8.0, patrol_for_this_time=10.0)
    lv.dialogue("He is in the house. The van in the garage is the only place to hide: open the garage door "
                "and get in.",
                "",
                "The music stopped and he is coming for you! Get out of the van and run for the gate in the "
                "south-east.")
    lv.hints([
        hint_trail((-9, -11), (-4, -7), (1, -2), (GARAGE_DOOR_X, 1.5), (GARAGE_DOOR_X, 3.2)),
        hint_trail((vx + 1.7, vz - 0.6), (vx + 1.7, 6.5), (GARAGE_DOOR_X, 4.8), (GARAGE_DOOR_X, 2.0), (11, -9),
              (FINISH_AT[0] - 0.5, FINISH_AT[1] + 1.2)),
    ])

    # -- the story zone and the cut scene ------------------------------------------------------------
    lv.add(obj("LevelMusic", components=[comp("AudioSource", clip="ambient", loop=True, playOnAwake=True)]))
    zx, zz = ZONE_AT
    lv.add(obj("GarageBeacon", [zx, 0, zz], components=[
        comp("ParticleEffect", playOnAwake=True, loop=True, rate=18, lifetime=1.8, size=0.15, spread=0.8,
             color=[0.9, 0.85, 0.6, 0.5])], children=[
        trigger("StoryZone", [0, 1.0, 0], [2.6, 2.0, 1.6], [comp(
            "triggerEnterning", cutscene=root("CutScene"), Player="Player", PlayerInput="PlayerInput",
            IsAfterCutSceneLevel=True, Clown=root("Villain"), FadeIn="Canvas/Fade", Van=root("Van"),
            Van1=root("Van1"), SpecificLightLevel10=root("GarageBeacon"), waitforCompleteScene=CUT_SCENE,
            Level12Timer=root("Countdown"), PlayerPositionInvan=root("Van1/SeatPoint"),
            PickupButton="Canvas/Prompts/PickupButton", Music=root("LevelMusic"))]),
    ]))
    # The cut scene: the van's engine turns over in the dark garage, wheels turning, lights on; the
    # view slides along its flank; a cut to the house door, where the noise has brought him.
    vx, vz = VAN_AT
    nose = [vx, 0.9, vz + VAN_SIZE[1] / 2]
    shots = [key(0, [5.6, 1.0, 15.4], aim([5.6, 1.0, 15.4], nose)),
             key(2.9, [8.4, 1.8, 12.8], aim([8.4, 1.8, 12.8], [vx, 0.9, vz + 0.5])),
             key(3.0, [2.0, 1.6, 7.2], aim([2.0, 1.6, 7.2], [-2.0, 1.5, 13.5]), cut=True),
             key(CUT_SCENE, [2.2, 1.6, 6.6], aim([2.2, 1.6, 6.6], [0.0, 1.5, 12.6]))]
    door_z = GARAGE[1] + 9.5
    steps, _ = walk_keys([(-3.6, door_z), (-1.6, door_z), (0.4, 12.2)], 3.0, 1.0)
    him = [key(0, steps[0]["position"], steps[0]["rotation"], visible=False), *steps]
    lv.add(obj("CutScene", active=False, children=[
        cut_camera(shots),
        person("ClownAtTheDoor", steps[0]["position"], VILLAIN_SUIT, components=[
            comp("Animator", clips=[{"name": "Stalk", "loop": True, "length": 1.1}]), motion_path(*him)]),
        point_light("DoorLight", [-1.0, 2.5, door_z - 0.6], color=(1, 0.6, 0.4, 1), intensity=1.1, range_=5,
                    active=True),
        point_light("CutLight", [7.5, 2.6, 8.0], color=(0.9, 0.85, 0.7, 1), intensity=1.4, range_=10, active=True),
        van_shell("EngineVan", VAN_AT, solid=False, spin_wheels=True, children=[
            point_light("Headlights", [0, 0.8, 3.0], color=(1, 1, 0.8, 1), intensity=1.6, range_=7, active=True)]),
        sound("Engine", "whoosh", loop=False, active=True),
    ]))
