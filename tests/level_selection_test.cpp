// The level selection: which levels can be pressed, choosing one, playing it and going back.

#include <gmock/gmock.h>

#include <climits>
#include <string>

#include "frontend/LevelSelection.h"
#include "menu_world.h"

namespace dh {
namespace {

using test::MenuWorld;

// Drives the level selection the way its buttons do and checks the outcome on the scene objects,
// the progress record and the stored keys. Each test makes a MenuWorld, usually with chosen stored
// values, and calls Enter, which registers the scene, starts it and runs one frame before anything
// is read. The scene is built inside a callback, so each world gets fresh buttons, locks and
// missions. Level numbers start at 1 while the lists are indexed from 0, so level 4 is found at
// index 3.
constexpr int kLevels = 5;

// "LevelSelection" built in code: five level buttons, each with its lock, and five missions.
void RegisterLevelSelection(MenuWorld& w) {
    w->RegisterScene("LevelSelection", [](Engine& e, StagedScene& s) {
        auto root = std::make_unique<GameObject>(e, "Select");
        auto& sel = root->AddComponent<LevelSelection>();
        sel.BtnClickClip = {"click"};
        sel.scores = &root->CreateChild("score").AddComponent<Text>();
        GameObject& start = root->CreateChild("start");
        // Hidden at first, so that a later activeSelf() check proves that choosing a level showed
        // it.
        start.SetActive(false);
        sel.startmission = &start;
        for (int i = 0; i < kLevels; ++i) {
            GameObject& b = root->CreateChild("Level" + std::to_string(i + 1));
            Button& button = b.AddComponent<Button>();
            // The button finds btnSelectLevel by name and passes a number counted from 1: index 0
            // sends 1, index 4 sends 5.
            button.onClick.push_back({root.get(), "LevelSelection", "btnSelectLevel", {i + 1}});
            b.CreateChild("lock");
            sel.levels.items().push_back(&button);
            GameObject& mission = start.CreateChild("Mission" + std::to_string(i + 1));
            mission.SetActive(false);
            sel.MissionsSelection.items().push_back(&mission);
        }
        s.roots.push_back(std::move(root));
    });
}

LevelSelection& Enter(MenuWorld& w) {
    RegisterLevelSelection(w);
    // The back and play tests end in these two scenes, so both are registered before the selection
    // starts.
    w.EmptyScenes({"MainMenu", "LoadingScene"});
    w->StartWith("LevelSelection");
    w.Frames(1);
    return *w->FindComponent<LevelSelection>();
}

GameObject& Lock(LevelSelection& sel, int i) {
    return *sel.levels.at(i)->gameObject().FindChild("lock");
}

// Reports level numbers, not indices. It reads activeSelf(), so a mission switched on under a
// hidden startmission would still be reported.
std::vector<int> ActiveMissions(LevelSelection& sel) {
    std::vector<int> out;
    for (int i = 0; i < sel.MissionsSelection.size(); ++i)
        if (sel.MissionsSelection.at(i)->activeSelf()) out.push_back(i + 1);
    return out;
}

TEST(LevelSelection, OnlyUnlockedLevelsCanBePressed) {
    struct Case {
        int32_t unlock;
        int open;
    };
    // The stored unlock is held to the range 1 to 5: 3 opens levels 1 to 3, 6 opens all five, and
    // 0 or a negative number still opens level 1.
    const Case cases[] = {
        {1, 1},
        {3, 3},
        {kLevels, kLevels},
        {kLevels + 1, kLevels},
        {INT32_MAX, kLevels},
        // A damaged store must not lock the player out of level 1.
        {0, 1},
        {-4, 1},
        {INT32_MIN, 1},
    };
    for (const Case& c : cases) {
        MenuWorld w({{"levelUnlock", c.unlock}, {"level", 1}});
        LevelSelection& sel = Enter(w);
        for (int i = 0; i < kLevels; ++i) {
            const bool open = i < c.open;
            EXPECT_EQ(sel.levels.at(i)->interactable, open) << "unlock " << c.unlock << ", level " << i + 1;
            EXPECT_EQ(Lock(sel, i).activeSelf(), !open) << "unlock " << c.unlock << ", level " << i + 1;
        }
        // A touch on the first locked level does nothing; one on the last open level chooses it.
        if (c.open < kLevels) {
            // c.open is a count, so as an index it names the first locked level: with 3 open,
            // index 3 is level 4. With all five open there is no such entry, hence the guard.
            EXPECT_FALSE(sel.levels.at(c.open)->Press()) << c.unlock;
            EXPECT_EQ(w.record().Level(), 1) << c.unlock;
        }
        EXPECT_TRUE(sel.levels.at(c.open - 1)->Press()) << c.unlock;
        EXPECT_EQ(w.record().Level(), c.open) << c.unlock;
    }
}

TEST(LevelSelection, EntryRestartsTimeAndFreesTheCursor) {
    MenuWorld w;
    w->time().timeScale = 0.0;
    w->input().cursorLocked = true;
    Enter(w);
    EXPECT_EQ(w->time().timeScale, 1.0);
    EXPECT_FALSE(w->input().cursorLocked);
}

TEST(LevelSelection, ChoosingShowsOnlyThatMissionAndStoresItAtOnce) {
    MenuWorld w({{"levelUnlock", kLevels}, {"score", 12}});
    LevelSelection& sel = Enter(w);
    EXPECT_EQ(sel.scores->text, "12");
    // Two choices in a row: mission 2 must be hidden again when mission 4 is shown.
    w->CallOperation(sel, "btnSelectLevel", {2});
    w->CallOperation(sel, "btnSelectLevel", {4});
    EXPECT_TRUE(sel.startmission->activeSelf());
    EXPECT_EQ(ActiveMissions(sel), std::vector<int>{4});
    EXPECT_EQ(sel.mylevelselect, 4);
    EXPECT_EQ(w.record().Level(), 4);
    EXPECT_EQ(w.pref("level"), 4);
    EXPECT_EQ(w.Plays("Select", "click"), 2);

    // Back waits a second of game time, and the choice stays the current level.
    w->CallOperation(sel, "btn_back");
    // 0.9 s and then 1.1 s in total bracket the one-second wait.
    w.Seconds(0.9);
    EXPECT_EQ(w->activeScene(), "LevelSelection");
    w.Seconds(0.2);
    EXPECT_EQ(w->activeScene(), "MainMenu");
    EXPECT_EQ(w.record().Level(), 4);
}

TEST(LevelSelection, ANumberWithoutAMissionShowsAndStoresNothing) {
    // Zero, a negative number, one past the end and both extremes of the type must all be refused
    // before the stored level 2 is touched.
    for (int32_t n : {0, -1, kLevels + 1, INT32_MIN, INT32_MAX}) {
        MenuWorld w({{"levelUnlock", kLevels}, {"level", 2}});
        LevelSelection& sel = Enter(w);
        w->CallOperation(sel, "btnSelectLevel", {n});
        EXPECT_TRUE(w.LoggedContaining("MissionsSelection")) << n;
        EXPECT_FALSE(sel.startmission->activeSelf()) << n;
        EXPECT_TRUE(ActiveMissions(sel).empty()) << n;
        EXPECT_EQ(w.record().Level(), 2) << n;
        EXPECT_EQ(sel.mylevelselect, 0) << n;
    }
}

TEST(LevelSelection, PlayLoadsTheLoadingSceneOnTheNextFrameWithTheStoredLevel) {
    MenuWorld w({{"levelUnlock", kLevels}, {"level", 3}});
    LevelSelection& sel = Enter(w);
    w->CallOperation(sel, "playbutton");
    EXPECT_EQ(w->activeScene(), "LevelSelection");
    w.Frames(1);
    EXPECT_EQ(w->activeScene(), "LoadingScene");
    EXPECT_EQ(w.record().Level(), 3);
    EXPECT_FALSE(w.LoggedContaining("error"));
}

}  // namespace
}  // namespace dh
