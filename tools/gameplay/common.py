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
FINISH = [1.0, 0.8, 0.5, 1]  # the warm light of the way out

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


# The native size of each prop model (metres, as meshgen builds it): a Model shape is drawn fitted to
# its `size`, so giving it this size keeps the model's own proportions.
PROP_SIZE = {
    "key": (0.194, 0.016, 0.068), "map": (0.4, 0.0157, 0.28), "ice_cream": (0.085, 0.235, 0.085),
    "drill": (0.08, 0.24, 0.335), "cutter": (0.2153, 0.028, 0.5724), "rod": (0.034, 0.1104, 1.205),
    "smoke_grenade": (0.064, 0.1398, 0.077), "paint_spray": (0.065, 0.207, 0.066),
    "fridge_door": (0.7, 0.85, 0.08), "cage_door": (1.0, 1.8, 0.085), "cage": (1.2, 2.0, 1.2),
    "van": (2.36, 1.95, 5.47), "wheel": (0.8, 0.3, 0.8), "window": (1.0, 1.0, 0.05),
    "light_switch": (0.12, 0.18, 0.035), "horn": (0.368, 0.368, 0.049), "radio": (0.3728, 0.5206, 0.111),
    "door": (0.9, 2.1, 0.1685), "finish_gate": (2.0, 2.4, 0.6), "footprint": (0.102, 0.004, 0.254),
}
WHITE = (1, 1, 1, 1)


def shape(size, color, kind="Box", offset=None, emissive=None, material=None, model=None):
    """A drawn shape; `model` makes it the named prop model (kind "Model") fitted to `size`."""
    f = {"kind": "Model" if model else kind, "size": vec(size), "color": list(color)}
    if model:
        f["model"] = model
    if material:
        f["material"] = material
    if offset is not None:
        f["offset"] = vec(offset)
    if emissive is not None:
        f["emissive"] = emissive
    return comp("Shape", **f)


def drawn_as(o, model, *, yaw=0.0, offset=None):
    """Object `o` (a box) drawn as the prop `model` instead of its box shape, at the model's own size,
    turned by `yaw` on a child of its own; its collider stays as it was."""
    o["components"] = [c for c in o.get("components", ()) if c["type"] != "Shape"]
    o.setdefault("children", []).append(obj("Drawn", offset, rotation=[0, yaw, 0] if yaw else None,
                                            components=[prop(model)]))
    return o


def prop(model, offset=None, emissive=None, size=None):
    """A prop model at its own size (or fitted to `size`), in the colours it is built with."""
    return shape(size or PROP_SIZE[model], WHITE, offset=offset, emissive=emissive, model=model)


def box(name, center, size, color=WALL, *, walkable=False, solid=True, tag=None, active=True, rotation=None,
        children=(), material=None):
    """A solid box (a collider and its shape), centred at `center`."""
    comps = []
    if solid:
        f = {"size": vec(size)}
        if walkable:
            f["walkable"] = True
        comps.append(comp("BoxCollider", **f))
    comps.append(shape(size, color, material=material))
    return obj(name, center, rotation=rotation, tag=tag, active=active, components=comps, children=children)


def floor(name, x0, z0, x1, z1, color=FLOOR, top=0.0, thickness=0.4, material=None):
    """A walkable slab whose top is at `top`."""
    return box(name, [(x0 + x1) / 2, top - thickness / 2, (z0 + z1) / 2], [abs(x1 - x0), thickness, abs(z1 - z0)],
               color, walkable=True, material=material)


def wall(name, a, b, *, gaps=(), height=WALL_HEIGHT, thickness=WALL_THICKNESS, color=WALL, base=0.0, material=None):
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
        out.append(box(name if i == 0 else f"{name}_{i}", center, size, color, material=material))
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
    """The level's finish: a trigger volume with `levelComp`, drawn as a lit doorway standing in it, with
    a warm lamp and a haze of light motes over its threshold."""
    floor_y = -size[1] / 2
    gate = PROP_SIZE["finish_gate"]
    return trigger(name, center, size, [comp("levelComp"),
                                        prop("finish_gate", offset=[0, floor_y + gate[1] / 2, 0], emissive=0.8)],
                   active=active, children=[
        point_light("DoorwayLight", [0, floor_y + 2.1, -0.6], color=(1, 0.82, 0.55, 1), intensity=1.3, range_=6,
                    active=True),
        particles("DoorwayGlow", [0, floor_y + 1.0, 0], color=(1.0, 0.85, 0.55, 0.35), rate=10, lifetime=2.5,
                  size=0.12, spread=0.7, additive=True),
    ])


# The prop model of each pick-up, by its tag.
PICKUP_MODEL = {"key": "key", "key1": "key", "IceCream": "ice_cream", "IceCream1": "ice_cream", "Map": "map",
                "Drill": "drill", "Cutter": "cutter", "Rod": "rod", "rod1": "rod", "SmokeGrenade": "smoke_grenade",
                "paint": "paint_spray"}


def pickup(name, tag, pos, color=(0.9, 0.7, 0.2, 1), size=(0.3, 0.2, 0.3)):
    """An item the scanner picks up: reach is measured to its origin. Its collider keeps `size`; it is drawn
    as its prop model (see PICKUP_MODEL), tinted by `color`."""
    model = PICKUP_MODEL[tag]
    return use("Pickup", name, pos, tag=tag, fields={"BoxCollider.size": vec(size), **pickup_look(model, color)})


def pickup_look(model, color=WHITE):
    """The Pickup template's shape fields that draw `model`."""
    return {"Shape.kind": "Model", "Shape.model": model, "Shape.size": vec(PROP_SIZE[model]),
            "Shape.color": list(tint(color))}


def tint(color):
    """A light tint from an item's colour, so the model's own colours still read under it."""
    return [round(0.6 + 0.4 * c, 3) for c in color[:3]] + [1]


def barrier(name, center, size, active=True):
    """A barrier that blocks the way until its item removes it (also blocks the villain's mesh)."""
    return box(name, center, size, BARRIER, active=active)


def point_light(name, pos, *, color=(1, 0.85, 0.6, 1), intensity=1.6, range_=9, active=False, children=()):
    return obj(name, pos, active=active, components=[comp("Light", type="Point", color=list(color),
                                                          intensity=intensity, range=range_)], children=children)


def particles(name, pos, *, color=(0.8, 0.8, 0.85, 0.6), rate=30, lifetime=2.0, size=0.25, spread=0.6,
              active=True, play=True, loop=True, additive=False, drift=None, gravity=None, prewarm=0, children=()):
    f = {}
    if prewarm:
        f["prewarmSeconds"] = prewarm
    if additive:
        f["additive"] = True
    if drift:
        f["drift"] = vec(drift)
    if gravity:
        f["gravity"] = vec(gravity)
    return obj(name, pos, active=active, components=[comp("ParticleEffect", playOnAwake=play, loop=loop, rate=rate,
                                                          lifetime=lifetime, size=size, spread=spread,
                                                          color=list(color), **f)], children=children)


# Seconds of smoke already out when a volume of smoke comes on: the first billow of a grenade
# or of his own smoke, a thick cloud on its first frame that goes on filling out.
SMOKE_BURST = 1.2


def smoke_volume(name, pos, *, color=(0.8, 0.8, 0.82, 0.45), rate=40, size=1.0, spread=2.0, lifetime=4.0,
                 active=True, prewarm=SMOKE_BURST):
    """A volume of smoke that fills `spread` metres around `pos` and rolls slowly upwards: a main
    cloud and four puffs around it (stopping the main one stops them all), with `prewarm` seconds
    of it out the moment it comes on."""
    warm = {"prewarmSeconds": prewarm} if prewarm else {}
    puffs = [obj(f"Puff{i}", [dx * spread * 0.45, 0.2 * i, dz * spread * 0.45], components=[
        comp("ParticleEffect", playOnAwake=True, loop=True, rate=rate / 3, lifetime=lifetime, size=size * 0.8,
             spread=spread * 0.6, color=list(color), drift=[0, 0.15, 0], **warm)])
        for i, (dx, dz) in enumerate([(1, 0), (-1, 0), (0, 1), (0, -1)])]
    return obj(name, pos, active=active, components=[
        comp("ParticleEffect", playOnAwake=True, loop=True, rate=rate, lifetime=lifetime, size=size,
             spread=spread, color=list(color), drift=[0, 0.25, 0], **warm)], children=puffs)


# A fire is already burning when it comes into view: a lifetime of its slowest part (the smoke
# column) is out at once.
FIRE_WARM = 3.5


def fire_parts(light_at, *, spread=1.2, intensity=1.8):
    """What makes a fire under an object whose own effect is its flames: tongues of flame, embers,
    a column of smoke and a warm flickering light, all in full burn from the moment they show (give
    the flames `FIRE_WARM` too)."""
    return [
        obj("Tongues", [0, 0.6, 0], components=[
            comp("ParticleEffect", playOnAwake=True, loop=True, rate=70, lifetime=0.7, size=0.35, spread=spread * 0.7,
                 color=[1.0, 0.75, 0.25, 0.9], additive=True, drift=[0, 1.4, 0], prewarmSeconds=FIRE_WARM)]),
        obj("Embers", [0, 0.8, 0], components=[
            comp("ParticleEffect", playOnAwake=True, loop=True, rate=14, lifetime=1.6, size=0.05, spread=spread,
                 color=[1.0, 0.55, 0.15, 1.0], additive=True, drift=[0, 1.8, 0], gravity=[0, -0.6, 0],
                 prewarmSeconds=FIRE_WARM)]),
        obj("Smoke", [0, 1.6, 0], components=[
            comp("ParticleEffect", playOnAwake=True, loop=True, rate=12, lifetime=3.5, size=0.9, spread=spread,
                 color=[0.16, 0.15, 0.15, 0.45], drift=[0, 0.9, 0], prewarmSeconds=FIRE_WARM)]),
        obj("FireLight", light_at, components=[
            comp("Light", type="Point", color=[1, 0.5, 0.2, 1], intensity=intensity, range=9),
            comp("Flicker", amount=0.45, speed=9.0)]),
    ]


def sound(name, clip, *, pos=None, loop=True, active=False, play=True, **fields):
    """A sound on its own object; `fields` sets more AudioSource fields (spatial=True: heard from `pos`)."""
    return obj(name, pos, active=active, components=[comp("AudioSource", clip=clip, loop=loop, playOnAwake=play,
                                                          **fields)])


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


def panel(name, color, children, active, rect=None, handler=None):
    """A panel image; `handler` names the ad placement component its showing and hiding call."""
    f = {"color": list(color)}
    if rect:
        f["rect"] = dict(zip("xywh", rect))
    else:
        f["fullScreen"] = True
    components = ([comp(handler)] if handler else []) + [comp("Image", **f)]
    return obj(name, active=active, components=components, children=children)


def camera(name, pos, rotation, active=False, depth=10, children=(), components=()):
    """A cut-scene camera: the active camera of the highest depth is the one that shows."""
    return obj(name, pos, rotation=rotation, active=active, components=[comp("Camera", depth=depth), *components],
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
            steps = [footprints(f"Step{j}", p, points[j + 1] if j + 1 < len(points) else None,
                                points[j - 1] if j > 0 else None)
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
        # He is drawn as a tall figure standing on the floor (his origin is 1 m up), posed from his
        # animator; Body and Arm stay for the clips that turn them.
        body = obj("Body", children=[
            obj("Figure", [0, -1.0, 0], components=[figure_of("Villain", VILLAIN_SUIT)]),
            obj("Arm", [0.45, 0.4, 0], children=[obj("Hand", [0, -0.3, 0.3])]),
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
            camera("AttackCamera", [0, 0.7, 1.2], [-18, 180, 0], depth=30),
            sound("ScarySound", "scare", loop=False),
            obj("CagePlayer", active=False, children=[
                obj("Bars", [0, 0, 1.6], components=[prop("cage")])]),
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
    return obj("Bulb", components=[shape([size, size, size], color, kind="Sphere", emissive=1.0, material="glass")])


VILLAIN_SUIT = (0.45, 0.1, 0.1, 1)
# Full heights in metres: he is big, the girl small.
FIGURE_HEIGHT = {"Villain": 2.35, "Captive": 1.3, "Dancer": 1.8, "Watcher": 1.75}


def figure_of(kind, color, height=None):
    """The articulated figure of a person of `kind` (Villain, Captive, Dancer, Watcher)."""
    return comp("Figure", kind=kind, height=height or FIGURE_HEIGHT[kind], color=list(color))


def person_kind(name):
    """Who a person of a level is, by its name: the clown actors are him, the girls and dolls captives."""
    if "Clown" in name:
        return "Villain"
    if "Girl" in name or "Doll" in name:
        return "Captive"
    return "Watcher"


def person(name, pos, color, *, head=None, yaw=0.0, active=True, components=(), children=(), kind=None):
    """A standing person (a captive, a watcher, an actor of a cut scene): an articulated figure posed by
    the person's animator, if it has one, and no collider, so it never blocks a ray or a path. Its Head
    child is what clips turn to turn the head. (`head`, the old head colour, is the skin's business now.)"""
    del head
    return obj(name, pos, rotation=[0, yaw, 0] if yaw else None, active=active, components=components,
               children=[obj("Body", components=[figure_of(kind or person_kind(name), color)]),
                         obj("Head", [0, 1.5, 0]),
                         *children])


def footprints(name, at, towards=None, came_from=None):
    """One step of the footstep hint at floor point `at`: a pair of faintly glowing shoe prints, turned
    along the way (towards the next point, or on from the previous one)."""
    import math
    x, z = at
    if towards is not None:
        dx, dz = towards[0] - x, towards[1] - z
    elif came_from is not None:
        dx, dz = x - came_from[0], z - came_from[1]
    else:
        dx, dz = 0.0, 1.0
    yaw = round(math.degrees(math.atan2(dx, dz)), 2)
    size = PROP_SIZE["footprint"]
    return obj(name, [x, 0.02, z], rotation=[0, yaw, 0] if yaw else None, components=[
        shape(size, HINT, offset=[0.09, 0, 0.12], emissive=0.35, model="footprint"),
        shape(size, HINT, offset=[-0.09, 0, -0.12], emissive=0.35, model="footprint")])


def level_music(lv, clip="dread"):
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


# -- materials -------------------------------------------------------------------------------------------
# What each shape of the scene is made of, for the shapes whose building block did not say: the first
# rule whose name pattern matches the object's name (its "_N" segment number dropped) and whose colour,
# if the rule names one, is the shape's colour. A shape no rule matches stops the generator, so a new
# object is given its material when it is added.
_INSIDE = r"(House|Hall|Bedroom|Kitchen|Living|Study|Pantry|Utility|Rooms|Store|Wing|Locked|Cross|West|Lintel|Sill)"
MATERIAL_RULES = [
    (r"Step\d+", None, "soil"),
    # Things in the rooms and the yard, before the walls they may share a name with.
    (r".*", BARRIER, "wood_planks"),
    (r".*(Bed|Sofa|Armchair|Coats|Dress|Hair|Torso|Hand|HayBales|Shoes)", None, "fabric"),
    (r".*(Table|Desk|Bench|Cabinet|Cupboard|Dresser|Sideboard|Wardrobe|Bookcase|Bookshelf|Shelf|Shelves|Crates|"
     r"Woodpile|Workbench|Compost|Swing|CoatStand|TvStand|Piano|BurningDebris|Tree.*|Leg\d)", WOOD, "wood_planks"),
    (r".*(Piano|BurningDebris|Tree.*)", None, "wood_planks"),
    (r"Counter", (0.32, 0.3, 0.28, 1), "tiles"),
    (r"Bathtub|Washer", None, "tiles"),
    (r"Head|Nose", None, "skin"),
    (r"(Window|Windscreen|Greenhouse|Water|Column|Bulb|Lantern\d*|Light[EW]|WindowGlow)", None, "glass"),
    (r"(Tyres|Wheel\d*)", None, "rubber"),
    (r"(Car|OldCar|Tractor|OldVan|WreckedCar|Body|Skip|Toolbox|Can|Stripe\d*)", None, "painted_metal"),
    (r"Bins", (0.15, 0.3, 0.15, 1), "plastic"),
    (r"(Radio|Dashboard|Dial|Horn|HornRod|WaterButton)", None, "plastic"),
    (r"(Bars.*|Back|Left|Right|Door|DoorOpen|Roof)", (0.3, 0.3, 0.32, 0.6), "rusty_metal"),
    (r"Bars.*", None, "rusty_metal"),
    (r"Roof", (0.28, 0.28, 0.3, 0.9), "rusty_metal"),
    (r"Left|Right", None, "painted_metal"),
    (r"(Front|Locked)?(Front)?Door(Open|Shut)?", None, "painted_door"),
    (r"Finish|GateSign", None, "painted_metal"),
    (r".*Shelf|Stove|Barrels?|.*Rack|Tank|Trough|LampPost|Spout|PumpBox|Post|Hub", None, "metal"),
    # The ground.
    (r".*(Ground|Garden|Grass|Passage|Lawn|StripFloor|YardFloor|Floor)", GRASS, "grass"),
    (r"(Driveway|Street|Lane|DriveFloor|StreetFloor)", None, "asphalt"),
    (r".*(Slab|PorchSteps)", None, "concrete"),
    (r"Path", None, "gravel"),
    (r".*(Floor|Boards)", None, "wood_floor"),
    (r"Hedge|Reeds", None, "grass"),
    # Walls, fences and roofs.
    (r".*", WOOD, "wood_planks"),
    (r".*", METAL, "metal"),
    (r"Wall[NSEW]", (0.78, 0.78, 0.74, 1), "tiles"),
    (r"Wall[NSEW]", (0.55, 0.6, 0.55, 1), "wallpaper"),
    (r"Roof", (0.78, 0.78, 0.74, 1), "painted_metal"),
    (r"Roof", (0.55, 0.6, 0.55, 1), "plaster"),
    (r"(Pen|Van)(N|S|E|W|North|South|East|West|Roof)", None, "painted_metal"),
    (r"(Garage|Workshop|Shed|ToolShed|ShutterBox|Fireplace).*", None, "brick"),
    (_INSIDE + r"(N|S|E|W|North|South|East|West|Wall|Split|Mid|Rooms|Strip)?", WALL, "wallpaper"),
    (r".*", WALL, "brick"),
    (r".*", WALL_DARK, "brick"),
    (r"Gate", None, "painted_metal"),
]


def _same_color(a, b):
    return len(a) >= 3 and all(abs(float(x) - float(y)) < 1e-6 for x, y in zip(a, b))


def material_for(name, color):
    import re
    base = re.sub(r"_\d+$", "", name)
    for pattern, rule_color, material in MATERIAL_RULES:
        if re.fullmatch(pattern, base) and (rule_color is None or _same_color(color, rule_color)):
            return material
    return None


def assign_materials(objects):
    """Gives every shape under `objects` that has no material (but a prop model) the one MATERIAL_RULES
    says; raises with the list of shapes no rule covers."""
    missing = []

    def walk(o, path):
        name = o.get("name") or o.get("template", "")
        here = f"{path}/{name}"
        for c in o.get("components", ()):
            if c["type"] != "Shape":
                continue
            f = c.setdefault("fields", {})
            if f.get("material") or f.get("kind") == "Model":  # a model's parts name their own
                continue
            m = material_for(name, f.get("color", ()))
            if m is None:
                missing.append(f"{here} {f.get('color')}")
            else:
                f["material"] = m
        for ch in o.get("children", ()):
            walk(ch, here)

    for o in objects:
        walk(o, "")
    if missing:
        raise ValueError("shapes without a material (add a rule to MATERIAL_RULES or pass material=):\n  " +
                         "\n  ".join(missing))


# -- cut-scene moves ---------------------------------------------------------------------------------------

def aim(frm, to):
    """The [pitch, yaw, 0] that turns an object at `frm` to face `to` (a positive pitch looks down)."""
    import math
    dx, dy, dz = (to[i] - frm[i] for i in range(3))
    return [round(math.degrees(math.atan2(-dy, math.hypot(dx, dz))), 2), round(math.degrees(math.atan2(dx, dz)), 2), 0]


def key(t, pos, rotation=(0, 0, 0), *, cut=False, visible=True):
    """A key of a MotionPath: at `t` seconds after its object is switched on, at `pos` turned by `rotation`."""
    k = {"time": round(float(t), 3), "position": vec(pos), "rotation": vec(rotation)}
    if cut:
        k["cut"] = True
    if not visible:
        k["visible"] = False
    return k


def motion_path(*keys):
    return comp("MotionPath", keys=list(keys))


def walk_keys(points, t0, speed, *, visible=True):
    """Keys that walk an actor through floor `points` (x, z) from `t0` at `speed` m/s, turned along each
    leg; returns the keys and the time of arrival."""
    import math
    out, t = [], t0
    for i, (x, z) in enumerate(points):
        if i + 1 < len(points):
            nx, nz = points[i + 1]
            yaw = math.degrees(math.atan2(nx - x, nz - z))
        out.append(key(t, [x, 0, z], [0, round(yaw, 2), 0], visible=visible))
        if i + 1 < len(points):
            t += math.hypot(points[i + 1][0] - x, points[i + 1][1] - z) / speed
    return out, t


def along(keys, t):
    """Where actor `keys` (from walk_keys) has the actor at `t`: linear between the keys."""
    if t <= keys[0]["time"]:
        return keys[0]["position"]
    for a, b in zip(keys, keys[1:]):
        if a["time"] <= t <= b["time"]:
            u = (t - a["time"]) / max(b["time"] - a["time"], 1e-6)
            return [a["position"][i] + (b["position"][i] - a["position"][i]) * u for i in range(3)]
    return keys[-1]["position"]


def tracking_keys(camera_from, camera_to, t0, t1, target, *, height=1.6, step=2.0, cut=True):
    """Camera keys from `t0` to `t1` that dolly from `camera_from` to `camera_to` while facing `target`
    (a function of time giving a floor point), a key every `step` seconds; the first is a cut."""
    out, t = [], t0
    while True:
        u = (t - t0) / (t1 - t0)
        pos = [camera_from[i] + (camera_to[i] - camera_from[i]) * u for i in range(3)]
        x, _, z = target(t)
        out.append(key(t, pos, aim(pos, [x, height, z]), cut=cut and t == t0))
        if t >= t1:
            return out
        t = min(t1, t + step)


def walk_then_stand(name, points, t0, speed, color, *, walk="Stalk", then=None, then_at=None, rim=True):
    """An actor who stands until `t0`, walks floor `points` at `speed` m/s and stands where he stopped;
    from `then_at` on he plays the clip `then` there (a crouch). One figure, whose animator the path
    switches between its clips (the figure blends each change); with `rim`, a cold light picks him out
    of the dark wherever the scene follows him. Returns the actor and his walking keys (for `along`)."""
    steps, arrive = walk_keys(points, t0, speed)
    first, end = steps[0], steps[-1]
    for k in steps[:-1]:
        k["pose"] = "walking"
    keys = [key(0, first["position"], first["rotation"]), *steps]
    clips = [{"name": walk, "param": "walking", "loop": True, "length": 1.1}]
    parameters = [{"name": "walking"}]
    if then:
        assert then_at >= arrive, (name, arrive, then_at)
        keys.append(dict(key(then_at, end["position"], end["rotation"]), pose="after"))
        clips.append({"name": then, "param": "after", "loop": True, "length": 2.0})
        parameters.append({"name": "after"})
    clips.append({"name": "Idle", "loop": True, "length": 2.0})
    lights = [point_light("RimLight", [0.8, 3.4, -1.6], color=(0.6, 0.7, 1.0, 1), intensity=2.2, range_=7,
                          active=True)] if rim else []
    actor = person(name, first["position"], color, children=lights, components=[
        comp("Animator", parameters=parameters, clips=clips), motion_path(*keys)])
    return actor, steps


def cut_camera(shots, depth=20, name="CutCamera"):
    """A cut scene's camera, carried through `shots` (keys) from where the first one puts it."""
    return camera(name, shots[0]["position"], shots[0]["rotation"], active=True, depth=depth,
                  components=[motion_path(*shots)])


def still(at):
    """A target for `tracking_keys` that stays at `at`."""
    return lambda t: at
