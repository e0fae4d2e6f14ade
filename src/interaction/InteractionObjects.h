#pragma once
// The interaction scanner on the player rig. Every frame (also while the game is frozen) it casts
// a ray from the main camera, finds by the tag of what it hits which of its 24 rows applies, shows
// that row's prompt when the object is within reach, and performs the row's effects while the
// interact key (F) passes the row's test: held, or went down in this frame. Items are picked up,
// openables opened, switches thrown and the horn and the dance music sounded; several rows retune
// the villain.
//
// The prompt on show names what the interact key will do ("Pick up drill", "Open fridge"): the
// scanner writes it into the prompt object's Text, else its TouchKey or Button label.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core.h"
#include "platform/physics.h"
#include "platform/reflect.h"
#include "platform/ui.h"

namespace dh {

class Animator;
class BearController;
class GameManager;

class InteractionObjects : public Component {
    DH_TABLE_FRIEND(InteractionObjects);

    // This frame's ray cast; only read within the scan that made it.
    RaycastHit hit;

public:
    // The player's input and movement rig: its FirstPersonController is switched off and on again
    // by the cage rescue.
    Ref<GameObject> PlayerInputs;
    // Shown when a window is opened, hidden when the player climbs out through it.
    Ref<GameObject> DetectOutofWindowCollider;

private:
    // Set by the "key" pick-up: the cage opens only then.
    bool CageOpen = false;

public:
    // The van's four doors, each with an animator.
    Ref<GameObject> VanDoor1;
    Ref<GameObject> VanDoor2;
    Ref<GameObject> VanDoor3;
    Ref<GameObject> VanDoor4;
    // The full-screen fade of the cage rescue.
    Ref<Image> FadeIn;
    Ref<GameObject> Level1CutSceneCamera1;
    Ref<GameObject> Level1GirlinCage;
    Ref<GameObject> Level1GirlOutOfCage;
    // Barriers and lights that rows remove or switch on.
    Ref<GameObject> Level1Boundary;
    Ref<GameObject> Level4Boundary;
    Ref<GameObject> Level2Light;
    Ref<GameObject> Level3Light;
    Ref<GameObject> Level4Light;
    Ref<GameObject> Level5Light;
    Ref<GameObject> Level15Light;
    // The two prompts.
    Ref<GameObject> PickupButton;
    Ref<GameObject> HandDoor;
    // Reach, in metres, from the rig's position to the origin of the object looked at.
    float DistanceBetweenObjects = 0.0f;
    Ref<GameObject> BoundaryLevel8;
    Ref<GameObject> BoundaryLevel10;
    Ref<GameObject> BoundaryLevel11;
    Ref<GameObject> BoundaryLevel12;
    Ref<GameObject> BoundaryLevel13;
    Ref<GameObject> BoundaryLevel14;
    // True in the frames in which the horn sounds (the level countdown reads it).
    bool Level12isHorn = false;
    Ref<GameObject> DanceMusic;
    Ref<GameObject> HornMusic;

private:
    // Set by the "key" pick-up: the room door opens only then.
    bool RoomKeyPicked = false;
    // Fridge toggles, one per door tag: 1 = the next press opens, 0 = it closes.
    int32_t isFridgeUpperDoorOpen = 1;
    int32_t isFridgeUpperDoorOpen1 = 1;

public:
    // The level-5 clown that dances to the music horn.
    Ref<GameObject> ClownLevel5;

private:
    // Music horn toggle: 0 = the next press starts the music, 1 = it stops it.
    int32_t num = 0;

public:
    // The scanner of the running scene, published at the second phase.
    static inline Ref<InteractionObjects> instance{"InteractionObjects.instance"};
    // True while the dance music plays (the level countdown reads it).
    bool isdanceon = false;

    void Start() override;
    // The per-frame scan.
    void Update() override;

    // The cage rescue's two cross-fades; each starts the sequence's next step.
    void FadeInn();
    void FadeInn1();

    // The climb-out reset: 3 s after climbing out the rig's animator stops and the villain's
    // ranges come back.
    Routine OffAnimator();
    // The cage rescue sequence, 10.5 s from the key press in scaled time.
    Routine FadeInnn();
    Routine FadeOut();
    Routine FadeInnn1();
    Routine FadeOut1();

    // What a prompt object says: its Text (on it or below it), else its TouchKey label, else its
    // Button label; "" when it has none of these.
    static std::string PromptLabel(const GameObject& prompt);
    // Writes `text` where PromptLabel reads it (nothing when the prompt has no such place).
    static void SetPromptLabel(GameObject& prompt, std::string_view text);

private:
    struct Row;
    static const Row* FindRow(std::string_view tag);

    void Scan();
    bool InReach(const Transform& target) const;
    bool KeyPasses(bool wentDown) const;
    void ShowPrompt(const Row& row);
    void MarkPrompt(const GameObject* inUse);
    bool AlreadyOpen(const Row& row, const GameObject& looked) const;
    std::string PromptText(const Row& row) const;
    GameObject& PromptOf(const Row& row);
    void NoMatch();
    void Log(std::string_view line);

    // Beyond reach.
    void HidePrompts();
    void HidePromptsAndBlindVillain();
    void HornOutOfReach();
    // In reach with the key test failed.
    void HornSilent();

    // Row effects, on the object looked at.
    void OpenWindow(GameObject& looked);
    void ClimbOutOfWindow(GameObject& looked);
    void OpenCage(GameObject& looked);
    void PickKey(GameObject& looked);
    void PickKey1(GameObject& looked);
    void OpenVan(GameObject& looked);
    void OpenDoor(GameObject& looked);
    void OpenGarageDoor(GameObject& looked);
    void OpenRoomDoor(GameObject& looked);
    void ToggleFridgeUpperDoor(GameObject& looked);
    void ToggleFridgeLowerDoor(GameObject& looked);
    void PickIceCream(GameObject& looked);
    void PickIceCream1(GameObject& looked);
    void PickMap(GameObject& looked);
    void PickCutter(GameObject& looked);
    void PickDrill(GameObject& looked);
    void PickRod(GameObject& looked);
    void PickSmokeGrenade(GameObject& looked);
    void SoundHorn(GameObject& looked);
    void PickRod1(GameObject& looked);
    void PickPaint(GameObject& looked);
    void ToggleDanceMusic(GameObject& looked);
    bool DanceMusicEnded() const;
    void OpenShutter(GameObject& looked);
    void ThrowLightSwitch(GameObject& looked);

    // Common effects.
    void AdvanceHint(Ref<GameObject> GameManager::*hint, int from);
    void DestroyPicked(GameObject& picked);
    void PickupDialogue();
    void ToggleFridgeDoor(GameObject& looked, int32_t& toggle, const char* parameter);
    Animator& OwnAnimator();
    BearController& Villain();
    // A step of the cage rescue sequence is under way.
    bool RescueRunning() const;
};

}  // namespace dh
