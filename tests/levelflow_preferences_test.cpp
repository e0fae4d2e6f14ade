// The progress record: defaults, the all-eight-keys save, reset, and a second store object.

#include <functional>
#include <string>
#include <vector>

#include "levelflow_world.h"

namespace dh {
namespace {

using test::FieldOf;
using test::RecordingPrefStore;
using test::UseStore;
using test::World;

// Fixes how the progress record moves between memory and the store. A Preferences component takes
// the shared Instance slot when it is added, holds construction values until the next frame, and
// then loads the stored keys. Each setter afterwards writes the whole record and commits, while
// Reset erases the store and returns to the defaults. Tests therefore install the store first, add
// the component and run a frame before they read stored values. The order of this list is part of
// the check, since it is the order in which a save writes the keys.
const std::vector<std::string> kRecordKeys = {"level",   "levelUnlock",   "score",        "rateUs",
                                              "control", "swordSelected", "sword1Unlock", "sword2Unlock"};

// Read fills these fields by position, and they share one type, so a changed order in either place
// would compile and mix up the values. Here control comes last, although a save writes it fifth.
struct Values {
    int32_t level, unlock, score, rateUs, sword, sword1, sword2, control;
};

Values Read(const Preferences& p) {
    return {p.Level(),         p.LevelUnlock(),  p.Score(),        p.RateUs(),
            p.SwordSelected(), p.Sword1Unlock(), p.Sword2Unlock(), p.Control()};
}

void ExpectDefaults(const Preferences& p) {
    const Values v = Read(p);
    EXPECT_EQ(v.level, 1);
    EXPECT_EQ(v.unlock, 1);
    EXPECT_EQ(v.score, 0);
    EXPECT_EQ(v.rateUs, 1);
    EXPECT_EQ(v.sword, 1);
    EXPECT_EQ(v.sword1, 0);
    EXPECT_EQ(v.sword2, 0);
    EXPECT_EQ(v.control, 1);
}

TEST(LevelflowPreferences, FirstStartWithAnEmptyStoreHoldsTheAbsentKeyDefaults) {
    World w;
    UseStore(w.engine());
    auto& p = w.Object("Keeper").AddComponent<Preferences>();
    // The slot is taken as soon as the component is added, before any frame has run.
    EXPECT_EQ(Preferences::Instance.get(), &p);
    EXPECT_TRUE(p.gameObject().persistent());
    w.Frames(1);
    ExpectDefaults(p);
    // Loading writes nothing: the keys appear only with the first save.
    EXPECT_TRUE(w->prefs().Keys().empty());
}

TEST(LevelflowPreferences, ReadersBeforeTheSecondPhaseSeeConstructionValuesThenTheStore) {
    World w;
    // Each stored value differs from its default, so a key that was not loaded would show up
    // below.
    UseStore(w.engine(), {{"level", 7},
                          {"levelUnlock", 9},
                          {"score", 4200},
                          {"rateUs", 3},
                          {"control", 0},
                          {"swordSelected", 2},
                          {"sword1Unlock", 1},
                          {"sword2Unlock", 1}});
    auto& p = w.Object("Keeper").AddComponent<Preferences>();
    ExpectDefaults(p);
    w.Frames(1);
    const Values v = Read(p);
    EXPECT_EQ(v.level, 7);
    EXPECT_EQ(v.unlock, 9);
    EXPECT_EQ(v.score, 4200);
    EXPECT_EQ(v.rateUs, 3);
    EXPECT_EQ(v.control, 0);
    EXPECT_EQ(v.sword, 2);
    EXPECT_EQ(v.sword1, 1);
    EXPECT_EQ(v.sword2, 1);
}

TEST(LevelflowPreferences, EverySetterRewritesAllEightKeysInOrderAndCommits) {
    struct Case {
        const char* key;
        std::function<void(Preferences&, int32_t)> set;
    };
    const std::vector<Case> cases = {
        {"level", &Preferences::SetLevel},
        {"levelUnlock", &Preferences::SetLevelUnlock},
        {"score", &Preferences::SetScore},
        {"rateUs", &Preferences::SetRateUs},
        {"swordSelected", &Preferences::SetSwordSelected},
        {"sword1Unlock", &Preferences::SetSword1Unlock},
        {"sword2Unlock", &Preferences::SetSword2Unlock},
        {"control", &Preferences::SetControl},
    };
    // One save is expected to leave the eight keys in order and then a single commit mark.
    std::vector<std::string> expected = kRecordKeys;
    expected.push_back("<commit>");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // A fresh world for each setter keeps the recorded writes down to one save.
        World w;
        RecordingPrefStore& store = UseStore(w.engine());
        auto& p = w.Object("Keeper").AddComponent<Preferences>();
        w.Frames(1);
        c.set(p, 42);
        EXPECT_EQ(store.writes, expected);
        EXPECT_EQ(store.commits, 1);
        for (const std::string& k : kRecordKeys) {
            // The changed key must hold 42, which is no key's default, and the other seven must be
            // written with their defaults.
            const int32_t want =
                k == c.key ? 42 : (k == "score" || k == "sword1Unlock" || k == "sword2Unlock" ? 0 : 1);
            // The fallback of -999 stops a missing key from passing as 0 or 1.
            EXPECT_EQ(store.GetInt(k, -999), want) << k;
        }
    }
}

TEST(LevelflowPreferences, ResetErasesTheWholeStoreAndReloadsTheDefaults) {
    World w;
    // Several of these keys lie outside the record; Reset must remove them too, because it clears
    // the store as a whole.
    std::vector<std::pair<std::string, int32_t>> keys = {
        {"level", 6},           {"levelUnlock", 8}, {"score", 900},        {"Skip", 1},
        {"TotalEarning", 5000}, {"Player", 3},      {"platform.volume", 7}};
    for (int n = 1; n <= 6; ++n) keys.push_back({prefkeys::PlayerOwned(n), 1});
    RecordingPrefStore& store = UseStore(w.engine(), keys);
    auto& p = w.Object("Keeper").AddComponent<Preferences>();
    w.Frames(1);
    ASSERT_EQ(p.Level(), 6);

    w->CallOperation(p, "Reset");
    // An erase and a commit, with no save after them: the defaults are back in memory but are not
    // written out.
    EXPECT_EQ(store.writes, (std::vector<std::string>{"<erase>", "<commit>"}));
    EXPECT_TRUE(store.Keys().empty());
    for (int n = 2; n <= 6; ++n) EXPECT_EQ(store.GetInt(prefkeys::PlayerOwned(n)), 0);
    EXPECT_EQ(store.GetInt(prefkeys::kTotalEarning), 0);
    EXPECT_EQ(store.GetInt(prefkeys::kSkip), 0);
    ExpectDefaults(p);
}

TEST(LevelflowPreferences, ASecondStoreObjectTakesTheSlotAndLoadsAtItsOwnSecondPhase) {
    World w;
    UseStore(w.engine(), {{"level", 2}});
    auto& first = w.Object("Keeper").AddComponent<Preferences>();
    w.Frames(1);
    ASSERT_EQ(first.Level(), 2);

    // Written straight to the store, so the first component still holds 2 and a fresh load alone
    // can bring the 5.
    w->prefs().SetInt("level", 5);
    auto& second = w.Object("Keeper2").AddComponent<Preferences>();
    EXPECT_EQ(Preferences::Instance.get(), &second);
    EXPECT_EQ(second.Level(), 1);  // not loaded before its second phase
    w.Frames(1);
    EXPECT_EQ(second.Level(), 5);
    // The earlier object lives on, unread and unchanged.
    EXPECT_FALSE(first.destroyed());
    EXPECT_EQ(first.Level(), 2);
}

TEST(LevelflowPreferences, TheRecordSurvivesASceneChange) {
    World w;
    UseStore(w.engine());
    test::RegisterMarkerScene(w.engine(), "MainMenu");
    auto& p = w.Object("Keeper").AddComponent<Preferences>();
    w.Frames(1);
    w->LoadScene("MainMenu");
    w.Frames(2);
    ASSERT_EQ(w->activeScene(), "MainMenu");
    EXPECT_EQ(Preferences::Instance.get(), &p);
    // A write after the scene change shows that the surviving component still reaches the store,
    // not just that the slot still points to it.
    p.SetLevel(3);
    EXPECT_EQ(w->prefs().GetInt("level"), 3);
}

TEST(LevelflowPreferences, PrivateFieldsAreInTheTableUnderTheRecordsNames) {
    World w;
    UseStore(w.engine(), {{"sword2Unlock", 4}});
    auto& p = w.Object("Keeper").AddComponent<Preferences>();
    w.Frames(1);
    // The field is looked up by its exact name, which differs from the stored key: _Sword2Unlock
    // here, sword2Unlock in the store.
    EXPECT_EQ(FieldOf<int32_t>(p, "_Sword2Unlock"), 4);
    EXPECT_EQ(FieldOf<int32_t>(p, "_level"), 1);
}

}  // namespace
}  // namespace dh
