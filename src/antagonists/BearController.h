#pragma once
// The level's villain: it walks to random points of the navigation mesh (patrol), runs after the
// player who comes near (chase), stops and strikes when the player is within reach (attack), and
// after a strike offers the revive panel; a refusal shows the player caged and loses the level.
//
// Other components retune it by writing its public fields (`enemyState`, `runSpeed`,
// `chase_Distance`, `current_Chase_Distance`, `attack_Distance`); every field is read afresh each
// frame, so a write takes effect on the next frame step.
//
// Distances are measured from the villain's position to the player's. The strike ray starts at
// the villain's position along its forward direction, so the object's origin belongs at chest
// height: give the agent a `baseOffset` rather than leaving the origin at the feet.

#include <cstdint>

#include "platform/threat.h"
#include "platform/animator.h"
#include "platform/core.h"
#include "platform/navigation.h"
#include "platform/reflect.h"

namespace dh {

enum class BearStt : int32_t { PATROL = 0, CHASE = 1, ATTACK = 2 };

class BearController : public Component, public Threat {
    DH_TABLE_FRIEND(BearController);

    // Receives "walk", "run" and the trigger "Attack"; taken from the villain's own object.
    Ref<Animator> anim;
    // Taken from the villain's own object.
    Ref<NavMeshAgent> navAgent;

public:
    BearStt enemyState = BearStt::PATROL;
    State threatState() const override { return static_cast<State>(enemyState); }
    // Metres per second while patrolling and while chasing.
    float walkSpeed = 0.5f;
    float runSpeed = 4.0f;
    // A patrol turns into a chase at this distance or nearer; a chase ends when the player is
    // farther.
    float chase_Distance = 10.0f;
    // The standing chase distance, copied back into chase_Distance when a chase ends and on revive.
    float current_Chase_Distance = 10.0f;
    // A chase turns into an attack at this distance or nearer.
    float attack_Distance = 1.8f;
    // An attack turns back into a chase beyond attack_Distance plus this.
    float chase_After_Attack_Distance = 2.0f;
    // Bounds of the radius, in metres, within which a new patrol destination is drawn.
    float patrol_Radius_Minimum = 20.0f;
    float patrol_Radius_max = 60.0f;
    // Seconds between two patrol destinations.
    float patrol_for_this_time = 15.0f;

private:
    float patrol_Timer = 0.0f;

public:
    // Seconds between two strike attempts.
    float wait_before_attack = 3.0f;

private:
    float attack_Timer = 0.0f;
    // The player (the object tagged "Player", active or not), found at the first phase.
    Ref<GameObject> Target;

public:
    // Shown at the moment of the strike.
    Ref<GameObject> AttackPoint;
    // Films the strike.
    Ref<GameObject> AttackCamera;
    // Hidden when the strike lands.
    Ref<GameObject> Player;
    // The player locked in a cage, shown 3.5 s after the refusal.
    Ref<GameObject> CagePlayer;
    // Hidden at the moment the cage is shown.
    Ref<GameObject> Fridge;
    // Metres the strike ray reaches.
    float detectionRange = 20.0f;
    Ref<GameObject> ScarySound;
    Ref<GameObject> RevieThePlayerPanel;
    // Where a revive moves the villain when the player stood in a first-kind or second-kind
    // spawn-switch zone.
    Ref<GameObject> ReviveSpawn;
    Ref<GameObject> ReviveSpawn2;
    // Shown again on revive.
    Ref<GameObject> PlayerController;

private:
    // Set by the refusal: later strikes no longer hide the player or open the panel.
    bool isRewardPanelOn = false;
    // Once set, the strike sound is silenced every frame.
    bool isclownlevel4soundoff = false;

public:
    // Level 12's horn, silenced at the strike and at the refusal.
    Ref<GameObject> HornSound;

    // The villain of the running scene, published at the first phase.
    static inline Ref<BearController> instance{"BearController.instance"};

    // First phase: publishes the villain, takes its animator and agent, finds the player.
    void Awake() override;
    // Second phase: patrol from the first frame, with a destination chosen at once; "MusicOn" = 0.
    void Start() override;
    // The frame step: patrol, chase and attack, each reading the state afresh, so a villain can
    // go from patrol to attack within one frame.
    void Update() override;
    // The timed sequences belong to the villain's object and end when it is deactivated.
    void OnDisable() override;

    // Animation events of the attack clip: the strike lands / is over.
    void TurnOnAttackPoint();
    void TurnOffAttackPoint();
    // The revive panel's revive control: time runs again, the villain moves to a revive spawn
    // chosen by the zone the player stood in, and the player comes back.
    void ReviveThePlayer1();
    // The refusal (through GameManager.EscapeNow): time runs again, the panel closes, and 6.5 s
    // later the level is lost.
    void EscapeNow();
    // Used by the level-5 countdown and cut scene.
    void chaseafterdance();
    // Stores 1 under "Rrevive"; nothing reads it back.
    void ReviveThePlayer();

    // 1.5 s after the strike: the revive panel opens and the game freezes.
    Routine RevivePanel();
    // 3.5 s after the refusal: the cage is shown.
    Routine PlayerinCage();
    // 3 s after the cage: the level is lost and the villain disappears.
    Routine GameOve();

private:
    float DistanceToPlayer() const;
    void Patrolll();
    void SetNewRandomDestination();
    void Chasee();
    void Attack();
    void StrikeAttempt();
    void TurnTowardsPlayer();
    void BackToPatrol();
    void RestoreChaseDistance();
    bool Moving() const;
};

}  // namespace dh

DH_ENUM_NAMES(dh::BearStt, "PATROL", "CHASE", "ATTACK");
