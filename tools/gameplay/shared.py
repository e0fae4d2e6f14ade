"""The gameplay scene's shared objects: the player rig with its scanner, the input object, the managers,
the panels, the prompts, the fade and the level-1 opening. The scanner's and the game manager's
references into the level roots come from the level modules."""

from .common import (VILLAIN_SUIT, along, aim, button, camera, comp, figure_of, image, key, motion_path, obj, panel,
                     particles, text, tracking_keys, use, walk_keys)

GOLD = (0.95, 0.78, 0.2, 1)
KEYS = ("W A S D or arrows: walk      Mouse: look around\n"
        "F: pick up, open, use      Esc or P: pause\n"
        "F2: on-screen touch controls      ?: this help again")


def coins(name="txtCoins"):
    """The coin figure at the top right: a coin mark before the number."""
    return [image("CoinIcon", (1084, 33, 24, 24), (1, 1, 1, 1), sprite="coin"), text(name, "0", (1116, 20, 150, 50), color=GOLD, align="left")]

CANVAS = "Canvas"

# Scanner fields that the no-match rule or a row touches in every level: each must name an object.
IO_REQUIRED = [
    "Level1Boundary", "Level1GirlinCage", "Level1GirlOutOfCage", "Level1CutSceneCamera1",
    "Level2Light", "Level3Light", "Level4Boundary", "Level4Light", "Level5Light", "DetectOutofWindowCollider",
    "ClownLevel5", "DanceMusic", "BoundaryLevel8", "BoundaryLevel10", "BoundaryLevel11", "BoundaryLevel12",
    "BoundaryLevel13", "BoundaryLevel14", "Level15Light", "HornMusic",
    "VanDoor1", "VanDoor2", "VanDoor3", "VanDoor4",
]


def rig(io_fields, spawn, clips):
    pos, yaw = spawn
    fields = {"InteractionObjects.PickupButton": f"{CANVAS}/Prompts/PickupButton",
              "InteractionObjects.HandDoor": f"{CANVAS}/Prompts/HandDoor",
              "InteractionObjects.FadeIn": f"{CANVAS}/Fade",
              "FirstPersonController.controls": "PlayerInput",
              **{f"InteractionObjects.{k}": v for k, v in sorted(io_fields.items())}}
    if clips:
        fields["Animator.clips"] = clips
    return use("PlayerRig", "Player", pos, rotation=[0, yaw, 0], fields=fields)


def shared_objects(levels, missions):
    io, gm = {}, {}
    for lv in levels:
        for k, v in lv.io.items():
            if k in io:
                raise ValueError(f"InteractionObjects.{k} is set by two levels")
            io[k] = v
        gm.update(lv.gm)
    missing = [k for k in IO_REQUIRED if k not in io]
    if missing:
        raise ValueError("InteractionObjects fields no level assigns: " + ", ".join(missing))
    hints_missing = [n for n in range(1, 11) if f"FootSteps_Level{n}" not in gm]
    if hints_missing:
        raise ValueError(f"levels without their footstep hint: {hints_missing}")

    c = CANVAS
    n = len(levels)
    before = [
        obj("Settings", components=[comp("RenderSettings", fogColor=[0.02, 0.02, 0.03, 1], fogDensity=0.06,
                                         ambient=[0.12, 0.12, 0.14, 1])]),
        obj("Moon", rotation=[50, 30, 0], components=[comp("Light", type="Directional", color=[0.45, 0.5, 0.7, 1],
                                                           intensity=0.5)]),
        rig(io, levels[0].spawn, [c for lv in levels for c in lv.rig_clips]),
        # Switching this object off stops all player input: the keys and the on-screen controls.
        obj("PlayerInput"),
        obj("GameManager", components=[comp("GameManager", **{
            "pnLevelComplete": f"{c}/pnLevelComplete", "pnGamePlay": f"{c}/pnGamePlay",
            "pnGameOver": f"{c}/pnGameOver", "pnPause": f"{c}/pnPause",
            "nextButton": f"{c}/pnLevelComplete/btnNext", "levelManager": "LevelManager",
            "BtnClickClip": "click", "levelComp": f"{c}/pnLevelComplete/txtComplete",
            "GameComp": f"{c}/pnLevelComplete/txtGameComplete", "PlayerObject": "Player",
            "txtAward": f"{c}/pnLevelComplete/txtAward", "txtRunStats": f"{c}/pnLevelComplete/txtGameComplete/txtRunStats",
            "PlayerController": "PlayerInput", "GamePlayCanvas": f"{c}/pnGamePlay",
            "CutSceneEnvi": "CutScene", "Skip": f"{c}/btnSkip", "Particle": "CutScene/Particle",
            "FadeIn": f"{c}/Fade", "Music": "Music", **dict(sorted(gm.items()))})]),
        obj("LevelManager", components=[comp("LevelManager", Levels=[lv.root for lv in levels], Player="Player",
                                             respawnPlayer=True, playerSpawns=[lv.path("Spawn") for lv in levels])]),
        obj("Score", components=[comp("ScoreScript", textScore=f"{c}/pnGamePlay/txtCoins",
                                      textScore1=f"{c}/pnLevelComplete/txtCoins",
                                      textScore2=f"{c}/pnGameOver/txtCoins", textScore3=f"{c}/pnPause/txtCoins")]),
        obj("Briefing", components=[comp("MissionUI", txtMission=f"{c}/pnMission/txtMission",
                                         panelMission=f"{c}/pnMission", keysLegend=f"{c}/pnMission/txtKeys",
                                         missions=missions)]),
        obj("Music", components=[comp("AudioSource", clip="ambient", loop=True, playOnAwake=True, volume=0.5)]),
        # The level-1 opening: a look over the house, then he carries the girl in from the garden and
        # locks her in the store room's cage.
        level1_opening(),
    ]
    assert n == 15
    return before


def canvas():
    c = CANVAS
    return obj(c, children=[
        obj("pnGamePlay", children=[
            *coins(),
            button("btnPause", "II", (20, 20, 64, 64), [("GameManager", "GameManager", "btn_pause")]),
            button("btnBriefing", "?", (100, 20, 64, 64), [("Briefing", "MissionUI", "btnOpenBriefing")]),
        ]),
        use("InteractionPrompts", "Prompts"),
        # Above the dialogue box (280, 450 to 1000, 630), which shows at the same level start.
        panel("pnMission", (0, 0, 0, 0.75), [
            text("txtMission", "", (300, 100, 680, 110)),
            text("txtKeys", KEYS, (300, 212, 680, 120), size=21, color=(0.85, 0.82, 0.72, 1), active=False),
            button("btnClose", "CLOSE", (540, 350, 200, 56), [("Briefing", "MissionUI", "btnCloseBriefing")]),
        ], active=False, rect=(280, 90, 720, 330)),
        panel("pnPause", (0, 0, 0, 0.7), [
            text("title", "PAUSED", (440, 180, 400, 80), size=56),
            *coins(),
            button("btnResume", "RESUME", (490, 300, 300, 70), [("GameManager", "GameManager", "btn_resume")]),
            button("btnMenu", "MAIN MENU", (490, 390, 300, 70), [("GameManager", "GameManager", "btn_MainMenu")]),
        ], active=False, handler="PausePanelUIHandler"),
        panel("pnGameOver", (0.15, 0, 0, 0.8), [
            text("title", "CAUGHT", (440, 180, 400, 80), size=56, color=(0.9, 0.2, 0.2, 1)),
            *coins(),
            button("btnReplay", "TRY AGAIN", (490, 300, 300, 70), [("GameManager", "GameManager", "btn_Replay")]),
            button("btnMenu", "MAIN MENU", (490, 390, 300, 70), [("GameManager", "GameManager", "btn_MainMenu")]),
        ], active=False, handler="LevelFailUIHandler"),
        panel("pnLevelComplete", (0, 0.08, 0.02, 0.8), [
            text("txtComplete", "YOU GOT OUT", (390, 160, 500, 80), size=56, color=(0.4, 0.9, 0.5, 1)),
            text("txtAward", "+0 coins", (440, 244, 400, 40), size=30, color=GOLD),
            obj("txtGameComplete", active=False, components=[comp(
                "Text", text="YOU ESCAPED THE HOUSE FOR GOOD", fontSize=44, color=[0.4, 0.9, 0.5, 1],
                rect={"x": 240, "y": 110, "w": 800, "h": 70})], children=[
                text("txtEnding", "The gate shuts behind you. The lights of the house go out one by one, "
                     "and nobody follows you down the road.", (240, 180, 800, 60), size=22,
                     color=(0.85, 0.85, 0.8, 1)),
                text("txtRunStats", "", (240, 292, 800, 40), size=26, color=GOLD),
            ]),
            *coins(),
            button("btnNext", "NEXT LEVEL", (490, 280, 300, 70), [("GameManager", "GameManager", "btn_Next")]),
            button("btnReplay", "REPLAY", (490, 370, 300, 70), [("GameManager", "GameManager", "btn_Replay")]),
            button("btnMenu", "MAIN MENU", (490, 460, 300, 70), [("GameManager", "GameManager", "btn_MainMenu")]),
        ], active=False, handler="LevelCompleteUIHandler"),
        # Not under the gameplay panel: the level-1 opening hides that panel while the skip shows.
        button("btnSkip", "SKIP", (1120, 640, 140, 56), [("GameManager", "GameManager", "Skip1")], active=False),
        obj("Fade", active=False, components=[comp("Image", color=[0, 0, 0, 1], fullScreen=True)]),
    ])


def level1_opening():
    """The shared cut scene of level 1's start (73.5 s, in level 1's coordinates): a crane over the
    house; in the back garden he comes from the shed with the girl in his arms; through the back door
    and the hall into the store room; a cut to her in the cage, him at its gate; he turns to look at
    us as the view draws back. The actors are figures of their own, with no collider."""
    carry, arrive = walk_keys([(7.2, 21.6), (0.3, 11.2), (0.0, 8.5), (1.0, 4.0), (3.0, 3.0), (5.0, 3.0), (9.2, 3.0)],
                              12.0, 0.85)
    assert arrive < 50.0, arrive
    # He waits by the shed from the start (out of the first shot) rather than appearing at the cut; from
    # there the shed stands beside the view that follows him, not in front of it.
    carrier = [key(0, carry[0]["position"], carry[0]["rotation"]), *carry,
               key(50, [9.2, 0, 3.0], [0, 90, 0], cut=True, visible=False)]
    stander = [key(0, [9.2, 0, 3.0], [0, 90, 0], visible=False), key(50, [9.2, 0, 3.0], [0, 90, 0], cut=True),
               key(61, [9.2, 0, 3.0], [0, 90, 0]), key(63.5, [9.2, 0, 3.0], [0, -114, 0])]
    on_him = lambda t: along(carry, t)  # noqa: E731
    shots = [
        key(0, [0, 7, -16], [22, 0, 0]),
        key(11.9, [0, 10.5, -5], aim([0, 10.5, -5], [0, 0, 6])),
        # Behind him from the far garden, so the way to the lit back door lies ahead of the view.
        *tracking_keys([6.5, 2.2, 27.5], [2.5, 2.0, 18.5], 12.0, 29.0, on_him),
        *tracking_keys([-1.6, 1.7, 0.8], [-1.2, 1.7, 1.2], 29.0, 41.0, on_him),
        *tracking_keys([5.2, 1.8, 0.4], [6.0, 1.8, 0.6], 41.0, 49.9, on_him),
        key(50, [7.6, 1.9, 2.1], aim([7.6, 1.9, 2.1], [11.0, 1.0, 3.0]), cut=True),
        key(60, [8.2, 1.8, 2.4], aim([8.2, 1.8, 2.4], [11.0, 1.0, 3.0])),
        key(63.5, [6.5, 1.7, 1.8], aim([6.5, 1.7, 1.8], [9.2, 2.1, 3.0])),
        key(73.5, [4.8, 1.7, 2.9], aim([4.8, 1.7, 2.9], [9.2, 2.1, 3.0])),
    ]
    return obj("CutScene", active=False, children=[
        camera("CutCamera", [0, 7, -16], [22, 0, 0], active=True, depth=10, components=[motion_path(*shots)]),
        particles("Particle", [0, 3, -6], active=False, color=(0.7, 0.75, 0.9, 0.4), rate=20),
        obj("CarryingVillain", components=[
            comp("Animator", clips=[{"name": "Carry", "loop": True, "length": 1.1}]), motion_path(*carrier)],
            children=[
                obj("Body", components=[figure_of("Villain", VILLAIN_SUIT)]),
                # The cold light that picks him out of the dark wherever the scene follows him.
                obj("RimLight", [0.8, 3.4, -1.6], components=[
                    comp("Light", type="Point", color=[0.6, 0.7, 1.0, 1], intensity=2.6, range=8)]),
                # She lies across his arms, her head on his left.
                obj("CarriedGirl", [-0.6, 1.45, 0.55], rotation=[-90, 0, -90], components=[
                    comp("Animator", clips=[{"name": "Idle", "loop": True, "length": 2.5}]),
                    figure_of("Captive", (0.85, 0.8, 0.9, 1))]),
            ]),
        obj("VillainAtTheCage", components=[
            comp("Animator", clips=[{"name": "Idle", "loop": True, "length": 3.0}]), motion_path(*stander)],
            children=[obj("Body", components=[figure_of("Villain", VILLAIN_SUIT)])]),
    ])
