"""Level 6: the locked room.

A one-storey house with a walled back garden. The player wakes in the hall; the key lies on the kitchen
table in the west wing, and the door of the locked room (the north-east room, whose window is the way
out) opens only with it. The villain starts at the far end of the garden, out of reach for the whole
25-second opening (the look over the house at the start, while the player cannot move), and comes into
the house through the back door of the living room.

    z=26  +-----------------------------------------+  garden wall
          |                                 villain |
          |               garden                    |
    z=10  +-[back door]--------+--------------------+
          |   living room      |   locked room      |
          |                    |          finish    |
    z=0   +-------[door]-------+------[RoomDoor]----+
          |  kitchen  |door  hall  door|  store   |
          |   key     |       spawn    |          |
    z=-14 +-----------+----------------+----------+
        x=-12        -4                4          12

The story zone is a plain one (both flags off): at creation in this level it plays the opening with
its own rig, hides the controls, the level's canvas and the level's own track, and gives them back 25 s
later. The dialogue's close button lives under the level root, so it stays usable while the controls and
the canvas are off.
"""

from .common import (FLOOR, GRASS, METAL, WALL_DARK, WOOD, aim, box, comp, cut_camera, finish, floor, hint_trail,
                     key, motion_path, obj, pickup, point_light, room, shape, sound, text, use, wall)

# The opening runs 25 s; the villain walks at most WALK * 25 m in that time and then must still be
# farther than its chase distance from the spawn.
WALK = 0.8
CHASE = 7.0
SPAWN = (0.0, -11.5)
VILLAIN_AT = (-6.0, 22.0)
OPENING = 25.0  # seconds, as the zone plays it

KEY_AT = (-8.0, 0.85, -4.0)
DOOR_HINGE = (7.0, 0.0)  # the room door's leaf runs 0.9 m east of the hinge and swings north
FINISH_AT = (9.0, 6.5)


def build(lv):
    lv.mission = "Level 6: the way out is through the locked room. Find its key somewhere in the house."
    lv.description = "Find the key to the locked room, open its door and climb out through its window."

    # -- house and garden ----------------------------------------------------------------------------
    lv.add(floor("HouseFloor", -12, -14, 12, 10, FLOOR),
           floor("GardenFloor", -12, 10, 12, 26, GRASS))
    # Outer walls; the back door of the living room is the only way into the garden.
    lv.add(room("House", -12, -14, 12, 10, gaps={"N": [(2.6, 1.2)]}))
    lv.add(wall("GardenW", (-12, 10), (-12, 26), height=2.4, color=WALL_DARK),
           wall("GardenE", (12, 10), (12, 26), height=2.4, color=WALL_DARK),
           wall("GardenN", (-12, 26), (12, 26), height=2.4, color=WALL_DARK))
    # The cross wall: hall to living room at x=-1, the room door at x=7..7.9.
    lv.add(wall("CrossWall", (-12, 0), (12, 0), gaps=[(11.0, 1.2), (19.45, 0.9)]))
    lv.add(wall("KitchenE", (-4, -14), (-4, 0), gaps=[(6.6, 1.2)]),
           wall("StoreW", (4, -14), (4, 0), gaps=[(8.6, 1.2)]),
           wall("LockedW", (2, 0), (2, 10)))

    # The locked room's door: a hinged leaf in the gap of the cross wall, opening into the room.
    lv.add(obj("RoomDoorFrame", [DOOR_HINGE[0], 0, DOOR_HINGE[1]], children=[
        use("HingedDoor", "RoomDoor", tag="RoomDoor", fields={"Shape.color": [0.95, 0.7, 0.65, 1]})]))

    # Furniture.
    lv.add(box("KitchenTable", [KEY_AT[0], 0.4, KEY_AT[2]], [1.4, 0.8, 0.9], WOOD),
           box("Stove", [-11.2, 0.45, -12.5], [1.2, 0.9, 1.6], METAL),
           box("Cupboard", [-6.0, 1.0, -13.4], [2.0, 2.0, 0.8], WOOD),
           box("HallBench", [-3.2, 0.25, -10.0], [1.0, 0.5, 2.4], WOOD),
           box("Crates", [10.6, 0.6, -12.4], [2.2, 1.2, 2.2], WOOD),
           box("Shelves", [11.4, 1.0, -5.0], [0.8, 2.0, 3.0], WOOD),
           box("Sofa", [-7.0, 0.4, 5.0], [3.0, 0.8, 1.0], (0.3, 0.2, 0.3, 1)),
           box("Armchair", [-2.0, 0.4, 7.5], [1.0, 0.8, 1.0], (0.3, 0.2, 0.3, 1)),
           box("Bed", [10.5, 0.3, 2.0], [2.0, 0.6, 2.6], (0.35, 0.3, 0.4, 1)),
           box("Window", [12.0, 1.4, FINISH_AT[1]], [0.3, 1.2, 1.4], (0.25, 0.35, 0.5, 0.6), solid=False),
           box("Shed", [-8.0, 1.1, 22.0], [3.0, 2.2, 3.0], WALL_DARK),
           box("Tree", [3.0, 1.5, 17.0], [0.8, 3.0, 0.8], (0.2, 0.15, 0.1, 1)))
    lv.add(pickup("Key", "key", list(KEY_AT), color=(0.95, 0.85, 0.3, 1), size=(0.25, 0.06, 0.12)))
    lv.add(point_light("KitchenLamp", [-8, 2.6, -6], intensity=1.0, range_=8, active=True),
           point_light("HallLamp", [0, 2.6, -8], intensity=0.8, range_=9, active=True),
           point_light("StoreLamp", [8, 2.6, -6], color=(0.8, 0.9, 1.0, 1), intensity=0.7, range_=8, active=True),
           point_light("LockedLamp", [8, 2.6, 5], color=(0.6, 0.9, 0.6, 1), intensity=0.9, range_=8, active=True),
           point_light("GardenLamp", [-9, 2.4, 11], color=(0.7, 0.75, 1.0, 1), intensity=0.8, range_=10,
                       active=True))

    # The finish: the window of the locked room, reached only through the room door.
    lv.add(finish("Finish", [FINISH_AT[0], 1.0, FINISH_AT[1]]))

    # -- spawn, villain, dialogue, hints -------------------------------------------------------------
    lv.set_spawn([SPAWN[0], 0, SPAWN[1]], 0)
    lv.villain((VILLAIN_AT[0], 0, VILLAIN_AT[1]), revive=((-9, 0, 20), (9, 0, 14)), yaw=180,
               walkSpeed=WALK, runSpeed=3.4, chase_Distance=CHASE, attack_Distance=1.8,
               patrol_Radius_Minimum=8.0, patrol_Radius_max=20.0, patrol_for_this_time=12.0)
    lv.dialogue("The locked room in the north-east has a window to the outside. Its key must be somewhere "
                "in the house. He is out in the garden: keep away from the back door.")
    lv.hints([
        hint_trail((0, -10), (0, -7.4), (-4, -7.4), (-7, -6), (-8, -5.2)),
        hint_trail((-7, -6), (-4, -7.4), (0, -6.5), (4, -5.4), (6.5, -3), (7.45, -1.2)),
    ])

    # -- the opening and its zone --------------------------------------------------------------------
    # The level's own track: the opening silences it, while the scene-wide music keeps its own rule.
    lv.add(obj("LevelMusic", components=[comp("AudioSource", clip="dread", loop=True, playOnAwake=True,
                                              volume=0.6)]))
    # The level's on-screen goal; hidden while the opening plays.
    lv.add(obj("Level6Canvas", children=[
        text("txtGoal", "The way out: the locked room", (440, 90, 400, 40), size=22,
             color=(0.95, 0.85, 0.5, 1))]))
    # A candle by the room door; it carries the effect the story zone's rules expect of every zone.
    lv.add(obj("Candle", [6.2, 1.0, -0.4], components=[
        comp("ParticleEffect", playOnAwake=True, loop=True, rate=10, lifetime=1.0, size=0.08, spread=0.05,
             color=[1.0, 0.8, 0.4, 0.8])]))
    # The opening: over the garden wall, the dark garden where he prowls; across the garden to the back
    # door he will come in by; then the locked room's window, where a lamp comes on (19 s in).
    glow_at, looks_at = [FINISH_AT[0], 1.6, 10.15], [-5.0, 0.5, 19.0]
    door = [-9.4, 1.2, 10.0]
    shots = [
        key(0, [3.0, 6.5, 27.5], aim([3.0, 6.5, 27.5], looks_at)),
        key(8.9, [-1.0, 5.0, 25.5], aim([-1.0, 5.0, 25.5], looks_at)),
        key(9.0, [9.0, 1.8, 20.0], aim([9.0, 1.8, 20.0], [-6.0, 1.0, 21.0]), cut=True),
        key(16.9, [8.0, 1.8, 16.0], aim([8.0, 1.8, 16.0], door)),
        key(17.0, [5.0, 1.6, 17.0], aim([5.0, 1.6, 17.0], glow_at), cut=True),
        key(OPENING, [7.8, 1.7, 12.6], aim([7.8, 1.7, 12.6], glow_at)),
    ]
    lamp_on = motion_path(key(0, [0, 0, 0], visible=False), key(19.0, [0, 0, 0]))
    lv.add(obj("Opening", active=False, children=[
        cut_camera(shots, name="OpeningCamera"),
        point_light("Moonlight", [0, 6, 18], color=(0.6, 0.65, 0.9, 1), intensity=0.8, range_=16, active=True),
        obj("WindowLamp", components=[lamp_on], children=[
            obj("WindowGlow", glow_at, components=[shape([1.2, 0.9, 0.05], (1.0, 0.85, 0.5, 1), emissive=0.9)]),
            point_light("LampLight", [FINISH_AT[0], 1.8, 11.0], color=(1.0, 0.8, 0.5, 1), intensity=1.2, range_=5,
                        active=True)]),
        sound("Wind", "amb_wind", loop=True, active=True, volume=0.6),
    ]))
    lv.add(obj("StoryZone", components=[comp(
        "triggerEnterning", cutscene=lv.path("Opening"), Player="Player", PlayerInput="PlayerInput",
        Clown=lv.path("Villain"), FadeIn="Canvas/Fade", Level6Canvs=lv.path("Level6Canvas"),
        SpecificLightLevel10=lv.path("Candle"), PickupButton="Canvas/Prompts/PickupButton",
        Music=lv.path("LevelMusic"))]))
