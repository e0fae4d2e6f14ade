#!/usr/bin/env python3
"""Writes content/scenes/GamePlay.json: the gameplay scene's shared objects (player rig, managers,
panels) and one blockout root per level (floor, walls, spawn, its own dialogue box and a finish zone).
Run it again after changing the layout; the level-by-level content goes into the roots."""

import json
import pathlib

LEVELS = 15
MISSIONS = [f"Level {n}: find the way out of the house before he finds you." for n in range(1, LEVELS + 1)]


def text(name, words, rect, size=28, color=(0.9, 0.9, 0.92, 1), active=True):
    return {"name": name, "active": active,
            "components": [{"type": "Text", "fields": {"text": words, "fontSize": size, "color": list(color),
                                                        "rect": dict(zip("xywh", rect))}}]}


def button(name, label, rect, calls, active=True):
    return {"name": name, "active": active,
            "components": [{"type": "Button", "fields": {
                "label": label, "rect": dict(zip("xywh", rect)),
                "onClick": [{"target": t, "component": c, "op": o} for t, c, o in calls]}}]}


def panel(name, color, children, active, rect=None, extra=()):
    fields = {"color": list(color)}
    if rect:
        fields["rect"] = dict(zip("xywh", rect))
    else:
        fields["fullScreen"] = True
    return {"name": name, "active": active,
            "components": [{"type": "Image", "fields": fields}, *extra], "children": children}


def block(name, pos, size, color, walkable=False):
    return {"name": name, "position": pos,
            "components": [{"type": "BoxCollider", "fields": {"size": size, "walkable": walkable}},
                           {"type": "Shape", "fields": {"kind": "Box", "size": size, "color": color}}]}


def level_root(n):
    root = f"Levels/Level{n}"
    dlg = f"{root}/Dialogue"
    children = [
        block("Floor", [0, -0.25, 0], [24, 0.5, 24], [0.22, 0.2, 0.19, 1], walkable=True),
        block("WallN", [0, 1.5, 12], [24, 3, 0.4], [0.3, 0.27, 0.25, 1]),
        block("WallS", [0, 1.5, -12], [24, 3, 0.4], [0.3, 0.27, 0.25, 1]),
        block("WallE", [12, 1.5, 0], [0.4, 3, 24], [0.3, 0.27, 0.25, 1]),
        block("WallW", [-12, 1.5, 0], [0.4, 3, 24], [0.3, 0.27, 0.25, 1]),
        {"name": "Spawn", "position": [0, 1.0, -9]},
        {"name": "Finish", "position": [0, 1.0, 9], "layer": 2,
         "components": [{"type": "BoxCollider", "fields": {"size": [2, 2, 2], "isTrigger": True}},
                        {"type": "levelComp"},
                        {"type": "Shape", "fields": {"kind": "Box", "size": [2, 0.05, 2], "color": [0.2, 0.8, 0.3, 1],
                                                     "emissive": 0.8}}]},
        {"name": "Dialogue",
         "components": [{"type": "Dialouges", "fields": {
             "DialougeBox": f"{dlg}/Box", "Dialouge1Text": f"{dlg}/Box/Text1",
             "Dialouge2Text": f"{dlg}/Box/Text2", "Dialouge3Text": f"{dlg}/Box/Text3", "BtnClickClip": "click"}}],
         "children": [panel("Box", (0, 0, 0, 0.8), [
             text("Text1", f"Level {n}. Stay out of his sight and reach the green mark.", (300, 470, 680, 90),
                  active=False),
             text("Text2", "Got it. Keep moving.", (300, 470, 680, 90), active=False),
             text("Text3", "Now run for the way out!", (300, 470, 680, 90), active=False),
             button("btnClose", "OK", (580, 570, 120, 50), [(dlg, "Dialouges", "offDialouge")]),
         ], active=False, rect=(280, 450, 720, 180))]},
    ]
    if n <= 10:
        children.append({"name": f"FootSteps{n}", "children": [
            {"name": "Stage0", "active": n >= 2, "position": [0, 0.02, -4],
             "components": [{"type": "Shape", "fields": {"kind": "Plane", "size": [0.6, 0.01, 0.6],
                                                         "color": [0.9, 0.85, 0.5, 1], "emissive": 0.5}}]},
            {"name": "Stage1", "active": False, "position": [0, 0.02, 4],
             "components": [{"type": "Shape", "fields": {"kind": "Plane", "size": [0.6, 0.01, 0.6],
                                                         "color": [0.9, 0.85, 0.5, 1], "emissive": 0.5}}]},
        ]})
    return {"name": f"Level{n}", "active": False, "children": children}


def main():
    canvas = "Canvas"
    gm = [("GameManager", "GameManager", None)]
    objects = [
        {"name": "Settings", "components": [{"type": "RenderSettings", "fields": {
            "fogColor": [0.02, 0.02, 0.03, 1], "fogDensity": 0.06, "ambient": [0.12, 0.12, 0.14, 1]}}]},
        {"name": "Moon", "rotation": [50, 30, 0],
         "components": [{"type": "Light", "fields": {"type": "Directional", "color": [0.45, 0.5, 0.7, 1],
                                                     "intensity": 0.5}}]},
        {"name": "Player", "tag": "Player", "position": [0, 1.0, -9],
         "components": [{"type": "CapsuleCollider", "fields": {"radius": 0.35, "height": 1.8, "isKinematic": True}},
                        {"type": "FirstPersonController", "fields": {"head": "Player/Head", "controls": "PlayerInput"}}],
         "children": [{"name": "Head", "tag": "MainCamera", "position": [0, 0.7, 0],
                       "components": [{"type": "Camera", "fields": {"fov": 65}},
                                      {"type": "Light", "fields": {"type": "Spot", "color": [1, 0.92, 0.8, 1],
                                                                   "intensity": 1.6, "range": 14, "angle": 40}}]}]},
        {"name": "PlayerInput"},
        {"name": "GameManager", "components": [{"type": "GameManager", "fields": {
            "pnLevelComplete": f"{canvas}/pnLevelComplete", "pnGamePlay": f"{canvas}/pnGamePlay",
            "pnGameOver": f"{canvas}/pnGameOver", "pnPause": f"{canvas}/pnPause",
            "nextButton": f"{canvas}/pnLevelComplete/btnNext", "levelManager": "LevelManager",
            "BtnClickClip": "click", "levelComp": f"{canvas}/pnLevelComplete/txtComplete",
            "GameComp": f"{canvas}/pnLevelComplete/txtGameComplete", "PlayerObject": "Player",
            "PlayerController": "PlayerInput", "GamePlayCanvas": f"{canvas}/pnGamePlay",
            "CutSceneEnvi": "CutScene", "Skip": f"{canvas}/btnSkip", "Particle": "CutScene/Particle",
            "FadeIn": f"{canvas}/Fade", "Music": "Music",
            **{f"FootSteps_Level{n}": f"Levels/Level{n}/FootSteps{n}" for n in range(1, 11)}}}]},
        {"name": "LevelManager", "components": [{"type": "LevelManager", "fields": {
            "Levels": [f"Levels/Level{n}" for n in range(1, LEVELS + 1)], "Player": "Player", "respawnPlayer": True,
            "playerSpawns": [f"Levels/Level{n}/Spawn" for n in range(1, LEVELS + 1)]}}]},
        {"name": "Score", "components": [{"type": "ScoreScript", "fields": {
            "textScore": f"{canvas}/pnGamePlay/txtCoins", "textScore1": f"{canvas}/pnLevelComplete/txtCoins",
            "textScore2": f"{canvas}/pnGameOver/txtCoins", "textScore3": f"{canvas}/pnPause/txtCoins"}}]},
        {"name": "Briefing", "components": [{"type": "MissionUI", "fields": {
            "txtMission": f"{canvas}/pnMission/txtMission", "panelMission": f"{canvas}/pnMission",
            "missions": MISSIONS}}]},
        {"name": "Music", "components": [{"type": "AudioSource", "fields": {"clip": "ambient", "loop": True,
                                                                            "playOnAwake": True}}]},
        {"name": "CutScene", "active": False, "children": [
            {"name": "CutCamera", "position": [0, 6, -14], "rotation": [20, 0, 0],
             "components": [{"type": "Camera", "fields": {"depth": 10}}]},
            {"name": "Particle", "active": False}]},
        {"name": "Levels", "children": [level_root(n) for n in range(1, LEVELS + 1)]},
        {"name": canvas, "children": [
            {"name": "pnGamePlay", "children": [
                text("txtCoins", "0", (1080, 20, 180, 50), color=(0.95, 0.78, 0.2, 1)),
                button("btnPause", "II", (20, 20, 64, 64), [("GameManager", "GameManager", "btn_pause")]),
                button("btnBriefing", "?", (100, 20, 64, 64), [("Briefing", "MissionUI", "btnOpenBriefing")]),
            ]},
            panel("pnMission", (0, 0, 0, 0.75), [
                text("txtMission", "", (340, 260, 600, 120)),
                button("btnClose", "CLOSE", (540, 400, 200, 60), [("Briefing", "MissionUI", "btnCloseBriefing")]),
            ], active=False, rect=(320, 220, 640, 260)),
            panel("pnPause", (0, 0, 0, 0.7), [
                text("title", "PAUSED", (440, 180, 400, 80), size=56),
                text("txtCoins", "0", (1080, 20, 180, 50), color=(0.95, 0.78, 0.2, 1)),
                button("btnResume", "RESUME", (490, 300, 300, 70), [("GameManager", "GameManager", "btn_resume")]),
                button("btnMenu", "MAIN MENU", (490, 390, 300, 70), [("GameManager", "GameManager", "btn_MainMenu")]),
            ], active=False),
            panel("pnGameOver", (0.15, 0, 0, 0.8), [
                text("title", "CAUGHT", (440, 180, 400, 80), size=56, color=(0.9, 0.2, 0.2, 1)),
                text("txtCoins", "0", (1080, 20, 180, 50), color=(0.95, 0.78, 0.2, 1)),
                button("btnReplay", "TRY AGAIN", (490, 300, 300, 70), [("GameManager", "GameManager", "btn_Replay")]),
                button("btnMenu", "MAIN MENU", (490, 390, 300, 70), [("GameManager", "GameManager", "btn_MainMenu")]),
            ], active=False),
            panel("pnLevelComplete", (0, 0.08, 0.02, 0.8), [
                text("txtComplete", "YOU GOT OUT", (390, 160, 500, 80), size=56, color=(0.4, 0.9, 0.5, 1)),
                text("txtGameComplete", "YOU ESCAPED THE HOUSE FOR GOOD", (240, 160, 800, 80), size=44,
                     color=(0.4, 0.9, 0.5, 1), active=False),
                text("txtCoins", "0", (1080, 20, 180, 50), color=(0.95, 0.78, 0.2, 1)),
                button("btnNext", "NEXT LEVEL", (490, 280, 300, 70), [("GameManager", "GameManager", "btn_Next")]),
                button("btnReplay", "REPLAY", (490, 370, 300, 70), [("GameManager", "GameManager", "btn_Replay")]),
                button("btnMenu", "MAIN MENU", (490, 460, 300, 70), [("GameManager", "GameManager", "btn_MainMenu")]),
            ], active=False),
            button("btnSkip", "SKIP", (1120, 640, 140, 56), [("GameManager", "GameManager", "Skip1")], active=False),
            {"name": "Fade", "active": False,
             "components": [{"type": "Image", "fields": {"color": [0, 0, 0, 1], "fullScreen": True}}]},
        ]},
    ]
    del gm
    out = pathlib.Path(__file__).resolve().parent.parent / "content" / "scenes" / "GamePlay.json"
    out.write_text(json.dumps({"objects": objects}, indent=1) + "\n")
    print(f"wrote {out}")


if __name__ == "__main__":
    main()
