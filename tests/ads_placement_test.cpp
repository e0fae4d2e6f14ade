// The placement hooks and panel components, the remote ads switch, and the configuration assets
// and presets of content/config with their refusals.

#include <filesystem>
#include <string>
#include <vector>

#include "ads_fixture.h"
#include "engine/scene_loader.h"
#include "monetization/AdsOnOff.h"
#include "monetization/ExitPanelUIHandler.h"
#include "monetization/LevelCompleteUIHandler.h"
#include "monetization/PausePanelUIHandler.h"

namespace dh {
namespace {

using OrvankMonetization::MonetizationManager;
using test::AdWorld;
using test::World;
using test::WriteTempFile;

// What a screen shows: the visible banner and big-banner tiers ("" for none).
struct Screen {
    // Each string collects the last character of its visible units, so "0" means the first tier
    // alone is up and "01" would mean two tiers are showing at once.
    std::string banner, bigBanner;
    bool operator==(const Screen&) const = default;
};

Screen Shown(AdWorld& a) {
    Screen s;
    for (const AdBannerRect& r : a.ads().banners()) {
        if (!r.visible) continue;
        const std::string tier = r.unit.substr(r.unit.size() - 1);
        (r.unit.starts_with("A.bigbanner.") ? s.bigBanner : s.banner) += tier;
    }
    return s;
}

// Walks the reflected field table instead of naming switches, so a bool added to MonetizationData
// is covered without touching this helper. isTesting is left as it was because it is not a
// placement switch.
void SetAllSwitches(MonetizationData& d, bool on) {
    for (const FieldInfo& f : PlainSlot<MonetizationData>::table->fields) {
        // The field setter requires a resolver for object references. A bool refers to no object,
        // so one that finds nothing is enough.
        struct None : ResolveContext {
            GameObject* FindObject(std::string_view, GameObject*) const override { return nullptr; }
        } none;
        if (f.type() == "bool" && f.name != "isTesting") f.set(&d, on, none);
    }
}

// Runs each of the 14 hooks with the switches on and off, and with both banner kinds showing or
// hidden beforehand, which makes 56 placements. Starting from both states separates a hook that
// hides something from one that leaves it alone.
TEST(AdPlacements, EachHookPlacesItsBannerBigBannerAndInterstitialByItsSwitches) {
    // Show makes the ad visible only when its switch is on, Hide removes it whatever the switch
    // says, and Keep leaves what was there before the hook ran.
    enum Step { Show, Hide, Keep };
    struct Case {
        const char* hook;
        Step banner, bigBanner;
        bool interstitial;
    };
    const std::vector<Case> cases = {
        {"FirstLoadingStart", Show, Show, false},
        {"MainMenuStart", Show, Hide, false},
        {"SettingPanelAds", Show, Show, false},
        {"ExitPanelAds", Hide, Show, true},
        {"ModeSelectionStart", Show, Hide, false},
        {"LevelSelectionStart", Show, Hide, false},
        {"GarageSelectionStart", Show, Hide, false},
        {"LoadingStart", Hide, Show, false},
        {"GamPlayStart", Show, Hide, false},
        {"CompletePanelAds", Hide, Show, true},
        {"FailPanelAds", Hide, Show, true},
        {"PausePanelAds", Hide, Show, true},
        {"PlayBtnAd", Keep, Keep, true},
        {"HomeBtnAd", Keep, Keep, true},
    };
    for (const bool on : {true, false}) {
        AdWorld a([&](AdWorld& w) {
            SetAllSwitches(*w.data, on);
            MonetizationData& d = *w.data;
            d.PI1 = 1, d.PI2 = 2, d.PI3 = 3, d.PI4 = 4, d.PI5 = 5, d.PI6 = 6, d.PI7 = 0;
        });
        a.Ready();
        for (const Case& c : cases)
            for (const bool before : {false, true}) {
                SCOPED_TRACE(std::string(c.hook) + (on ? ", switches on" : ", switches off") +
                             (before ? ", both showing" : ", none showing"));
                // Both kinds are forced into the starting state, because the world is shared by
                // all cases of one switch setting and still holds the result of the previous hook.
                a.mgr->ShowBanner(before);
                a.mgr->ShowBigBanner(before);
                // The counters run on through the loop, so the check is on the increase. Two tiers
                // are summed because either may serve the interstitial.
                const int64_t shows =
                    a.F("A.interstitial.0").impressions + a.F("A.interstitial.1").impressions;
                ASSERT_TRUE(a.w->CallOperation(*a.hooks, c.hook));
                // For ExitPanelAds with the switches on and both showing, the banner step is Hide
                // and gives "", the big banner step is Show and gives "0", and one impression is
                // added. With the switches off, Show gives "" as well.
                auto expect = [&](Step s) { return s == Keep ? before : s == Show && on; };
                EXPECT_EQ(Shown(a), (Screen{expect(c.banner) ? "0" : "", expect(c.bigBanner) ? "0" : ""}));
                EXPECT_EQ(a.overlay().showing, c.interstitial && on);
                EXPECT_EQ(a.F("A.interstitial.0").impressions + a.F("A.interstitial.1").impressions,
                          shows + (c.interstitial && on ? 1 : 0));
                // An overlay left open would still be showing when the next hook is checked, and a
                // hook without an interstitial would then fail.
                if (a.overlay().showing) a.ads().CloseOverlay();
                a.Seconds(0.3);  // the shown tier reloads
            }
    }
}

// Follows one round trip: gameplay shows the banner, opening the panel swaps it for the big banner
// plus an interstitial, and closing the panel brings the banner back without another hook call
// from the test.
TEST(AdPlacements, ThePausePanelTakesTheScreenAndGivesTheGameplayAdsBackWhenItCloses) {
    AdWorld a([](AdWorld& w) {
        MonetizationData& d = *w.data;
        d.GamePlayB = d.PauseBB = d.PauseBtnInt = true;
        d.PI1 = 1;
    });
    a.Ready();
    GameObject& panel = a.w.Object("pnPause");
    // The panel is inactive before the handler is added, so the handler is first enabled by the
    // SetActive(true) below, after the gameplay banner is up.
    panel.SetActive(false);
    panel.AddComponent<PausePanelUIHandler>();
    a.hooks->GamPlayStart();
    EXPECT_EQ(Shown(a), (Screen{"0", ""}));
    panel.SetActive(true);
    EXPECT_EQ(Shown(a), (Screen{"", "0"}));
    EXPECT_EQ(a.overlay().unit, "A.interstitial.0");
    // Closing the interstitial leaves the panel open. The gameplay banner is expected only after
    // the panel itself is deactivated.
    a.ads().CloseOverlay();
    panel.SetActive(false);
    EXPECT_EQ(Shown(a), (Screen{"0", ""}));
}

TEST(AdPlacements, TheExitPanelFollowsTheSettingsSwitchAndTheMenuComesBackWhenItCloses) {
    AdWorld a([](AdWorld& w) {
        MonetizationData& d = *w.data;
        d.MainMenuB = d.SettingBB = true;
        // SettingBB is on and ExitBB is off, yet the big banner is expected below. This pins the
        // exit panel to the settings switch, and a change to ExitBB would fail here.
        d.ExitBB = false;
    });
    a.Ready();
    GameObject& panel = a.w.Object("pnExit");
    panel.SetActive(false);
    panel.AddComponent<ExitPanelUIHandler>();
    a.hooks->MainMenuStart();
    panel.SetActive(true);
    EXPECT_EQ(Shown(a), (Screen{"", "0"}));
    EXPECT_FALSE(a.overlay().showing);  // ExitBtnInt is off
    panel.SetActive(false);
    EXPECT_EQ(Shown(a), (Screen{"0", ""}));
}

// Each enabling of the panel counts as a new completion. The handler must not remember that it has
// already asked, so two activations add up to two impressions.
TEST(AdPlacements, ALevelCompletePanelEnabledTwiceAsksForTwoInterstitials) {
    AdWorld a([](AdWorld& w) {
        w.data->CompleteInt = true;
        w.data->PI1 = 1, w.data->PI2 = 2;
    });
    a.Ready();
    GameObject& panel = a.w.Object("pnLevelComplete");
    panel.SetActive(false);
    panel.AddComponent<LevelCompleteUIHandler>();
    panel.SetActive(true);
    // The first interstitial has to be off the screen before the second activation, so that the
    // overlay read afterwards belongs to the second request.
    a.ads().CloseOverlay();
    panel.SetActive(false);
    panel.SetActive(true);
    EXPECT_EQ(a.overlay().unit, "A.interstitial.1");  // ultra high's replacement is still loading
    // The sum is one impression from tier 0 for the first activation and one from tier 1 for the
    // second.
    EXPECT_EQ(a.F("A.interstitial.0").impressions + a.F("A.interstitial.1").impressions, 2);
}

// Uses a plain World with only MainGameManager in it, so there is no MonetizationManager for the
// hooks to reach. Each call must still be found and run, and must log no error.
TEST(AdPlacements, WithoutTheAdObjectsTheHooksPlaceNothingAndTheScreenGoesOn) {
    World w;
    GameObject& keep = w.Object("Keep");
    auto& hooks = keep.AddComponent<MainGameManager>();
    for (const char* hook :
         {"FirstLoadingStart", "GamPlayStart", "CompletePanelAds", "PlayBtnAd", "OnWatchVideoReward"})
        EXPECT_TRUE(w->CallOperation(hooks, hook));
    EXPECT_FALSE(w.LoggedContaining("error:"));
}

// Both singletons are claimed by the first copy. Adding later copies must not move either slot,
// and the object carrying them must disappear while the first manager keeps working.
TEST(AdPlacements, OnlyTheFirstCopiesHoldTheSlotsAndALaterManagerTakesItsObjectAway) {
    AdWorld a;
    a.Frames(1);
    GameObject& later = a.w.Object("LaterAds");
    auto& m2 = later.AddComponent<MonetizationManager>();
    auto& g2 = later.AddComponent<MainGameManager>();
    EXPECT_EQ(MonetizationManager::instance.TryGet(), a.mgr);
    EXPECT_EQ(MainGameManager::instance.TryGet(), a.hooks);
    // The object is looked up only after these frames, since its removal need not be immediate.
    // From here on m2 and g2 must not be used.
    a.Frames(2);
    EXPECT_EQ(a.w->FindPath("LaterAds"), nullptr);
    EXPECT_TRUE(a.mgr->netB);
    (void)m2;
    (void)g2;
}

// ---- the remote ads switch ------------------------------------------------------------------------

std::string RemoteContent(const std::string& json) {
    // Writes the remote answer into a fixed folder and returns that folder for SetContentDir. Each
    // call replaces the previous remote.json, so a world should be finished with it before the
    // next call.
    const std::string dir = dh::test::AdTempDir() + "/adsonoff_content";
    std::filesystem::create_directories(dir + "/config");
    WriteTempFile("adsonoff_content/config/remote.json", json);
    return dir;
}

TEST(AdsOnOffSwitch, ReadsTheRemoteValueOnceTheFetchCompletesAndFalseWhenItFails) {
    struct Case {
        bool usePlugin;
        const char* fetch;
        bool before, after;
    };
    // The remote value is true in all four cases, so a false result comes from the fetch. Without
    // the plugin the flag is true at once. With it, "ok" turns true only after the answer, while
    // "fail" and "hold" stay false.
    for (const Case c : {Case{false, "ok", true, true}, Case{true, "ok", false, true},
                         Case{true, "fail", false, false}, Case{true, "hold", false, false}}) {
        SCOPED_TRACE(std::string(c.usePlugin ? "remote " : "no remote ") + c.fetch);
        // The flag is static and outlives each World, so it is cleared before every case, and once
        // more after the loop for the tests that follow.
        AdsOnOff::adsOnOffBool = false;
        World w;
        w->SetContentDir(RemoteContent(R"({"latency": 0.5, "app": {"ads_on": true}})"));
        w->ads().Set("remote", "fetch", c.fetch);
        GameObject& o = w.Object("Remote");
        // The object stays inactive until its key and UseThisPlugin are set, because enabling it
        // is what makes the component act on them.
        o.SetActive(false);
        auto& s = o.AddComponent<AdsOnOff>();
        s.adsOnOffString = "ads_on";
        s.UseThisPlugin = c.usePlugin;
        o.SetActive(true);
        EXPECT_EQ(AdsOnOff::adsOnOffBool, c.before);
        // One second passes the 0.5 second latency, so a successful fetch has been answered by
        // now.
        w.Seconds(1);
        EXPECT_EQ(AdsOnOff::adsOnOffBool, c.after);
    }
    AdsOnOff::adsOnOffBool = false;
}

// The object is destroyed while the fetch is still pending. The answer would set the flag to true,
// so a flag that stays false shows that it no longer reached the component.
TEST(AdsOnOffSwitch, AnObjectGoneBeforeTheAnswerHearsNothing) {
    AdsOnOff::adsOnOffBool = false;
    World w;
    w->SetContentDir(RemoteContent(R"({"latency": 0.5, "app": {"ads_on": true}})"));
    GameObject& o = w.Object("Remote");
    o.SetActive(false);
    auto& s = o.AddComponent<AdsOnOff>();
    s.adsOnOffString = "ads_on";
    s.UseThisPlugin = true;
    o.SetActive(true);
    w->Destroy(o);
    w.Seconds(1);
    EXPECT_FALSE(AdsOnOff::adsOnOffBool);
    EXPECT_FALSE(w.LoggedContaining("error:"));
}

// ---- configuration ------------------------------------------------------------------------------

// A content folder of the test's own with the given config files.
std::string ConfigFolder(const std::string& name,
                         const std::vector<std::pair<std::string, std::string>>& files) {
    // The folder is emptied first because callers reuse a name. A file from an earlier case would
    // otherwise be checked along with the new ones.
    const std::string dir = dh::test::AdTempDir() + "/" + name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/config");
    for (const auto& [file, text] : files) WriteTempFile(name + "/config/" + file, text);
    return dir;
}

// Loads the real content folder, so this fails when a shipped asset, preset or the Monetization
// template stops matching the fields in the code.
TEST(AdConfig, TheShippedAssetsAndPresetsLoadAndReachTheAdObjectsOfAScene) {
    World w;
    w->SetContentDir(DH_CONTENT_DIR);
    ASSERT_NO_THROW(w->assets().CheckConfig());
    StagedScene staged;
    BuildSceneFromJson(w.engine(), Json::parse(R"({"objects": [{"template": "Monetization"}]})"), "test.json",
                       staged);
    ASSERT_EQ(staged.roots.size(), 1u);
    auto* m = staged.roots[0]->GetComponent<MonetizationManager>();
    ASSERT_NE(m, nullptr);
    auto* hooks = staged.roots[0]->GetComponent<MainGameManager>();
    ASSERT_NE(hooks, nullptr);
    // One asset, shared by both references.
    EXPECT_EQ(m->MData.get(), hooks->MData.get());
    EXPECT_FALSE(m->MData->isTesting);
    EXPECT_FALSE(m->Gdata->RemoveAds);
    // Every identifier of the preset names a unit the first stand-in network serves.
    EXPECT_EQ(m->NetAAppOpen, "pub-0000000000001234/3000000500");
    EXPECT_EQ(m->AppOpenOrientation, ScreenOrientation::LandscapeLeft);
    // Comparing vectors checks all four sizes in one expectation, and a failure prints them
    // together.
    EXPECT_EQ((std::vector<int32_t>{m->BW, m->BH, m->BBW, m->BBH}),
              (std::vector<int32_t>{320, 50, 300, 250}));
    // Samples one identifier from each of four ad kinds. Searching backwards from position 0
    // matches only at the start, so this is a prefix test.
    for (const std::string* id :
         {&m->NetAUltraHighInt, &m->NetASimpleLowRew, &m->NetASuperMedB, &m->NetASimpleHighBB})
        EXPECT_EQ(id->rfind("pub-0000000000001234/", 0), 0u) << *id;
    EXPECT_FALSE(w.LoggedContaining("error:"));
}

// Every refusal must surface from CheckConfig as a FieldError. Overrides are added outside the try
// block, so AddOverride has to accept even a bad target and leave the complaint to the check.
TEST(AdConfig, BadAssetsPresetsAndOverridesAreRefusedWithFilePointerAndReason) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<std::pair<std::string, Json>> overrides;  // "Asset.field", value
        std::string refusal;                                  // after "<dir>/config/"
    };
    // A refusal names the file, then the JSON pointer, then the reason: a text value for PI1 gives
    // "MonetizationData.json: /PI1: expected an integer". Text that does not parse has no pointer
    // and reports a position instead, so a lone "{" fails at column 2, just past it.
    const std::vector<Case> cases = {
        {"wrong type",
         {{"MonetizationData.json", R"({"PI1": "first"})"}},
         {},
         "MonetizationData.json: /PI1: expected an integer"},
        {"unknown field",
         {{"GameData.json", R"({"RemoveAds": false, "NoAds": true})"}},
         {},
         "GameData.json: /NoAds: unknown field \"NoAds\" of GameData"},
        {"not JSON", {{"GameData.json", "{"}}, {}, "GameData.json: line 1, column 2"},
        {"preset value",
         {{"MonetizationManager.json", R"({"BW": "wide"})"}},
         {},
         "MonetizationManager.json: /BW: expected an integer"},
        {"preset field",
         {{"MonetizationManager.json", R"({"Banner": 3})"}},
         {},
         "MonetizationManager.json: /Banner: unknown field \"Banner\" of MonetizationManager"},
        {"override field",
         {{"GameData.json", "{}"}},
         {{"GameData.Remove", true}},
         "--asset GameData.Remove: GameData has no field Remove"},
        {"override value",
         {{"GameData.json", "{}"}},
         {{"GameData.RemoveAds", 1}},
         "--asset GameData.RemoveAds: expected true or false"},
        {"override of no asset",
         {},
         {{"Nothing.x", 1}},
         "--asset Nothing.x: no configuration asset content/config/Nothing.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        const std::string dir = ConfigFolder("bad_config", c.files);
        w->SetContentDir(dir);
        for (const auto& [target, value] : c.overrides) {
            // Splits at the first dot, so "GameData.RemoveAds" becomes asset "GameData" and field
            // "RemoveAds".
            const auto dot = target.find('.');
            w->assets().AddOverride(target.substr(0, dot), target.substr(dot + 1), value);
        }
        try {
            w->assets().CheckConfig();
            // Reached only if the bad configuration was let through. Without this line such a case
            // would pass silently.
            ADD_FAILURE() << "accepted";
        } catch (const FieldError& e) {
            const std::string what = e.what();
            // Override refusals begin with the option itself and carry no folder, while file
            // refusals begin with the full path. Only the start is compared, which leaves room for
            // further detail after it, such as a parser's own message.
            const std::string expected =
                c.refusal.starts_with("--") ? c.refusal : dir + "/config/" + c.refusal;
            EXPECT_EQ(what.rfind(expected, 0), 0u) << what;
        }
    }
}

// Values are layered: the preset file comes first, and asset overrides, scene fields and field
// overrides go over it. Each field checked at the end gets its value from a different layer.
TEST(AdConfig, OverridesChangeAnAssetAsItLoadsAndAPresetAsTheSceneLoads) {
    World w;
    w->SetContentDir(
        ConfigFolder("override_config", {{"GameData.json", R"({"RemoveAds": false})"},
                                         {"MonetizationData.json", R"({"PI1": 4})"},
                                         {"MonetizationManager.json", R"({"BW": 320, "NetBId": "g"})"}}));
    w->assets().AddOverride("GameData", "RemoveAds", true);
    w->assets().AddOverride("MonetizationManager", "BW", 468);
    w->assets().CheckConfig();
    w->AddFieldOverride("MonetizationManager", "NetBId", "from --field");  // the set-up adds --field last
    // The file says false and the override added before loading says true. PI1 below has no
    // override yet and keeps the 4 from its file.
    EXPECT_TRUE(w->assets().Load<GameData>("GameData")->RemoveAds);
    EXPECT_EQ(w->assets().Load<MonetizationData>("MonetizationData")->PI1, 4);
    // Loaded already: an override now changes the asset in place.
    w->assets().AddOverride("MonetizationData", "PI1", 2);
    EXPECT_EQ(w->assets().Load<MonetizationData>("MonetizationData")->PI1, 2);
    // MonetizationData is already loaded under its own type, so asking for the same name as
    // GameData has to throw instead of returning an object of the wrong type.
    EXPECT_THROW(w->assets().Load<GameData>("MonetizationData"), FieldError);  // one name, one type
    EXPECT_THROW(w->assets().Load<GameData>("../GameData"), FieldError);       // names, not paths

    StagedScene staged;
    BuildSceneFromJson(w.engine(), Json::parse(R"({"objects": [{"name": "Ads", "components": [
                           {"type": "MonetizationManager", "fields": {"MData": "MonetizationData", "BH": 60}}]}]})"),
                       "test.json", staged);
    auto* m = staged.roots[0]->GetComponent<MonetizationManager>();
    // BW is 320 in the preset and 468 by override, BH comes from the scene, and NetBId loses its
    // preset "g" to the field override. MData points at the asset already loaded, so PI1 is the 2
    // set in place above.
    EXPECT_EQ(m->BW, 468);
    EXPECT_EQ(m->BH, 60);
    EXPECT_EQ(m->NetBId, "from --field");
    EXPECT_EQ(m->MData->PI1, 2);

    // A scene that names an asset that is not there is refused, naming both files.
    StagedScene refused;
    try {
        BuildSceneFromJson(w.engine(), Json::parse(R"({"objects": [{"name": "Ads", "components": [
                               {"type": "MainGameManager", "fields": {"MData": "Missing"}}]}]})"),
                           "test.json", refused);
        ADD_FAILURE() << "accepted";
    } catch (const SceneError& e) {
        // The message must hold both the place in the scene that names the asset and the asset
        // file that could not be read, so either end can be corrected from it.
        EXPECT_NE(std::string(e.what()).find("test.json: /objects/0/components/0/fields/MData: "),
                  std::string::npos)
            << e.what();
        EXPECT_NE(std::string(e.what()).find("config/Missing.json: cannot read the file"), std::string::npos)
            << e.what();
    }
}

}  // namespace
}  // namespace dh
