// The character selection: the ring, prices, buying from "TotalEarning", ownership and the choice.

#include <gmock/gmock.h>

#include <array>
#include <filesystem>
#include <string>

#include "engine/prefs_store.h"
#include "engine/scene_loader.h"
#include "frontend/CarSelection.h"
#include "menu_world.h"

namespace dh {
namespace {

using test::MenuWorld;
using ::testing::HasSubstr;

// The prices go up by 100 per index, so character 3 costs 300. The balances in the tests below are
// worked out from this table, and changing an entry changes their expected sums.
constexpr std::array<int32_t, 6> kPrices = {0, 100, 200, 300, 400, 500};

// The panel as a scene lays it out: the display under allBikes, the dialog, the loading display
// and the next panel beside it. Starts hidden, as in the main menu.
struct Panel {
    CarSelection* car = nullptr;
    GameObject* panel = nullptr;

    // Builds the whole object tree under an inactive panel, so that every reference in the
    // component is filled in before Open first activates it. The raw pointers point into objects
    // made through `w`, so the world must outlive the Panel; each test declares it first.
    explicit Panel(MenuWorld& w) {
        GameObject& canvas = w.Object("Canvas");
        panel = &canvas.CreateChild("Characters");
        panel->SetActive(false);
        car = &panel->AddComponent<CarSelection>();
        GameObject& all = panel->CreateChild("allBikes");
        car->allBikes = &all;
        // Just the first character and its spec start active, which matches a ring standing at
        // index 0. Both lists are filled in the same order, so one index picks a character
        // together with its spec.
        for (int i = 0; i < 6; ++i) {
            GameObject& p = all.CreateChild("Player" + std::to_string(i));
            p.SetActive(i == 0);
            car->players.items().push_back(&p);
            GameObject& s = all.CreateChild("Spec" + std::to_string(i));
            s.SetActive(i == 0);
            car->specs.items().push_back(&s);
        }
        car->playersPrice = Array<int32_t>(std::vector<int32_t>(kPrices.begin(), kPrices.end()));
        car->Price = &all.CreateChild("Price").AddComponent<Text>();
        car->totalEarning = &panel->CreateChild("Balance").AddComponent<Text>();
        car->nextButton = &all.CreateChild("next");
        GameObject& buy = all.CreateChild("buy");
        buy.SetActive(false);
        car->buyButton = &buy;
        car->insufficientCashDialog = &Hidden(*panel, "dialog");
        car->loading = &Hidden(*panel, "loading");
        // The next panel hangs from the canvas and not from this panel, so it can be visible once
        // this one is inactive.
        GameObject& next = Hidden(canvas, "Ready");
        car->helmetSelectionPanel = &next;
        car->allHelmets = &Hidden(next, "content");
        AudioSource& sound = panel->CreateChild("sound").AddComponent<AudioSource>();
        sound.clip = {"click"};
        car->buttonSound = &sound;
    }
    // Makes a child that starts inactive, so a test that later finds it active knows the selection
    // turned it on.
    static GameObject& Hidden(GameObject& parent, const std::string& name) {
        GameObject& o = parent.CreateChild(name);
        o.SetActive(false);
        return o;
    }
    // The main menu's control: the panel with its display.
    void Open(MenuWorld& w) {
        // Both objects need activating: leaving through Back or Next turns allBikes off as well as
        // the panel, so a second opening with the panel alone would show no display. The frame
        // that follows lets the engine process the activation before a test looks.
        panel->SetActive(true);
        car->allBikes->SetActive(true);
        w.Frames(1);
    }
    // Calls the operation by its name, as text, and then runs one frame so that its effects are in
    // place when the test checks them.
    void Press(MenuWorld& w, const char* op) {
        w->CallOperation(*car, op);
        w.Frames(1);
    }
    // Returns the indices of the active entries in ascending order. Comparing the result with a
    // list of one proves both that the expected entry is shown and that the others are hidden.
    std::vector<int> Shown(const Array<Ref<GameObject>>& list) const {
        std::vector<int> out;
        for (int i = 0; i < list.size(); ++i)
            if (list.at(i)->activeSelf()) out.push_back(i);
        return out;
    }
    void ExpectShowing(int n) const {
        EXPECT_EQ(car->current(), n);
        EXPECT_EQ(Shown(car->players), std::vector<int>{n});
        EXPECT_EQ(Shown(car->specs), std::vector<int>{n});
    }
};

TEST(CarSelection, BrowsesTheSixCharactersInARingBothWays) {
    MenuWorld w;
    Panel p(w);
    p.Open(w);
    // Starting from 0, six steps to the right pass 5 and wrap to 0. The steps to the left then
    // wrap the other way, from 0 to 5, and end on 4.
    const int right[] = {1, 2, 3, 4, 5, 0};
    for (int n : right) {
        p.Press(w, "RightBtn");
        p.ExpectShowing(n);
    }
    const int left[] = {5, 4};
    for (int n : left) {
        p.Press(w, "LeftBtn");
        p.ExpectShowing(n);
    }
    // Character 4 is locked: its price with a blank, the buy control instead of next.
    EXPECT_EQ(p.car->Price->text, "400");
    EXPECT_TRUE(p.car->buyButton->activeSelf());
    EXPECT_FALSE(p.car->nextButton->activeSelf());
    // Character 0 is always owned: "0" without a blank, next, and it becomes the choice.
    for (int i = 0; i < 2; ++i) p.Press(w, "RightBtn");
    // Two more steps from 4 pass 5 and wrap to 0.
    p.ExpectShowing(0);
    EXPECT_EQ(p.car->Price->text, "0");
    EXPECT_TRUE(p.car->nextButton->activeSelf());
    EXPECT_FALSE(p.car->buyButton->activeSelf());
    EXPECT_EQ(w.pref("Player"), 0);
    // One click per press: six to the right, two to the left and two more to the right make 10.
    EXPECT_EQ(w.Plays("Canvas/Characters/sound", "click"), 10);
}

TEST(CarSelection, BuysWithExactlyEnoughAndNotWithOneShort) {
    struct Case {
        int32_t balance;
        bool bought;
    };
    // Three steps to the right reach character 3, priced at 300. So 300 is the exact price, 299 is
    // one short, and 0 and -50 cover an empty and an overdrawn balance.
    for (const Case c :
         {Case{300, true}, Case{299, false}, Case{1000, true}, Case{0, false}, Case{-50, false}}) {
        MenuWorld w({{"TotalEarning", c.balance}});
        Panel p(w);
        p.Open(w);
        EXPECT_EQ(p.car->totalEarning->text, std::to_string(c.balance));
        for (int i = 0; i < 3; ++i) p.Press(w, "RightBtn");
        p.Press(w, "BuyYesBtn");
        const std::string at = "balance " + std::to_string(c.balance);
        if (c.bought) {
            EXPECT_EQ(w.pref("TotalEarning"), c.balance - 300) << at;
            EXPECT_EQ(p.car->totalEarning->text, std::to_string(c.balance - 300)) << at;
            EXPECT_EQ(p.car->Price->text, "0") << at;
            // Ownership keys count from 1 while the choice counts from 0: character 3 is owned
            // under "Player4" and chosen as "Player" = 3.
            EXPECT_EQ(w.pref("Player4"), 1) << at;
            EXPECT_EQ(w.pref("Player"), 3) << at;
            EXPECT_TRUE(p.car->nextButton->activeSelf()) << at;
            EXPECT_FALSE(p.car->buyButton->activeSelf()) << at;
            // Still owned on the way round again.
            for (int i = 0; i < 6; ++i) p.Press(w, "RightBtn");
            // Six steps are one full turn, back to character 3.
            EXPECT_EQ(p.car->Price->text, "0") << at;
            EXPECT_TRUE(p.car->nextButton->activeSelf()) << at;
        } else {
            EXPECT_EQ(w.pref("TotalEarning"), c.balance) << at;
            // A refused purchase must leave no ownership key at all, not even one holding 0.
            EXPECT_FALSE(w.stored("Player4")) << at;
            // Browsing to a locked character does not choose it, so the choice stays at 0 while
            // character 3 is on display.
            EXPECT_EQ(w.pref("Player"), 0) << at;
            EXPECT_TRUE(p.car->insufficientCashDialog->activeSelf()) << at;
            EXPECT_FALSE(p.car->allBikes->activeSelf()) << at;
            EXPECT_EQ(p.car->Price->text, "300") << at;
            p.Press(w, "OkBtn");
            EXPECT_FALSE(p.car->insufficientCashDialog->activeSelf()) << at;
            EXPECT_TRUE(p.car->allBikes->activeSelf()) << at;
        }
    }
}

TEST(CarSelection, AnOwnedCharacterIsNeverChargedAgain) {
    // "Player6" marks character 5 as owned from the start.
    MenuWorld w({{"TotalEarning", 1000}, {"Player6", 1}});
    Panel p(w);
    p.Open(w);
    p.Press(w, "RightBtn");
    p.Press(w, "RightBtn");
    // The first tap takes 200 for character 2, leaving 800. The other three must find it owned and
    // take nothing.
    for (int i = 0; i < 4; ++i) p.Press(w, "BuyYesBtn");  // a quick player taps again and again
    EXPECT_EQ(w.pref("TotalEarning"), 800);
    EXPECT_EQ(w.pref("Player3"), 1);
    // Owned before this visit: choosing it costs nothing either.
    p.Press(w, "LeftBtn");
    p.Press(w, "LeftBtn");
    p.Press(w, "LeftBtn");
    // Three steps to the left from 2 go through 1 and 0 and wrap to 5.
    p.ExpectShowing(5);
    EXPECT_EQ(p.car->Price->text, "0");
    p.Press(w, "BuyYesBtn");
    EXPECT_EQ(w.pref("TotalEarning"), 800);
    EXPECT_EQ(w.pref("Player"), 5);
}

TEST(CarSelection, APurchaseReachesTheDeviceAtOnce) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("dh_car_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".db");
    // A file left by an earlier run would bring its own balance and ownership, so it goes first.
    std::filesystem::remove(path);
    {
        // The inner block destroys the world and the second connection before the file is removed
        // at the end.
        MenuWorld w;
        w->SetPrefs(OpenSqlitePrefStore(path.string(), w->log()));
        w->prefs().SetInt("TotalEarning", 250);
        w->prefs().Commit();
        Panel p(w);
        p.Open(w);
        p.Press(w, "RightBtn");
        p.Press(w, "RightBtn");
        p.Press(w, "BuyYesBtn");
        // Read back through a second connection while the game still runs.
        Log log;
        auto device = OpenSqlitePrefStore(path.string(), log);
        // The test itself commits just the opening balance, so 50 (250 less 200) can be on the
        // device only if the purchase was committed. The default of -1 tells a missing key from a
        // stored value.
        EXPECT_EQ(device->GetInt("TotalEarning", -1), 50);
        EXPECT_EQ(device->GetInt("Player3", -1), 1);
    }
    std::filesystem::remove(path);
}

TEST(CarSelection, TheFirstOpeningResetsTheChoiceLaterOpeningsKeepIt) {
    // The stored choice, 4, is an owned character ("Player5"), so the reset to 0 cannot be put
    // down to its being locked.
    MenuWorld w({{"Player", 4}, {"Player5", 1}, {"TotalEarning", 70}});
    Panel p(w);
    p.Open(w);
    EXPECT_EQ(w.pref("Player"), 0);
    EXPECT_EQ(w.pref("Player1"), 1);
    EXPECT_EQ(p.car->Price->text, "0");
    EXPECT_EQ(p.car->totalEarning->text, "70");
    for (int i = 0; i < 4; ++i) p.Press(w, "RightBtn");
    EXPECT_EQ(w.pref("Player"), 4);

    // Back closes the panel two seconds of game time later.
    p.Press(w, "BackBtn");
    EXPECT_TRUE(p.car->loading->activeSelf());
    EXPECT_FALSE(p.car->allBikes->activeSelf());
    // 1.8 seconds is short of the two-second wait and 0.3 more goes past it, at 2.1. The margins
    // keep the check from depending on the exact frame in which the wait ends.
    w.Seconds(1.8);
    EXPECT_TRUE(p.panel->activeSelf());
    w.Seconds(0.3);
    EXPECT_FALSE(p.panel->activeSelf());
    EXPECT_FALSE(p.car->loading->activeSelf());

    p.Open(w);
    p.ExpectShowing(4);
    EXPECT_EQ(w.pref("Player"), 4);
}

TEST(CarSelection, NextShowsTheNextPanelTwoSecondsLater) {
    MenuWorld w;
    Panel p(w);
    p.Open(w);
    p.Press(w, "NextBtn");
    EXPECT_FALSE(p.car->allBikes->activeSelf());
    EXPECT_TRUE(p.car->loading->activeSelf());
    w.Seconds(1.8);
    EXPECT_FALSE(p.car->helmetSelectionPanel->activeSelf());
    w.Seconds(0.3);
    EXPECT_FALSE(p.car->loading->activeSelf());
    EXPECT_TRUE(p.car->helmetSelectionPanel->activeSelf());
    EXPECT_TRUE(p.car->allHelmets->activeSelf());
    EXPECT_FALSE(p.panel->activeSelf());
}

TEST(CarSelection, ASceneFileWithANegativePriceOrAMissingCharacterIsRefused) {
    // Builds a scene with the given prices and as many character objects as asked, P0 upwards,
    // which the component refers to by name. Prices and characters vary separately, so each case
    // can break one of them alone.
    auto scene = [](Json prices, int characters) {
        Json players = Json::array();
        Json objects = Json::array();
        for (int i = 0; i < characters; ++i) {
            const std::string name = std::string("P").append(std::to_string(i));
            objects.push_back({{"name", name}});
            players.push_back(name);
        }
        objects.push_back(
            {{"name", "Panel"},
             {"components",
              {{{"type", "CarSelection"}, {"fields", {{"players", players}, {"playersPrice", prices}}}}}}});
        return Json{{"objects", objects}};
    };
    // Loads into a fresh engine and returns the error text, or "accepted". Only SceneError is
    // caught; another exception would fail the test.
    auto refusal = [](const Json& j) -> std::string {
        Engine e;
        StagedScene s;
        try {
            BuildSceneFromJson(e, j, "test.json", "", s);
        } catch (const SceneError& err) {
            return err.what();
        }
        return "accepted";
    };
    // The valid scene comes first, to show that the refusals below come from the one value changed
    // in each and not from the scene's layout.
    EXPECT_EQ(refusal(scene({0, 1, 2, 3, 4, 5}, 6)), "accepted");
    EXPECT_THAT(refusal(scene({0, 1, -5, 3, 4, 5}, 6)),
                HasSubstr("playersPrice/2: a price cannot be negative (-5)"));
    EXPECT_THAT(refusal(scene({0, 1, 2, 3, 4, INT32_MIN}, 6)), HasSubstr("playersPrice/5"));
    EXPECT_THAT(refusal(scene({0, 1, 2, 3, 4}, 6)), HasSubstr("playersPrice: expected 6 prices, found 5"));
    EXPECT_THAT(refusal(scene({0, 1, 2, 3, 4, 5}, 5)), HasSubstr("players: expected 6 characters, found 5"));
}

TEST(CarSelection, APriceMadeNegativeAtRunTimeBuysNothing) {
    MenuWorld w({{"TotalEarning", 10}});
    Panel p(w);
    p.Open(w);
    // Set after loading, so the scene file's check cannot catch it. A balance of 10 is more than
    // -1000, and plain subtraction would raise it to 1010, so the purchase itself has to refuse.
    p.car->playersPrice.at(1) = -1000;
    p.Press(w, "RightBtn");
    p.Press(w, "BuyYesBtn");
    EXPECT_EQ(w.pref("TotalEarning"), 10);
    EXPECT_FALSE(w.stored("Player2"));
    EXPECT_TRUE(w.LoggedContaining("playersPrice/1 is negative"));
}

}  // namespace
}  // namespace dh
