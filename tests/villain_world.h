#pragma once
// The villain's yard: a gameplay scene (levelflow_world.h) standing on a floor with walls, with
// the villain rigged the way every level root carries it:
//
//   z
//   ^  +----------------------------+   floor 30 x 30 m, top at y = 0, walls 2.5 m high all round
//   |  |                            |
//   |  |        P (player)          |
//   |  |=====================|  gap |   inner wall along z = 0 from x = -15 to x = 5
//   |  |        V (villain)         |
//   |  +----------------------------+ --> x
//
// - The villain: `BearController`, a `NavMeshAgent` whose `baseOffset` puts the object's origin
//   at chest height (1 m), so that its strike ray runs level with the player's body, a kinematic
//   capsule, and an animator with "walk", "run" and the trigger "Attack", whose strike clip fires
//   `TurnOnAttackPoint` at 0.4 s and `TurnOffAttackPoint` at 1.0 s. Its children `AttackPoint`,
//   `AttackCamera`, `ScarySound` and `CagePlayer` start off, `Fridge` on; `ReviveSpawn` and
//   `ReviveSpawn2` are markers in the far corners.
// - The player rig: tag "Player", a kinematic capsule with its origin at its centre (1 m up),
//   filling both `Player` and `PlayerController`.
// - Trigger volumes go on the ignore-ray layer (2).

#include <string>
#include <vector>

#include "antagonists/BearController.h"
#include "levelflow_world.h"
#include "platform/animator.h"
#include "platform/engine.h"
#include "platform/navigation.h"
#include "platform/physics.h"

namespace dh::test {

inline constexpr float kYardHalf = 15.0f;
inline constexpr float kInnerWallEndX = 5.0f;
inline constexpr float kBodyHeight = 1.0f;  // the origin of the villain and of the player

inline GameObject& Box(Engine& e, const std::string& name, const Vec3& center, const Vec3& size,
                       bool walkable = false) {
    GameObject& o = e.CreateObject(name);
    o.transform().SetPosition(center);
    BoxCollider& box = o.AddComponent<BoxCollider>();
    box.size = size;
    box.walkable = walkable;
    return o;
}

inline void BuildYard(Engine& e) {
    Box(e, "Floor", {0.0f, -0.1f, 0.0f}, {2 * kYardHalf, 0.2f, 2 * kYardHalf}, true);
    const float h = 2.5f;
    Box(e, "WallNorth", {0.0f, h / 2, kYardHalf}, {2 * kYardHalf, h, 0.3f});
    Box(e, "WallSouth", {0.0f, h / 2, -kYardHalf}, {2 * kYardHalf, h, 0.3f});
    Box(e, "WallEast", {kYardHalf, h / 2, 0.0f}, {0.3f, h, 2 * kYardHalf});
    Box(e, "WallWest", {-kYardHalf, h / 2, 0.0f}, {0.3f, h, 2 * kYardHalf});
    const float innerLength = kInnerWallEndX + kYardHalf;
    Box(e, "InnerWall", {kInnerWallEndX - innerLength / 2, h / 2, 0.0f}, {innerLength, h, 0.3f});
    e.navigation().MarkDirty();
}

// A trigger volume on the ignore-ray layer.
inline GameObject& Zone(Engine& e, const std::string& name, const Vec3& center, const Vec3& size) {
    GameObject& o = e.CreateObject(name);
    o.SetLayer(kIgnoreRaycastLayer);
    o.transform().SetPosition(center);
    BoxCollider& box = o.AddComponent<BoxCollider>();
    box.size = size;
    box.isTrigger = true;
    return o;
}

inline AnimEvent VillainEvent(float time, const char* op) {
    AnimEvent e;
    e.time = time;
    e.component = "BearController";
    e.operation = op;
    return e;
}

inline std::vector<AnimClip> VillainClips() {
    AnimClip strike;
    strike.name = "Strike";
    strike.param = "Attack";
    strike.length = 1.2f;
    strike.events = {VillainEvent(0.4f, "TurnOnAttackPoint"), VillainEvent(1.0f, "TurnOffAttackPoint")};
    AnimClip run;
    run.name = "Run";
    run.param = "run";
    run.loop = true;
    run.length = 0.6f;
    AnimClip walk;
    walk.name = "Walk";
    walk.param = "walk";
    walk.loop = true;
    walk.length = 1.0f;
    AnimClip idle;
    idle.name = "Idle";
    idle.loop = true;
    idle.length = 2.0f;
    return {strike, run, walk, idle};
}

// Handles to the villain's parts (on top of the gameplay scene's).
struct Villain {
    BearController* bear = nullptr;
    Animator* anim = nullptr;
    NavMeshAgent* agent = nullptr;
    GameObject* attackPoint = nullptr;
    GameObject* attackCamera = nullptr;
    GameObject* scarySound = nullptr;
    GameObject* reviveSpawn = nullptr;
    GameObject* reviveSpawn2 = nullptr;
};

// Completes the gameplay scene's villain as a level root carries it, standing at `at` (its origin,
// 1 m above the floor), and gives the player its body. Call before the first frame.
inline Villain RigVillain(LevelWorld& lw, const Vec3& at) {
    Villain v;
    GameObject& o = lw.g.bear->gameObject();
    v.bear = lw.g.bear;
    v.anim = o.GetComponent<Animator>();
    v.agent = o.GetComponent<NavMeshAgent>();
    o.transform().SetPosition(at);
    v.anim->clips = VillainClips();
    v.agent->baseOffset = kBodyHeight;
    CapsuleCollider& body = o.AddComponent<CapsuleCollider>();
    body.isKinematic = true;
    body.radius = 0.4f;
    body.height = 2.0f;
    v.attackPoint = &Child(o, "AttackPoint", false);
    v.attackCamera = v.bear->AttackCamera.get();
    v.scarySound = v.bear->ScarySound.get();
    Engine& e = lw.engine();
    v.reviveSpawn = &e.CreateObject("ReviveSpawn");
    v.reviveSpawn->transform().SetPosition({12.0f, kBodyHeight, -12.0f});
    v.reviveSpawn2 = &e.CreateObject("ReviveSpawn2");
    v.reviveSpawn2->transform().SetPosition({-12.0f, kBodyHeight, 12.0f});
    v.bear->AttackPoint = v.attackPoint;
    v.bear->ReviveSpawn = v.reviveSpawn;
    v.bear->ReviveSpawn2 = v.reviveSpawn2;
    v.bear->Player = lw.g.player;
    v.bear->PlayerController = lw.g.player;

    CapsuleCollider& player = lw.g.player->AddComponent<CapsuleCollider>();
    player.isKinematic = true;
    player.radius = 0.4f;
    player.height = 2.0f;
    return v;
}

// Where the level set-up puts the player at the level start (its spawn marker).
inline void PlacePlayerSpawn(LevelWorld& lw, int level, const Vec3& at) {
    lw.g.spawns[static_cast<std::size_t>(level - 1)]->transform().SetPosition(at);
    lw.g.spawns[static_cast<std::size_t>(level - 1)]->transform().SetRotation(Quat{1, 0, 0, 0});
}

// The first frame, with the opening dialogue closed so that time runs.
inline void StartLevel(LevelWorld& lw) {
    lw.w.Frames(1);
    if (lw.g.box->activeSelf()) {
        ASSERT_TRUE(lw.w->CallOperation(*lw.g.dialogue, "offDialouge"));
    }
}

}  // namespace dh::test
