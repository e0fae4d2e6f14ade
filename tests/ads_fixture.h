#pragma once
// A world with the ad objects of a run (MonetizationManager and MainGameManager on one persistent
// object) over the stand-in networks, with settings of the test's own: every unit fills at once
// (0.1 s) unless the test says otherwise. Each unit's identifier is its name with "id:" in front.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "fixture.h"
#include "monetization/GameData.h"
#include "monetization/MainGameManager.h"
#include "monetization/MonetizationData.h"
#include "monetization/MonetizationManager.h"
#include "platform/ads.h"
#include "platform/assets.h"

namespace dh::test {

using OrvankMonetization::MonetizationManager;

inline std::string UnitId(const std::string& unit) {
    return "id:" + unit;
}

// A folder of this test process's own: ctest runs many test processes at once, and files of one name
// in the shared temporary folder would be written by several of them at the same time.
inline std::string AdTempDir() {
    const std::string dir = ::testing::TempDir() + "/dh-ads-" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    return dir;
}

inline std::string WriteTempFile(const std::string& name, const std::string& text) {
    const std::string path = AdTempDir() + "/" + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// The test's stand-in settings: every unit of both networks, filling after 0.1 s.
inline std::string TestAdsJson() {
    Json units = Json::object();
    for (const char* kind : {"interstitial", "rewarded", "banner", "bigbanner"})
        for (int t = 0; t < 6; ++t) {
            const std::string name = std::string("A.") + kind + "." + std::to_string(t);
            units[name] = {{"id", UnitId(name)}};
        }
    for (const char* name : {"A.appopen", "B.interstitial", "B.rewarded"})
        units[name] = {{"id", UnitId(name)}};
    Json j = {{"defaults", {{"latency", 0.1}, {"fill", 1}, {"failure", 0}}},
              {"networks", {{"A", {{"latency", 0.1}}}, {"B", {{"latency", 0.1}}}}},
              {"units", units}};
    return j.dump();
}

class AdWorld {
public:
    // `setup` runs before the ad objects exist: the place to change settings and assets.
    explicit AdWorld(const std::function<void(AdWorld&)>& setup = {}) {
        data = std::make_shared<MonetizationData>();
        game = std::make_shared<GameData>();
        ads().LoadSettingsFile(WriteTempFile("ads_test_settings.json", TestAdsJson()));
        if (setup) setup(*this);
        w->assets().Put("MonetizationData", data);
        w->assets().Put("GameData", game);

        GameObject& o = w.Object("Ads");
        mgr = &o.AddComponent<MonetizationManager>();
        mgr->Gdata = Asset<GameData>("GameData", game);
        mgr->MData = Asset<MonetizationData>("MonetizationData", data);
        mgr->NetBId = "game:1";
        mgr->NetBInt = UnitId("B.interstitial");
        mgr->NetBRew = UnitId("B.rewarded");
        std::string* ints[] = {&mgr->NetAUltraHighInt, &mgr->NetASuperHighInt, &mgr->NetASimpleHighInt,
                               &mgr->NetASuperMedInt,  &mgr->NetASimpleMedInt, &mgr->NetASimpleLowInt};
        std::string* rews[] = {&mgr->NetAUltraHighRew, &mgr->NetASuperHighRew, &mgr->NetASimpleHighRew,
                               &mgr->NetASuperMedRew,  &mgr->NetASimpleMedRew, &mgr->NetASimpleLowRew};
        std::string* bans[] = {&mgr->NetAUltraHighB, &mgr->NetASuperHighB, &mgr->NetASimpleHighB,
                               &mgr->NetASuperMedB,  &mgr->NetASimpleMedB, &mgr->NetASimpleLowB};
        std::string* bigs[] = {&mgr->NetAUltraHighBB, &mgr->NetASuperHighBB, &mgr->NetASimpleHighBB,
                               &mgr->NetASuperMedBB,  &mgr->NetASimpleMedBB, &mgr->NetASimpleLowBB};
        for (int t = 0; t < 6; ++t) {
            *ints[t] = UnitId("A.interstitial." + std::to_string(t));
            *rews[t] = UnitId("A.rewarded." + std::to_string(t));
            *bans[t] = UnitId("A.banner." + std::to_string(t));
            *bigs[t] = UnitId("A.bigbanner." + std::to_string(t));
        }
        mgr->NetAAppOpen = UnitId("A.appopen");
        if (withGameManager) {
            auto& g = o.AddComponent<MainGameManager>();
            g.MData = Asset<MonetizationData>("MonetizationData", data);
            hooks = &g;
        }
    }

    AdServices& ads() { return w->ads(); }
    AdUnitFigures F(const std::string& unit) { return ads().Figures(unit); }
    const AdOverlay& overlay() { return ads().overlay(); }
    void Frames(int n) { w.Frames(n); }
    void Seconds(double s) { w.Seconds(s); }
    // Runs frames until `done` holds; false after `maxSeconds` of frames.
    bool Until(const std::function<bool()>& done, double maxSeconds = 5.0) {
        for (int i = 0; i < static_cast<int>(maxSeconds * 60); ++i) {
            if (done()) return true;
            w.Frames(1);
        }
        return done();
    }
    // Both networks initialised and every first load answered.
    void Ready() {
        ASSERT_TRUE(Until([&] { return mgr->NetAAdsInitialized && mgr->NetBAdsInitialized; }));
        Seconds(0.5);
    }
    void Set(const std::string& unit, const std::string& key, const std::string& value) {
        ads().Set(unit, key, value);
    }

    World w;
    std::shared_ptr<MonetizationData> data;
    std::shared_ptr<GameData> game;
    MonetizationManager* mgr = nullptr;
    MainGameManager* hooks = nullptr;
    bool withGameManager = true;  // a setup may turn it off
};

}  // namespace dh::test
