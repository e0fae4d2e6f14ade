// The level countdown.

#include "levelflow/Timers.h"

#include <string>

#include "antagonists/BearController.h"
#include "interaction/InteractionObjects.h"
#include "levelflow/Dialouges.h"
#include "levelflow/GameManager.h"
#include "levelflow/Preferences.h"
#include "platform/animator.h"
#include "platform/engine.h"

namespace dh {

// Counts a level's seconds down and, when they run out, freezes the game behind a dialogue. The
// LooseTime routine lowers timess on its one-second ticks, while Update shows the figure each
// frame and watches for 0. The two meet in timess: the routine does not end the count itself, but
// Update calls Expire for that and then stops the routine. num keeps a finished Expire from
// running again.
DH_COMPONENT(Timers) {
    c.Field("Timess", &Timers::Timess);
    c.Field("timess", &Timers::timess);
    c.Field("num", &Timers::num);
    c.Field("Level5SpecificPoint", &Timers::Level5SpecificPoint);
    c.Field("Level12SpecificPoint", &Timers::Level12SpecificPoint);
    c.Field("Clown", &Timers::Clown);
    c.Field("DanceMusic", &Timers::DanceMusic);
    c.Field("GameMusic", &Timers::GameMusic);
    c.Routine("LooseTime", &Timers::LooseTime);
}

namespace {
constexpr double kTick = 1.0;
constexpr float kChaseSpeed = 1.0f;
constexpr float kChaseDistance = 30.0f;
}  // namespace

void Timers::Start() {
    StartRoutine("LooseTime");
}

Routine Timers::LooseTime() {
    for (;;) {
        co_await Wait(kTick);
        const InteractionObjects& scanner = *InteractionObjects::instance;
        // This test and the next go back to the wait, so seconds with the gate closed are not made
        // up later: with timess at 90, five seconds without music or horn leave it at 90.
        if (!scanner.Level12isHorn && !scanner.isdanceon) continue;
        engine().log().Write("timestart");
        if (GameManager::instance->ecsapenow) {
            engine().log().Write("timestartttttttttttttt");
            continue;
        }
        engine().log().Write("timestarttttttttttttttttttttttttttttttttttt");
        --timess;
        // Equality is enough because the count falls by one: from 120 it meets 0 on the 120th
        // counted tick.
        if (timess == 0) {
            const Ref<GameObject>& hint = GameManager::instance->FootSteps_Level5;
            hint->child(0).SetActive(false);
            hint->child(1).SetActive(true);
        }
    }
}

void Timers::Update() {
    Timess->text = std::to_string(timess);
    // The figure belongs to the level in play: it goes with the HUD (level end, pause, cut scene).
    // Once the count has run out it stays at 0 behind the dialogue that says so, and goes when the
    // level carries on without a countdown.
    const Dialouges* box = Dialouges::instance.TryGet();
    // After expiry num is 2, so this is false while the dialogue is open and true once it closes;
    // a missing dialogue counts as closed.
    const bool over = num > 1 && !(box && box->DialougeBox->activeSelf());
    if (const GameManager* gm = GameManager::instance.TryGet())
        Timess->gameObject().SetActive(gm->pnGamePlay->activeSelf() && !over);
    if (timess > 0) return;
    // Later frames still come this far, but num is then 2.
    if (num == 1) Expire();
    StopRoutine("LooseTime");
}

void Timers::Expire() {
    const int32_t level = Preferences::Instance->Level();
    if (level == 5) {
        Level5SpecificPoint->SetActive(true);
        DanceMusic->SetActive(false);
        GameMusic->SetActive(true);
        auto* anim = Clown->GetComponent<Animator>();
        if (!anim) throw MissingReference("Clown animator", false);
        anim->SetBool("run", true);
        anim->SetBool("Dance", false);
        BearController& villain = *BearController::instance;
        villain.chaseafterdance();
        villain.runSpeed = kChaseSpeed;
        villain.chase_Distance = kChaseDistance;
        villain.current_Chase_Distance = kChaseDistance;
    }
    if (Preferences::Instance->Level() == 12) Level12SpecificPoint->SetActive(true);
    // Stops scaled time, and with it the waits of LooseTime; nothing in this class sets it back.
    engine().time().timeScale = 0.0;
    Dialouges& box = *Dialouges::instance;
    box.DialougeBox->SetActive(true);
    box.Dialouge3Text->SetActive(true);
    box.Dialouge2Text->SetActive(false);
    box.Dialouge1Text->SetActive(false);
    ++num;
}

}  // namespace dh
