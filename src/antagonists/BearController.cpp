// The villain: patrol, chase, attack, strike, revive and cage.

#include "antagonists/BearController.h"

#include <glm/glm.hpp>

#include "antagonists/ClownsChangeSpawns.h"
#include "antagonists/ClownsChangeSpawns1.h"
#include "antagonists/ClownsChangeSpawns2.h"
#include "antagonists/ClownsChangeSpawns3.h"
#include "levelflow/GameManager.h"
#include "levelflow/Preferences.h"
#include "platform/engine.h"

namespace dh {

// Drives the villain as a three-state machine stepped once a frame, while timed routines carry
// what follows a strike. Patrol and chase steer the agent and switch state by distance; the attack
// state turns the villain, casts a ray and triggers the clip, whose events call TurnOnAttackPoint
// and TurnOffAttackPoint. The first of these hides the player and starts RevivePanel, which
// freezes time until ReviveThePlayer1 or EscapeNow sets it running again. EscapeNow leads through
// PlayerinCage to GameOve, which loses the level.
DH_COMPONENT(BearController) {
    c.Field("anim", &BearController::anim);
    c.Field("navAgent", &BearController::navAgent);
    c.Field("enemyState", &BearController::enemyState);
    c.Field("walkSpeed", &BearController::walkSpeed);
    c.Field("runSpeed", &BearController::runSpeed);
    c.Field("chase_Distance", &BearController::chase_Distance);
    c.Field("current_Chase_Distance", &BearController::current_Chase_Distance);
    c.Field("attack_Distance", &BearController::attack_Distance);
    c.Field("chase_After_Attack_Distance", &BearController::chase_After_Attack_Distance);
    c.Field("patrol_Radius_Minimum", &BearController::patrol_Radius_Minimum);
    c.Field("patrol_Radius_max", &BearController::patrol_Radius_max);
    c.Field("patrol_for_this_time", &BearController::patrol_for_this_time);
    c.Field("patrol_Timer", &BearController::patrol_Timer);
    c.Field("wait_before_attack", &BearController::wait_before_attack);
    c.Field("attack_Timer", &BearController::attack_Timer);
    c.Field("Target", &BearController::Target);
    c.Field("AttackPoint", &BearController::AttackPoint);
    c.Field("AttackCamera", &BearController::AttackCamera);
    c.Field("Player", &BearController::Player);
    c.Field("CagePlayer", &BearController::CagePlayer);
    c.Field("Fridge", &BearController::Fridge);
    c.Field("detectionRange", &BearController::detectionRange);
    c.Field("ScarySound", &BearController::ScarySound);
    c.Field("RevieThePlayerPanel", &BearController::RevieThePlayerPanel);
    c.Field("ReviveSpawn", &BearController::ReviveSpawn);
    c.Field("ReviveSpawn2", &BearController::ReviveSpawn2);
    c.Field("PlayerController", &BearController::PlayerController);
    c.Field("isRewardPanelOn", &BearController::isRewardPanelOn);
    c.Field("isclownlevel4soundoff", &BearController::isclownlevel4soundoff);
    c.Field("HornSound", &BearController::HornSound);
    c.Op("TurnOnAttackPoint", &BearController::TurnOnAttackPoint);
    c.Op("TurnOffAttackPoint", &BearController::TurnOffAttackPoint);
    c.Op("ReviveThePlayer1", &BearController::ReviveThePlayer1);
    c.Op("EscapeNow", &BearController::EscapeNow);
    c.Op("chaseafterdance", &BearController::chaseafterdance);
    c.Op("ReviveThePlayer", &BearController::ReviveThePlayer);
    // StartRoutine finds these three by the names given here, so a rename must change both the
    // table and the calls.
    c.Routine("RevivePanel", &BearController::RevivePanel);
    c.Routine("PlayerinCage", &BearController::PlayerinCage);
    c.Routine("GameOve", &BearController::GameOve);
}

namespace {
constexpr double kPanelAfterStrike = 1.5;
constexpr double kCageAfter = 3.5;
constexpr double kLostAfterCage = 3.0;
constexpr int32_t kHornLevel = 12;
// Share of the remaining turn towards the player taken at each strike attempt.
constexpr float kTurnFactor = 0.1f;

// RevivePanel has already silenced the first strike by the time the cage appears, so on these
// levels the silence matters for strikes that land after the refusal.
bool SilencedInCage(int32_t level) {
    return (level >= 1 && level <= 4) || level == 14;
}

int32_t CurrentLevel() {
    return Preferences::Instance->Level();
}
}  // namespace

// ---- lifecycle ----------------------------------------------------------------------------------

void BearController::Awake() {
    instance = this;
    // The lookups in this method replace whatever the three fields held before.
    anim = gameObject().GetComponent<Animator>();
    navAgent = gameObject().GetComponent<NavMeshAgent>();
    Target = engine().FindWithTag("Player");
}

void BearController::Start() {
    isRewardPanelOn = false;
    enemyState = BearStt::PATROL;
    // Both timers start full, so the first patrol step picks a destination and the first attack
    // step strikes without a wait: 15 s plus any positive frame time already exceeds 15.
    patrol_Timer = patrol_for_this_time;
    attack_Timer = wait_before_attack;
    // The standing distance is taken from chase_Distance here, so a value given to
    // current_Chase_Distance before this phase is lost.
    current_Chase_Distance = chase_Distance;
    engine().prefs().SetInt(prefkeys::kMusicOn, 0);
}

void BearController::Update() {
    if (isclownlevel4soundoff) {
        engine().log().Write("soundoff");
        // Repeated every frame because TurnOnAttackPoint switches the sound on again at each
        // strike, even after the refusal.
        ScarySound->SetActive(false);
    }
    // While the dance music holds the villain, no patrol step runs: it goes on to its last
    // destination and stands there, and ignores the player's distance.
    if (enemyState == BearStt::PATROL && engine().prefs().GetInt(prefkeys::kMusicOn) != 1) Patrolll();
    // A plain if, not an else: the state may just have been changed by the step above.
    if (enemyState == BearStt::CHASE) Chasee();
    if (enemyState == BearStt::ATTACK) Attack();
}

void BearController::OnDisable() {
    // Disabling only the component leaves the object active, so a pending revive panel or cage
    // sequence keeps running.
    if (!gameObject().activeInHierarchy()) StopAllRoutines();
}

// ---- the three states ---------------------------------------------------------------------------

float BearController::DistanceToPlayer() const {
    // Straight-line distance with height included, so a player on the floor above counts as
    // farther away than the plan view suggests.
    return Distance(transform().position(), Target->transform().position());
}

bool BearController::Moving() const {
    const Vec3 v = navAgent->velocity();
    // There is no threshold: the slightest velocity counts as moving. The squared length is enough
    // for a test against zero.
    return glm::dot(v, v) > 0.0f;
}

void BearController::Patrolll() {
    // Undoes the stop that Attack put on the agent; without it a villain returning from an attack
    // would stay in place.
    navAgent->isStopped = false;
    navAgent->speed = walkSpeed;
    patrol_Timer += static_cast<float>(engine().time().deltaTime);
    if (patrol_Timer > patrol_for_this_time) {
        SetNewRandomDestination();
        patrol_Timer = 0.0f;
    }
    if (Moving()) {
        anim->SetBool("walk", true);
        // Clears a strike object still showing when the villain left the attack before the clip's
        // closing event.
        AttackPoint->SetActive(false);
    } else {
        anim->SetBool("walk", false);
    }
    // A player at exactly chase_Distance starts a chase, and Chasee gives up only beyond it, so
    // the boundary itself does not make the state flicker.
    if (DistanceToPlayer() <= chase_Distance) {
        anim->SetBool("walk", false);
        enemyState = BearStt::CHASE;
    }
}

void BearController::SetNewRandomDestination() {
    Random& random = engine().random();
    // The minimum bounds the radius, not the distance walked: with r = 40 the point may lie
    // anywhere from 0 to 40 m away, and the mesh search around it uses the same 40 m.
    const float r = random.Range(patrol_Radius_Minimum, patrol_Radius_max);
    const Vec3 p = transform().position() + r * random.InsideUnitSphere();
    Vec3 onMesh;
    // With no walkable point within r the agent keeps its previous destination until the timer
    // runs out again.
    if (engine().navigation().SamplePosition(p, r, &onMesh)) navAgent->SetDestination(onMesh);
}

void BearController::Chasee() {
    navAgent->isStopped = false;
    navAgent->speed = runSpeed;
    // Set anew each frame so that the agent follows a moving player.
    navAgent->SetDestination(Target->transform().position());
    if (Moving()) {
        engine().log().Write("chase");
        anim->SetBool("run", true);
        AttackPoint->SetActive(false);
    } else {
        anim->SetBool("run", false);
    }
    if (DistanceToPlayer() <= attack_Distance) {
        engine().log().Write("StartAttack");
        anim->SetBool("run", false);
        anim->SetBool("walk", false);
        enemyState = BearStt::ATTACK;
        // Ends a temporary boost: if another component raised chase_Distance to 30 over a standing
        // 10, reaching the player brings it back to 10, and the check below already uses the 10.
        RestoreChaseDistance();
    }
    // Measured again: with both distances at 0 the villain ends this frame in patrol.
    if (DistanceToPlayer() > chase_Distance) {
        anim->SetBool("run", false);
        BackToPatrol();
    }
}

void BearController::Attack() {
    navAgent->SetVelocity(Vec3(0.0f));
    navAgent->isStopped = true;
    // The timer advances only in this state and is kept on leaving it, so a villain that comes
    // back resumes the wait where it stopped.
    attack_Timer += static_cast<float>(engine().time().deltaTime);
    if (attack_Timer > wait_before_attack) StrikeAttempt();
    // With the defaults an attack begins at 1.8 m and is left beyond 3.8 m; the gap stops the
    // state from switching back and forth. Running after the strike attempt, this also overrides
    // the PATROL that a missed ray sets.
    if (DistanceToPlayer() > attack_Distance + chase_After_Attack_Distance) enemyState = BearStt::CHASE;
}

void BearController::StrikeAttempt() {
    TurnTowardsPlayer();
    // Any hit counts: the strike animation decides what it reaches.
    const auto hit =
        engine().physics()->Raycast(transform().position(), transform().forward(), detectionRange);
    if (hit) {
        engine().log().Write("PlayerDetecccccccccccccccccc");
        anim->SetTrigger("Attack");
        attack_Timer = 0.0f;
    } else {
        // The timer is not reset on a miss, so the next attack step tries again at once. A player
        // still in range is usually picked up again through patrol and chase, and each attempt
        // turns the villain a little further.
        enemyState = BearStt::PATROL;
        engine().log().Write("NotDetected");
    }
}

void BearController::TurnTowardsPlayer() {
    Vec3 flat = Target->transform().position() - transform().position();
    // Dropping the height gives a level heading, so the villain does not tilt towards a player on
    // stairs.
    flat.y = 0.0f;
    // A player straight above or below gives no heading: the villain keeps its own.
    if (glm::dot(flat, flat) == 0.0f) return;
    // For a player 90 degrees to the side, the first attempt turns 9 degrees and leaves 81, the
    // next turns 8.1 and leaves 72.9.
    transform().SetRotation(Slerp(transform().rotation(), LookRotation(flat), kTurnFactor));
}

void BearController::BackToPatrol() {
    enemyState = BearStt::PATROL;
    // The next patrol step picks a new destination at once.
    patrol_Timer = patrol_for_this_time;
    RestoreChaseDistance();
}

// current_Chase_Distance is the lasting value; a write to chase_Distance alone holds only until
// the next call of this method.
void BearController::RestoreChaseDistance() {
    if (chase_Distance != current_Chase_Distance) chase_Distance = current_Chase_Distance;
}

void BearController::chaseafterdance() {
    // Works during the dance music too, since only patrol is held by it. Chasee drops back to
    // patrol in its first step if the player is beyond chase_Distance, so a caller wanting a long
    // chase must raise that as well.
    enemyState = BearStt::CHASE;
}

// ---- strike, revive and cage --------------------------------------------------------------------

void BearController::TurnOnAttackPoint() {
    // A player who has reached the finish has escaped: a strike in the second before the level
    // freezes would hide them and open the revive panel over the level-complete panel.
    if (GameManager::instance.IsSet() && GameManager::instance->completed()) return;
    if (CurrentLevel() == kHornLevel) HornSound->SetActive(false);
    AttackPoint->SetActive(true);
    if (isRewardPanelOn) {
        // The offer is used up: the strike only shows itself.
        ScarySound->SetActive(true);
        RevieThePlayerPanel->SetActive(false);
        return;
    }
    AttackCamera->SetActive(true);
    engine().log().Write("soundon");
    ScarySound->SetActive(true);
    StartRoutine("RevivePanel");
    Player->SetActive(false);
}

void BearController::TurnOffAttackPoint() {
    // If walking or running has already hidden the strike object, the event does nothing and the
    // sound stays as it is.
    if (!AttackPoint->activeInHierarchy()) return;
    AttackPoint->SetActive(false);
    ScarySound->SetActive(false);
}

Routine BearController::RevivePanel() {
    co_await Wait(kPanelAfterStrike);
    ScarySound->SetActive(false);
    RevieThePlayerPanel->SetActive(true);
    engine().time().timeScale = 0.0;
}

void BearController::ReviveThePlayer1() {
    engine().time().timeScale = 1.0;
    // Each zone on its own, in this order: with several flags set the last placement stands, and
    // every set flag is cleared. A zone missing from the scene counts as clear.
    if (ClownsChangeSpawns* zone = ClownsChangeSpawns::instance.TryGet(); zone && zone->OneSpawns) {
        engine().log().Write("PlayerTransform 1");
        transform().SetPosition(ReviveSpawn->transform().position());
        zone->OneSpawns = false;
    }
    if (ClownsChangeSpawns3* zone = ClownsChangeSpawns3::instance.TryGet(); zone && zone->OneSpawns) {
        engine().log().Write("PlayerTransform 1");
        transform().SetPosition(ReviveSpawn->transform().position());
        zone->OneSpawns = false;
    }
    if (ClownsChangeSpawns1* zone = ClownsChangeSpawns1::instance.TryGet(); zone && zone->SecndSpawns) {
        engine().log().Write("PlayerTransform 2");
        transform().SetPosition(ReviveSpawn2->transform().position());
        zone->SecndSpawns = false;
    }
    if (ClownsChangeSpawns2* zone = ClownsChangeSpawns2::instance.TryGet(); zone && zone->SecndSpawns) {
        engine().log().Write("PlayerTransform 2");
        transform().SetPosition(ReviveSpawn2->transform().position());
        zone->SecndSpawns = false;
    }
    // Measured after the moves above: a villain placed out of range starts a fresh patrol, while
    // one still near keeps its state and may strike again.
    if (DistanceToPlayer() > chase_Distance) {
        anim->SetBool("walk", true);
        BackToPatrol();
    }
    PlayerController->SetActive(true);
    AttackCamera->SetActive(false);
    RevieThePlayerPanel->SetActive(false);
}

void BearController::EscapeNow() {
    engine().time().timeScale = 1.0;
    if (CurrentLevel() == kHornLevel) HornSound->SetActive(false);
    RevieThePlayerPanel->SetActive(false);
    // Cleared only in Start, so the offer stays closed for the rest of the level.
    isRewardPanelOn = true;
    StartRoutine("PlayerinCage");
}

void BearController::ReviveThePlayer() {
    engine().prefs().SetInt(prefkeys::kRrevive, 1);
}

Routine BearController::PlayerinCage() {
    co_await Wait(kCageAfter);
    if (SilencedInCage(CurrentLevel())) isclownlevel4soundoff = true;
    RevieThePlayerPanel->SetActive(false);
    CagePlayer->SetActive(true);
    Fridge->SetActive(false);
    // Started from here rather than from EscapeNow, so its wait counts from the moment the cage is
    // shown.
    StartRoutine("GameOve");
}

Routine BearController::GameOve() {
    co_await Wait(kLostAfterCage);
    GameManager::instance->GameOver();
    ScarySound->SetActive(false);
    // Kept last, because deactivating the object leads to OnDisable, which stops all its routines,
    // this one included.
    gameObject().SetActive(false);
}

}  // namespace dh
