#pragma once
// The story trigger zone: a trigger volume that drives a level's story beats. At creation in
// level 6 it plays the level-6 opening; every frame it looks for the water button and, when the
// player holds interact on it, fades into the story cut scene; when the player walks in it either
// plays the level's story cut scene with the level's own effects, or completes the level half a
// second later.
//
// The zone does not remember an entry: every entry repeats the whole handling. A scene therefore
// must not hand the player back inside the zone it came from; the usual way is to put the zone
// under `SpecificLightLevel10`, which the end of the cut scene hides before the player returns.

#include <optional>
#include <string>
#include <vector>

#include "platform/core.h"
#include "platform/physics.h"
#include "platform/reflect.h"
#include "platform/ui.h"

namespace dh {

class triggerEnterning : public Component {
    DH_TABLE_FRIEND(triggerEnterning);

public:
    // The cut-scene rig (cameras of a higher depth than the player's, animated actors); active
    // only while a cut scene plays.
    Ref<GameObject> cutscene;
    // Hidden during the story cut scene, moved into the van in level 5.
    Ref<GameObject> Player;
    // Off while a fade or cut scene runs, so that the player cannot act.
    Ref<GameObject> PlayerInput;
    bool IsAfterCutSceneLevel = false;
    bool IsBeforeCutSceneLevel = false;
    // Hidden during the story cut scene and shown again after it.
    Ref<GameObject> Clown;
    Ref<Image> FadeIn;
    // The van as shown during play, and level 5's variant shown after its cut scene.
    Ref<GameObject> Van;
    Ref<GameObject> Van1;
    // Hidden when the cut scene starts in levels 7 and 9.
    Ref<GameObject> GirlCageLevel10;
    // Carries a particle effect that stops when the cut scene is triggered; hidden after it.
    Ref<GameObject> SpecificLightLevel10;
    Ref<GameObject> Level6Canvs;
    // Length of the story cut scene, seconds of scaled time.
    float waitforCompleteScene = 0.0f;
    Ref<GameObject> Level10TyreLeakgeeffect;
    Ref<GameObject> Level11SmokeEffect;
    Ref<GameObject> Level11SmokeGrenadeOfff;
    Ref<GameObject> Level12VanFrontDoor1;
    Ref<GameObject> Level12VanFrontDoor2;
    // The countdown object, shown after the cut scene in levels 5 and 12.
    Ref<GameObject> Level12Timer;
    Ref<GameObject> Level13SprayEffect;
    Ref<GameObject> Level13ClownSmokeEffect;
    Ref<GameObject> Level14ClownSmokeEffect;
    // The level's finish point, shown after the cut scene except in levels 5 and 12.
    Ref<GameObject> LevelCompleteSpecificPoint;
    Ref<GameObject> Level9GirlCageOpen;
    // The pick-up prompt shown for the water button.
    Ref<GameObject> PickupButton;
    Ref<GameObject> Music;

private:
    std::optional<RaycastHit> hit;

public:
    Ref<GameObject> Level10CutSceneClown;
    Ref<GameObject> Level10CutSceneClown1;
    Ref<GameObject> Level8WaterFalling;
    Ref<GameObject> HornRod;
    // Where the level-5 cut scene leaves the player (its world position).
    Ref<GameObject> PlayerPositionInvan;

    // The zone created last, published at the first phase. Nothing reads it.
    static inline Ref<triggerEnterning> instance{"triggerEnterning.instance"};

    // First phase: registration and the level-6 opening.
    void Awake() override;
    void Start() override;
    // The water button, under a catch-all: nothing it meets is reported (OnValidate reports the
    // references it needs instead).
    void Update() override;
    void OnTriggerEnter(Collider& other) override;
    // A zone in a hierarchy that holds a "WaterButton" must carry every reference the water
    // button uses, because its failures are swallowed at run time.
    void OnValidate(std::vector<std::string>& problems) const override;

    // Starts the 2-second fade of `FadeIn` to opaque and the cut scene behind it.
    void FadeInn();

    // Timed sequences, in scaled game time.
    Routine FadeInnn();
    Routine cutSceneOn();
    Routine offScene();
    Routine offSceneLevel6();
    Routine Level10Clownon1();
    Routine waterfalllevel8();
    Routine tyreeffect();
    Routine smokeeffect();
    Routine sprayeffect();
    Routine sprayoff();
    Routine clownsmokeeffect();
    Routine clownsmokeeffect1();
    Routine levelcomp();

private:
    void WaterButtonStep();
    void StoryEntry();
    int32_t Level() const;
};

}  // namespace dh
