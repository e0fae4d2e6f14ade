// The mediation manager and both adapters over the stand-in networks: start-up, the waterfalls,
// RemoveAds, banners, app-open expiry, repeated shows and the notices' way to the main thread.

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ads_fixture.h"

namespace dh {
namespace {

using OrvankMonetization::MonetizationManager;
using test::AdWorld;
using test::UnitId;

std::vector<int64_t> Requests(AdWorld& a, const std::string& kind) {
    std::vector<int64_t> out;
    for (int t = 0; t < 6; ++t) out.push_back(a.F("A." + kind + "." + std::to_string(t)).requests);
    return out;
}

const std::vector<int64_t> kOnce(6, 1);
const std::vector<int64_t> kNever(6, 0);

TEST(AdMediation, StartUpBuildsTheEightAdaptersOnTheirUnitsAndLoadsOnceEachNetworkIsReady) {
    for (const bool testing : {false, true}) {
        SCOPED_TRACE(testing ? "test mode" : "own units");
        AdWorld a([&](AdWorld& w) { w.data->isTesting = testing; });
        a.Frames(1);
        auto& m = *a.mgr;
        for (int t = 0; t < 6; ++t) {
            const NetAMonetization& tier = *m.Tier(t);
            const std::string n = std::to_string(t);
            EXPECT_EQ(tier.MyNumber, t);
            EXPECT_EQ(tier.InterstitialAdID, testing ? m.ITID : UnitId("A.interstitial." + n));
            EXPECT_EQ(tier.RewardedAdID, testing ? m.RTID : UnitId("A.rewarded." + n));
            EXPECT_EQ(tier.BannerAdId, testing ? m.BTID : UnitId("A.banner." + n));
            EXPECT_EQ(tier.BigBannerAdId, testing ? m.BBTID : UnitId("A.bigbanner." + n));
            EXPECT_EQ((std::vector<int>{tier.BannerWidth, tier.BannerHeight, tier.BigBannerWidth,
                                        tier.BigBannerHeight}),
                      (std::vector<int>{320, 50, 300, 250}));
            EXPECT_TRUE(tier.AppOpenAdId.empty());
        }
        EXPECT_EQ(m.AppOpen->AppOpenAdId, testing ? m.AppOpenTestID : UnitId("A.appopen"));
        EXPECT_EQ(m.netB->InterstitialPlacementId, UnitId("B.interstitial"));
        // Nothing loads before a network says it is ready.
        EXPECT_EQ(Requests(a, "interstitial"), kNever);
        EXPECT_EQ(a.F("B.rewarded").requests, 0);

        a.Ready();
        if (testing) {
            EXPECT_EQ(a.F("A.test.interstitial").requests, 6);
            EXPECT_EQ(a.F("A.test.banner").requests, 12);  // six banners and six big banners
            EXPECT_EQ(a.F("A.test.appopen").requests, 1);
            EXPECT_EQ(Requests(a, "interstitial"), kNever);
        } else {
            for (const char* kind : {"interstitial", "rewarded", "banner", "bigbanner"})
                EXPECT_EQ(Requests(a, kind), kOnce) << kind;
            EXPECT_EQ(a.F("A.appopen").requests, 1);
            EXPECT_TRUE(m.SimpleLow->InterstitialLoaded);
        }
        EXPECT_EQ(a.F("B.interstitial").requests, 1);
        EXPECT_EQ(a.F("B.rewarded").requests, 1);
        EXPECT_TRUE(m.netB->isInterstitialReady && m.netB->isRewardedReady);
    }
}

TEST(AdMediation, RemoveAdsGuardsEveryLoadAndShowButRewardedVideos) {
    AdWorld a([](AdWorld& w) {
        w.game->RemoveAds = true;
        w.data->PI1 = 1;
        w.data->PR1 = 1;
        w.data->RewardedVideo = true;
        w.data->AppOpen = true;
    });
    a.Ready();
    a.Seconds(21);  // a second banner pass too
    for (const char* kind : {"interstitial", "banner", "bigbanner"})
        EXPECT_EQ(Requests(a, kind), kNever) << kind;
    EXPECT_EQ(a.F("A.appopen").requests, 0);
    EXPECT_EQ(a.F("B.interstitial").requests, 0);
    EXPECT_EQ(Requests(a, "rewarded"), kOnce);
    EXPECT_EQ(a.F("B.rewarded").requests, 1);

    a.mgr->ShowInterstitial(true);
    EXPECT_FALSE(a.overlay().showing);
    EXPECT_EQ(Requests(a, "interstitial"), kNever);  // not even a fresh load
    a.mgr->ShowBanner(true);
    a.mgr->ShowBigBanner(true);
    EXPECT_FALSE(a.mgr->CanShowBanner || a.mgr->CanShowBigBanner);
    EXPECT_FALSE(a.mgr->UltraHigh->bannerAd);
    ApplyFocus(a.w.engine(), false);
    ApplyFocus(a.w.engine(), true);
    a.Frames(2);
    EXPECT_FALSE(a.overlay().showing);

    a.mgr->ShowRewarded();
    EXPECT_TRUE(a.overlay().showing);
    EXPECT_EQ(a.overlay().unit, "A.rewarded.0");
}

// One interstitial request against slots that hold loaded, unloaded and out-of-range sources.
TEST(AdMediation, TheInterstitialWaterfallTakesTheFirstReadySourceAndReloadsTheTiersItPassed) {
    struct Case {
        const char* name;
        std::vector<int32_t> slots;
        std::vector<std::string> empty;  // units that never fill
        bool holdA;
        std::string shown;                          // "" when nothing shows
        std::vector<int64_t> interstitialRequests;  // per tier, after the request
        int64_t bRequests;
    };
    const std::vector<Case> cases = {
        {"all zero, second network ready", {0, 0, 0, 0, 0, 0, 0}, {}, false, "B.interstitial", kOnce, 1},
        {"all zero, second network empty", {0, 0, 0, 0, 0, 0, 0}, {"B.interstitial"}, false, "", kOnce, 1},
        {"simple high, second network, ultra high",
         {3, 0, 1, 0, 0, 0, 0},
         {"A.interstitial.2", "B.interstitial"},
         false,
         "A.interstitial.0",
         {1, 1, 2, 1, 1, 1},
         1},
        {"out-of-range slots are passed over",
         {9, -1, 7, 2, 0, 0, 0},
         {},
         false,
         "A.interstitial.1",
         kOnce,
         1},
        {"a tier in two slots is reloaded twice",
         {4, 4, 0, 0, 0, 0, 0},
         {"A.interstitial.3", "B.interstitial"},
         false,
         "",
         {1, 1, 1, 3, 1, 1},
         1},
        {"before the first network is ready only the second can show",
         {1, 2, 0, 0, 0, 0, 0},
         {},
         true,
         "B.interstitial",
         kNever,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdWorld a([&](AdWorld& w) {
            for (const auto& u : c.empty) w.Set(u, "fill", "0");
            if (c.holdA) w.Set("A", "init", "hold");
            const std::vector<int32_t>& s = c.slots;
            MonetizationData& d = *w.data;
            d.PI1 = s[0], d.PI2 = s[1], d.PI3 = s[2], d.PI4 = s[3], d.PI5 = s[4], d.PI6 = s[5], d.PI7 = s[6];
        });
        if (c.holdA) {
            ASSERT_TRUE(a.Until([&] { return a.mgr->NetBAdsInitialized; }));
            a.Seconds(0.5);
        } else {
            a.Ready();
        }
        a.mgr->ShowInterstitial(true);
        EXPECT_EQ(a.overlay().showing ? a.overlay().unit : "", c.shown);
        EXPECT_EQ(Requests(a, "interstitial"), c.interstitialRequests);
        EXPECT_EQ(a.F("B.interstitial").requests, c.bRequests);
    }
}

TEST(AdMediation, TheRewardedWaterfallFollowsItsOwnSlotsAndItsSwitch) {
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "rewarded videos on" : "rewarded videos off");
        AdWorld a([&](AdWorld& w) {
            w.Set("B.rewarded", "fill", "0");
            w.data->RewardedVideo = on;
            w.data->PI1 = 1;  // the interstitial slots do not steer rewarded videos
            w.data->PR1 = 0, w.data->PR2 = 5;
        });
        a.Ready();
        a.mgr->ShowRewarded();
        EXPECT_EQ(a.overlay().showing ? a.overlay().unit : "", on ? "A.rewarded.4" : "");
        // Switched off or not, rewarded videos were loaded at start-up.
        EXPECT_EQ(Requests(a, "rewarded"), kOnce);
    }
}

// Which tier's banner view is on screen, "" for none.
std::string Visible(AdWorld& a, const char* kind) {
    std::string out;
    for (const AdBannerRect& r : a.ads().banners())
        if (r.visible && r.unit.starts_with(std::string("A.") + kind + "."))
            out += r.unit.substr(r.unit.size() - 1);
    return out;
}

TEST(AdBanners, TheBestLoadedTierIsShownABetterOneTakesOverAndAWorseOneIsOnlyRecorded) {
    AdWorld a([](AdWorld& w) {
        for (int t = 0; t < 6; ++t) w.Set("A.banner." + std::to_string(t), "fill", "0");
        // Tiers 4, 1 and 3 load, in that order.
        for (const auto& [tier, latency] : {std::pair{4, "0.3"}, {1, "0.6"}, {3, "0.9"}}) {
            w.Set("A.banner." + std::to_string(tier), "fill", "1");
            w.Set("A.banner." + std::to_string(tier), "latency", latency);
        }
    });
    ASSERT_TRUE(a.Until([&] { return a.mgr->NetAAdsInitialized; }));
    MonetizationManager& m = *a.mgr;
    a.mgr->ShowBanner(true);
    // Nothing has loaded: the chosen tier is still 0, whose empty view is now the visible one.
    EXPECT_EQ(Visible(a, "banner"), "0");
    ASSERT_TRUE(a.Until([&] { return !m.CurrentBannerPriorities.empty(); }));
    EXPECT_EQ(m.MinNumberBannerList, 4);
    EXPECT_EQ(Visible(a, "banner"), "4");
    ASSERT_TRUE(a.Until([&] { return m.CurrentBannerPriorities.size() == 2; }));
    EXPECT_EQ(m.MinNumberBannerList, 1);
    EXPECT_EQ(Visible(a, "banner"), "1");
    ASSERT_TRUE(a.Until([&] { return m.CurrentBannerPriorities.size() == 3; }));
    EXPECT_EQ(m.CurrentBannerPriorities, (std::vector<int32_t>{4, 1, 3}));
    EXPECT_EQ(m.MinNumberBannerList, 1);
    EXPECT_EQ(Visible(a, "banner"), "1");
    // The same tier loading again (a refresh) changes nothing; a failure of the chosen one leaves it.
    m.BannerPriority(1);
    EXPECT_EQ(m.CurrentBannerPriorities, (std::vector<int32_t>{4, 1, 3}));
    m.OnBannerLoadFail(1);
    EXPECT_EQ(m.CurrentBannerPriorities, (std::vector<int32_t>{4, 3}));
    EXPECT_EQ(m.MinNumberBannerList, 1);
    EXPECT_EQ(Visible(a, "banner"), "1");
    // The next load notice chooses from the list again.
    m.BannerPriority(3);
    EXPECT_EQ(m.MinNumberBannerList, 3);
    EXPECT_EQ(Visible(a, "banner"), "3");
    EXPECT_EQ(a.F("A.banner.3").impressions, 1);
}

TEST(AdBanners, AScreenThatSaysNoHidesTheBannerAndKeepsABetterTierFromAppearingLater) {
    AdWorld a([](AdWorld& w) { w.Set("A.bigbanner.0", "latency", "2"); });
    // Too early: the request is dropped, not remembered.
    a.Frames(1);
    a.mgr->ShowBigBanner(true);
    EXPECT_FALSE(a.mgr->CanShowBigBanner);
    ASSERT_TRUE(a.Until([&] { return a.mgr->MinNumberBigBannerList == 1; }));
    a.mgr->ShowBigBanner(true);
    EXPECT_EQ(Visible(a, "bigbanner"), "1");
    a.mgr->ShowBigBanner(false);
    EXPECT_FALSE(a.mgr->CanShowBigBanner);
    EXPECT_EQ(Visible(a, "bigbanner"), "");
    ASSERT_TRUE(a.Until([&] { return a.mgr->MinNumberBigBannerList == 0; }));
    EXPECT_EQ(Visible(a, "bigbanner"), "");
    // The banner is managed on its own all along.
    a.mgr->ShowBanner(true);
    EXPECT_EQ(Visible(a, "banner"), "0");
    EXPECT_EQ(Visible(a, "bigbanner"), "");
}

TEST(AdBanners, PositionsFollowTheCodesAndAViewIsMadeOnceForTheRun) {
    struct Case {
        int32_t code;
        AdPosition banner, bigBanner;
    };
    for (const Case c :
         {Case{0, AdPosition::TopLeft, AdPosition::TopLeft}, Case{1, AdPosition::Top, AdPosition::TopRight},
          Case{3, AdPosition::BottomLeft, AdPosition::BottomRight},
          Case{4, AdPosition::Bottom, AdPosition::Bottom},
          Case{5, AdPosition::BottomRight, AdPosition::Bottom},
          Case{6, AdPosition::Bottom, AdPosition::Bottom}, Case{7, AdPosition::Bottom, AdPosition::Bottom}}) {
        SCOPED_TRACE(c.code);
        AdWorld a;
        a.mgr->BPos = c.code;
        a.mgr->BBPos = c.code;
        a.Ready();
        const NetAMonetization& tier = *a.mgr->SuperMed;
        EXPECT_EQ(tier.BannerPositionIndex, c.code);
        EXPECT_EQ(tier.BannerAdPositions, c.banner);
        EXPECT_EQ(tier.BigBannerAdPositions, c.bigBanner);
        // A later pass only remembers the new code: the view stays where it is.
        a.mgr->BPos = 2;
        a.Seconds(20);
        EXPECT_EQ(tier.BannerPositionIndex, 2);
        EXPECT_EQ(a.F("A.banner.3").requests, 1);
        for (const AdBannerRect& r : a.ads().banners()) {
            if (r.unit == "A.banner.3") {
                EXPECT_EQ(r.position, c.banner);
            }
        }
    }
}

// A UTC clock that stands still until the test moves it.
class StillClock : public UtcClock {
public:
    explicit StillClock(double& now) : now_(now) {}
    double Now() const override { return now_; }

private:
    double& now_;
};

TEST(AdAppOpen, ShownOnReturnUnderFourHoursOldAndNeverAtFourOrAfter) {
    struct Case {
        double hours;
        bool shown;
    };
    for (const Case c : {Case{3.0, true}, Case{3.999, true}, Case{4.0, false}, Case{5.0, false}}) {
        SCOPED_TRACE(c.hours);
        double now = 36000.0;  // 10:00 UTC on the first day
        AdWorld a([&](AdWorld& w) {
            w.data->AppOpen = true;
            w.ads().SetUtcClock(std::make_unique<StillClock>(now));
        });
        a.Ready();
        ASSERT_TRUE(a.mgr->AppOpen->appopenAd);
        EXPECT_EQ(a.mgr->AppOpen->AppOpenLoadTime, 36000.0);
        now += c.hours * 3600.0;
        ApplyFocus(a.w.engine(), false);
        ApplyFocus(a.w.engine(), true);
        a.Frames(2);
        EXPECT_EQ(a.overlay().showing && a.overlay().kind == "appopen", c.shown);
        if (!c.shown) {
            a.Seconds(2);
            EXPECT_EQ(a.F("A.appopen").requests, 1);  // an expired ad is never replaced
            EXPECT_TRUE(a.mgr->AppOpen->appopenAd);
            continue;
        }
        EXPECT_TRUE(a.mgr->AppOpen->AppOpenShowingAd);
        // A return to the foreground while it is on screen does nothing.
        ApplyFocus(a.w.engine(), false);
        ApplyFocus(a.w.engine(), true);
        a.Frames(2);
        EXPECT_EQ(a.F("A.appopen").impressions, 1);
        EXPECT_EQ(a.F("A.appopen").requests, 1);
        // Dismissed: dropped and loaded again.
        a.ads().CloseOverlay();
        a.Frames(2);
        EXPECT_FALSE(a.mgr->AppOpen->AppOpenShowingAd);
        EXPECT_EQ(a.F("A.appopen").requests, 2);
    }
}

TEST(AdAppOpen, OnlyAReturnToTheForegroundWithTheSwitchOnShowsIt) {
    for (const bool on : {true, false}) {
        AdWorld a([&](AdWorld& w) { w.data->AppOpen = on; });
        a.Ready();
        ApplyFocus(a.w.engine(), false);
        a.Frames(2);
        EXPECT_FALSE(a.overlay().showing);
        ApplyFocus(a.w.engine(), true);
        a.Frames(2);
        EXPECT_EQ(a.overlay().showing, on);
    }
}

TEST(AdShows, EachSourceShowsAgainAfterItsFirstAdClosedAndANotReadySourceIsPassedOver) {
    AdWorld a([](AdWorld& w) {
        MonetizationData& d = *w.data;
        d.PI1 = 0, d.PI2 = 1, d.PI3 = 2;
    });
    a.Ready();
    // Source 0 first; the show uses its ad up and its close asks for the next one.
    a.mgr->ShowInterstitial(true);
    EXPECT_EQ(a.overlay().unit, "B.interstitial");
    EXPECT_FALSE(a.mgr->netB->isInterstitialReady);
    a.ads().CloseOverlay();
    a.Seconds(1);
    EXPECT_EQ(a.F("B.interstitial").requests, 2);
    a.mgr->ShowInterstitial(true);
    EXPECT_EQ(a.overlay().unit, "B.interstitial");
    EXPECT_EQ(a.F("B.interstitial").impressions, 2);
    // Once the second network has nothing more, the first network's slots take over.
    a.Set("B.interstitial", "fill", "0");
    a.ads().CloseOverlay();
    a.Seconds(1);
    EXPECT_FALSE(a.mgr->netB->isInterstitialReady);
    a.mgr->ShowInterstitial(true);
    EXPECT_EQ(a.overlay().unit, "A.interstitial.0");
    a.ads().CloseOverlay();
    // Before the replacement has loaded, ultra high has nothing to show: the next slot shows.
    a.Frames(1);
    EXPECT_FALSE(a.mgr->UltraHigh->InterstitialLoaded);
    a.mgr->ShowInterstitial(true);
    EXPECT_EQ(a.overlay().unit, "A.interstitial.1");
    a.ads().CloseOverlay();
    a.Seconds(1);
    a.mgr->ShowInterstitial(true);
    EXPECT_EQ(a.overlay().unit, "A.interstitial.0");
    EXPECT_EQ(a.F("A.interstitial.0").impressions, 2);
    EXPECT_EQ(a.F("B.interstitial").impressions, 2);
}

// A show refused because another full-screen ad is up: the first network keeps its loaded ad, the
// second (whose network dropped nothing but whose flag the show cleared) loads its next one.
TEST(AdShows, AShowRefusedOverAnotherAdKeepsTheFirstNetworksAdAndReloadsTheSeconds) {
    AdWorld a([](AdWorld& w) {
        w.data->RewardedVideo = true;
        w.data->PI1 = 0, w.data->PR1 = 0;
    });
    a.Ready();
    NetAMonetization& first = *a.mgr->UltraHigh;
    NetBMonetization& second = *a.mgr->netB;
    ASSERT_TRUE(first.InterstitialLoaded);
    ASSERT_TRUE(second.isInterstitialReady);

    second.ShowRewarded();
    ASSERT_EQ(a.overlay().unit, "B.rewarded");
    first.ShowInterstitial();
    EXPECT_EQ(a.overlay().unit, "B.rewarded");
    EXPECT_TRUE(first.InterstitialLoaded) << "the refused show threw the loaded ad away";
    second.ShowInterstitial();
    EXPECT_EQ(a.F("B.interstitial").requests, 1);
    a.Seconds(1);  // the show failure, then the load it asked for
    EXPECT_EQ(a.F("B.interstitial").requests, 2);
    EXPECT_TRUE(second.isInterstitialReady);

    // The skipped rewarded video reloads its placement too; the kept interstitial shows.
    a.ads().CloseOverlay();
    a.Seconds(1);
    EXPECT_EQ(a.F("B.rewarded").requests, 2);
    EXPECT_TRUE(second.isRewardedReady);
    first.ShowInterstitial();
    EXPECT_EQ(a.overlay().unit, "A.interstitial.0");
    EXPECT_FALSE(first.InterstitialLoaded);
    EXPECT_EQ(a.F("A.interstitial.0").requests, 1);
}

TEST(AdShows, ARewardedVideoPaysOutAndReloadsThenShowsAgain) {
    AdWorld a([](AdWorld& w) {
        w.data->RewardedVideo = true;
        w.data->PR1 = 3;
        w.Set("A.rewarded.2", "length", "2");
    });
    a.Ready();
    a.mgr->ShowRewarded();
    EXPECT_EQ(a.overlay().unit, "A.rewarded.2");
    ASSERT_TRUE(a.Until([&] { return !a.overlay().showing; }, 3));
    a.Seconds(1);
    EXPECT_TRUE(a.mgr->SimpleHigh->RewardedLoaded);
    EXPECT_EQ(a.F("A.rewarded.2").requests, 2);
    a.mgr->ShowRewarded();
    EXPECT_EQ(a.overlay().unit, "A.rewarded.2");
    EXPECT_FALSE(a.w.LoggedContaining("error:"));
}

// The reward hook is empty; with no MainGameManager in the world, reaching it leaves an error
// line naming the handler, which tells when (and that) the notice was acted on.
TEST(AdNotices, ClosedAndRewardNoticesFromTheNetworkThreadAreActedOnInTheNextFrame) {
    AdWorld a([](AdWorld& w) {
        w.withGameManager = false;
        w.data->RewardedVideo = true;
        w.data->PR1 = 1, w.data->PR2 = 0;
        w.Set("A.rewarded.0", "length", "1");
        w.Set("B.rewarded", "length", "1");
    });
    a.Ready();
    // The slot was filled and emptied by earlier worlds or never: either way the line names it.
    auto reached = [&](const std::string& handler) {
        int n = 0;
        for (const auto& line : a.w.log())
            if (line.find("MainGameManager.instance") != std::string::npos &&
                line.find("(" + handler + ")") != std::string::npos)
                ++n;
        return n;
    };
    const std::string rewardA = "NetAMonetization.HandleUserEarnedReward";
    const std::string rewardB = "NetBMonetization.OnNetBShowComplete";

    a.mgr->ShowRewarded();
    ASSERT_TRUE(a.Until([&] { return !a.overlay().showing; }, 2));  // it ran its length in this frame
    EXPECT_EQ(reached(rewardA), 0);
    EXPECT_EQ(a.F("A.rewarded.0").requests, 1);
    a.Frames(1);
    EXPECT_EQ(reached(rewardA), 1);
    EXPECT_EQ(a.F("A.rewarded.0").requests, 2);  // the close reloaded it, in the same frame

    // Closed by the button before its end: no reward from either network; the second pays for a
    // video watched to its end.
    a.Seconds(0.5);
    a.mgr->ShowRewarded();
    ASSERT_EQ(a.overlay().unit, "A.rewarded.0");
    a.ads().CloseOverlay();
    a.Frames(1);
    EXPECT_EQ(reached(rewardA), 1);
    EXPECT_EQ(a.F("A.rewarded.0").requests, 3);
    a.data->PR1 = 0;
    a.mgr->ShowRewarded();
    ASSERT_EQ(a.overlay().unit, "B.rewarded");
    a.ads().CloseOverlay();
    a.Frames(1);
    EXPECT_EQ(reached(rewardB), 0);
    a.mgr->netB->LoadRewarded();
    ASSERT_TRUE(a.Until([&] { return a.mgr->netB->IsRewardedLoaded(); }, 5));
    a.mgr->ShowRewarded();
    ASSERT_EQ(a.overlay().unit, "B.rewarded");
    ASSERT_TRUE(a.Until([&] { return !a.overlay().showing; }, 3));
    EXPECT_EQ(reached(rewardB), 0);
    a.Frames(1);
    EXPECT_EQ(reached(rewardB), 1);
}

TEST(AdShows, AFullScreenAdPausesGameAudioAndLeavesTheGamesOwnPauseAlone) {
    AdWorld a([](AdWorld& w) { w.data->PI1 = 1; });
    a.Ready();
    Audio& audio = a.w->audio();
    a.mgr->ShowInterstitial(true);
    ASSERT_TRUE(a.overlay().showing);
    EXPECT_TRUE(audio.silent());
    EXPECT_FALSE(audio.paused());
    audio.SetPaused(true);  // the level freezes behind its panel meanwhile
    ASSERT_TRUE(a.Until([&] { return !a.overlay().showing; }, 6));
    EXPECT_FALSE(audio.adPaused());
    EXPECT_TRUE(audio.paused());
    audio.SetPaused(false);
    EXPECT_FALSE(audio.silent());
}

TEST(AdShows, ANetworkThatNeverStartsChangesNothingThePlayerSees) {
    AdWorld a([](AdWorld& w) {
        w.Set("A", "init", "fail");
        w.Set("B", "init", "hold");
        w.data->PI1 = 1, w.data->PI2 = 0;
    });
    a.Seconds(2);
    // The first network reported (a failure, which the manager does not look at) and every load
    // it was asked for failed; the second never reported.
    EXPECT_TRUE(a.mgr->NetAAdsInitialized);
    EXPECT_FALSE(a.mgr->NetBAdsInitialized);
    EXPECT_EQ(a.F("A.interstitial.0").failures, 1);
    a.mgr->ShowInterstitial(true);
    a.mgr->ShowBanner(true);
    a.Frames(2);
    EXPECT_FALSE(a.overlay().showing);
    for (const AdBannerRect& r : a.ads().banners()) EXPECT_FALSE(r.loaded);
    EXPECT_FALSE(a.w.LoggedContaining("error:"));
}

}  // namespace
}  // namespace dh

namespace dh {
namespace {

// The second network's notices by placement id: exact, case-sensitive, the interstitial first.
TEST(AdSecondNetwork, LoadNoticesSetTheFlagOfTheirPlacementOnly) {
    struct Case {
        const char* interstitial;
        const char* rewarded;
        const char* loaded;
        bool interstitialReady, rewardedReady;
    };
    for (const Case c : {Case{"int", "rew", "int", true, false}, Case{"int", "rew", "rew", false, true},
                         Case{"int", "rew", "Int", false, false}, Case{"int", "rew", "other", false, false},
                         Case{"same", "same", "same", true, false}}) {
        SCOPED_TRACE(c.loaded);
        NetBMonetization b;
        b.InterstitialPlacementId = c.interstitial;
        b.RewardedPlacementId = c.rewarded;
        b.OnNetBAdLoaded(c.loaded);
        EXPECT_EQ(b.IsInterstitialLoaded(), c.interstitialReady);
        EXPECT_EQ(b.IsRewardedLoaded(), c.rewardedReady);
        b.OnNetBFailedToLoad(c.loaded, 3, "no fill");
        EXPECT_FALSE(b.IsInterstitialLoaded() || b.IsRewardedLoaded());
    }
}

// The networks in wall-clock time, as in the window: their threads answer while the game's frames
// run, not inside a frame's wait. Every flow of the manager once; the thread-sanitizer build of
// this test is what would see a notice touching game state off the main thread.
TEST(AdThreads, WithTheNetworksAnsweringInWallClockTimeEveryFlowStillReachesTheGameOnItsThread) {
    AdWorld a([](AdWorld& w) {
        w.ads().SetRealTime(true);
        for (const char* net : {"A", "B"}) w.Set(net, "latency", "0.002");
        for (const char* unit : {"A.interstitial.0", "A.rewarded.0", "A.banner.1", "A.bigbanner.2",
                                 "A.appopen", "B.interstitial", "B.rewarded"})
            w.Set(unit, "latency", "0.002");
        MonetizationData& d = *w.data;
        d.PI1 = 0, d.PI2 = 1;
        d.PR1 = 1;
        d.RewardedVideo = d.AppOpen = true;
    });
    MonetizationManager& m = *a.mgr;
    // Frames as fast as they come; each waits a little so the networks get a word in.
    auto until = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 5000 && !done(); ++i) {
            a.Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    };
    ASSERT_TRUE(until([&] {
        return m.NetBAdsInitialized && m.netB->isInterstitialReady && m.UltraHigh->InterstitialLoaded &&
               m.UltraHigh->RewardedLoaded && m.AppOpen->appopenAd && m.MinNumberBannerList == 1 &&
               m.MinNumberBigBannerList == 2;
    }));
    m.ShowInterstitial(true);
    EXPECT_EQ(a.overlay().unit, "B.interstitial");
    a.ads().CloseOverlay();
    m.ShowInterstitial(true);
    EXPECT_EQ(a.overlay().unit, "A.interstitial.0");
    a.ads().CloseOverlay();
    EXPECT_TRUE(until([&] { return m.UltraHigh->InterstitialLoaded; }));
    m.ShowRewarded();
    EXPECT_EQ(a.overlay().unit, "A.rewarded.0");
    EXPECT_TRUE(until([&] { return !a.overlay().showing; }));  // runs its length, pays out
    EXPECT_TRUE(until([&] { return m.UltraHigh->RewardedLoaded; }));
    ApplyFocus(a.w.engine(), false);
    ApplyFocus(a.w.engine(), true);
    EXPECT_TRUE(until([&] { return m.AppOpen->AppOpenShowingAd; }));
    a.ads().CloseOverlay();
    EXPECT_TRUE(until([&] { return !m.AppOpen->AppOpenShowingAd && m.AppOpen->appopenAd; }));
    EXPECT_FALSE(a.w.LoggedContaining("error:"));
}

}  // namespace
}  // namespace dh
