// The scene files "MainMenu" and "LevelSelection": they load, keep the scene contract, and a
// player's touches walk from the menu through the character selection to a level.

#include <gmock/gmock.h>

#include <string>

#include "engine/frontend_api/ui_layout.h"
#include "engine/scene_loader.h"
#include "frontend/CarSelection.h"
#include "frontend/LevelSelection.h"
#include "frontend/MainMenuUI.h"
#include "menu_world.h"

namespace dh {
namespace {

using test::MenuWorld;

// The trailing slash matters, because a scene name and ".json" are appended to this string
// directly.
const std::string kScenes = DH_CONTENT_DIR "/scenes/";

// Walks depth first, a parent before its children, and takes inactive objects too, so buttons in
// closed panels are also collected. The pointers are borrowed from the scene tree and last only as
// long as the staged scene.
void CollectButtons(GameObject& o, std::vector<Button*>& out) {
    if (auto* b = o.GetComponent<Button>()) out.push_back(b);
    for (const auto& c : o.children()) CollectButtons(*c, out);
}

// Checks the scenes as the files lay them out: no frame runs, so nothing a script does at start
// can hide a missing binding or label.
TEST(MenuScenes, BothFilesLoadAndEveryButtonAnswersOnTheCanvas) {
    for (const char* name : {"MainMenu", "LevelSelection"}) {
        Engine e;
        StagedScene s;
        ASSERT_NO_THROW(BuildSceneFromFile(e, kScenes + name + ".json", s)) << name;
        std::vector<Button*> buttons;
        for (const auto& r : s.roots) CollectButtons(*r, buttons);
        EXPECT_GE(buttons.size(), 5u) << name;
        for (Button* b : buttons) {
            const std::string at = b->gameObject().Path();
            EXPECT_FALSE(b->onClick.empty()) << at << " is bound to nothing";
            EXPECT_FALSE(b->label.empty()) << at << " has no label";
            const UiRect& r = b->rect;
            // Edges are inclusive on a 1280 by 720 canvas: a button at x 1180 with width 100 ends
            // at 1280 and passes, at x 1181 it fails.
            EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= 1280 && r.y + r.h <= 720)
                << at << " is off the canvas";
        }
    }
}

TEST(MenuScenes, TheLevelSelectionHasALockedButtonAndAMissionPerLevel) {
    Engine e;
    StagedScene s;
    BuildSceneFromFile(e, kScenes + "LevelSelection.json", s);
    LevelSelection* sel = s.roots.front()->GetComponent<LevelSelection>();
    ASSERT_NE(sel, nullptr);
    // Fatal on a mismatch, since the loop below relies on the missions list running parallel to
    // this one.
    ASSERT_EQ(sel->levels.size(), 15);
    EXPECT_EQ(sel->MissionsSelection.size(), 15);
    for (int i = 0; i < sel->levels.size(); ++i) {
        Button& b = *sel->levels.at(i);
        GameObject* lock = b.gameObject().FindChild("lock");
        ASSERT_NE(lock, nullptr) << i;
        // The object's own flag is read, so the result doesn't depend on whether a parent panel is
        // open.
        EXPECT_TRUE(lock->activeSelf()) << i;
        ASSERT_EQ(b.onClick.size(), 1u) << i;
        EXPECT_EQ(b.onClick[0].op, "btnSelectLevel");
        // Levels count from 1 while the list counts from 0: the button at index 0 must pass 1 and
        // the one at index 14 must pass 15.
        EXPECT_EQ(b.onClick[0].args, std::vector<Json>{i + 1});
        EXPECT_FALSE(sel->MissionsSelection.at(i)->activeSelf()) << i;
    }
}

// Starts each test in the running main menu with a balance of 100 and levels unlocked up to 2; the
// expected prices, locks and texts below follow from these two values.
class MenuWalk : public ::testing::Test {
protected:
    // The scenes must be registered before the start asks for one by name, and the first frame has
    // to run before a test touches anything.
    MenuWalk() : w({{"TotalEarning", 100}, {"levelUnlock", 2}}) {
        RegisterContentScenes(w.engine(), DH_CONTENT_DIR "/scenes");
        w.EmptyScenes({"LoadingScene"});
        w->StartWith("MainMenu");
        w.Frames(1);
    }
    // Throws instead of asserting, because a fatal assertion can't be used in a function that
    // returns a value. Closed panels must be found as well, since the tests ask whether they are
    // active.
    GameObject& At(const std::string& path) {
        GameObject* o = w->FindPath(path);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    // A touch at the centre of a button, found as the window finds it (what is drawn in front of
    // it takes the touch), landing at the start of the next frame as the window's touches do.
    bool Touch(const std::string& path) {
        // The result tells whether the button accepted the press. A locked button may still be the
        // one hit and yet answer false, which is how the locked level is checked.
        Button* b = At(path).GetComponent<Button>();
        if (!b) throw std::runtime_error("no button at " + path);
        const Vec2 centre{b->rect.x + b->rect.w / 2, b->rect.y + b->rect.h / 2};
        Button* hit = PressAt(CollectWidgets(w.engine()), centre).button;
        EXPECT_EQ(hit, b) << path << " is covered";
        bool answered = false;
        // The queued call writes to a local through a reference, so the frame that runs it must
        // pass before this function returns.
        if (hit) w->Queue([hit, &answered] { answered = hit->Press(); });
        w.Frames(1);
        return answered;
    }
    // Every button on show under `front` takes a touch at its centre; every other one lies behind
    // it and takes none (a touch never goes through a panel).
    void ExpectInFront(const std::string& front) {
        const auto widgets = CollectWidgets(w.engine());
        int reachable = 0;
        for (const Widget& x : widgets) {
            if (x.kind != Widget::Kind::Button || !x.as<Button>().interactable) continue;
            const std::string path = x.component->gameObject().Path();
            const Vec2 centre{x.rect.x + x.rect.w / 2, x.rect.y + x.rect.h / 2};
            // The slash keeps siblings apart: "Canvas/ExitPanel/" is no prefix of
            // "Canvas/ExitPanel2/btn". Searching from position 0 accepts a match at the start
            // only.
            const bool inFront = path.rfind(front + "/", 0) == 0;
            // One comparison covers both directions: a button under the front panel must be the
            // one hit, and a button elsewhere must not be.
            EXPECT_EQ(PressAt(widgets, centre).button == &x.as<Button>(), inFront)
                << path << (inFront ? " is covered" : " takes touches through " + front);
            reachable += inFront;
        }
        // Without this, a panel with no usable button would pass unnoticed.
        EXPECT_GT(reachable, 0) << front;
    }
    bool Active(const std::string& path) { return At(path).activeInHierarchy(); }
    std::string TextAt(const std::string& path) { return At(path).GetComponent<Text>()->text; }
    MenuWorld w;
};

TEST_F(MenuWalk, FromTheMenuThroughTheCharactersToALevel) {
    ASSERT_EQ(w->activeScene(), "MainMenu");
    ExpectInFront("Canvas");
    const std::string cs = "Canvas/CharacterSelection/";
    EXPECT_FALSE(Active("Canvas/CharacterSelection"));
    ASSERT_TRUE(Touch("Canvas/btnCharacters"));
    EXPECT_TRUE(Active(cs + "allBikes"));
    EXPECT_EQ(TextAt(cs + "BalanceBar/totalEarning"), "100");
    ExpectInFront("Canvas/CharacterSelection");

    // Character 1 costs more than the balance: the dialog, then back to the display.
    ASSERT_TRUE(Touch(cs + "allBikes/btnRight"));
    EXPECT_EQ(TextAt(cs + "allBikes/Price"), "500");
    EXPECT_TRUE(Active(cs + "allBikes/buyButton"));
    ASSERT_TRUE(Touch(cs + "allBikes/buyButton"));
    EXPECT_TRUE(Active(cs + "insufficientCashDialog"));
    EXPECT_FALSE(Active(cs + "allBikes"));
    ASSERT_TRUE(Touch(cs + "insufficientCashDialog/btnOk"));
    // The refused purchase must leave the balance as it was, 100 against a price of 500.
    EXPECT_EQ(w.pref("TotalEarning"), 100);

    // Back to the owned character and on.
    ASSERT_TRUE(Touch(cs + "allBikes/btnLeft"));
    EXPECT_EQ(TextAt(cs + "allBikes/Price"), "0");
    ASSERT_TRUE(Touch(cs + "allBikes/nextButton"));
    EXPECT_TRUE(Active(cs + "loading"));
    // Lets the loading display run out; the switch to the ready panel is timed, not immediate.
    w.Seconds(2.1);
    EXPECT_FALSE(Active("Canvas/CharacterSelection"));
    EXPECT_TRUE(Active("Canvas/ReadyPanel/allHelmets"));
    ExpectInFront("Canvas/ReadyPanel");
    ASSERT_TRUE(Touch("Canvas/ReadyPanel/allHelmets/btnChooseLevel"));
    ASSERT_EQ(w->activeScene(), "LevelSelection");
    w.Frames(1);  // its second phase

    // Level 2 is open, level 3 is locked and looks it.
    EXPECT_FALSE(Active("Canvas/Levels/Level2/lock"));
    EXPECT_TRUE(Active("Canvas/Levels/Level3/lock"));
    EXPECT_FALSE(Touch("Canvas/Levels/Level3"));
    EXPECT_FALSE(Active("Canvas/StartMission"));
    ASSERT_TRUE(Touch("Canvas/Levels/Level2"));
    EXPECT_TRUE(Active("Canvas/StartMission/Missions/Mission2"));
    ExpectInFront("Canvas");
    // The choice is already in the record before play is pressed.
    EXPECT_EQ(w.record().Level(), 2);
    ASSERT_TRUE(Touch("Canvas/StartMission/btnPlay"));
    w.Frames(1);
    EXPECT_EQ(w->activeScene(), "LoadingScene");
    EXPECT_FALSE(w.LoggedContaining("error"));
}

TEST_F(MenuWalk, TheExitPanelOpensClosesAndQuits) {
    ASSERT_TRUE(Touch("Canvas/btnExit"));
    EXPECT_TRUE(Active("Canvas/ExitPanel"));
    ExpectInFront("Canvas/ExitPanel");
    ASSERT_TRUE(Touch("Canvas/ExitPanel/btnNo"));
    EXPECT_FALSE(Active("Canvas/ExitPanel"));
    EXPECT_FALSE(w->app().quitRequested());
    // Answering no closed the panel, so it has to be opened again before yes can be touched.
    ASSERT_TRUE(Touch("Canvas/btnExit"));
    ASSERT_TRUE(Touch("Canvas/ExitPanel/btnYes"));
    EXPECT_TRUE(w->app().quitRequested());
}

TEST_F(MenuWalk, TheLevelSelectionLeadsBackToTheMenu) {
    ASSERT_TRUE(Touch("Canvas/btnPlay"));
    ASSERT_EQ(w->activeScene(), "LevelSelection");
    ASSERT_TRUE(Touch("Canvas/btnBack"));
    w.Seconds(1.1);
    EXPECT_EQ(w->activeScene(), "MainMenu");
    // The fixture doesn't store this counter. Starting in the menu is the first entry and coming
    // back is the second, so the value also shows that the record outlived both scene changes.
    EXPECT_EQ(w.record().RateUs(), 3);  // two entries since the store was empty
}

}  // namespace
}  // namespace dh
