// The coin display and award, the dialogue box and the briefing panel.

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "levelflow/MissionUI.h"
#include "levelflow_world.h"

namespace dh {
namespace {

using test::LevelWorld;

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// The box is expected to be open after the first frame from level 2 on, so callers run that frame
// first. Where no box is open nothing is called, and the time scale and the click log stay as they
// were.
void CloseOpeningDialogue(LevelWorld& lw) {
    if (lw.g.box->activeSelf()) lw.Call(*lw.g.dialogue, "offDialouge");
}

TEST(LevelflowCoins, CompletionPaysOneHundredToOneNinetyNineAndTheNextSaveKeepsIt) {
    LevelWorld lw(3, {{"score", 500}});
    lw.w.Frames(1);
    CloseOpeningDialogue(lw);
    for (const Text* t : lw.g.texts) EXPECT_EQ(t->text, "500");

    lw.Call(*lw.g.gm, "LevelComplete");
    // The award is random, so the total is read once here and the later checks compare with it.
    // Starting from 500, an award of 100 to 199 gives 600 to 699.
    const int32_t total = lw.g.coins->score;
    EXPECT_GE(total, 600);
    EXPECT_LE(total, 699);
    // The display, the stored preference and the record in memory must agree. If the record still
    // held 500, the next save would write the old total over the award.
    EXPECT_EQ(lw.pref("score"), total);
    EXPECT_EQ(lw.keeper.record->Score(), total);
    EXPECT_EQ(lw.g.texts[0]->text, std::to_string(total));
    EXPECT_EQ(lw.g.texts[1]->text, "500");  // the others follow on the next frame
    lw.w.Frames(1);
    for (const Text* t : lw.g.texts) EXPECT_EQ(t->text, std::to_string(total));

    test::RegisterMarkerScene(lw.engine(), "LoadingScene");
    // Moving on saves the level as 4, and the total must come through that save unchanged. The
    // marker scene registered above gives the button a scene to load.
    lw.Call(*lw.g.gm, "btn_Next");
    EXPECT_EQ(lw.pref("level"), 4);
    EXPECT_EQ(lw.pref("score"), total);
}

TEST(LevelflowCoins, AnAwardThatWouldPassTheLargestTotalStopsThere) {
    struct Case {
        int32_t stored;
        int32_t min, max;
    };
    // Each range is the stored total plus 100 and plus 199, cut off at kMax. For kMax - 150 the
    // smallest award gives kMax - 50, while the largest would pass the top by 49 and so stops at
    // kMax. From kMax - 50 even the smallest award would pass it.
    const std::vector<Case> cases = {
        {kMax - 250, kMax - 150, kMax - 51},  // fits: paid in full
        {kMax - 150, kMax - 50, kMax},        // may reach the top
        {kMax - 50, kMax, kMax},
        {kMax, kMax, kMax},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("stored " + std::to_string(c.stored));
        LevelWorld lw(3, {{"score", c.stored}});
        lw.w.Frames(1);
        lw.Call(*lw.g.coins, "Coinsadd");
        // The lower bound also catches a sum that wraps round, since that would come out negative.
        EXPECT_GE(lw.pref("score"), c.min);
        EXPECT_LE(lw.pref("score"), c.max);
        EXPECT_EQ(lw.g.coins->score, lw.pref("score"));
    }
}

TEST(LevelflowCoins, EveryAwardLiesInOneHundredToOneNinetyNineAndReachesBothEnds) {
    LevelWorld lw(3);
    lw.w.Frames(1);
    // The starting values are the wrong way round on purpose, so that the first award replaces
    // both.
    int32_t lo = kMax, hi = 0;
    for (int i = 0; i < 2000; ++i) {
        // With the total back at zero, the score after the call is the award itself. The 2000
        // turns make a missed end very unlikely: with 100 equally likely values, a given end is
        // missed with a chance of 0.99 to the power 2000, about 2 in a billion.
        lw.g.coins->score = 0;
        // Odd turns use one operation and even turns the other. Both must keep within the range,
        // but the two ends are looked for in their combined results.
        lw.Call(*lw.g.coins, i % 2 ? "Coinsadd" : "NewRandomObject");
        lo = std::min(lo, lw.g.coins->score);
        hi = std::max(hi, lw.g.coins->score);
    }
    EXPECT_EQ(lo, 100);
    EXPECT_EQ(hi, 199);
}

TEST(LevelflowDialogue, FromLevelTwoOnTheLevelOpensFrozenWithTheFirstText) {
    // Level 1 is the contrast, as its cut scene comes before any dialogue. Levels 2 and 12 stand
    // for the rest of the range.
    for (const int32_t level : {1, 2, 12}) {
        SCOPED_TRACE("level " + std::to_string(level));
        LevelWorld lw(level);
        lw.w.Frames(1);
        const bool opens = level >= 2;
        EXPECT_EQ(Dialouges::instance.get(), lw.g.dialogue);
        EXPECT_EQ(lw.g.box->activeSelf(), opens);
        EXPECT_EQ(lw.g.text1->activeSelf(), opens);
        EXPECT_EQ(lw.timeScale(), opens ? 0.0 : 1.0);
        EXPECT_EQ(lw.w.CountLogged("Time is 0"), opens ? 1 : 0);
    }
}

TEST(LevelflowDialogue, ClosingHidesTheThirdTextOnlyInLevelTwelve) {
    for (const int32_t level : {12, 3}) {
        SCOPED_TRACE("level " + std::to_string(level));
        LevelWorld lw(level);
        lw.w.Frames(1);
        // The countdown's end shows the box with its third text as well.
        lw.g.text2->SetActive(true);
        // All three texts are on before the close, so a text found off afterwards was switched off
        // by the close itself.
        lw.g.text3->SetActive(true);
        lw.Call(*lw.g.dialogue, "offDialouge");
        EXPECT_FALSE(lw.g.box->activeSelf());
        EXPECT_FALSE(lw.g.text1->activeSelf());
        EXPECT_FALSE(lw.g.text2->activeSelf());
        EXPECT_EQ(lw.g.text3->activeSelf(), level != 12);
        EXPECT_EQ(lw.timeScale(), 1.0);
        const auto& ev = lw.w->audio().events();
        EXPECT_TRUE(std::any_of(ev.begin(), ev.end(),
                                [](const AudioEvent& e) { return e.play && e.clip == "click"; }));

        // Shown again by a pick-up that names only the second text: the leftover comes back with it.
        lw.g.box->SetActive(true);
        lw.g.text2->SetActive(true);
        // This asks for the state in the hierarchy, which needs the box on as well. The text's own
        // flag was already checked while the box was hidden.
        EXPECT_EQ(lw.g.text3->activeInHierarchy(), level != 12);
    }
}

// The pointers refer to objects in the test's world, so a Briefing must not be used after its
// LevelWorld is gone.
struct Briefing {
    MissionUI* ui;
    GameObject* panel;
    Text* text;
};

// Call this before the first frame, because MissionUI picks its text in Start. The panel begins
// hidden so that a test can see Start open it.
Briefing AddBriefing(LevelWorld& lw, std::vector<std::string> missions) {
    GameObject& o = lw.w.Object("Briefing");
    Briefing b;
    b.ui = &o.AddComponent<MissionUI>();
    b.panel = &o.CreateChild("panelMission");
    b.panel->SetActive(false);
    b.text = &b.panel->CreateChild("txtMission").AddComponent<Text>();
    b.ui->panelMission = b.panel;
    b.ui->txtMission = b.text;
    b.ui->missions.items() = std::move(missions);
    return b;
}

TEST(LevelflowBriefing, ShowsTheCurrentLevelsMissionAndOpensAndCloses) {
    LevelWorld lw(4);
    Briefing b = AddBriefing(lw, {"one", "two", "three", "four"});
    lw.w.Frames(1);
    EXPECT_TRUE(b.panel->activeSelf());
    EXPECT_EQ(b.text->text, "four");
    lw.Call(*b.ui, "btnCloseBriefing");
    EXPECT_FALSE(b.panel->activeSelf());
    lw.Call(*b.ui, "btnOpenBriefing");
    EXPECT_TRUE(b.panel->activeSelf());
    EXPECT_EQ(lw.timeScale(), 0.0);  // the level's dialogue froze it; the briefing leaves it so
}

// The mission index is the level minus one. With four missions, level 5 gives index 4, just past
// the end, and level 0 gives -1. Both must log the error and still open the panel.
TEST(LevelflowBriefing, ALevelWithoutAMissionShowsThePanelWithoutText) {
    for (const int32_t level : {5, 0}) {
        SCOPED_TRACE("level " + std::to_string(level));
        LevelWorld lw(level);
        Briefing b = AddBriefing(lw, {"one", "two", "three", "four"});
        lw.w.Frames(1);
        EXPECT_TRUE(b.panel->activeSelf());
        EXPECT_EQ(b.text->text, "");
        EXPECT_TRUE(lw.w.LoggedContaining("error: index " + std::to_string(level - 1) +
                                          " is outside missions (4 elements) (MissionUI.Start on Briefing)"));
    }
}

// The briefing as the game lays it out: the mission, the keys legend below it, the close button
// below that, in a panel sized for all three. Without the legend (a later level start) the button
// takes the legend's place and the panel shortens by as much; the help button brings both back.
TEST(LevelflowBriefing, ThePanelClosesUpWhenTheKeysLegendIsHidden) {
    LevelWorld lw(2);
    // The preference has to be set before the first frame, since it makes this count as a later
    // start, with the legend hidden.
    lw.w.engine().prefs().SetInt("KeysLegendShown", 1);
    Briefing b = AddBriefing(lw, {"one", "two"});
    Image& back = b.panel->AddComponent<Image>();
    back.rect = {280, 90, 720, 330};
    b.text->rect = {300, 100, 680, 110};
    GameObject& legend = b.panel->CreateChild("txtKeys");
    legend.AddComponent<Text>().rect = {300, 212, 680, 120};
    b.ui->keysLegend = &legend;
    Button& close = b.panel->CreateChild("btnClose").AddComponent<Button>();
    // The button moves from y 350 to the legend's 212, which is 138 up, so the panel's height goes
    // from 330 to 192.
    close.rect = {540, 350, 200, 56};
    lw.w.Frames(1);
    ASSERT_TRUE(b.panel->activeSelf());
    EXPECT_FALSE(legend.activeSelf());
    EXPECT_FLOAT_EQ(close.rect.y, 212.0f);
    EXPECT_FLOAT_EQ(back.rect.h, 330.0f - 138.0f);
    EXPECT_FLOAT_EQ(b.text->rect.y, 100.0f);
    // The second round shows that the layout does not drift. Taking another 138 off an already
    // closed-up layout would put the button at 74 instead of 212.
    for (int round = 0; round < 2; ++round) {
        lw.Call(*b.ui, "btnOpenBriefing");
        EXPECT_TRUE(legend.activeSelf());
        EXPECT_FLOAT_EQ(close.rect.y, 350.0f);
        EXPECT_FLOAT_EQ(back.rect.h, 330.0f);
        EXPECT_FLOAT_EQ(legend.GetComponent<Text>()->rect.y, 212.0f);
        lw.Call(*b.ui, "btnCloseBriefing");
        EXPECT_FLOAT_EQ(close.rect.y, 212.0f);
        EXPECT_FLOAT_EQ(back.rect.h, 192.0f);
    }
}

}  // namespace
}  // namespace dh
