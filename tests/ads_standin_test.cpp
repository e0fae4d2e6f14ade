// The stand-in networks on their own: worker threads and the frame clock, settings and their
// refusals, figures, determinism, wall-clock mode and the remote settings service.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ads_fixture.h"
#include "engine/sim/sim_worker.h"

namespace dh {
namespace {

using test::UnitId;
using test::World;
using test::WriteTempFile;

// A world whose stand-ins run the test's settings, the first network initialised (it serves no
// load before).
void UseTestUnits(World& w) {
    w->ads().LoadSettingsFile(WriteTempFile("standin_units.json", test::TestAdsJson()));
    // Initialisation is answered only after its latency, so the frames run below must come before
    // a caller loads an ad. The status itself is ignored here.
    w->ads().netA().Initialize([](const NetAInitStatus&) {});
    w.Seconds(0.2);
}

// Follows one load notice through two hops. The network's thread calls the OnAdLoaded handler, the
// handler posts to the main thread queue, and the queue runs the post on the game's thread within
// the same frame. The frame number is compared exactly, so a notice that is early or late by one
// frame fails the test.
TEST(AdStandIns, NoticesRunOnTheNetworkThreadAtTheirFrameAndReachTheGameThroughTheQueue) {
    World w;
    UseTestUnits(w);
    AdServices& ads = w->ads();
    ads.Set("A.interstitial.0", "latency", "0.5");
    const auto mainThread = std::this_thread::get_id();
    // Atomic because the handler writes it on the network's thread while the test reads it here.
    // ranAtFrame needs no such care: it is touched only inside the queued post, which runs on the
    // main thread.
    std::atomic<bool> heardOnWorker{false};
    std::vector<uint64_t> ranAtFrame;

    auto ad = ads.netA().CreateInterstitial(UnitId("A.interstitial.0"));
    ad->OnAdLoaded([&] {
        heardOnWorker = std::this_thread::get_id() != mainThread;
        ads.mainThread().Post("test.loaded", [&] {
            EXPECT_EQ(std::this_thread::get_id(), mainThread);
            ranAtFrame.push_back(w->time().frameCount);
        });
    });
    // Taken before the load, since the latency counts from the frame in which the ad was asked
    // for.
    const uint64_t asked = w->time().frameCount;
    ad->LoadAd(AdRequest{});
    // Due 0.5 s after the frame it was asked in: 30 frames of 1/60 s later.
    w.Frames(29);
    // 29 frames are about 0.483 s, just short of the 0.5 s latency, so neither the notice nor the
    // fill figure may show yet.
    EXPECT_TRUE(ranAtFrame.empty());
    EXPECT_EQ(ads.Figures("A.interstitial.0").fills, 0);
    w.Frames(1);
    EXPECT_TRUE(heardOnWorker);
    EXPECT_EQ(ranAtFrame, (std::vector<uint64_t>{asked + 30}));
    // The post was drained in the frame that brought it, so nothing is left for a later one.
    EXPECT_EQ(ads.mainThread().pending(), 0u);
}

// Jobs run in order of their due time, and jobs due at the same time run in the order they were
// added. The jobs are added out of order, so a worker that kept plain insertion order would give 3
// first.
TEST(AdStandIns, AWorkerRunsEverythingDueByTheTickInOrderAndNothingLater) {
    sim::SimWorker worker;
    std::vector<int> ran;  // written on the worker, read after Tick returns
    worker.After(0.3, [&] { ran.push_back(3); });
    worker.After(0.1, [&] { ran.push_back(1); });
    // The job added from inside counts its delay from the tick's time of 0.3 and not from this
    // job's own 0.1. It therefore ties with the job that pushes 3 and, being added later, runs
    // after it.
    worker.After(0.1, [&] {
        ran.push_back(2);
        worker.After(0.0, [&] { ran.push_back(22); });  // due at the tick's time: still this tick, last
    });
    worker.After(1.0, [&] { ran.push_back(9); });
    worker.Tick(0.05);
    EXPECT_TRUE(ran.empty());
    worker.Tick(0.3);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 22}));
    EXPECT_EQ(worker.pending(), 1u);
    // Stop discards what is not yet due: the job set for 1.0 leaves the count without waiting for
    // its time.
    worker.Stop();
    EXPECT_EQ(worker.pending(), 0u);
}

TEST(AdStandIns, FiguresCountRequestsFillsFailuresAndImpressionsAndTheSummaryListsThem) {
    World w;
    UseTestUnits(w);
    AdServices& ads = w->ads();
    // A fill of 0 makes the load on this unit fail, which gives the test one unit that fills and
    // one that does not.
    ads.Set("A.interstitial.1", "fill", "0");
    auto a = ads.netA().CreateInterstitial(UnitId("A.interstitial.0"));
    auto b = ads.netA().CreateInterstitial(UnitId("A.interstitial.1"));
    // An identifier that belongs to no unit still gets an ad object. Its load fails and is counted
    // under a made-up name, the network's letter, a question mark and the identifier.
    auto unknown = ads.netA().CreateInterstitial("pub-9/unknown");
    a->LoadAd({});
    b->LoadAd({});
    unknown->LoadAd({});
    w.Seconds(0.5);
    a->Show();
    a->Show();  // one object shows once
    EXPECT_TRUE(ads.overlay().showing);
    EXPECT_EQ(ads.overlay().unit, "A.interstitial.0");

    // Two calls to Show count as a single impression, so the four figures are 1, 1, 0 and 1.
    const AdUnitFigures fa = ads.Figures("A.interstitial.0");
    EXPECT_EQ((std::vector<int64_t>{fa.requests, fa.fills, fa.failures, fa.impressions}),
              (std::vector<int64_t>{1, 1, 0, 1}));
    const AdUnitFigures fb = ads.Figures("A.interstitial.1");
    EXPECT_EQ((std::vector<int64_t>{fb.requests, fb.fills, fb.failures}), (std::vector<int64_t>{1, 0, 1}));
    EXPECT_EQ(ads.Figures("A?pub-9/unknown").failures, 1);
    // Asking for a unit name the settings lack throws, unlike loading an unknown identifier. Other
    // tests here use this to find out whether a unit exists.
    EXPECT_THROW(ads.Figures("A.interstitial.9"), AdSettingsError);

    ads.WriteSummary();
    ads.WriteSummary();  // once
    EXPECT_EQ(w.CountLogged("ads: A.interstitial.0 requests 1 fills 1 failures 0 impressions 1"), 1);
    EXPECT_TRUE(w.Logged("ads: A.interstitial.1 requests 1 fills 0 failures 1 impressions 0"));
    EXPECT_TRUE(w.Logged("ads: A?pub-9/unknown requests 1 fills 0 failures 1 impressions 0"));
    EXPECT_FALSE(w.LoggedContaining("ads: A.banner.0"));  // units without traffic stay out
}

// The outcomes of 40 requests on a half-filling unit.
std::string Outcomes(uint64_t seed) {
    // A new World for each call keeps earlier requests from influencing the draws, so two calls
    // with one seed start alike.
    World w;
    UseTestUnits(w);
    w->ads().SetSeed(seed);
    w->ads().Set("A.rewarded.2", "fill", "0.5");
    std::string out;
    // Keeps the ad objects alive until their answers have arrived, as each one would otherwise go
    // at the end of its loop pass.
    std::vector<std::shared_ptr<NetARewardedAd>> keep;
    for (int i = 0; i < 40; ++i) {
        auto ad = w->ads().netA().CreateRewarded(UnitId("A.rewarded.2"));
        MainThreadQueue& q = w->ads().mainThread();
        // The notice comes on the network's thread, so the text is appended through the queue and
        // out is touched by the main thread alone. A result such as "F0n1" means request 0 filled
        // and then request 1 failed; the order of the parts is the order of arrival.
        ad->OnAdLoaded([&q, i, &out] { q.Post("", [&out, i] { out += "F" + std::to_string(i); }); });
        ad->OnAdFailedToLoad(
            [&q, i, &out](const AdError&) { q.Post("", [&out, i] { out += "n" + std::to_string(i); }); });
        ad->LoadAd({});
        keep.push_back(ad);
        w.Frames(1);
    }
    // The last requests are still waiting for their latency when the loop ends, and this gives
    // them time to answer.
    w.Seconds(0.5);
    return out;
}

TEST(AdStandIns, OutcomesAndTheirFramesFollowTheSeedAlone) {
    const std::string first = Outcomes(7);
    EXPECT_EQ(Outcomes(7), first);
    EXPECT_NE(Outcomes(8), first);
    // Both letters must occur, otherwise a unit that ignored its fill of 0.5 could still pass the
    // comparison of equal seeds.
    EXPECT_NE(first.find('F'), std::string::npos);
    EXPECT_NE(first.find('n'), std::string::npos);
}

TEST(AdStandIns, BadSettingsAreRefusedWithFilePointerAndReasonAndChangeNothing) {
    // The settings text and the start of the message it must cause, without the file path that
    // comes before it.
    struct Case {
        std::string json, line;
    };
    const std::vector<Case> cases = {
        {R"({"units": {"A.banner.9": {"id": "x"}}})",
         "/units/A.banner.9: no ad unit is named \"A.banner.9\""},
        {R"({"units": {"A.banner.1": {"id": "x", "fill": 2}}})",
         "/units/A.banner.1/fill: expected a number from 0 to 1"},
        {R"({"units": {"A.banner.1": {"fill": 1}}})",
         "/units/A.banner.1: a unit needs its identifier (\"id\")"},
        {R"({"units": {"A.banner.1": {"id": "x"}, "A.banner.2": {"id": "x"}}})",
         "/units/A.banner.2/id: the identifier of A.banner.1 again"},
        {R"({"networks": {"A": {"init": "later"}}})",
         "/networks/A/init: expected \"ok\", \"fail\" or \"hold\""},
        {R"({"unit": {}})", "/unit: unknown key \"unit\""},
        {R"({"units": )", "line 1, column 11"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // Each case gets its own World with good settings loaded first, so the check after the
        // refusal has something to lose.
        World w;
        UseTestUnits(w);
        const std::string path = WriteTempFile("bad_ads.json", c.json);
        try {
            w->ads().LoadSettingsFile(path);
            ADD_FAILURE() << "accepted";
        } catch (const AdSettingsError& e) {
            // Searching backwards from position 0 matches only at the start, so this is a prefix
            // test and the message may go on with more detail. For the broken JSON, column 11 is
            // the position just past its 10 characters.
            EXPECT_EQ(std::string(e.what()).rfind(path + ": " + c.line, 0), 0u) << e.what();
        }
        EXPECT_NO_THROW(w->ads().Figures("A.interstitial.3"));  // the earlier settings stand
    }
    // This World keeps the built-in settings, because the test's own units are not loaded into it.
    World w;
    EXPECT_THROW(w->ads().Set("A.banner.0", "fill", "0.5"), AdSettingsError);  // not a unit of the built-ins
    EXPECT_THROW(w->ads().Set("A.test.banner", "fill", "1.5"), AdSettingsError);
    EXPECT_THROW(w->ads().Set("A", "init", "maybe"), AdSettingsError);
    EXPECT_NO_THROW(w->ads().Set("B", "init", "hold"));
}

TEST(AdStandIns, TheShippedSettingsLoadAndNameTheManagersUnits) {
    World w;
    w->SetContentDir(DH_CONTENT_DIR);
    AdServices& ads = w->ads();
    // Problems with the content folder's settings would show in the log, so the log is searched as
    // well as the units.
    EXPECT_FALSE(w.LoggedContaining("error:"));
    for (const char* unit : {"A.interstitial.0", "A.bigbanner.5", "A.appopen", "B.rewarded", "A.test.banner"})
        EXPECT_NO_THROW(ads.Figures(unit)) << unit;
}

TEST(AdStandIns, InWallClockModeTheNetworkAnswersWithoutAFrame) {
    World w;
    AdServices& ads = w->ads();
    ads.LoadSettingsFile(WriteTempFile("wall_units.json", test::TestAdsJson()));
    // Set before Initialize, so that the network's first answer already runs by the wall clock.
    ads.SetRealTime(true);
    ads.Set("A", "latency", "0");
    ads.Set("A.banner.0", "latency", "0");
    std::atomic<bool> ready{false}, loaded{false};
    ads.netA().Initialize([&](const NetAInitStatus& s) { ready = s.ready; });
    // No frame runs: only the network's own thread can deliver these.
    auto waitFor = [](std::atomic<bool>& flag) {
        // Polls for up to 1000 times 10 ms, about 10 seconds, and stops as soon as the flag is
        // set, so a slow machine has room while a normal run stays short.
        for (int i = 0; i < 1000 && !flag; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return flag.load();
    };
    // Stops the test on failure, since a network that is not ready would serve no load and the
    // second wait would be pointless.
    ASSERT_TRUE(waitFor(ready));
    auto view = ads.netA().CreateBannerView(UnitId("A.banner.0"), {320, 50}, AdPosition::Bottom);
    // Sets the flag straight from the network's thread. A post to the main thread queue would wait
    // for a frame, and none runs here.
    view->OnAdLoaded([&] { loaded = true; });
    view->LoadAd({});
    EXPECT_TRUE(waitFor(loaded));
}

TEST(AdStandIns, RemoteFetchAnswersItsSubscribersWithTheAppValues) {
    // A content folder of the test's own, with only the remote settings in it.
    const std::string content = dh::test::AdTempDir() + "/remote_content";
    std::filesystem::create_directories(content + "/config");
    WriteTempFile("remote_content/config/remote.json",
                  R"({"latency": 0.2, "app": {"ads_enabled": true, "n": 3}})");
    // The setting for the fetch, the number of notices expected and the value then read. A failed
    // fetch still notifies its subscriber but leaves the value at the caller's default; a held one
    // does neither.
    struct Case {
        const char* fetch;
        int heard;
        bool value;
    };
    for (const Case c : {Case{"ok", 1, true}, Case{"fail", 1, false}, Case{"hold", 0, false}}) {
        SCOPED_TRACE(c.fetch);
        World w;
        w->SetContentDir(content);
        AdServices& ads = w->ads();
        ads.Set("remote", "fetch", c.fetch);
        RemoteSettingsService& r = ads.remote();
        int heard = 0, dropped = 0;
        r.SubscribeFetchCompleted([&](const RemoteConfigResponse&) { ++heard; });
        const int gone = r.SubscribeFetchCompleted([&](const RemoteConfigResponse&) { ++dropped; });
        // Removed before the fetch starts, so its counter must stay at 0 while the other
        // subscriber is still told.
        r.UnsubscribeFetchCompleted(gone);
        EXPECT_FALSE(r.GetBool("ads_enabled", false));  // nothing fetched yet
        r.FetchConfigs({}, {});
        // The file sets a latency of 0.2 s: at 0.1 s nothing may have been heard, and at 0.3 s the
        // answer is due.
        w.Seconds(0.1);
        EXPECT_EQ(heard, 0);
        w.Seconds(0.2);
        EXPECT_EQ(heard, c.heard);
        EXPECT_EQ(dropped, 0);
        EXPECT_EQ(r.GetBool("ads_enabled", false), c.value);
        EXPECT_TRUE(r.GetBool("n", true));  // not a boolean: the default
    }
}

}  // namespace
}  // namespace dh
