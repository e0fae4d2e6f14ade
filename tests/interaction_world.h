#pragma once
// A gameplay scene for the interaction scanner's tests, laid out as the levels are: the level-flow
// world (run controller, level set-up, dialogue box, villain), the player rig with its capsule,
// controller, camera and scanner, the two prompts, and in each level root the barriers, lights,
// footstep hints and fixed objects that the scanner's rows switch.

#include <map>
#include <string>

#include "interaction/InteractionObjects.h"
#include "levelflow_world.h"
#include "platform/animator.h"
#include "platform/player.h"
#include "platform/render.h"
#include "platform/touch.h"

namespace dh::test {

inline constexpr float kReach = 2.5f;
inline constexpr float kEyeHeight = 1.6f;

inline Animator& AddAnimator(GameObject& o, std::initializer_list<const char*> params) {
    auto& a = o.AddComponent<Animator>();
    for (const char* p : params) a.parameters.push_back({p, AnimParamKind::Bool, false});
    return a;
}

struct ScannerWorld {
    LevelWorld lw;
    GameObject* rig = nullptr;
    GameObject* eyes = nullptr;
    FirstPersonController* fpc = nullptr;
    InteractionObjects* io = nullptr;
    GameObject* pickup = nullptr;
    GameObject* hand = nullptr;
    std::map<std::string, GameObject*> part;  // by the scanner's field name, and "FootSteps_LevelN"

    explicit ScannerWorld(int32_t level) : lw(level) {
        Gameplay& g = lw.g;
        GameObject& scene = *g.player->parent();
        GameObject& floor = Child(scene, "Floor");
        floor.transform().SetPosition({0, -0.5f, 0});
        floor.AddComponent<BoxCollider>().size = {40, 1, 40};

        rig = g.player;
        auto& body = rig->AddComponent<CapsuleCollider>();
        body.radius = 0.3f;
        body.height = 1.8f;
        body.center = {0, 0.9f, 0};
        eyes = &Child(*rig, "Camera");
        eyes->SetTag("MainCamera");
        eyes->transform().SetLocalPosition({0, kEyeHeight, 0});
        eyes->AddComponent<Camera>();
        fpc = &rig->AddComponent<FirstPersonController>();
        AddAnimator(*rig, {"OutofWindow"}).SetEnabled(false);  // the climb-out clip's
        io = &rig->AddComponent<InteractionObjects>();
        io->PlayerInputs = rig;
        io->FadeIn = g.fade;
        io->DistanceBetweenObjects = kReach;

        pickup = &Prompt("PickupButton");
        hand = &Prompt("HandDoor");
        io->PickupButton = pickup;
        io->HandDoor = hand;

        // Level 12's horn sound serves as the scanner's horn music; the no-match rule needs it in
        // every level.
        GameObject& horn = *g.bear->HornSound;
        horn.SetActive(false);
        io->HornMusic = &horn;
        // The villain only has to take the scanner's writes; it does not patrol here.
        g.bear->SetEnabled(false);

        Root(1, "Level1Boundary", &InteractionObjects::Level1Boundary, true);
        Root(1, "Level1GirlinCage", &InteractionObjects::Level1GirlinCage, true);
        Root(1, "Level1GirlOutOfCage", &InteractionObjects::Level1GirlOutOfCage, false);
        GameObject& cutCamera =
            Root(1, "Level1CutSceneCamera1", &InteractionObjects::Level1CutSceneCamera1, false);
        cutCamera.AddComponent<Camera>().depth = 10;
        Root(2, "Level2Light", &InteractionObjects::Level2Light, false);
        Root(3, "Level3Light", &InteractionObjects::Level3Light, false);
        Root(3, "Level4Boundary", &InteractionObjects::Level4Boundary, true);
        Root(3, "Level4Light", &InteractionObjects::Level4Light, false);
        Root(4, "Level5Light", &InteractionObjects::Level5Light, false);
        GameObject& window =
            Root(4, "DetectOutofWindowCollider", &InteractionObjects::DetectOutofWindowCollider, false);
        window.SetTag("OutofWindow");
        window.AddComponent<BoxCollider>();
        AddAnimator(Root(5, "ClownLevel5", &InteractionObjects::ClownLevel5, true), {"Dance", "run"});
        Root(5, "DanceMusic", &InteractionObjects::DanceMusic, false);
        Root(7, "BoundaryLevel8", &InteractionObjects::BoundaryLevel8, true);
        Root(9, "BoundaryLevel10", &InteractionObjects::BoundaryLevel10, true);
        Root(10, "BoundaryLevel11", &InteractionObjects::BoundaryLevel11, true);
        Root(11, "BoundaryLevel12", &InteractionObjects::BoundaryLevel12, true);
        int n = 1;
        for (auto door : {&InteractionObjects::VanDoor1, &InteractionObjects::VanDoor2,
                          &InteractionObjects::VanDoor3, &InteractionObjects::VanDoor4})
            AddAnimator(Root(11, "VanDoor" + std::to_string(n++), door, true), {"DoorOpen"});
        Root(13, "BoundaryLevel14", &InteractionObjects::BoundaryLevel14, true);
        Root(14, "BoundaryLevel13", &InteractionObjects::BoundaryLevel13, true);
        Root(15, "Level15Light", &InteractionObjects::Level15Light, false);

        // The hints with their stage counts; child 0 is on from level 2 (the set-up shows level 1's).
        part["FootSteps_Level1"] = g.gm->FootSteps_Level1.get();
        const int stages[] = {2, 2, 2, 2, 2, 2, 3, 2, 3, 3};
        Ref<GameObject> GameManager::*hints[] = {
            &GameManager::FootSteps_Level1, &GameManager::FootSteps_Level2, &GameManager::FootSteps_Level3,
            &GameManager::FootSteps_Level4, &GameManager::FootSteps_Level5, &GameManager::FootSteps_Level6,
            &GameManager::FootSteps_Level7, &GameManager::FootSteps_Level8, &GameManager::FootSteps_Level9,
            &GameManager::FootSteps_Level10};
        for (int l = 2; l <= 10; ++l) {
            const std::string name = "FootSteps_Level" + std::to_string(l);
            GameObject& hint = Child(*g.roots[static_cast<std::size_t>(l - 1)], name);
            for (int s = 0; s < stages[l - 1]; ++s) Child(hint, "stage" + std::to_string(s), s == 0);
            (*g.gm).*hints[l - 1] = &hint;
            part[name] = &hint;
        }
    }

    // The first frame, past the level's opening (and its first dialogue), with the rig at the
    // origin looking along +z.
    void Begin() {
        lw.w.Frames(1);
        if (lw.g.cutScene->activeSelf()) lw.Call(*lw.g.gm, "Skip1");
        lw.Call(*lw.g.dialogue, "offDialouge");
        Face({0, 0, 0}, 0.0f);
        lw.w.Frames(2);
    }
    void Face(Vec3 feet, float yawDegrees) {
        rig->transform().SetPosition(feet);
        rig->transform().SetRotation(QuatFromEulerDegrees({0, yawDegrees, 0}));
    }

    // A tagged object whose origin stands on the floor `metres` ahead of the rig and whose
    // collider sits at eye height, so that the ray meets it and the reach is `metres` exactly.
    GameObject& Ahead(const std::string& tag, float metres, const std::string& name = "") {
        GameObject& o = lw.w.Object(name.empty() ? tag : name);
        o.SetTag(tag);
        o.transform().SetPosition({0, 0, metres});
        auto& c = o.AddComponent<BoxCollider>();
        c.center = {0, kEyeHeight, 0};
        c.size = {0.4f, 0.4f, 0.1f};
        return o;
    }

    // Runs one frame with the interact key in the given state.
    void Frame(bool held) {
        lw.w->input().SetKey(Key::F, held);
        lw.w.Frames(1);
    }
    GameObject& operator[](const std::string& name) { return *part.at(name); }
    Engine& engine() { return lw.engine(); }
    World& w() { return lw.w; }
    BearController& villain() { return *lw.g.bear; }
    std::string label(GameObject* prompt) const { return InteractionObjects::PromptLabel(*prompt); }

private:
    GameObject& Root(int level, const std::string& name, Ref<GameObject> InteractionObjects::*field,
                     bool active) {
        GameObject& o = Child(*lw.g.roots[static_cast<std::size_t>(level - 1)], name, active);
        (*io).*field = &o;
        part[name] = &o;
        return o;
    }
    GameObject& Prompt(const std::string& name) {
        GameObject& p = Child(*lw.g.canvas, name, false);
        p.AddComponent<TouchKey>();  // the interact key's button, as in the game's scene
        Child(p, "Label").AddComponent<Text>();
        return p;
    }
};

}  // namespace dh::test
