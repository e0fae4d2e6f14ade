// The story trigger zone and its timed sequences: the fade, the story cut scene with its effects,
// the hand-back, the level-6 opening and the delayed completion.

#include "interaction/triggerEnterning.h"

#include "antagonists/BearController.h"
#include "interaction/InteractionObjects.h"
#include "levelflow/Dialouges.h"
#include "levelflow/GameManager.h"
#include "levelflow/Preferences.h"
#include "platform/engine.h"
#include "platform/particles.h"
#include "platform/player.h"
#include "platform/render.h"

namespace dh {

// Runs a level's story beats from three starts: the level-6 opening begun at creation, the water
// button looked at with the interact key held, and the player walking in. The button and a story
// entry share one chain, FadeInnn to FadeInn to cutSceneOn to offScene, in which each step starts
// the next and the waits are in scaled time. Player input goes off before the chain starts, and
// offScene gives it back, except in level 14, which completes there. The levels' effect routines
// run beside the chain on their own clocks, so changing one delay shifts an effect against the
// picture.
DH_COMPONENT(triggerEnterning) {
    c.Field("cutscene", &triggerEnterning::cutscene);
    c.Field("Player", &triggerEnterning::Player);
    c.Field("PlayerInput", &triggerEnterning::PlayerInput);
    c.Field("IsAfterCutSceneLevel", &triggerEnterning::IsAfterCutSceneLevel);
    c.Field("IsBeforeCutSceneLevel", &triggerEnterning::IsBeforeCutSceneLevel);
    c.Field("Clown", &triggerEnterning::Clown);
    c.Field("FadeIn", &triggerEnterning::FadeIn);
    c.Field("Van", &triggerEnterning::Van);
    c.Field("Van1", &triggerEnterning::Van1);
    c.Field("GirlCageLevel10", &triggerEnterning::GirlCageLevel10);
    c.Field("SpecificLightLevel10", &triggerEnterning::SpecificLightLevel10);
    c.Field("Level6Canvs", &triggerEnterning::Level6Canvs);
    c.Field("waitforCompleteScene", &triggerEnterning::waitforCompleteScene);
    c.Field("Level10TyreLeakgeeffect", &triggerEnterning::Level10TyreLeakgeeffect);
    c.Field("Level11SmokeEffect", &triggerEnterning::Level11SmokeEffect);
    c.Field("Level11SmokeGrenadeOfff", &triggerEnterning::Level11SmokeGrenadeOfff);
    c.Field("Level12VanFrontDoor1", &triggerEnterning::Level12VanFrontDoor1);
    c.Field("Level12VanFrontDoor2", &triggerEnterning::Level12VanFrontDoor2);
    c.Field("Level12Timer", &triggerEnterning::Level12Timer);
    c.Field("Level13SprayEffect", &triggerEnterning::Level13SprayEffect);
    c.Field("Level13ClownSmokeEffect", &triggerEnterning::Level13ClownSmokeEffect);
    c.Field("Level14ClownSmokeEffect", &triggerEnterning::Level14ClownSmokeEffect);
    c.Field("LevelCompleteSpecificPoint", &triggerEnterning::LevelCompleteSpecificPoint);
    c.Field("Level9GirlCageOpen", &triggerEnterning::Level9GirlCageOpen);
    c.Field("PickupButton", &triggerEnterning::PickupButton);
    c.Field("Music", &triggerEnterning::Music);
    c.Field("Level10CutSceneClown", &triggerEnterning::Level10CutSceneClown);
    c.Field("Level10CutSceneClown1", &triggerEnterning::Level10CutSceneClown1);
    c.Field("Level8WaterFalling", &triggerEnterning::Level8WaterFalling);
    c.Field("HornRod", &triggerEnterning::HornRod);
    c.Field("PlayerPositionInvan", &triggerEnterning::PlayerPositionInvan);
    c.Op("FadeInn", &triggerEnterning::FadeInn);
    // StartRoutine is given these names as text, so renaming a routine here means changing the
    // matching calls too; the compiler does not compare them.
    c.Routine("FadeInnn", &triggerEnterning::FadeInnn);
    c.Routine("cutSceneOn", &triggerEnterning::cutSceneOn);
    c.Routine("offScene", &triggerEnterning::offScene);
    c.Routine("offSceneLevel6", &triggerEnterning::offSceneLevel6);
    c.Routine("Level10Clownon1", &triggerEnterning::Level10Clownon1);
    c.Routine("waterfalllevel8", &triggerEnterning::waterfalllevel8);
    c.Routine("tyreeffect", &triggerEnterning::tyreeffect);
    c.Routine("smokeeffect", &triggerEnterning::smokeeffect);
    c.Routine("sprayeffect", &triggerEnterning::sprayeffect);
    c.Routine("sprayoff", &triggerEnterning::sprayoff);
    c.Routine("clownsmokeeffect", &triggerEnterning::clownsmokeeffect);
    c.Routine("clownsmokeeffect1", &triggerEnterning::clownsmokeeffect1);
    c.Routine("levelcomp", &triggerEnterning::levelcomp);
}

namespace {
constexpr double kLevel6Opening = 25.0;
constexpr double kFadeDelay = 0.2;
constexpr double kFadeSeconds = 2.0;
// Counted from the start of the fade, not its end: the fade begins 0.2 s after the trigger and is
// opaque at 2.2 s, the screen then stays covered for 3 s, and the cut scene opens at 5.2 s.
constexpr double kCutSceneDelay = 5.0;
constexpr double kCompletionDelay = 0.5;
// This delay and the smoke and spray delays below count from the player's entry, 5.2 s before the
// cut scene opens. The tyre leak at 25 s therefore shows 19.8 s into the scene, and the level-11
// smoke at 15 s shows 9.8 s into it.
constexpr double kTyreLeakAt = 25.0;
constexpr double kSmokeAt = 15.0;
constexpr double kSprayAt = 18.0;
// Counted from the moment the spray comes on, so it goes off 19.8 s after the entry.
constexpr double kSprayFor = 1.8;
constexpr double kClownSmokeAt = 22.0;
constexpr double kClownSmoke14At = 30.0;
// This delay and the next one start in cutSceneOn, so they count from the opening of the cut
// scene: the swap comes 32.7 s after the entry, the water 10.2 s after the button press.
constexpr double kLevel10ActorsSwapAt = 27.5;
constexpr double kWaterFallsAt = 5.0;
constexpr float kHuntDistance = 30.0f;
constexpr float kHuntSpeed = 5.0f;
constexpr float kVanChaseSpeed = 1.0f;
constexpr Key kInteractKey = Key::F;

// Advancing a footstep hint from stage i: its child i goes off, child i + 1 comes on.
void AdvanceHint(const Ref<GameObject>& hint, int from) {
    // The hint needs at least from + 2 children: advancing from stage 1 uses children 1 and 2.
    hint->child(from).SetActive(false);
    hint->child(from + 1).SetActive(true);
}

// Stops the effect on `holder` and every effect under it; a holder without one is a missing
// reference, like any other.
void StopParticles(const Ref<GameObject>& holder) {
    auto* effect = holder->GetComponent<ParticleEffect>();
    if (!effect) throw MissingReference(std::string(holder.name()) + " particle effect", false);
    effect->Stop();
}

// Both distance fields get the same value, so the current distance and the one it is kept beside
// do not disagree after the cut scene. The villain's instance must already be published.
void Retune(float speed) {
    BearController& villain = *BearController::instance;
    villain.current_Chase_Distance = kHuntDistance;
    villain.runSpeed = speed;
    villain.chase_Distance = kHuntDistance;
}
}  // namespace

// Read afresh from the record on each call. Awake already uses it, so the preferences instance
// must exist by the first phase.
int32_t triggerEnterning::Level() const {
    return Preferences::Instance->Level();
}

// ---- creation, the frame and the entry ----------------------------------------------------------

void triggerEnterning::Awake() {
    instance = this;
    if (Level() != 6) return;
    cutscene->SetActive(true);
    PlayerInput->SetActive(false);
    Level6Canvs->SetActive(false);
    Music->SetActive(false);
    StartRoutine("offSceneLevel6");
}

// The level-6 opening, started at the first phase, hides the HUD once the game manager is up.
void triggerEnterning::Start() {
    // The active check ties the call to the opening that Awake switched on; offSceneLevel6 makes
    // the matching end call 25 s later.
    if (Level() == 6 && cutscene->activeSelf()) GameManager::instance->StoryCutSceneStarts();
}

void triggerEnterning::Update() {
    // The water button runs every frame in every zone; whatever fails in it is meant to pass
    // without a trace (the scene check reports its missing references before the level runs).
    try {
        WaterButtonStep();
    } catch (...) {
    }
}

void triggerEnterning::WaterButtonStep() {
    Camera* camera = MainCamera(engine());
    // Without a main camera or physics there is nothing to look at, so the step ends before it
    // touches the prompt or the last hit.
    if (!camera || !engine().physics()) return;
    const Transform& eye = camera->transform();
    // The scanner looks along the same ray this frame: one cast serves both.
    hit = engine().SharedRaycast(eye.position(), eye.forward());
    if (!hit || hit->tag != "WaterButton") return;
    engine().log().Write("waterbuttonDetected");
    PickupButton->SetActive(true);
    // The prompt names what the key does here, not whatever the scanner wrote last.
    InteractionObjects::SetPromptLabel(*PickupButton, "Press button");
    // The key counts while held, not just in the frame it goes down, so a player who is already
    // holding it sets the button off by looking at it.
    if (!engine().input().GetKey(kInteractKey)) return;
    // A missing reference ends the step where it occurs, with the earlier steps already done and
    // the error swallowed by Update. The hint comes first, so if it is missing the button and the
    // clown are still there.
    AdvanceHint(GameManager::instance->FootSteps_Level8, 0);
    engine().log().Write("waterbuttonPicked");
    Clown->SetActive(false);
    // Taking the button away also ends its detection: with the key still held, later frames would
    // otherwise find it again and start further fades.
    engine().Destroy(hit->bodyTransform->gameObject());
    Music->SetActive(false);
    StopParticles(SpecificLightLevel10);
    PlayerInput->SetActive(false);
    StartRoutine("FadeInnn");
}

void triggerEnterning::OnTriggerEnter(Collider& other) {
    if (!other.gameObject().CompareTag("Player")) return;
    // The two flags are tested separately, so a zone with both set does both, and a zone with
    // neither, such as one that serves only the water button, ignores the entry.
    if (IsAfterCutSceneLevel) StoryEntry();
    if (IsBeforeCutSceneLevel) {
        // The particle effect is required here too: a light without one throws before levelcomp is
        // started, and the level would not complete from this entry.
        StopParticles(SpecificLightLevel10);
        StartRoutine("levelcomp");
    }
}

// Sets the scene up in the moment of entry: the effects that are timed from the entry start here,
// ahead of the fade, while the ones timed from the cut scene itself wait for cutSceneOn.
void triggerEnterning::StoryEntry() {
    Clown->SetActive(false);
    engine().log().Write("MusicOff");
    // Stage 1 to stage 2: in these levels the hint must have left stage 0 before the player gets
    // here, as only child 1 is switched off.
    if (Level() == 7) AdvanceHint(GameManager::instance->FootSteps_Level7, 1);
    if (Level() == 9) AdvanceHint(GameManager::instance->FootSteps_Level9, 1);
    Music->SetActive(false);
    if (Level() == 10) {
        StartRoutine("tyreeffect");
        AdvanceHint(GameManager::instance->FootSteps_Level10, 1);
    }
    if (Level() == 11) StartRoutine("smokeeffect");
    if (Level() == 13) {
        StartRoutine("sprayeffect");
        StartRoutine("clownsmokeeffect");
    }
    if (Level() == 14) StartRoutine("clownsmokeeffect1");
    StopParticles(SpecificLightLevel10);
    // Input goes off at once and not with the cut scene, or the player could walk about behind the
    // fade for 5.2 s.
    PlayerInput->SetActive(false);
    StartRoutine("FadeInnn");
}

namespace {
// Walks to the top of the hierarchy the zone was loaded in (the level, or the whole scene).
const GameObject& TopOf(const GameObject& o) {
    const GameObject* top = &o;
    while (top->parent()) top = top->parent();
    return *top;
}

// What the water button's check needs from the hierarchy a zone was loaded in.
struct WaterButtonFacts {
    bool waterButton = false;  // an object tagged "WaterButton" is in it
    bool hintMissing = false;  // a GameManager in it has no two-stage footstep hint for level 8
};

// Depth-first walk that gathers both facts and stops as soon as both are true. With several game
// managers one bad hint is enough to report; with none in the hierarchy the hint is not reported
// at all.
void Gather(const GameObject& o, WaterButtonFacts& facts) {
    if (o.CompareTag("WaterButton")) facts.waterButton = true;
    if (!facts.hintMissing)
        if (const auto* gm = o.GetComponent<GameManager>()) {
            const GameObject* hint = gm->FootSteps_Level8.TryGet();
            // Advancing from stage 0 touches children 0 and 1, hence at least two.
            facts.hintMissing = !hint || hint->childCount() < 2;
        }
    if (facts.waterButton && facts.hintMissing) return;
    for (const auto& c : o.children()) {
        Gather(*c, facts);
        if (facts.waterButton && facts.hintMissing) return;
    }
}

// Every zone of a file shares its top: within one validation pass the hierarchy is walked once.
WaterButtonFacts FactsOf(const GameObject& top) {
    struct Kept {
        uint64_t pass = 0;
        const GameObject* top = nullptr;
        WaterButtonFacts facts;
    };
    thread_local Kept kept;
    const uint64_t pass = Component::ValidationPass();
    // Pass 0 means no validation pass is under way, so nothing is reused then. The pass number is
    // compared as well as the address, since the hierarchy may have changed between passes. Three
    // zones under one top cost one walk: the first gathers, the other two get the kept facts.
    if (pass != 0 && kept.pass == pass && kept.top == &top) return kept.facts;
    WaterButtonFacts facts;
    Gather(top, facts);
    kept = {pass, &top, facts};
    return facts;
}
}  // namespace

void triggerEnterning::OnValidate(std::vector<std::string>& problems) const {
    const WaterButtonFacts facts = FactsOf(TopOf(gameObject()));
    if (!facts.waterButton) return;
    // The water button's own path, whose failures the frame step swallows.
    const std::pair<const char*, const Ref<GameObject>*> used[] = {
        {"PickupButton", &PickupButton},
        {"Clown", &Clown},
        {"Music", &Music},
        {"SpecificLightLevel10", &SpecificLightLevel10},
        {"PlayerInput", &PlayerInput},
    };
    // An unset light is reported here only; the particle check below looks at a light that is set,
    // so one mistake gives one message.
    for (const auto& [name, ref] : used)
        if (!ref->IsSet())
            problems.push_back(std::string(name) + ": the water button uses it, and its failures are silent");
    if (const GameObject* light = SpecificLightLevel10.TryGet();
        light && !light->GetComponent<ParticleEffect>())
        problems.push_back(
            "SpecificLightLevel10: the water button stops its particle effect, and it has none");
    // Checked apart from the list because it refers to an Image, not a GameObject.
    if (!FadeIn.IsSet()) problems.push_back("FadeIn: the water button fades into the cut scene with it");
    if (facts.hintMissing)
        problems.push_back("GameManager.FootSteps_Level8: the water button advances it from stage 0 to 1");
}

// ---- the story cut scene ------------------------------------------------------------------------

Routine triggerEnterning::FadeInnn() {
    co_await Wait(kFadeDelay);
    FadeIn->gameObject().SetActive(true);
    // Alpha is reset before the cross-fade so that the image starts out clear even when an earlier
    // fade left it opaque.
    FadeIn->SetRenderAlpha(0.0f);
    FadeInn();
}

void triggerEnterning::FadeInn() {
    FadeIn->CrossFadeAlpha(1.0f, kFadeSeconds);
    StartRoutine("cutSceneOn");
}

// Swaps play for the cut scene behind the opaque image. There is no wait after the first one, so
// the image goes off and the rig comes on in a single step.
Routine triggerEnterning::cutSceneOn() {
    co_await Wait(kCutSceneDelay);
    const int32_t level = Level();
    if (level == 9 || level == 7) GirlCageLevel10->SetActive(false);
    if (level == 10) {
        engine().log().Write("level100000000000");
        StartRoutine("Level10Clownon1");
    }
    if (level == 8) StartRoutine("waterfalllevel8");
    Van->SetActive(false);
    FadeIn->gameObject().SetActive(false);
    StartRoutine("offScene");
    Player->SetActive(false);
    cutscene->SetActive(true);
    // Hides the HUD and marks a story scene as playing, which keeps the HUD hidden on a resume
    // from pause and lets the pause keys work; offScene must make the matching end call.
    GameManager::instance->StoryCutSceneStarts();
}

// Hands the game back in one step once the scene's length has passed. The order matters: the
// player is placed and the villain retuned first, the light is hidden next, and the player returns
// after that.
Routine triggerEnterning::offScene() {
    const double length = waitforCompleteScene;
    co_await Wait(length);
    if (Level() == 9) Level9GirlCageOpen->SetActive(true);
    const int32_t level = Level();
    if (level == 8 || level == 10 || level == 11 || level == 13) Retune(kHuntSpeed);
    if (level == 5) {
        engine().log().Write("ChaseMe");
        // The player is still inactive here, so the move into the van is done before the player is
        // shown again.
        Player->transform().SetPosition(PlayerPositionInvan->transform().position());
        Retune(kVanChaseSpeed);
        BearController::instance->chaseafterdance();
    }
    if (level == 12) {
        Level12VanFrontDoor1->SetActive(false);
        Level12VanFrontDoor2->SetActive(true);
        Level12Timer->SetActive(true);
    }
    SpecificLightLevel10->SetActive(false);
    if (Level() == 5) {
        Van->SetActive(false);
        Van1->SetActive(true);
        Level12Timer->SetActive(true);
    } else {
        Van->SetActive(true);
    }
    cutscene->SetActive(false);
    // Must also run in level 14, where the level ends: it clears the story mark that the pause and
    // resume handling reads.
    GameManager::instance->StoryCutSceneEnds();
    if (Level() == 14) {
        GameManager::instance->LevelComplete();
        engine().log().Write("LevelCompleted");
    } else {
        Player->SetActive(true);
        PlayerInput->SetActive(true);
        Clown->SetActive(true);
    }
    if (Level() != 5 && Level() != 12) LevelCompleteSpecificPoint->SetActive(true);
    if (Level() == 12) HornRod->SetActive(true);
    // Level 14 stays outside this range because its completion has just started a one-second
    // scaled wait, which a frozen clock would hold up.
    if (Level() >= 7 && Level() <= 13) {
        Dialouges& box = *Dialouges::instance;
        box.DialougeBox->SetActive(true);
        if (Level() == 12) {
            box.Dialouge2Text->SetActive(true);
            box.Dialouge3Text->SetActive(false);
        } else {
            box.Dialouge2Text->SetActive(false);
            box.Dialouge3Text->SetActive(true);
        }
        box.Dialouge1Text->SetActive(false);
        // Comes last: the box is fully set up before time stops, and effect routines still waiting
        // stand still until the game runs again.
        engine().time().timeScale = 0.0;
    }
}

// ---- completion and the level-6 opening ---------------------------------------------------------

Routine triggerEnterning::levelcomp() {
    co_await Wait(kCompletionDelay);
    // Repeated entries may start this routine several times, but the game manager ignores a
    // completion after the first.
    GameManager::instance->LevelComplete();
}

Routine triggerEnterning::offSceneLevel6() {
    co_await Wait(kLevel6Opening);
    cutscene->SetActive(false);
    GameManager::instance->StoryCutSceneEnds();
    PlayerInput->SetActive(true);
    Level6Canvs->SetActive(true);
    Music->SetActive(true);
}

// ---- effects during the cut scene ---------------------------------------------------------------

Routine triggerEnterning::tyreeffect() {
    co_await Wait(kTyreLeakAt);
    Level10TyreLeakgeeffect->SetActive(true);
}

Routine triggerEnterning::smokeeffect() {
    co_await Wait(kSmokeAt);
    Level11SmokeEffect->SetActive(true);
    Level11SmokeGrenadeOfff->SetActive(false);
}

Routine triggerEnterning::sprayeffect() {
    co_await Wait(kSprayAt);
    Level13SprayEffect->SetActive(true);
    // The switch-off is started only once the spray is on, so the two keep their distance whatever
    // the first delay is.
    StartRoutine("sprayoff");
}

Routine triggerEnterning::sprayoff() {
    co_await Wait(kSprayFor);
    Level13SprayEffect->SetActive(false);
}

Routine triggerEnterning::clownsmokeeffect() {
    co_await Wait(kClownSmokeAt);
    Level13ClownSmokeEffect->SetActive(true);
}

Routine triggerEnterning::clownsmokeeffect1() {
    co_await Wait(kClownSmoke14At);
    Level14ClownSmokeEffect->SetActive(true);
}

Routine triggerEnterning::Level10Clownon1() {
    co_await Wait(kLevel10ActorsSwapAt);
    Level10CutSceneClown->SetActive(true);
    Level10CutSceneClown1->SetActive(false);
}

Routine triggerEnterning::waterfalllevel8() {
    co_await Wait(kWaterFallsAt);
    Level8WaterFalling->SetActive(true);
}

}  // namespace dh
