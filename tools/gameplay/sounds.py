"""The gameplay scene's sound sources, added over the built scene in one pass: footsteps on the player rig
and on each villain, the villain's breath, sting and heartbeat, the sounds of doors, windows, the fridge,
the cage and the switch (by the tag of each use of their templates), the sound of every item as it is
taken, each level's ambience and the sounds of the end panels. The level modules say where things are;
this pass says what they sound like, so a level's layout and its sound stay apart."""

import json
import pathlib

from .common import comp, obj

TEMPLATES = pathlib.Path(__file__).resolve().parents[2] / "content" / "scenes" / "templates"

# What each openable sounds like, by its tag: (animator parameter, clip when it turns on, clip when off).
OPENABLE_CUES = {
    "Door": [("DoorOpen", "door_open", "door_close")],
    "RoomDoor": [("DoorOpen", "door_open", "door_close")],
    "GarageDoor": [("DoorOpen", "garage_door", None)],
    "Shutter": [("DoorOpen", "shutter", None)],
    "VanDoor": [("DoorOpen", "van_door", "van_door")],
    "Window": [("WindowOpen", "window", None)],
    "Cage": [("CageOpen", "cage", None)],
    "SwitchOnOff": [("SwitchOn", "switch", "switch")],
}
# The fridge's two doors are children of its template: the cues sit on the fridge itself.
FRIDGE_CUES = [("FridgeUpperDoorOpen", "fridge_open", "fridge_close"),
               ("FridgeLowerDoorOpen", "fridge_open", "fridge_close")]

# Each level's air, by where most of it is played: "amb_house" indoors (creaks, wind on the walls),
# "amb_yard" in a yard or garden (wind, dogs far away), "amb_wind" on open, windswept ground (a farm
# yard, a drive, a big yard at night).
AMBIENCE = {1: "amb_yard", 2: "amb_house", 3: "amb_house", 4: "amb_house", 5: "amb_yard", 6: "amb_house",
            7: "amb_house", 8: "amb_wind", 9: "amb_yard", 10: "amb_wind", 11: "amb_yard", 12: "amb_wind",
            13: "amb_house", 14: "amb_house", 15: "amb_yard"}
AMBIENCE_VOLUME = 0.45

# Effects that sound as they come on, by object name.
EFFECT_SOUNDS = {
    "TyreLeak": comp("AudioSource", clip="hiss", playOnAwake=True, spatial=True, minDistance=1.0, maxDistance=15.0),
    # Level 12's cab door slides open by swapping the shut door for the open one.
    "FrontDoorOpen": comp("AudioSource", clip="van_door", playOnAwake=True, spatial=True),
}

PLAYER_STEPS = comp("FootstepSounds", clipPrefix="step", stride=0.8, volume=0.4)
# He is big: the same floors under a heavier, slower tread, heard from where he walks.
VILLAIN_STEPS = comp("FootstepSounds", clipPrefix="step", stride=1.0, volume=1.0, pitch=0.62, spatial=True,
                     minDistance=2.5, maxDistance=24.0)
VILLAIN_SOUNDS = comp("ThreatSounds")


def _template_tag(name, cache={}):
    if name not in cache:
        cache[name] = json.loads((TEMPLATES / f"{name}.json").read_text()).get("tag")
    return cache[name]


def _cues(entries):
    return comp("AnimatorSounds", cues=[{"param": p, "onClip": on, **({"offClip": off} if off else {})}
                                        for p, on, off in entries])


def _walk(objects):
    for o in objects:
        yield o
        yield from _walk(o.get("children", ()))


def _add(o, *components):
    o["components"] = [*o.get("components", ()), *components]


def _types(o):
    return {c["type"] for c in o.get("components", ())}


def dress_objects(objects):
    """Adds the sound cues to every object of `objects` (and below) that makes a sound."""
    for o in _walk(objects):
        template = o.get("template")
        if template == "Fridge":
            _add(o, _cues(FRIDGE_CUES))
        elif template == "Pickup":
            _add(o, comp("PickupSound"))
        elif template == "PlayerRig":
            _add(o, PLAYER_STEPS)
        elif template:
            cues = OPENABLE_CUES.get(o.get("tag") or _template_tag(template))
            if cues:
                _add(o, _cues(cues))
        elif "BearController" in _types(o):
            _add(o, VILLAIN_STEPS, VILLAIN_SOUNDS)
        elif o.get("name") in EFFECT_SOUNDS:
            _add(o, EFFECT_SOUNDS[o["name"]])


def ambience(n):
    """The level's quiet looping air, on while its root is."""
    return obj("Ambience", components=[comp("AudioSource", clip=AMBIENCE[n], loop=True, playOnAwake=True,
                                            volume=AMBIENCE_VOLUME)])


def end_panel_sounds(panel, clips):
    """Sounds that play as an end panel shows (each starts when the panel comes on)."""
    panel["children"] = [*panel.get("children", ()),
                         *(obj(f"Sound_{clip}", components=[comp("AudioSource", clip=clip, playOnAwake=True,
                                                                 volume=volume)]) for clip, volume in clips)]


def dress(scene, levels):
    """The whole gameplay scene: cues on its objects, each level root's ambience, the end panels."""
    objects = scene["objects"]
    dress_objects(objects)
    roots = {o["name"]: o for o in objects}
    for root, lv in zip(roots["Levels"]["children"], levels):
        root["children"].append(ambience(lv.n))
    panels = {o["name"]: o for o in roots["Canvas"]["children"]}
    # The completion sound fits in the second before the game freezes behind the panel.
    end_panel_sounds(panels["pnLevelComplete"], [("level_complete", 0.9), ("coin", 0.7)])
    end_panel_sounds(panels["pnGameOver"], [("level_failed", 0.9)])
    return scene
