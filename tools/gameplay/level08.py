"""Level 8: the water tower.

A farmhouse in the south (the spawn) and a long walled yard in the north with his barn on the east
side, a pond in the far west corner and the water tower in the north-east. Burning debris blocks the
yard gate under the tower. The pump's button is fixed to a leg of the tower: there is no reaching it,
the player only has to see it from the lookout in front of the tower and hold interact. Then the
screen fades, the cut scene shows the water falling from the tower onto the fire (5 s in), and the
player is handed back at the lookout with the debris gone and the gate lit as the finish, a few steps
away, because from then on the villain hunts (5 m/s within 30 m).

    z=30  +-----------------------------[gate]-+  burning debris in front of the gate
          |                        lookout     |
          |                        [tower]     |  spawn-switch zone A over the tower's corner
          |  way                               |
          |   :              +----barn-----+   |  he starts inside, at the back
          |   :              |      villain|   |
          |   :              +--------door-+   |  the barn's door faces south, away from the way
          |   pond                             |  spawn-switch zone B over the way up the yard
    z=-20 |      +--------door---------+       |
          |      |  farmhouse / spawn  |       |
    z=-30 +------+---------------------+-------+
        x=-20  -10                6  10     16 20

He starts at the back of the barn, whose only door faces south, away from the tower and from the way
up the yard, which keeps to the west, farther from the barn than his chase distance:
- before the cut scene he walks at most 0.7 m/s x ~20 s = 14 m, and the door alone is 10 m from his
  start, so he is in the barn or just out of its door when the player presses the button; from there
  the way up the yard is more than 17 m off;
- at the hand-back he is therefore within the hunt's 30 m of the lookout (he comes for a player who
  lingers there, in 5 to 8 s), but his way out of the barn and round it to the lookout is more than
  25 m long, while the gate is three steps (about 1.2 s) from the lookout.
Revives: struck in the tower's corner (zone A), the villain goes back to the yard's south-west corner
by the house, more than 30 m off, so he patrols again instead of hunting; struck on the way up the
yard (zone B), he goes to the far north-west corner. The pond is a death zone, well off the way and
away from the lookout. The level has one story zone only (around the pump), with both of its flags
off: every zone runs the water button, so a second one would play the cut scene twice.
"""

from .common import (FIRE_WARM, FLOOR, GRASS, METAL, WALL_DARK, WOOD, aim, box, camera, comp, fire_parts, floor,
                     finish, key, motion_path, obj, particles, point_light, room, shape, smoke_volume, sound, trigger,
                     wall)

CUT_SCENE = 8.0  # seconds; the water falls 5 s in

TOWER = (12.0, 20.0)  # the middle of its four legs
GATE_X = 12.0
DEBRIS = (GATE_X, 28.6)
BUTTON = (10.5, 1.45, 22.06)  # on the north face of the pump box on the tower's north-west leg
LOOKOUT = (10.0, 25.0)
POND = (-14.0, -12.0, 6.0, 5.0)  # centre x, z and size x, z
BARN = (6.0, 1.0, 16.0, 11.0)  # x0, z0, x1, z1; its door in the south wall at x = 14
VILLAIN_START = (8.0, 0.0, 9.5)  # at the back of the barn
WATER = [0.1, 0.25, 0.45, 0.85]


def tower():
    """Four legs, the tank high up (walkable under), the spout over the gate and the pump box."""
    tx, tz = TOWER
    legs = [box(f"Leg{i}", [tx + dx, 2.5, tz + dz], [0.3, 5.0, 0.3], WOOD)
            for i, (dx, dz) in enumerate([(-1.5, -1.5), (1.5, -1.5), (-1.5, 1.5), (1.5, 1.5)])]
    return obj("WaterTower", children=[
        *legs,
        box("Tank", [tx, 6.5, tz], [4.0, 3.0, 4.0], (0.35, 0.38, 0.4, 1)),
        box("Spout", [tx, 6.2, (tz + 2 + DEBRIS[1]) / 2], [0.4, 0.4, DEBRIS[1] - tz - 2], METAL, solid=False),
        box("PumpBox", [BUTTON[0], BUTTON[1], BUTTON[2] - 0.21], [0.6, 0.8, 0.3], METAL),
    ])


def build(lv):
    lv.mission = ("Level 8: fire blocks the yard gate. Get to the water tower and press the pump's button to "
                  "put the fire out, then run.")

    # -- ground, walls, house, barn, pond ------------------------------------------------------------
    lv.add(floor("YardFloor", -20, -30, 20, 30, GRASS))
    lv.add(room("Outer", -20, -30, 20, 30))
    lv.add(obj("HouseFloor", children=[box("Boards", [0, 0.005, -25], [20, 0.01, 10], FLOOR, solid=False)]))
    lv.add(wall("HouseN", (-10, -20), (10, -20), gaps=[(10, 1.4)]),
           wall("HouseW", (-10, -30), (-10, -20)), wall("HouseE", (10, -30), (10, -20)),
           wall("HouseMid", (-10, -25), (-3, -25), color=WALL_DARK))
    bx0, bz0, bx1, bz1 = BARN
    lv.add(room("Barn", bx0, bz0, bx1, bz1, gaps={"S": [(8, 2.4)]}, color=WOOD))
    lv.add(box("Table", [4, 0.4, -27.5], [2.0, 0.8, 1.2], WOOD),
           box("Stove", [-7.5, 0.45, -29.3], [1.2, 0.9, 0.8], METAL),
           box("HayBales", [-13, 0.6, 5], [3.0, 1.2, 1.5], (0.6, 0.5, 0.2, 1)),
           box("Tractor", [-8, 1.0, 16], [2.2, 2.0, 3.5], (0.5, 0.15, 0.1, 1)),
           box("Gate", [GATE_X, 1.25, 29.85], [2.6, 2.5, 0.1], METAL))
    px, pz, sx, sz = POND
    lv.add(obj("Pond", children=[
        box("Water", [px, 0.02, pz], [sx, 0.02, sz], WATER, solid=False),
        trigger("DeathZone", [px, 0.5, pz], [sx, 1.0, sz], [comp("gameover")]),
        box("Reeds", [px + sx / 2 + 0.3, 0.4, pz], [0.3, 0.8, sz], (0.2, 0.35, 0.15, 1), solid=False),
    ]))
    lv.add(tower())
    lv.add(obj("WaterButton", list(BUTTON), tag="WaterButton", components=[
        comp("BoxCollider", size=[0.3, 0.3, 0.12]),
        shape([0.3, 0.3, 0.12], (0.9, 0.1, 0.1, 1), emissive=0.7)]))
    lv.add(point_light("PorchLamp", [0, 2.8, -19], intensity=0.9, range_=10, active=True),
           point_light("HouseLamp", [0, 2.6, -26], intensity=1.0, range_=10, active=True),
           point_light("PumpLamp", [BUTTON[0] - 0.5, 2.6, BUTTON[2] + 1.0], color=(1, 0.4, 0.3, 1), intensity=1.0,
                       range_=6, active=True))

    # The debris on fire that blocks the gate; the zone stops its fire and the cut scene's end hides it.
    dx, dz = DEBRIS
    # Charred planks and a beam heaped against the gate, burning: flames, embers, smoke and a flickering
    # glow, all under the debris's own effect so that the zone's stop puts every part of it out.
    lv.add(obj("BurningDebris", [dx, 0, dz], components=[
        comp("BoxCollider", size=[3.2, 1.2, 1.6], center=[0, 0.6, 0]),
        shape([3.2, 1.2, 1.6], (0.14, 0.09, 0.06, 1), offset=[0, 0.6, 0], material="wood_planks"),
        comp("ParticleEffect", playOnAwake=True, loop=True, rate=60, lifetime=1.0, size=0.3, spread=1.2,
             color=[1.0, 0.45, 0.1, 0.8], additive=True, drift=[0, 1.0, 0], prewarmSeconds=FIRE_WARM)], children=[
        box("Beam", [0.3, 1.35, 0.1], [3.4, 0.3, 0.3], (0.1, 0.07, 0.05, 1), solid=False, rotation=[0, 8, 14],
            material="wood_planks"),
        *fire_parts([0, 1.5, -0.5]),
        sound("Crackle", "crackle", active=True, spatial=True, minDistance=2.0, maxDistance=18.0),
    ]))
    # The water: a stream pouring from the spout's mouth onto the fire, its splashes, and the steam.
    lv.add(obj("WaterFalling", [dx, 0, dz], active=False, children=[
        box("Column", [0, 3.1, 0], [0.35, 6.2, 0.35], (0.45, 0.6, 0.9, 0.35), solid=False, material="glass"),
        particles("Stream", [0, 6.05, 0], color=(0.55, 0.7, 1.0, 0.55), rate=140, lifetime=1.1, size=0.16,
                  spread=0.25, gravity=(0, -9.8, 0)),
        particles("Splash", [0, 0.3, 0], color=(0.6, 0.75, 1.0, 0.6), rate=50, lifetime=0.8, size=0.2, spread=1.0,
                  drift=(0, 2.2, 0), gravity=(0, -7.0, 0)),
        smoke_volume("Steam", [0, 1.0, 0], color=(0.85, 0.87, 0.9, 0.35), rate=30, size=0.9, spread=1.6,
                     lifetime=3.0),
    ]))

    # Where a revive puts the villain: out of the hunt's 30 m from the tower's corner (zone A), and the
    # far corner of the yard from the way up it (zone B).
    lv.add(trigger("SpawnSwitchTower", [11.5, 1.5, 25], [11, 3, 10], [comp("ClownsChangeSpawns")]),
           trigger("SpawnSwitchYard", [1, 1.5, -4], [16, 3, 28], [comp("ClownsChangeSpawns1")]))

    # -- spawn, villain, dialogue, hints -------------------------------------------------------------
    lv.set_spawn([0, 0, -27], 0)
    lv.villain(VILLAIN_START, revive=((-15, 0, -25), (-17, 0, 27)), walkSpeed=0.7, runSpeed=3.6, chase_Distance=8.0,
               attack_Distance=1.8, patrol_Radius_Minimum=8.0, patrol_Radius_max=20.0, patrol_for_this_time=12.0)
    lv.dialogue("Fire blocks the yard gate. The water tower's pump could put it out: find the button on the tower.",
                "",
                "The fire is out. He heard the pump, and he is coming: out through the gate, now!")
    lv.hints([
        [(0, -22), (-2, -16), (-4, -10), (-4, -3), (-4, 4), (-4, 11), (-3, 16), (1, 20), (5, 22.5), (9.6, 24.6)],
        [(10.7, 26.3), (11.4, 27.2)],
    ])

    # -- the story zone around the pump and the cut scene --------------------------------------------
    lv.add(obj("LevelMusic", components=[comp("AudioSource", clip="dread", loop=True, playOnAwake=True)]))
    lv.add(obj("VanPlaceholder"))
    lv.add(trigger("PumpZone", [TOWER[0], 1.5, TOWER[1]], [3, 3, 3], [comp(
        "triggerEnterning", cutscene=lv.path("CutScene"), Player="Player", PlayerInput="PlayerInput",
        Clown=lv.path("Villain"), FadeIn="Canvas/Fade", Van=lv.path("VanPlaceholder"),
        SpecificLightLevel10=lv.path("BurningDebris"), waitforCompleteScene=CUT_SCENE,
        LevelCompleteSpecificPoint=lv.path("ExitPoint"), PickupButton="Canvas/Prompts/PickupButton",
        Music=lv.path("LevelMusic"), Level8WaterFalling=lv.path("WaterFalling"))]))
    # The cut scene: down from the tank to the burning gate; up to the spout as the pump starts, the
    # water pours (5 s in) and the view follows it down onto the fire, which dies in a burst of steam.
    # The debris's own fire is stopped when the pump is pressed, so the scene has a fire of its own,
    # already in full burn the moment the scene comes on.
    fire_at = [DEBRIS[0], 1.0, DEBRIS[1]]
    spout = [DEBRIS[0], 6.2, DEBRIS[1] - 0.5]
    tank = [TOWER[0], 6.0, TOWER[1]]
    shots = motion_path(
        # From the tank that holds the water down to the gate it must put out.
        key(0, [5.3, 2.0, 27.0], aim([5.3, 2.0, 27.0], tank)),
        key(1.3, [5.5, 2.0, 26.8], aim([5.5, 2.0, 26.8], fire_at)),
        key(3.5, [5.8, 2.2, 26.2], aim([5.8, 2.2, 26.2], [DEBRIS[0], 3.5, DEBRIS[1] - 1.0])),
        key(5.0, [5.8, 2.3, 26.0], aim([5.8, 2.3, 26.0], spout)),
        key(6.4, [6.2, 2.1, 26.6], aim([6.2, 2.1, 26.6], fire_at)),
        key(CUT_SCENE, [7.6, 1.8, 27.2], aim([7.6, 1.8, 27.2], fire_at)))
    put_out = motion_path(key(0, [DEBRIS[0], 0, DEBRIS[1]]), key(6.0, [DEBRIS[0], 0, DEBRIS[1]], visible=False))
    lv.add(obj("CutScene", active=False, children=[
        camera("CutCamera", [5.5, 2.0, 26.8], [15, 35, 0], active=True, depth=20, components=[shots]),
        obj("SceneFire", [DEBRIS[0], 0, DEBRIS[1]], components=[put_out], children=[
            particles("Flames", [0, 0.9, 0], color=(1.0, 0.45, 0.1, 0.8), rate=60, lifetime=1.0, size=0.3, spread=1.2,
                      additive=True, drift=(0, 1.0, 0), prewarm=FIRE_WARM),
            *fire_parts([0, 1.5, -0.5])]),
        sound("Pump", "whoosh", loop=False, active=True),
    ]))
    lv.add(obj("ExitPoint", active=False, children=[
        finish("Finish", [DEBRIS[0], 1.0, DEBRIS[1]]),
        point_light("GateLight", [DEBRIS[0], 2.5, DEBRIS[1] - 0.5], color=(1, 0.82, 0.55, 1), intensity=1.4,
                    range_=7, active=True),
    ]))
