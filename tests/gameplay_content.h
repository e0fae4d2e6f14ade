#pragma once
// The gameplay scene's content checker: the faults in "GamePlay" that leave a level unwinnable,
// found by reading the built scene without running it. Each pass returns every problem it finds,
// one line each ("level 7: ..." or "shared: ..."), so one run lists all that is wrong.
//
// The checks follow the level content plan (LEVELS.md): its fields for the checker
// and its checks worth automating; the marks in brackets ([W5], [U17]) are that plan's.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace dh {
class GameManager;
class LevelManager;
class InteractionObjects;
class MissionUI;
}  // namespace dh

namespace dh::content {

inline constexpr int kLevels = 15;

// The content folder the checks of the shipped scene read: $DUSKHOUSE_CONTENT when it is set (a
// designer's generated copy), else the checked-in content.
std::string ContentDir();

// A gameplay scene built from its file: every object made and every field set, no hook run.
class GameplayScene {
public:
    // Both throw SceneError when the scene does not load.
    explicit GameplayScene(const std::string& file);
    GameplayScene(const Json& scene, const std::string& label, const std::string& templatesDir);
    GameplayScene(const GameplayScene&) = delete;
    GameplayScene& operator=(const GameplayScene&) = delete;

    const std::vector<std::unique_ptr<GameObject>>& roots() const { return staged_.roots; }
    // The first of each in scene order, or null.
    GameManager* gm() const { return gm_; }
    LevelManager* lm() const { return lm_; }
    InteractionObjects* io() const { return io_; }
    MissionUI* missions() const { return missions_; }
    // The player rig: the first object tagged "Player" (the one the villain finds), or null.
    GameObject* rig() const { return rig_; }
    // The root of `level` (LevelManager.Levels[level - 1]), or null.
    GameObject* root(int level) const;
    // The level whose root holds `o` (the first in level order), 0 for the shared objects.
    int LevelOf(const GameObject* o) const;

private:
    void Index();

    Engine engine_;  // before the staged objects, which refer to it
    StagedScene staged_;
    GameManager* gm_ = nullptr;
    LevelManager* lm_ = nullptr;
    InteractionObjects* io_ = nullptr;
    MissionUI* missions_ = nullptr;
    GameObject* rig_ = nullptr;
    GameObject* roots_[kLevels + 1] = {};
    std::map<const GameObject*, int> levelOfRoot_;
};

// Arrays, hints, start states, the references each level needs, per-level counts, the tags each
// root holds, the controls of each root, the finishes behind their gates, trigger layers.
std::vector<std::string> StaticProblems(const GameplayScene& scene);
// The menu scenes' panels that place ads when they open and close: the exit panel (the menu panel
// holding the quit control) carries ExitPanelUIHandler, the character selection
// GarageSelectionUIHandler.
std::vector<std::string> MenuPanelProblems(const GameplayScene& scene);
// Cut-scene lengths against the timed effects, and the villain's start against the openings.
std::vector<std::string> NumberProblems(const GameplayScene& scene);
// On each level's navigation mesh: no way from the spawn to the finish or the story zone while
// its barrier stands or its door is shut, and a way once it is gone. Moves door leaves to their
// open poses while it checks and puts them back before it returns.
std::vector<std::string> NavigationProblems(GameplayScene& scene);
// What the scene shows: every plain shape names its material, every villain is drawn as a figure.
std::vector<std::string> LookProblems(const GameplayScene& scene);

}  // namespace dh::content
