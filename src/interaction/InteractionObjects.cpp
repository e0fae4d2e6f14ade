// The interaction scanner: the per-frame scan, its 24 rows, and the climb-out and cage rescue
// sequences.

#include "interaction/InteractionObjects.h"

#include <array>

#include "antagonists/BearController.h"
#include "levelflow/Dialouges.h"
#include "levelflow/GameManager.h"
#include "levelflow/Preferences.h"
#include "platform/animator.h"
#include "platform/engine.h"
#include "platform/player.h"
#include "platform/render.h"
#include "platform/touch.h"

namespace dh {

// Casts one ray from the main camera each frame, finds the table row for the tag it hit, and runs
// either that row's out-of-reach handler or its prompt, key test and effect. Effects work together
// through fields here: PickKey sets the flags that OpenCage and OpenRoomDoor test, and the toggles
// remember what the next press does. Several also write the villain's distances and speed
// directly. The climb-out and the rescue run as routines; each rescue step starts the next, and
// guards ask by name whether a step is still running.
DH_COMPONENT(InteractionObjects) {
    c.Field("PlayerInputs", &InteractionObjects::PlayerInputs);
    c.Field("DetectOutofWindowCollider", &InteractionObjects::DetectOutofWindowCollider);
    c.Field("CageOpen", &InteractionObjects::CageOpen);
    c.Field("VanDoor1", &InteractionObjects::VanDoor1);
    c.Field("VanDoor2", &InteractionObjects::VanDoor2);
    c.Field("VanDoor3", &InteractionObjects::VanDoor3);
    c.Field("VanDoor4", &InteractionObjects::VanDoor4);
    c.Field("FadeIn", &InteractionObjects::FadeIn);
    c.Field("Level1CutSceneCamera1", &InteractionObjects::Level1CutSceneCamera1);
    c.Field("Level1GirlinCage", &InteractionObjects::Level1GirlinCage);
    c.Field("Level1GirlOutOfCage", &InteractionObjects::Level1GirlOutOfCage);
    c.Field("Level1Boundary", &InteractionObjects::Level1Boundary);
    c.Field("Level4Boundary", &InteractionObjects::Level4Boundary);
    c.Field("Level2Light", &InteractionObjects::Level2Light);
    c.Field("Level3Light", &InteractionObjects::Level3Light);
    c.Field("Level4Light", &InteractionObjects::Level4Light);
    c.Field("Level5Light", &InteractionObjects::Level5Light);
    c.Field("Level15Light", &InteractionObjects::Level15Light);
    c.Field("PickupButton", &InteractionObjects::PickupButton);
    c.Field("HandDoor", &InteractionObjects::HandDoor);
    c.Field("DistanceBetweenObjects", &InteractionObjects::DistanceBetweenObjects);
    c.Field("BoundaryLevel8", &InteractionObjects::BoundaryLevel8);
    c.Field("BoundaryLevel10", &InteractionObjects::BoundaryLevel10);
    c.Field("BoundaryLevel11", &InteractionObjects::BoundaryLevel11);
    c.Field("BoundaryLevel12", &InteractionObjects::BoundaryLevel12);
    c.Field("BoundaryLevel13", &InteractionObjects::BoundaryLevel13);
    c.Field("BoundaryLevel14", &InteractionObjects::BoundaryLevel14);
    c.Field("Level12isHorn", &InteractionObjects::Level12isHorn);
    c.Field("DanceMusic", &InteractionObjects::DanceMusic);
    c.Field("HornMusic", &InteractionObjects::HornMusic);
    c.Field("RoomKeyPicked", &InteractionObjects::RoomKeyPicked);
    c.Field("isFridgeUpperDoorOpen", &InteractionObjects::isFridgeUpperDoorOpen);
    c.Field("isFridgeUpperDoorOpen1", &InteractionObjects::isFridgeUpperDoorOpen1);
    c.Field("ClownLevel5", &InteractionObjects::ClownLevel5);
    c.Field("num", &InteractionObjects::num);
    c.Field("isdanceon", &InteractionObjects::isdanceon);
    c.Op("FadeInn", &InteractionObjects::FadeInn);
    c.Op("FadeInn1", &InteractionObjects::FadeInn1);
    // The sequences are started and tested further down by these same strings, so a name has to
    // change in both places.
    c.Routine("OffAnimator", &InteractionObjects::OffAnimator);
    c.Routine("FadeInnn", &InteractionObjects::FadeInnn);
    c.Routine("FadeOut", &InteractionObjects::FadeOut);
    c.Routine("FadeInnn1", &InteractionObjects::FadeInnn1);
    c.Routine("FadeOut1", &InteractionObjects::FadeOut1);
}

namespace {

// Hand stands for the HandDoor object and Pickup for PickupButton; PromptOf makes the choice.
enum class Prompt { Hand, Pickup };
// Values for Row::wentDown. A held key passes on every frame, so such effects must bear repeating;
// the toggles use kWentDown, as they would otherwise flip back on the next frame.
constexpr bool kHeld = false;
constexpr bool kWentDown = true;

// The villain's tuning by the scanner's rows and sequences.
constexpr float kClimbOutChase = 7.0f;
constexpr float kClimbOutAttack = 2.0f;
// The horn has three settings: sounding gives chase 30 and speed 3, in reach but silent gives 6
// and 2, and seen from beyond reach gives 2 and 2.
constexpr float kHornChase = 30.0f, kHornRun = 3.0f;
constexpr float kHornNearChase = 6.0f, kHornNearRun = 2.0f;
constexpr float kHornFarChase = 2.0f, kHornFarRun = 2.0f;
constexpr float kDanceEndChase = 30.0f, kDanceEndRun = 1.0f;

// Times of the sequences, in scaled seconds.
constexpr double kClimbOutReset = 3.0;
// The waits add up over the rescue: the first fade begins at 0.5, the captive is swapped at 3.5,
// the second fade begins at 5.5 and everything ends at 10.5.
constexpr double kRescueFirstFade = 0.5;
// Must stay shorter than the waits of 3 and 5 that follow a fade's start, so that the image is
// fully opaque before it is switched off.
constexpr double kFadeLength = 2.0;
constexpr double kRescueCaptiveFreed = 3.0;
constexpr double kRescueSecondFade = 2.0;
constexpr double kRescueEnd = 5.0;

constexpr int32_t kCageHintLevel = 1;
// On other levels the rescue ends without a dialogue and without freezing time.
bool RescueEndsWithDialogue(int32_t level) {
    return level == 1 || level == 9;
}

int32_t CurrentLevel() {
    return Preferences::Instance->Level();
}

// Throws with the object's path when the Animator is absent, so a scene set up wrongly is reported
// by name instead of through a null pointer.
Animator& AnimatorOn(GameObject& o) {
    auto* a = o.GetComponent<Animator>();
    if (!a) throw GameError("no Animator on " + o.Path());
    return *a;
}

// The cage's own "CageOpen" stays set once a rescue has started: its captive is freed or being freed.
bool CageOpened(const GameObject& cage) {
    // A cage without an Animator counts as not opened.
    const auto* a = cage.GetComponent<Animator>();
    return a && a->GetBool("CageOpen");
}

FirstPersonController& ControllerOn(GameObject& o) {
    auto* c = o.GetComponent<FirstPersonController>();
    if (!c) throw GameError("no FirstPersonController on " + o.Path());
    return *c;
}

// ShowPrompt writes the label before it switches the prompt on, so this lookup has to work on an
// inactive object too. Null means the prompt has no Text child, and the callers then fall back to
// other components.
Text* LabelText(const GameObject& prompt) {
    auto texts = prompt.GetComponentsInChildren<Text>(true);
    return texts.empty() ? nullptr : texts.front();
}

}  // namespace

// ---- the dispatch order -------------------------------------------------------------------------

struct InteractionObjects::Row {
    // Compared whole and case-sensitively, so "key" and "key1", or "Rod" and "rod1", are separate
    // rows with separate effects.
    const char* tag;
    Prompt prompt;
    bool wentDown;          // the key test: went down in this frame, or held
    const char* matchLog;   // written whenever the tag matches; null for none
    const char* detectLog;  // written in reach
    // Runs once the target is in reach and the key test passed; it receives the object of the
    // hit's bodyTransform.
    void (InteractionObjects::*effects)(GameObject& looked);
    // Runs on every frame the target is looked at from too far away, whatever the key does. It is
    // called without a null check, so each row needs one.
    void (InteractionObjects::*outOfReach)();
    void (InteractionObjects::*keyFailed)();  // null: nothing
    // Null marks a toggle, whose words PromptText works out from the current state.
    const char* label;                        // what the prompt says
};

// Returns the row for a tag, or null when the tag is not in the table. The table is static, so the
// pointer stays valid after the call.
const InteractionObjects::Row* InteractionObjects::FindRow(std::string_view tag) {
    using IO = InteractionObjects;
    constexpr auto Hide = &IO::HidePrompts;
    // The size is written out and has to match the list. With fewer entries the rest would hold
    // null tags, which the comparison below cannot take.
    static const std::array<Row, 24> kRows{{
        {"Window", Prompt::Hand, kHeld, nullptr, "WindowDetected", &IO::OpenWindow, Hide, nullptr,
         "Open window"},
        {"OutofWindow", Prompt::Hand, kHeld, nullptr, "OutofWindow", &IO::ClimbOutOfWindow,
         &IO::HidePromptsAndBlindVillain, nullptr, "Climb out"},
        {"Cage", Prompt::Hand, kHeld, nullptr, "CageDetected", &IO::OpenCage, Hide, nullptr, "Open cage"},
        {"key", Prompt::Pickup, kHeld, nullptr, "KeyDetected", &IO::PickKey, Hide, nullptr, "Pick up key"},
        {"key1", Prompt::Pickup, kHeld, nullptr, "KeyDetected", &IO::PickKey1, Hide, nullptr, "Pick up key"},
        {"VanDoor", Prompt::Hand, kHeld, nullptr, "VanDoorDetected", &IO::OpenVan, Hide, nullptr, "Open van"},
        {"Door", Prompt::Hand, kHeld, nullptr, "DoorDetected", &IO::OpenDoor, Hide, nullptr, "Open door"},
        {"GarageDoor", Prompt::Hand, kHeld, nullptr, "GarageDoorDetected", &IO::OpenGarageDoor, Hide, nullptr,
         "Open garage door"},
        {"RoomDoor", Prompt::Hand, kHeld, nullptr, "DoorDetected", &IO::OpenRoomDoor, Hide, nullptr,
         "Open door"},
        {"FridgeUpperDoor", Prompt::Hand, kWentDown, nullptr, "FridgeDoorDetected",
         &IO::ToggleFridgeUpperDoor, Hide, nullptr, nullptr},
        {"FridgeLowerDoor", Prompt::Hand, kWentDown, nullptr, "FridgeDoorDetected",
         &IO::ToggleFridgeLowerDoor, Hide, nullptr, nullptr},
        {"IceCream", Prompt::Pickup, kHeld, nullptr, "IceCreamDetected", &IO::PickIceCream, Hide, nullptr,
         "Pick up ice cream"},
        {"IceCream1", Prompt::Pickup, kHeld, nullptr, "IceCreamDetected", &IO::PickIceCream1, Hide, nullptr,
         "Pick up ice cream"},
        {"Map", Prompt::Pickup, kHeld, "Map Detecccccc", "MapDetected", &IO::PickMap, Hide, nullptr,
         "Pick up map"},
        {"Cutter", Prompt::Pickup, kHeld, "Cutter Detecccccc", "CutterDetected", &IO::PickCutter, Hide,
         nullptr, "Pick up cutter"},
        {"Drill", Prompt::Pickup, kHeld, "Drill Detecccccc", "DrillDetected", &IO::PickDrill, Hide, nullptr,
         "Pick up drill"},
        {"Rod", Prompt::Pickup, kHeld, "Rod Detecccccc", "RodDetected", &IO::PickRod, Hide, nullptr,
         "Pick up rod"},
        {"SmokeGrenade", Prompt::Pickup, kHeld, "smoke Detecccccc", "smokeDetected", &IO::PickSmokeGrenade,
         Hide, nullptr, "Pick up smoke grenade"},
        {"Horn", Prompt::Pickup, kHeld, "Horn Detecccccc", "HornDetected", &IO::SoundHorn,
         &IO::HornOutOfReach, &IO::HornSilent, "Sound horn"},
        {"rod1", Prompt::Pickup, kHeld, "Rod1 Detecccccc", "Rod1Detected", &IO::PickRod1, Hide, nullptr,
         "Pick up rod"},
        {"paint", Prompt::Pickup, kHeld, "paint Detecccccc", "paintDetected", &IO::PickPaint, Hide, nullptr,
         "Pick up paint spray"},
        {"MusicHorn", Prompt::Pickup, kWentDown, "MusicHorn Detecccccc", "MusicDetected",
         &IO::ToggleDanceMusic, Hide, nullptr, nullptr},
        {"Shutter", Prompt::Hand, kHeld, nullptr, "DoorDetected", &IO::OpenShutter, Hide, nullptr,
         "Open shutter"},
        {"SwitchOnOff", Prompt::Hand, kHeld, nullptr, "SwitchDetected", &IO::ThrowLightSwitch, Hide, nullptr,
         "Switch on light"},
    }};
    // The first match wins, so a second row with the same tag would have no effect.
    for (const Row& r : kRows)
        if (tag == r.tag) return &r;
    return nullptr;
}

// ---- the scan -----------------------------------------------------------------------------------

void InteractionObjects::Start() {
    instance = this;
}

void InteractionObjects::Update() {
    Scan();
}

// Goes from ray to row to reach to key, and returns at the first stage that fails. Each exit
// leaves a different state: no hit keeps the prompts as they were, no row hides them, and out of
// reach leaves it to the row's handler.
void InteractionObjects::Scan() {
    // Clears the mark first, so that none of the early returns below leaves a prompt marked as
    // acting.
    MarkPrompt(nullptr);
    PhysicsSystem* physics = engine().physics();
    if (!physics) return;
    const Camera* eyes = MainCamera(engine());
    if (!eyes) throw GameError("no main camera (an active Camera tagged \"MainCamera\")");
    const Transform& view = eyes->gameObject().transform();
    // The story zones look along the same ray this frame: one cast serves both.
    const auto& found = engine().SharedRaycast(view.position(), view.forward());
    if (!found) {
        hit = {};  // the prompts keep what the last frame showed
        return;
    }
    hit = *found;
    // The row is chosen by the tag of hit.object, while reach and effects below use the object of
    // hit.bodyTransform.
    const Row* row = FindRow(hit.object->tag());
    if (!row) {
        NoMatch();
        return;
    }
    // Comes before the reach test, so this line is written from any distance the ray covers.
    if (row->matchLog) Log(row->matchLog);
    if (!InReach(*hit.bodyTransform)) {
        (this->*row->outOfReach)();
        return;
    }
    Log(row->detectLog);
    ShowPrompt(*row);
    // An opening already done leaves the prompt on, as the scan always does, but marks it as
    // acting on nothing: a front end shows no "Open door" at an open door.
    if (AlreadyOpen(*row, hit.bodyTransform->gameObject())) MarkPrompt(nullptr);
    // Tested even for an opening already done, since AlreadyOpen changes only the mark. The effect
    // then runs again, and the openables either set the same values once more or return early.
    if (!KeyPasses(row->wentDown)) {
        // Only the Horn row has such a handler; it quiets the horn as soon as the key is let go.
        if (row->keyFailed) (this->*row->keyFailed)();
        return;
    }
    (this->*row->effects)(hit.bodyTransform->gameObject());
    // A toggle's prompt says what the next press does, from the frame of this one on.
    if (!row->label) SetPromptLabel(PromptOf(*row), PromptText(*row));
}

// The origin of the object hit counts, not the point the ray met.
bool InteractionObjects::InReach(const Transform& target) const {
    // Measured from this component's own object, not from the camera. The limit is inclusive: a
    // distance equal to DistanceBetweenObjects is still in reach.
    return Distance(transform().position(), target.position()) <= DistanceBetweenObjects;
}

bool InteractionObjects::KeyPasses(bool wentDown) const {
    const Input& in = engine().input();
    return wentDown ? in.GetKeyDown(Key::F) : in.GetKey(Key::F);
}

// Only the row's own prompt comes on; the other keeps what it showed.
GameObject& InteractionObjects::PromptOf(const Row& row) {
    return row.prompt == Prompt::Hand ? *HandDoor : *PickupButton;
}

// Sets the words first and activates second, so the prompt does not come on with the previous
// row's text. Marking it also unmarks the other prompt.
void InteractionObjects::ShowPrompt(const Row& row) {
    GameObject& prompt = PromptOf(row);
    SetPromptLabel(prompt, PromptText(row));
    prompt.SetActive(true);
    MarkPrompt(&prompt);
}

// Whether the row opens something that is open already, so its press changes nothing.
bool InteractionObjects::AlreadyOpen(const Row& row, const GameObject& looked) const {
    // The parameters tested below are the ones the effects set, for example "WindowOpen" in
    // OpenWindow and "DoorOpen" in OpenDoor. A renamed parameter has to change in both places.
    const std::string_view tag = row.tag;
    // A missing object or a missing Animator counts as not open, so this check does not throw
    // where the effect itself would.
    const auto isSet = [](const GameObject* o, const char* parameter) {
        const auto* a = o ? o->GetComponent<Animator>() : nullptr;
        return a && a->GetBool(parameter);
    };
    if (tag == "Window") return isSet(&looked, "WindowOpen");
    if (tag == "Door" || tag == "GarageDoor" || tag == "RoomDoor" || tag == "Shutter")
        return isSet(&looked, "DoorOpen");
    if (tag == "Cage") return CageOpened(looked);
    if (tag == "VanDoor") {
        // One press opens all four doors, so the van counts as open only when all four say so; a
        // single unset or closed door gives false.
        for (const Ref<GameObject>* door : {&VanDoor1, &VanDoor2, &VanDoor3, &VanDoor4})
            if (!isSet(door->TryGet(), "DoorOpen")) return false;
        return true;
    }
    // Toggles, pick-ups and the light switch end here: their prompts stay marked as acting.
    return false;
}

// The prompt that the interact key acts on now, marked for the front ends (see TouchKey).
void InteractionObjects::MarkPrompt(const GameObject* inUse) {
    // Walks both prompts, so passing one clears the other and passing null clears both. A prompt
    // without a TouchKey is skipped.
    for (const Ref<GameObject>* p : {&PickupButton, &HandDoor})
        if (GameObject* o = p->TryGet())
            if (auto* key = o->GetComponent<TouchKey>()) {
                key->actsNow = o == inUse;
                key->marked = true;
            }
}

std::string InteractionObjects::PromptText(const Row& row) const {
    const std::string_view tag = row.tag;
    // The value 1 means the next press opens. At 1 the prompt reads "Open fridge";
    // ToggleFridgeDoor then sets 0 and it reads "Close fridge".
    if (tag == "FridgeUpperDoor") return isFridgeUpperDoorOpen == 1 ? "Open fridge" : "Close fridge";
    if (tag == "FridgeLowerDoor") return isFridgeUpperDoorOpen1 == 1 ? "Open fridge" : "Close fridge";
    // Reads "Play music" in two cases: the toggle is 0, or it is still 1 but the music object has
    // been switched off.
    if (tag == "MusicHorn") return num == 0 || DanceMusicEnded() ? "Play music" : "Stop music";
    // The null test matters, because a std::string must not be built from a null pointer.
    return row.label ? row.label : "";
}

// Runs when the ray meets something whose tag has no row. It silences the horn as well as hiding
// the prompts, but leaves the villain's values alone, unlike HornOutOfReach.
void InteractionObjects::NoMatch() {
    PickupButton->SetActive(false);
    HandDoor->SetActive(false);
    HornMusic->SetActive(false);
    Level12isHorn = false;
}

void InteractionObjects::Log(std::string_view line) {
    engine().log().Write(line);
}

// Looks in the same order as SetPromptLabel: a Text child, then a TouchKey, then a Button. The
// orders must agree, or a label just written would not be the one read back.
std::string InteractionObjects::PromptLabel(const GameObject& prompt) {
    if (const Text* t = LabelText(prompt)) return t->text;
    if (const auto* k = prompt.GetComponent<TouchKey>()) return k->label;
    if (const auto* b = prompt.GetComponent<Button>()) return b->label;
    return {};
}

// Writes only the first carrier found, so a TouchKey's own label stays untouched when the prompt
// has a Text child.
void InteractionObjects::SetPromptLabel(GameObject& prompt, std::string_view text) {
    if (Text* t = LabelText(prompt))
        t->text = text;
    else if (auto* k = prompt.GetComponent<TouchKey>())
        k->label = text;
    else if (auto* b = prompt.GetComponent<Button>())
        b->label = text;
}

// ---- beyond reach, and the key test failed ------------------------------------------------------

void InteractionObjects::HidePrompts() {
    PickupButton->SetActive(false);
    HandDoor->SetActive(false);
}

// Runs on each frame the window exit is in view from beyond reach. The zeros hold until something
// else writes the distances, as OffAnimator does after a climb-out.
void InteractionObjects::HidePromptsAndBlindVillain() {
    HidePrompts();
    BearController& v = Villain();
    // Both chase distances are written as a pair here and in the other methods of this component;
    // changing one alone would break that pairing.
    v.chase_Distance = 0.0f;
    v.current_Chase_Distance = 0.0f;
    v.attack_Distance = 0.0f;
}

// Applies on every frame the horn is in view but too far away, whether or not it was sounded
// before.
void InteractionObjects::HornOutOfReach() {
    BearController& v = Villain();
    v.current_Chase_Distance = kHornFarChase;
    v.runSpeed = kHornFarRun;
    v.chase_Distance = kHornFarChase;
    HornMusic->SetActive(false);
    PickupButton->SetActive(false);
    HandDoor->SetActive(false);
    Level12isHorn = false;
}

// The prompt stays on here, since the horn is still in reach. Letting go of the key drops the
// chase distance from 30 to 6 and the run speed from 3 to 2.
void InteractionObjects::HornSilent() {
    BearController& v = Villain();
    v.current_Chase_Distance = kHornNearChase;
    v.runSpeed = kHornNearRun;
    v.chase_Distance = kHornNearChase;
    HornMusic->SetActive(false);
    Level12isHorn = false;
}

// ---- openables ----------------------------------------------------------------------------------

void InteractionObjects::OpenWindow(GameObject& looked) {
    // Paired with ClimbOutOfWindow, which switches this object off again.
    DetectOutofWindowCollider->SetActive(true);
    AnimatorOn(looked).SetBool("WindowOpen", true);
}

void InteractionObjects::ClimbOutOfWindow(GameObject& /*looked*/) {
    // A held key keeps hitting the window frame after the first frame; one climb-out is under way.
    if (IsRoutineRunning("OffAnimator")) return;
    Log("GoingOutofWindow");
    DetectOutofWindowCollider->SetActive(false);
    Animator& own = OwnAnimator();
    // The Animator is enabled only for the climb; OffAnimator disables it again 3 seconds later.
    own.SetEnabled(true);
    own.SetBool("OutofWindow", true);
    StartRoutine("OffAnimator");
}

void InteractionObjects::OpenCage(GameObject& looked) {
    // This is the component's own flag, set by PickKey, and not the cage Animator's parameter of
    // the same name. Without the key nothing but the log line happens.
    if (!CageOpen) {
        Log("FirstGetaKey");
        return;
    }
    // One rescue at a time, and an opened cage holds no one left to free: a held key or a second
    // press would otherwise replay the fades and the dialogue over the running rescue.
    if (RescueRunning() || CageOpened(looked)) return;
    Log("CageOpenning");
    // The guard above lets this through once per cage, so the hint moves on together with the
    // start of the rescue.
    if (CurrentLevel() == kCageHintLevel) AdvanceHint(&GameManager::FootSteps_Level1, 0);
    // Set before the routine starts and not cleared here, so CageOpened keeps blocking a replay
    // after the last step has ended.
    AnimatorOn(looked).SetBool("CageOpen", true);
    StartRoutine("FadeInnn");
}

// Opens all four doors whichever one is looked at, so the object passed in is not needed. An unset
// door or one without an Animator stops the loop with an error.
void InteractionObjects::OpenVan(GameObject& /*looked*/) {
    Log("VanDoorOpenning");
    for (Ref<GameObject>* door : {&VanDoor1, &VanDoor2, &VanDoor3, &VanDoor4})
        AnimatorOn(**door).SetBool("DoorOpen", true);
}

void InteractionObjects::OpenDoor(GameObject& looked) {
    Log("DoorOpenning");
    AnimatorOn(looked).SetBool("DoorOpen", true);
    // Dropping the boundary belongs to this door and the room door; the garage door and the
    // shutter only animate.
    Level1Boundary->SetActive(false);
}

void InteractionObjects::OpenGarageDoor(GameObject& looked) {
    Log("GarageDoorOpenning");
    AnimatorOn(looked).SetBool("DoorOpen", true);
}

void InteractionObjects::OpenRoomDoor(GameObject& looked) {
    Log("DoorOpenning");
    // Needs the flag from PickKey. The log line above is written either way, so it does not prove
    // that the door opened.
    if (!RoomKeyPicked) return;
    AnimatorOn(looked).SetBool("DoorOpen", true);
    Level1Boundary->SetActive(false);
}

void InteractionObjects::ToggleFridgeUpperDoor(GameObject& looked) {
    ToggleFridgeDoor(looked, isFridgeUpperDoorOpen, "FridgeUpperDoorOpen");
}

void InteractionObjects::ToggleFridgeLowerDoor(GameObject& looked) {
    ToggleFridgeDoor(looked, isFridgeUpperDoorOpen1, "FridgeLowerDoorOpen");
}

// Takes the toggle by reference, so both fridge doors share this code while each keeps its own
// state. A toggle other than 0 or 1 does nothing. It relies on the rows' went-down key test,
// because a held key would alternate the door every frame.
void InteractionObjects::ToggleFridgeDoor(GameObject& looked, int32_t& toggle, const char* parameter) {
    if (toggle == 1) {
        Log("FridgeDoorOpenning");
        AnimatorOn(looked).SetBool(parameter, true);
        toggle = 0;
    } else if (toggle == 0) {
        Log("FridgeDoorClosing");
        AnimatorOn(looked).SetBool(parameter, false);
        toggle = 1;
    }
}

void InteractionObjects::OpenShutter(GameObject& looked) {
    Log("DoorOpenning");
    AnimatorOn(looked).SetBool("DoorOpen", true);
}

// Every step writes fixed values, so the repeats from a held key lead to the same state.
void InteractionObjects::ThrowLightSwitch(GameObject& looked) {
    AdvanceHint(&GameManager::FootSteps_Level4, 0);
    Log("SwitchOff");
    Level5Light->SetActive(true);
    AnimatorOn(looked).SetBool("SwitchOn", true);
    PickupDialogue();
}

// ---- sound tools --------------------------------------------------------------------------------

void InteractionObjects::SoundHorn(GameObject& /*looked*/) {
    Log("smokesound");
    // Stays true only while the key is held in reach; HornSilent, HornOutOfReach and NoMatch all
    // clear it.
    Level12isHorn = true;
    HornMusic->SetActive(true);
    BearController& v = Villain();
    v.current_Chase_Distance = kHornChase;
    v.runSpeed = kHornRun;
    v.chase_Distance = kHornChase;
}

// The countdown's end switches the dance music off for the chase, past the toggle: it still
// reads "on" then, though nothing plays.
bool InteractionObjects::DanceMusicEnded() const {
    const GameObject* music = DanceMusic.TryGet();
    // An unset DanceMusic reference gives false, so the toggle alone then decides.
    return num == 1 && music && !music->activeSelf();
}

void InteractionObjects::ToggleDanceMusic(GameObject& /*looked*/) {
    Log("MusicPicked");
    // Music that has ended is off: the press starts it again, as its prompt says.
    if (DanceMusicEnded()) {
        // Setting the toggle back to 0 sends this same press into the "on" branch below, so
        // restarting ended music takes one press and not two.
        num = 0;
        isdanceon = false;
    }
    // The two branches are joined by else, so the 1 written here is not taken for a request to
    // stop within the same call.
    if (num == 0) {
        Log("Music On");
        num = 1;
        isdanceon = true;
        DanceMusic->SetActive(true);
        Animator& clown = AnimatorOn(*ClownLevel5);
        clown.SetBool("Dance", true);
        clown.SetBool("run", false);
        BearController& v = Villain();
        // With both distances and the speed at 0 the villain is held still while the clown dances.
        v.current_Chase_Distance = 0.0f;
        v.runSpeed = 0.0f;
        v.chase_Distance = 0.0f;
        engine().prefs().SetInt(prefkeys::kMusicOn, 1);
    } else if (num == 1) {
        Log("Music Off");
        isdanceon = false;
        DanceMusic->SetActive(false);
        Animator& clown = AnimatorOn(*ClownLevel5);
        clown.SetBool("run", true);
        clown.SetBool("Dance", false);
        BearController& v = Villain();
        // The state is set directly as well as the distances, so the chase resumes at once rather
        // than when a distance test next passes.
        v.enemyState = BearStt::CHASE;
        v.current_Chase_Distance = kDanceEndChase;
        v.runSpeed = kDanceEndRun;
        v.chase_Distance = kDanceEndChase;
        num = 0;
    }
}

// ---- pick-ups -----------------------------------------------------------------------------------

void InteractionObjects::PickKey(GameObject& looked) {
    AdvanceHint(&GameManager::FootSteps_Level6, 0);
    Log("KeyPicked");
    // One key serves two locks: this flag admits OpenCage, and RoomKeyPicked below admits
    // OpenRoomDoor. No dialogue follows, so time keeps running after this pick-up.
    CageOpen = true;
    DestroyPicked(looked);
    RoomKeyPicked = true;
}

// Does not touch CageOpen or RoomKeyPicked, so this key opens neither the cage nor the room door.
// It drops a boundary and turns on a light instead.
void InteractionObjects::PickKey1(GameObject& looked) {
    Log("KeyPicked");
    Level4Boundary->SetActive(false);
    Level4Light->SetActive(true);
    DestroyPicked(looked);
    AdvanceHint(&GameManager::FootSteps_Level3, 0);
    PickupDialogue();
}

void InteractionObjects::PickIceCream(GameObject& looked) {
    Log("IceCreamPicked");
    AdvanceHint(&GameManager::FootSteps_Level2, 0);
    Level2Light->SetActive(true);
    DestroyPicked(looked);
    PickupDialogue();
}

// Differs from PickIceCream in its light and in moving no hint forward.
void InteractionObjects::PickIceCream1(GameObject& looked) {
    Log("IceCreamPicked");
    Level15Light->SetActive(true);
    DestroyPicked(looked);
    PickupDialogue();
}

void InteractionObjects::PickMap(GameObject& looked) {
    Log("MapPicked");
    Level3Light->SetActive(true);
    DestroyPicked(looked);
    PickupDialogue();
}

void InteractionObjects::PickCutter(GameObject& looked) {
    Log("CutterPicked");
    // The numbers in the field names differ by one: FootSteps_Level9 goes with BoundaryLevel10
    // here, as 7 goes with 8 in PickDrill and 10 with 11 in PickRod.
    AdvanceHint(&GameManager::FootSteps_Level9, 0);
    DestroyPicked(looked);
    BoundaryLevel10->SetActive(false);
    Level1Boundary->SetActive(false);
    PickupDialogue();
}

void InteractionObjects::PickDrill(GameObject& looked) {
    Log("DrillPicked");
    AdvanceHint(&GameManager::FootSteps_Level7, 0);
    DestroyPicked(looked);
    BoundaryLevel8->SetActive(false);
    Level1Boundary->SetActive(false);
    PickupDialogue();
}

void InteractionObjects::PickRod(GameObject& looked) {
    Log("RodPicked");
    AdvanceHint(&GameManager::FootSteps_Level10, 0);
    DestroyPicked(looked);
    BoundaryLevel11->SetActive(false);
    Level1Boundary->SetActive(false);
    PickupDialogue();
}

void InteractionObjects::PickSmokeGrenade(GameObject& looked) {
    Log("smokePicked");
    DestroyPicked(looked);
    BoundaryLevel12->SetActive(false);
    // The six tool pick-ups, from cutter to paint, drop this shared boundary along with their own.
    Level1Boundary->SetActive(false);
    PickupDialogue();
}

void InteractionObjects::PickRod1(GameObject& looked) {
    Log("Rod1Picked");
    DestroyPicked(looked);
    BoundaryLevel13->SetActive(false);
    Level1Boundary->SetActive(false);
    PickupDialogue();
}

void InteractionObjects::PickPaint(GameObject& looked) {
    Log("paintPicked");
    DestroyPicked(looked);
    BoundaryLevel14->SetActive(false);
    Level1Boundary->SetActive(false);
    PickupDialogue();
}

// ---- common effects -----------------------------------------------------------------------------

void InteractionObjects::AdvanceHint(Ref<GameObject> GameManager::*hint, int from) {
    // The hint is a pointer to a GameManager member, so one method serves all the FootSteps
    // fields. The object needs a child at from + 1; with 0, child 0 goes off and child 1 comes on,
    // and a repeat changes nothing.
    GameObject& stages = *((*GameManager::instance).*hint);
    stages.child(from).SetActive(false);
    stages.child(from + 1).SetActive(true);
}

// The engine removes it at the end of the frame; the next frame's ray no longer meets it, so an
// item is picked up once however long the key is held.
void InteractionObjects::DestroyPicked(GameObject& picked) {
    engine().Destroy(picked);
}

// Shows the second text and hides the first, since both share one box. With the time scale at 0,
// the scaled waits of any running sequence stand still until it is raised again.
void InteractionObjects::PickupDialogue() {
    Dialouges& box = *Dialouges::instance;
    box.DialougeBox->SetActive(true);
    box.Dialouge2Text->SetActive(true);
    box.Dialouge1Text->SetActive(false);
    engine().time().timeScale = 0.0;
}

// Has to name every step of the rescue. Each step starts its successor before it ends, so there is
// no gap in which a second rescue could slip in.
bool InteractionObjects::RescueRunning() const {
    for (const char* step : {"FadeInnn", "FadeOut", "FadeInnn1", "FadeOut1"})
        if (IsRoutineRunning(step)) return true;
    return false;
}

Animator& InteractionObjects::OwnAnimator() {
    return AnimatorOn(gameObject());
}

// Looked up on every call and not kept, so the effects write to whichever villain is the current
// instance.
BearController& InteractionObjects::Villain() {
    return *BearController::instance;
}

// ---- sequences ----------------------------------------------------------------------------------

Routine InteractionObjects::OffAnimator() {
    co_await Wait(kClimbOutReset);
    OwnAnimator().SetEnabled(false);
    BearController& v = Villain();
    // Gives the villain back fixed distances, attack 2 and chase 7, replacing the zeros that
    // HidePromptsAndBlindVillain may have left. Earlier values are not remembered.
    v.attack_Distance = kClimbOutAttack;
    v.chase_Distance = kClimbOutChase;
    v.current_Chase_Distance = kClimbOutChase;
}

Routine InteractionObjects::FadeInnn() {
    co_await Wait(kRescueFirstFade);
    FadeIn->gameObject().SetActive(true);
    // The fade has to start from transparent, whatever alpha the image last had.
    FadeIn->SetRenderAlpha(0.0f);
    FadeInn();
}

// Also registered as an operation, so a binding can start the rescue here and skip the first half
// second along with OpenCage's guards.
void InteractionObjects::FadeInn() {
    FadeIn->CrossFadeAlpha(1.0f, kFadeLength);
    StartRoutine("FadeOut");
}

Routine InteractionObjects::FadeOut() {
    // Counted from the start of the fade: the image is opaque after 2 seconds, and the captives
    // are swapped behind it at 3.
    co_await Wait(kRescueCaptiveFreed);
    Level1GirlinCage->SetActive(false);
    Level1GirlOutOfCage->SetActive(true);
    FadeIn->gameObject().SetActive(false);
    // The player cannot move while the cut-scene camera is on; FadeOut1 turns the controller back
    // on and the camera off.
    ControllerOn(*PlayerInputs).SetEnabled(false);
    Level1CutSceneCamera1->SetActive(true);
    StartRoutine("FadeInnn1");
}

Routine InteractionObjects::FadeInnn1() {
    co_await Wait(kRescueSecondFade);
    FadeIn->gameObject().SetActive(true);
    // The first fade left the image at full alpha, so without this reset the second one would show
    // no fade at all.
    FadeIn->SetRenderAlpha(0.0f);
    FadeInn1();
}

void InteractionObjects::FadeInn1() {
    FadeIn->CrossFadeAlpha(1.0f, kFadeLength);
    StartRoutine("FadeOut1");
}

Routine InteractionObjects::FadeOut1() {
    // Leaves 2 seconds for the fade and 3 more behind the opaque image before control returns to
    // the player.
    co_await Wait(kRescueEnd);
    Level1GirlOutOfCage->SetActive(false);
    FadeIn->gameObject().SetActive(false);
    ControllerOn(*PlayerInputs).SetEnabled(true);
    Level1CutSceneCamera1->SetActive(false);
    Level1Boundary->SetActive(false);
    if (!RescueEndsWithDialogue(CurrentLevel())) co_return;
    Dialouges& box = *Dialouges::instance;
    box.Dialouge1Text->SetActive(false);
    box.DialougeBox->SetActive(true);
    box.Dialouge2Text->SetActive(true);
    // Comes after the last wait of the rescue, so stopping scaled time here cannot strand one of
    // its steps.
    engine().time().timeScale = 0.0;
}

}  // namespace dh
