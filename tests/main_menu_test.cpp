// The main menu: the visit counter, the score display, the way on, the store pages and quitting.

#include <gmock/gmock.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/store_links.h"
#include "frontend/MainMenuUI.h"
#include "menu_world.h"

namespace dh {
namespace {

using test::MenuWorld;
using ::testing::ElementsAre;

// "MainMenu" built in code: the menu object and its score text.
void RegisterMenu(MenuWorld& w) {
    w->RegisterScene("MainMenu", [](Engine& e, StagedScene& s) {
        auto root = std::make_unique<GameObject>(e, "Menu");
        auto& menu = root->AddComponent<MainMenuUI>();
        // The clip name and the object name "Menu" are what the click counts below look up, as in
        // w.Plays("Menu", "click").
        menu.BtnClickClip = {"click"};
        // The pointer stays good after the root moves into the scene, because only the unique_ptr
        // moves and the child stays where it is.
        menu.scores = &root->CreateChild("score").AddComponent<Text>();
        s.roots.push_back(std::move(root));
    });
}

// Registers the scene, starts it and runs one frame, so the menu has already counted its entry
// when the reference comes back. The scene owns the menu, so the reference must not be used once
// another scene has replaced it.
MainMenuUI& EnterMenu(MenuWorld& w) {
    RegisterMenu(w);
    w->StartWith("MainMenu");
    w.Frames(1);
    return *w->FindComponent<MainMenuUI>();
}

// Copies the log from index `first` on, which must not exceed its size. Taking the size before an
// action and calling this afterwards yields just the lines that action wrote.
std::vector<std::string> LinesFrom(MenuWorld& w, std::size_t first) {
    return {w.log().begin() + static_cast<long>(first), w.log().end()};
}

TEST(MainMenu, CountsEveryEntryAndRestartsTimeAndSound) {
    MenuWorld w({{"rateUs", 6}});
    RegisterMenu(w);
    w->StartWith("MainMenu");
    w.Frames(1);
    // The start above took the stored 6 to 7, so these two reloads must give 8 and 9.
    for (int entry = 2; entry <= 3; ++entry) {
        // Coming back from a paused level: time frozen, sound paused.
        w->time().timeScale = 0.0;
        w->audio().SetPaused(true);
        w->LoadScene("MainMenu");
        // LoadScene does not switch at the call. The frames let the switch happen and the new menu
        // start before anything is checked.
        w.Frames(2);
        EXPECT_EQ(w->time().timeScale, 1.0) << "entry " << entry;
        EXPECT_FALSE(w->audio().paused()) << "entry " << entry;
    }
    EXPECT_EQ(w.record().RateUs(), 9);
    // The record holds the count in memory. Reading the preference as well shows that it was also
    // written to the store.
    EXPECT_EQ(w.pref("rateUs"), 9);
    // The whole log is compared, so the extra line must come right after the 8 and at no other
    // entry.
    EXPECT_THAT(w.log(), ElementsAre("7", "8", "in rateus", "9"));
}

TEST(MainMenu, OneEntryAddsOneAndStopsAtTheTop) {
    struct Case {
        int32_t stored;
        int32_t after;
        std::vector<std::string> lines;
    };
    // Each row gives the stored count, the count after one entry and the exact lines logged. 16
    // brings the extra line while 17 does not, and the last two rows pin the count at INT32_MAX.
    const Case cases[] = {
        {1, 2, {"2"}},
        {15, 16, {"16", "in rateus"}},
        {16, 17, {"17"}},
        {INT32_MAX - 1, INT32_MAX, {"2147483647"}},
        {INT32_MAX, INT32_MAX, {"2147483647"}},  // no wrap to a negative count
    };
    for (const Case& c : cases) {
        MenuWorld w({{"rateUs", c.stored}});
        // Lines written while the world was being set up are left out of the comparison.
        const std::size_t before = w.log().size();
        EnterMenu(w);
        EXPECT_EQ(w.record().RateUs(), c.after) << c.stored;
        EXPECT_EQ(w.pref("rateUs"), c.after) << c.stored;
        EXPECT_EQ(LinesFrom(w, before), c.lines) << c.stored;
    }
}

TEST(MainMenu, ShowsTheStoredScoreEveryFrameAndTheVideoPaysNothing) {
    MenuWorld w({{"score", 40}});
    MainMenuUI& menu = EnterMenu(w);
    EXPECT_EQ(menu.scores->text, "40");
    // The score is changed in the store behind the menu's back. One frame later the text must
    // follow, so the menu may not keep a value read only on entry.
    w->prefs().SetInt("score", 75);
    w.Frames(1);
    EXPECT_EQ(menu.scores->text, "75");
    EXPECT_EQ(menu.myscore, 75);

    w->CallOperation(menu, "RewardedVideo");
    w.Frames(1);
    // A key that was never written would read as the fallback -12345, so the 1 proves that the
    // press was recorded.
    EXPECT_EQ(w.pref("WatchaddCoin"), 1);
    EXPECT_EQ(w.pref("score"), 75);
    // This asks whether the key exists at all, so even a payment of 0 written to it would fail.
    EXPECT_FALSE(w.stored("TotalEarning"));
    EXPECT_EQ(menu.scores->text, "75");
    EXPECT_EQ(w.Plays("Menu", "click"), 1);
}

TEST(MainMenu, PlayMovesToTheLevelSelectionAtOnce) {
    MenuWorld w;
    MainMenuUI& menu = EnterMenu(w);
    // The target must be registered before the frame that carries out the switch.
    w.EmptyScenes({"LevelSelection"});
    w->CallOperation(menu, "btn_Play");
    // The press only requests the change. The menu stays active until the next frame runs.
    EXPECT_EQ(w->activeScene(), "MainMenu");
    w.Frames(1);
    EXPECT_EQ(w->activeScene(), "LevelSelection");
}

TEST(MainMenu, StorePagesOpenTheTwoConfiguredAddressesOnly) {
    MenuWorld w;
    LoadStoreLinks(w->app(), DH_CONTENT_DIR "/config/store.json");
    std::vector<std::string> handed;
    // The opener stands in for the platform's handler and collects what would be handed to it, so
    // no browser starts.
    w->app().SetOpener([&](const std::string& a) { handed.push_back(a); });
    MainMenuUI& menu = EnterMenu(w);
    const std::string rate = w->app().NamedURL(MainMenuUI::kRatePage);
    const std::string more = w->app().NamedURL(MainMenuUI::kMoreGamesPage);
    ASSERT_FALSE(rate.empty());
    ASSERT_FALSE(more.empty());
    // Two equal addresses would let swapped buttons pass the order check below.
    EXPECT_NE(rate, more);

    w->CallOperation(menu, "btn_rate_Now");
    w->CallOperation(menu, "btn_More_Fun");
    EXPECT_THAT(w->app().opened(), ElementsAre(rate, more));
    // What the application records as opened and what the opener received must agree, entry by
    // entry.
    EXPECT_EQ(handed, w->app().opened());
    EXPECT_EQ(w.Plays("Menu", "click"), 2);

    // Nothing else reaches the handler: not another address, not the same page over plain http.
    const std::string plain = "http://" + rate.substr(std::string("https://").size());
    // The last address begins with the configured one, so a check by prefix would let it through.
    // Only a match of the whole address refuses all three.
    for (const std::string& other : {std::string("https://elsewhere.example/"), plain, rate + "/../x"}) {
        w->app().OpenURL(other);
        EXPECT_TRUE(w.Logged("refused to open \"" + other + "\"")) << other;
    }
    EXPECT_EQ(w->app().opened().size(), 2u);
    EXPECT_EQ(handed.size(), 2u);
}

TEST(MainMenu, WithoutTheStoreFileThePagesStayClosed) {
    MenuWorld w;
    MainMenuUI& menu = EnterMenu(w);
    w->CallOperation(menu, "btn_rate_Now");
    EXPECT_TRUE(w->app().opened().empty());
    // The refusal names the page and not an address, since none was loaded for it.
    EXPECT_TRUE(w.Logged("refused to open \"rate\": no address is configured under it"));
}

TEST(MainMenu, ExitAsksToQuit) {
    MenuWorld w;
    MainMenuUI& menu = EnterMenu(w);
    // Checked first, so that the request seen below can only come from the button.
    EXPECT_FALSE(w->app().quitRequested());
    w->CallOperation(menu, "Exit_Button");
    EXPECT_TRUE(w->app().quitRequested());
}

TEST(StoreLinks, RefusesEveryFileButTwoHttpsAddresses) {
    const std::string good = "https://store.example/app";
    // An empty result means the file is accepted, and anything else describes what is wrong with
    // it.
    EXPECT_TRUE(CheckStoreLinks({{"rate", good}, {"moreGames", good + "s"}}).empty());
    // The rows cover a wrong shape, missing or extra names, a value that is no string, plain http,
    // an absent host, white space inside the address and one of 3022 characters.
    const Json bad[] = {
        Json::array(),
        {{"rate", good}},
        {{"rate", good}, {"moreGames", good}, {"extra", good}},
        {{"rate", good}, {"moreGames", 7}},
        {{"rate", "http://store.example/app"}, {"moreGames", good}},
        {{"rate", "https://"}, {"moreGames", good}},
        {{"rate", "https:///path"}, {"moreGames", good}},
        {{"rate", "https://store.example/a b"}, {"moreGames", good}},
        {{"rate", "https://store.example/a\nb"}, {"moreGames", good}},
        {{"rate", "https://store.example/" + std::string(3000, 'a')}, {"moreGames", good}},
    };
    for (const Json& j : bad) EXPECT_FALSE(CheckStoreLinks(j).empty()) << j.dump();
}

TEST(StoreLinks, AMissingFileNamesNothing) {
    Application app;
    EXPECT_THROW(LoadStoreLinks(app, "/nonexistent/store.json"), std::runtime_error);
    // An unknown name yields an empty string, so a failed load leaves no half-set page behind.
    EXPECT_EQ(app.NamedURL("rate"), "");
    // A well-formed https address is refused too, because with nothing configured there is nothing
    // it could match.
    app.OpenURL("https://store.example/app");
    EXPECT_TRUE(app.opened().empty());
}

TEST(AppSetUp, ABadStoreFileClosesThePagesWithOneLine) {
    const auto dir = std::filesystem::temp_directory_path() / "dh_store_setup";
    std::filesystem::create_directories(dir / "config");
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before the set-up reads it.
    std::ofstream(dir / "config/store.json")
        << R"({"rate": "http://store.example/a", "moreGames": "https://store.example/b"})";
    Engine e;
    e.SetContentDir(dir.string());
    SetUpApplication(e);
    EXPECT_THAT(e.log().Lines(),
                ElementsAre("error: config/store.json: /rate: the address must start with https://; "
                            "the store pages stay closed"));
    // The second address was valid, yet it is dropped with the bad one: the file is taken as a
    // whole or not at all.
    EXPECT_EQ(e.app().NamedURL(MainMenuUI::kMoreGamesPage), "");
    std::filesystem::remove_all(dir);
}

TEST(AppSetUp, TheShippedStoreFileNamesBothPages) {
    Engine e;
    e.SetContentDir(DH_CONTENT_DIR);
    SetUpApplication(e);
    EXPECT_TRUE(e.log().Lines().empty());
    // rfind with position 0 tests for a prefix. An empty address gives npos and fails, so this
    // also proves that the page is configured.
    EXPECT_EQ(e.app().NamedURL(MainMenuUI::kRatePage).rfind("https://", 0), 0u);
    EXPECT_EQ(e.app().NamedURL(MainMenuUI::kMoreGamesPage).rfind("https://", 0), 0u);
}

}  // namespace
}  // namespace dh
