"""Building blocks for the gameplay scene's level roots.

Every level module (levelNN.py) has a `build(lv)` that fills a `Level`: the objects of its root, and
the references that the shared objects (the scanner on the player rig, the game manager) hold into it.
Positions are world positions: every root sits at the origin, and only one root is active at a time.

Conventions the walkthrough scripts and the villain rely on:
- the floor's top is y = 0; the player rig's origin is at its feet (camera 1.6 m up);
- the villain's origin is 1 m above the floor (its agent's base offset), so its strike ray runs
  level with the player's body;
- trigger volumes sit on the ignore-ray layer (2), so they never stand between the scanner's ray and
  an item.
"""

IGNORE_RAY = 2

WALL = [0.30, 0.27, 0.25, 1]
WALL_DARK = [0.2, 0.18, 0.17, 1]
FLOOR = [0.22, 0.2, 0.19, 1]
GRASS = [0.12, 0.2, 0.1, 1]
BARRIER = [0.55, 0.12, 0.1, 0.85]
WOOD = [0.35, 0.24, 0.16, 1]
METAL = [0.4, 0.42, 0.45, 1]
HINT = [0.9, 0.85, 0.5, 1]
FINISH = [0.2, 0.8, 0.3, 1]

WALL_HEIGHT = 3.0
WALL_THICKNESS = 0.2


def vec(v):
    return [round(float(x), 4) for x in v]


def _object(head, *, tag=None, layer=None, active=True, pos=None, rotation=None, fields=None, components=(),
            children=()):
    """`head` and then only the keys that differ from the file format's defaults."""
    o = dict(head)
    if tag:
        o["tag"] = tag
    if layer is not None:
        o["layer"] = layer
    if not active:
        o["active"] = False
    if pos is not None:
        o["position"] = vec(pos)
    if rotation is not None:
        o["rotation"] = vec(rotation)
    if fields:
        o["fields"] = fields
    if components:
        o["components"] = list(components)
    if children:
        o["children"] = list(children)
    return o


def obj(name, pos=None, *, rotation=None, tag=None, layer=None, active=True, components=(), children=()):
    """One scene object."""
    return _object({"name": name}, tag=tag, layer=layer, active=active, pos=pos, rotation=rotation,
                   components=components, children=children)


def comp(type_, enabled=True, **fields):
    c = {"type": type_}
    if not enabled:
        c["enabled"] = False
    if fields:
        c["fields"] = fields
    return c


def use(template, name=None, pos=None, *, rotation=None, tag=None, active=True, fields=None, components=(),
        children=()):
    """A use of a template of content/scenes/templates."""
    return _object({"template": template, **({"name": name} if name else {})}, tag=tag, active=active, pos=pos,
                   rotation=rotation, fields=fields, components=components, children=children)


def shape(size, color, kind="Box", offset=None, emissive=None):
    f = {"kind": kind, "size": vec(size), "color": list(color)}
    if offset is not None:
        f["offset"] = vec(offset)
    if emissive is not None:
        f["emissive"] = emissive
    return comp("Shape", **f)


def box(name, center, size, color=WALL, *, walkable=False, solid=True, tag=None, active=True, rotation=None,
        children=()):
    """A solid box (a collider and its shape), centred at `center`."""
    comps = []
    if solid:
        f = {"size": vec(size)}
        if walkable:
            f["walkable"] = True
        comps.append(comp("BoxCollider", **f))
    comps.append(shape(size, color))
    return obj(name, center, rotation=rotation, tag=tag, active=active, components=comps, children=children)


def floor(name, x0, z0, x1, z1, color=FLOOR, top=0.0, thickness=0.4):
    """A walkable slab whose top is at `top`."""
    return box(name, [(x0 + x1) / 2, top - thickness / 2, (z0 + z1) / 2], [abs(x1 - x0), thickness, abs(z1 - z0)],
               color, walkable=True)


def wall(name, a, b, *, gaps=(), height=WALL_HEIGHT, thickness=WALL_THICKNESS, color=WALL, base=0.0):
    """An axis-aligned wall from (x, z) point `a` to `b`, with door gaps given as (distance from `a` to the
    gap's centre, gap width). Returns the list of wall segments (named name, name_1, ...)."""
    (ax, az), (bx, bz) = a, b
    if ax != bx and az != bz:
        raise ValueError(f"wall {name}: only axis-aligned walls")
    along_x = az == bz
    length = abs(bx - ax) if along_x else abs(bz - az)
    sign = 1 if (bx - ax if along_x else bz - az) >= 0 else -1
    cuts = sorted((c - w / 2, c + w / 2) for c, w in gaps)
    spans, start = [], 0.0
    for lo, hi in cuts:
        if lo > start:
            spans.append((start, lo))
        start = max(start, hi)
    if start < length:
        spans.append((start, length))
    out = []
    for i, (lo, hi) in enumerate(spans):
        mid = (lo + hi) / 2
        seg = hi - lo
        if along_x:
            center = [ax + sign * mid, base + height / 2, az]
            size = [seg, height, thickness]
        else:
            center = [ax, base + height / 2, az + sign * mid]
            size = [thickness, height, seg]
        out.append(box(name if i == 0 else f"{name}_{i}", center, size, color))
    return out


def room(name, x0, z0, x1, z1, *, gaps=None, height=WALL_HEIGHT, color=WALL):
    """Four walls around the rectangle; `gaps` maps "N", "S", "E", "W" to lists of (offset from the west or
    south end, width)."""
    gaps = gaps or {}
    return [*wall(f"{name}S", (x0, z0), (x1, z0), gaps=gaps.get("S", ()), height=height, color=color),
            *wall(f"{name}N", (x0, z1), (x1, z1), gaps=gaps.get("N", ()), height=height, color=color),
            *wall(f"{name}W", (x0, z0), (x0, z1), gaps=gaps.get("W", ()), height=height, color=color),
            *wall(f"{name}E", (x1, z0), (x1, z1), gaps=gaps.get("E", ()), height=height, color=color)]


def marker(name, pos, yaw=0.0, active=True):
    """An empty point: a spawn, a revive spawn, a hand-back point."""
    return obj(name, pos, rotation=[0, yaw, 0] if yaw else None, active=active)


def trigger(name, center, size, components=(), *, active=True, children=(), tag=None):
    """A trigger volume on the ignore-ray layer."""
    return obj(name, center, tag=tag, layer=IGNORE_RAY, active=active,
               components=[comp("BoxCollider", size=vec(size), isTrigger=True), *components], children=children)


def finish(name, center, size=(2, 2, 2), active=True):
    """The level's finish: a trigger volume with `levelComp`, drawn as a glowing mat on the floor."""
    return trigger(name, center, size, [comp("levelComp"),
                                        shape([size[0], 0.05, size[2]], FINISH, offset=[0, -size[1] / 2 + 0.03, 0],
                                              emissive=0.8)], active=active)


def pickup(name, tag, pos, color=(0.9, 0.7, 0.2, 1), size=(0.3, 0.2, 0.3)):
    """An item the scanner picks up: reach is measured to its origin."""
    return use("Pickup", name, pos, tag=tag, fields={"BoxCollider.size": vec(size), "Shape.size": vec(size),
                                                      "Shape.color": list(color)})


def barrier(name, center, size, active=True):
    """A barrier that blocks the way until its item removes it (also blocks the villain's mesh)."""
    return box(name, center, size, BARRIER, active=active)


def point_light(name, pos, *, color=(1, 0.85, 0.6, 1), intensity=1.6, range_=9, active=False, children=()):
    return obj(name, pos, active=active, components=[comp("Light", type="Point", color=list(color),
                                                          intensity=intensity, range=range_)], children=children)


def particles(name, pos, *, color=(0.8, 0.8, 0.85, 0.6), rate=30, lifetime=2.0, size=0.25, spread=0.6,
              active=True, play=True, loop=True):
    return obj(name, pos, active=active, components=[comp("ParticleEffect", playOnAwake=play, loop=loop, rate=rate,
                                                          lifetime=lifetime, size=size, spread=spread,
                                                          color=list(color))])


def sound(name, clip, *, pos=None, loop=True, active=False, play=True):
    return obj(name, pos, active=active, components=[comp("AudioSource", clip=clip, loop=loop, playOnAwake=play)])


def text(name, words, rect, size=28, color=(0.9, 0.9, 0.92, 1), active=True, align=None):
    f = {"text": words, "fontSize": size, "color": list(color), "rect": dict(zip("xywh", rect))}
    if align:
        f["align"] = align
    return obj(name, active=active, components=[comp("Text", **f)])


def countdown_figure():
    """The level countdown's figure at the top centre, with its label; the countdown hides it with the HUD."""
    t = text("Timess", "120", (590, 24, 100, 56), size=44, color=(0.95, 0.8, 0.3, 1))
    t["children"] = [text("Label", "TIME LEFT", (540, 2, 200, 24), size=18, color=(0.85, 0.82, 0.72, 1))]
    return t


def image(name, rect, color, active=True, sprite=None):
    f = {"color": list(color), "rect": dict(zip("xywh", rect))}
    if sprite:
        f["sprite"] = sprite
    return obj(name, active=active, components=[comp("Image", **f)])


def button(name, label, rect, calls, active=True):
    return obj(name, active=active, components=[comp("Button", label=label, rect=dict(zip("xywh", rect)),
                                                      onClick=[{"target": t, "component": c, "op": o}
                                                               for t, c, o in calls])])


def panel(name, color, children, active, rect=None):
    f = {"color": list(color)}
    if rect:
        f["rect"] = dict(zip("xywh", rect))
    else:
        f["fullScreen"] = True
    return obj(name, active=active, components=[comp("Image", **f)], children=children)


def camera(name, pos, rotation, active=False, depth=10, children=()):
    """A cut-scene camera: the active camera of the highest depth is the one that shows."""
    return obj(name, pos, rotation=rotation, active=active, components=[comp("Camera", depth=depth)],
               children=children)


class Level:
    """What one level module builds: its root's objects and the references that shared objects hold."""

    def __init__(self, n):
        self.n = n
        self.root = f"Levels/Level{n}"
        self.children = []
        self.io = {}      # InteractionObjects fields on the player rig -> paths
        self.gm = {}      # GameManager fields -> paths
        self.rig_clips = []  # clips for the player rig's animator (the climb-out through a window)
        self.spawn = ([0, 0, 0], 0.0)
        self.mission = ""
        self.description = ""

    def path(self, rel):
        return f"{self.root}/{rel}"

    def add(self, *objects):
        for o in objects:
            if isinstance(o, list):
                self.children.extend(o)
            else:
                self.children.append(o)

    # -- the parts every root has -------------------------------------------------------------------

    def set_spawn(self, pos, yaw=0.0):
        """Where the level start puts the player (feet on the floor) and which way it faces."""
        self.spawn = (pos, yaw)
        self.add(marker("Spawn", pos, yaw))

    def dialogue(self, t1, t2="", t3=""):
        """The root's own dialogue box: text 1 at the start, 2 and 3 when the level's rules show them."""
        dlg = self.path("Dialogue")
        self.add(obj("Dialogue", components=[comp("Dialouges", DialougeBox=f"{dlg}/Box",
                                                  Dialouge1Text=f"{dlg}/Box/Text1",
                                                  Dialouge2Text=f"{dlg}/Box/Text2",
                                                  Dialouge3Text=f"{dlg}/Box/Text3", BtnClickClip="click")],
                     children=[panel("Box", (0, 0, 0, 0.8), [
                         text("Text1", t1, (300, 470, 680, 90), active=False),
                         text("Text2", t2 or "Keep going.", (300, 470, 680, 90), active=False),
                         text("Text3", t3 or "Now run!", (300, 470, 680, 90), active=False),
                         button("btnClose", "OK", (580, 570, 120, 50), [(dlg, "Dialouges", "offDialouge")]),
                     ], active=False, rect=(280, 450, 720, 180))]))

    def hints(self, stages):
        """The footstep hint of this level (levels 1 to 10): one glowing trail per stage, each a list of
        floor points from the previous goal to the next."""
        name = f"FootSteps{self.n}"
        kids = []
        for i, points in enumerate(stages):
            steps = [obj(f"Step{j}", [p[0], 0.02, p[1]],
                         components=[shape([0.35, 0.01, 0.5], HINT, kind="Plane", emissive=0.6)])
                     for j, p in enumerate(points)]
            kids.append(obj(f"Stage{i}", active=(i == 0 and self.n >= 2), children=steps))
        self.add(obj(name, children=kids))
        self.gm[f"FootSteps_Level{self.n}"] = self.path(name)

    def villain(self, pos, *, revive=((0, 0, 0), (0, 0, 0)), yaw=0.0, speed=None, horn_sound=None, **tuning):
        """The root's villain: its agent, body, strike clip with the attack point's events, the parts it
        shows (attack point and camera, scary sound, cage, fridge), its two revive spawns and its own revive
        panel (revive: this villain and the game manager; refuse: the game manager's escape).
        `pos` is the floor point it starts on; `tuning` sets BearController fields."""
        root = self.root
        v = self.path("Villain")
        x, y, z = pos
        fields = {"anim": v, "navAgent": v, "Player": "Player", "PlayerController": "Player",
                  "AttackPoint": f"{v}/AttackPoint", "AttackCamera": f"{v}/AttackCamera",
                  "ScarySound": f"{v}/ScarySound", "CagePlayer": f"{v}/CagePlayer", "Fridge": f"{v}/Fridge",
                  "RevieThePlayerPanel": f"{root}/RevivePanel", "ReviveSpawn": f"{root}/ReviveSpawn",
                  "ReviveSpawn2": f"{root}/ReviveSpawn2", **tuning}
        if horn_sound:
            fields["HornSound"] = horn_sound
        agent = {"baseOffset": 1.0, "speed": speed if speed is not None else tuning.get("walkSpeed", 0.5),
                 "acceleration": 12.0, "angularSpeed": 240.0, "stoppingDistance": 0.5}
        event = lambda t, op: {"time": t, "component": "BearController", "operation": op}
        clips = [
            {"name": "Strike", "param": "Attack", "length": 1.2,
             "events": [event(0.4, "TurnOnAttackPoint"), event(1.0, "TurnOffAttackPoint")],
             "tracks": [{"target": "./Body/Arm", "property": "Rotation", "from": [0, 0, 0], "to": [-80, 0, 0]}]},
            {"name": "Run", "param": "run", "loop": True, "length": 0.6},
            {"name": "Walk", "param": "walk", "loop": True, "length": 1.0},
            {"name": "Dance", "param": "Dance", "loop": True, "length": 1.0,
             "tracks": [{"target": "./Body", "property": "Rotation", "from": [0, -20, 0], "to": [0, 20, 0]}]},
            {"name": "Idle", "loop": True, "length": 2.0},
        ]
        body = obj("Body", children=[
            obj("Torso", [0, 0.1, 0], components=[shape([0.8, 1.3, 0.5], (0.45, 0.1, 0.1, 1), kind="Capsule")]),
            obj("Head", [0, 0.95, 0], components=[shape([0.55, 0.55, 0.55], (0.92, 0.9, 0.86, 1), kind="Sphere")]),
            obj("Nose", [0, 0.95, 0.3], components=[shape([0.14, 0.14, 0.14], (0.9, 0.1, 0.1, 1), kind="Sphere",
                                                           emissive=0.3)]),
            obj("Arm", [0.45, 0.4, 0], children=[
                obj("Hand", [0, -0.3, 0.3], components=[shape([0.18, 0.6, 0.18], (0.45, 0.1, 0.1, 1))])]),
        ])
        self.add(obj("Villain", [x, y + 1.0, z], rotation=[0, yaw, 0] if yaw else None, tag="Enemy", components=[
            comp("CapsuleCollider", radius=0.4, height=2.0, isKinematic=True),
            comp("NavMeshAgent", **agent),
            comp("Animator", parameters=[{"name": "walk"}, {"name": "run"}, {"name": "Attack", "kind": "Trigger"},
                                         {"name": "Dance"}], clips=clips),
            comp("BearController", **fields),
        ], children=[
            body,
            obj("AttackPoint", [0, 0, 0.6], active=False),
            camera("AttackCamera", [0, 0.7, 1.2], [10, 180, 0], depth=30),
            sound("ScarySound", "scare", loop=False),
            obj("CagePlayer", active=False, children=[
                box("Bars", [0, 0, 1.6], [1.2, 2.0, 1.2], (0.3, 0.3, 0.32, 0.5), solid=False)]),
            obj("Fridge"),
        ]))
        self.add(marker("ReviveSpawn", revive[0]), marker("ReviveSpawn2", revive[1]))
        bc = v
        self.add(panel("RevivePanel", (0.1, 0, 0, 0.85), [
            text("title", "HE GOT YOU", (440, 180, 400, 80), size=56, color=(0.9, 0.2, 0.2, 1)),
            button("btnRevive", "WATCH AD TO REVIVE", (440, 300, 400, 70),
                   [("GameManager", "GameManager", "WatchAdToRevive")]),
            # Offered when no video can be shown, in the offer's place, with a note saying so.
            text("txtNoVideo", "No video to watch right now.", (390, 255, 500, 40), size=24,
                 color=(0.95, 0.8, 0.6, 1), active=False),
            button("btnPlainRevive", "REVIVE", (490, 300, 300, 70),
                   [(bc, "BearController", "ReviveThePlayer1"), ("GameManager", "GameManager", "revivePlayer")],
                   active=False),
            button("btnRefuse", "NO THANKS", (490, 390, 300, 70), [("GameManager", "GameManager", "EscapeNow")]),
        ], active=False))


def blockout(lv, *, villain_at=(8, 0, 8)):
    """A plain room for a level not yet laid out: spawn in the south, finish in the north."""
    lv.add(floor("Floor", -12, -12, 12, 12))
    lv.add(room("Outer", -12, -12, 12, 12))
    lv.set_spawn([0, 0, -9])
    lv.add(finish("Finish", [0, 1, 9]))
    lv.villain(villain_at, revive=((9, 0, -9), (-9, 0, 9)))


def placeholder(lv, field, name=None, *, active=False):
    """An empty object for a scanner field that this level owns but does not use yet."""
    name = name or field
    lv.add(obj(name, active=active))
    lv.io[field] = lv.path(name)


def hint_trail(*points, step=1.4):
    """Footstep hint points every `step` metres along a floor polyline of (x, z) points, for `Level.hints`."""
    out = [list(points[0])]
    for (ax, az), (bx, bz) in zip(points, points[1:]):
        length = ((bx - ax) ** 2 + (bz - az) ** 2) ** 0.5
        n = max(1, round(length / step))
        out.extend([ax + (bx - ax) * i / n, az + (bz - az) * i / n] for i in range(1, n + 1))
    return out


def lamp_bulb(color=(1.0, 0.9, 0.6, 1), size=0.2):
    """A glowing bulb to put under a light that a goal switches on, so the lamp is seen to come on."""
    return obj("Bulb", components=[shape([size, size, size], color, kind="Sphere", emissive=1.0)])


def person(name, pos, color, *, head=(0.9, 0.88, 0.84, 1), yaw=0.0, active=True, components=(), children=()):
    """A standing person (a captive, a watcher, an actor of a cut scene): body and head, no collider, so
    it never blocks a ray or a path."""
    return obj(name, pos, rotation=[0, yaw, 0] if yaw else None, active=active, components=components,
               children=[obj("Body", [0, 0.75, 0], components=[shape([0.5, 1.1, 0.35], color, kind="Capsule")]),
                         obj("Head", [0, 1.5, 0], components=[shape([0.32, 0.32, 0.32], head, kind="Sphere")]),
                         *children])


def level_music(lv, clip="heartbeat"):
    """The level's own track, which its story zone silences (not the shared music, which the game
    manager switches back on every frame)."""
    lv.add(obj("LevelMusic", components=[comp("AudioSource", clip=clip, loop=True, playOnAwake=True)]))


def after_zone(lv, *, light, van, point, cut_scene, **effects):
    """The story zone of a level whose cut scene follows its entry: the shared rig, input, fade and
    prompt, the level's villain, its own track and cut-scene rig ("CutScene" in the root), with `light`
    (SpecificLightLevel10, the zone's parent, hidden before the hand-back), `van`, the designated
    `point` and the level's timed effects."""
    return comp("triggerEnterning", cutscene=lv.path("CutScene"), Player="Player", PlayerInput="PlayerInput",
                IsAfterCutSceneLevel=True, Clown=lv.path("Villain"), FadeIn="Canvas/Fade", Van=van,
                SpecificLightLevel10=light, waitforCompleteScene=cut_scene, LevelCompleteSpecificPoint=point,
                PickupButton="Canvas/Prompts/PickupButton", Music=lv.path("LevelMusic"), **effects)


def beacon(lv, at, zone):
    """A glowing beacon on the floor at (x, z) `at`, with the story zone `zone` (a triggerEnterning
    component) in a 3 m box around it: the zone's SpecificLightLevel10 ("Beacon" in the root)."""
    x, z = at
    lv.add(obj("Beacon", [x, 0, z], components=[
        comp("ParticleEffect", playOnAwake=True, loop=True, rate=24, lifetime=1.6, size=0.2, spread=0.5,
             color=[0.95, 0.85, 0.4, 0.7])], children=[
        point_light("Glow", [0, 1.5, 0], color=(1, 0.85, 0.4, 1), intensity=1.2, range_=6, active=True),
        trigger("StoryZone", [0, 1.5, 0], [3, 3, 3], [zone]),
    ]))
