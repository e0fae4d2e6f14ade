// Splash, loading screen and the single persistent keeper, through real scene loads.

#include <memory>
#include <string>

#include "levelflow/Instance.h"
#include "levelflow/LoadingScene.h"
#include "levelflow/SplashScene.h"
#include "levelflow_world.h"

namespace dh {
namespace {

using test::World;

// The first scene: the keeper (record, ad hooks) and the splash component, as the game ships it.
void RegisterSplash(Engine& e, bool withAds) {
    // The builder runs later, when the engine loads the scene, so it captures withAds by value; a
    // reference would dangle once RegisterSplash has returned.
    e.RegisterScene("Splash", [withAds](Engine& eng, StagedScene& s) {
        auto keeper = std::make_unique<GameObject>(eng, "Keeper");
        keeper->AddComponent<Preferences>();
        if (withAds) keeper->AddComponent<MainGameManager>();
        keeper->AddComponent<Instance>();
        // Moving the pointer hands ownership to the staged scene, so nothing here may touch the
        // object after this line.
        s.roots.push_back(std::move(keeper));
        auto splash = std::make_unique<GameObject>(eng, "Splash");
        splash->AddComponent<SplashScene>();
        s.roots.push_back(std::move(splash));
    });
}

// Checks each deadline from just before and just after, once with the ad hooks and once without.
// The waits add up: 2.9, 3.1, 9.9 and 10.1 seconds after the first frame.
TEST(LevelflowScenes, TheSplashPlacesItsAdsAtThreeSecondsAndMovesOnAtTen) {
    for (const bool withAds : {true, false}) {
        SCOPED_TRACE(withAds ? "ad hooks present" : "no ad hooks");
        World w;
        test::UseStore(w.engine());
        RegisterSplash(w.engine(), withAds);
        test::RegisterMarkerScene(w.engine(), "MainMenu");
        w->StartWith("Splash");
        w.Frames(1);
        auto* splash = w->FindComponent<SplashScene>();
        ASSERT_NE(splash, nullptr);

        w.Seconds(2.9);
        EXPECT_TRUE(splash->IsInvoking("ShowNecessary"));
        w.Seconds(0.2);
        EXPECT_FALSE(splash->IsInvoking("ShowNecessary"));
        // Without the hooks the placement fails on its own; the way to the menu does not depend on it.
        EXPECT_EQ(w.LoggedContaining("MainGameManager.instance"), !withAds);
        EXPECT_EQ(w.LoggedContaining("(SplashScene.ShowNecessary on Splash)"), !withAds);

        // 3.1 + 6.8 = 9.9 seconds, still short of the ten at which the menu loads.
        w.Seconds(6.8);
        EXPECT_EQ(w->activeScene(), "Splash");
        w.Seconds(0.2);
        EXPECT_EQ(w->activeScene(), "MainMenu");
        // The keeper came in with the splash scene, so finding it here shows that it outlived the
        // scene that brought it.
        EXPECT_NE(w->FindPath("Keeper"), nullptr);
    }
}

// Follows one replay from the completed level through LoadingScene back to GamePlay. The scenes
// run one after the other, so each ASSERT on the active scene guards the steps after it.
TEST(LevelflowScenes, ReplayFromTheFrozenCompletePanelRunsTimeAgainAndLoadsTheLevel) {
    World w;
    test::UseStore(w.engine(), {{"level", 3}});
    test::AddKeeper(w.Object("Keeper"));
    w->RegisterScene("GamePlay", [](Engine& eng, StagedScene& s) {
        auto root = std::make_unique<GameObject>(eng, "GamePlay");
        test::BuildGameplay(*root);
        s.roots.push_back(std::move(root));
    });
    w->RegisterScene("LoadingScene", [](Engine& eng, StagedScene& s) {
        auto root = std::make_unique<GameObject>(eng, "Loading");
        root->AddComponent<LoadingScene>();
        s.roots.push_back(std::move(root));
    });
    w->StartWith("GamePlay");
    w.Frames(1);
    GameManager* first = GameManager::instance.get();
    // The serial is copied out because the load replaces this controller. Comparing addresses
    // would not do, as a new object may reuse the old memory.
    const uint64_t firstSerial = first->serial();
    // The opening dialogue freezes the game too. Closing it first means the zero time scale
    // checked below comes from completing the level.
    w->CallOperation(*Dialouges::instance, "offDialouge");
    w->CallOperation(*first, "LevelComplete");
    w.Seconds(1.1);
    ASSERT_EQ(w->time().timeScale, 0.0);

    w->CallOperation(*first, "btn_Replay");
    w.Frames(1);
    ASSERT_EQ(w->activeScene(), "LoadingScene");
    w.Frames(1);  // the loading screen's second phase
    EXPECT_EQ(w->time().timeScale, 1.0);
    // The limit of ten frames turns a load that never finishes into a failed ASSERT, not an
    // endless loop.
    for (int i = 0; i < 10 && w->activeScene() != "GamePlay"; ++i) w.Frames(1);
    ASSERT_EQ(w->activeScene(), "GamePlay");
    w.Frames(1);
    // A new run: a new controller with fresh flags, the same level, audio running again.
    GameManager& second = *GameManager::instance;
    EXPECT_NE(second.serial(), firstSerial);
    EXPECT_FALSE(test::FieldOf<bool>(second, "isCompleted"));
    EXPECT_FALSE(w->audio().paused());
    EXPECT_TRUE(w.Logged("level 3"));
    EXPECT_FALSE(w.LoggedContaining("error:"));
}

// Menu carries its own keeper, so loading it twice puts a newcomer beside the persistent one. The
// first must stay the registered instance.
TEST(LevelflowScenes, ASecondKeeperBroughtByAReloadDestroysItsOwnObject) {
    World w;
    w->RegisterScene("Menu", [](Engine& eng, StagedScene& s) {
        auto keeper = std::make_unique<GameObject>(eng, "Keeper");
        keeper->AddComponent<Instance>();
        keeper->CreateChild("Payload");
        s.roots.push_back(std::move(keeper));
        s.roots.push_back(std::make_unique<GameObject>(eng, "Screen"));
    });
    w->StartWith("Menu");
    Instance* first = Instance::instance.get();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->gameObject().persistent());

    w->LoadScene("Menu");
    w.Frames(2);
    ASSERT_EQ(w->activeScene(), "Menu");
    EXPECT_EQ(Instance::instance.get(), first);
    EXPECT_FALSE(first->destroyed());
    EXPECT_EQ(w->FindComponents(ClassOf<Instance>(), true).size(), 1u);
    // Counting roots by name also catches a newcomer that lost its Instance component but left its
    // object behind.
    int keepers = 0;
    for (GameObject* r : w->Roots()) keepers += r->name() == "Keeper";
    EXPECT_EQ(keepers, 1);
    // Only the extra keeper may go; the rest of the reloaded scene has to stay.
    EXPECT_NE(w->FindPath("Screen"), nullptr);
}

}  // namespace
}  // namespace dh
