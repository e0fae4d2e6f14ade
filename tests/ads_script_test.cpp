// The ad commands of the script driver, in process and through the real binary (whose engine log
// replays byte for byte with the stand-ins' worker threads at work).

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ads_fixture.h"
#include "app/options.h"
#include "app/script.h"
#include "app/script_parse.h"

namespace dh {
namespace {

using test::AdWorld;

// The code starts at -1, so a run that never finished cannot be mistaken for a pass (0) or a
// failed expectation (1).
struct Ran {
    int code = -1;
    std::string out;
};

// Runs script text against the given world in process and collects the driver's output lines. The
// name "t.script" is what its messages quote as the file. The world keeps its state afterwards, so
// the caller can still inspect it.
Ran RunScript(AdWorld& a, const std::string& text) {
    Ran r;
    Options options;
    script::Driver d(a.w.engine(), options, script::ParseScript(text, "t.script"),
                     [&](const std::string& line) { r.out += line + "\n"; });
    r.code = d.Run();
    return r;
}

TEST(AdScript, TheAdCommandsDriveTheStandInsAndTheExpectationsReadThem) {
    AdWorld a([](AdWorld& w) {
        w.data->PI1 = 1, w.data->PI2 = 2;
        w.data->AppOpen = true;
    });
    // Closing an interstitial triggers a reload, which takes requests from 1 to 2. Fill 0 and
    // latency 1 are then set before the next show, so the reload after it is still pending at 0.5
    // seconds and has failed at 1.1. The first return of focus shows the app open ad. The second,
    // after the short wait and clock advance, shows none, although the unit has been requested
    // twice.
    const Ran r = RunScript(a, R"(
until field Ads MonetizationManager.NetAAdsInitialized true within 2
wait 0.5
expect ads A.interstitial.0 requests 1
expect ads A.interstitial.0 fills 1
expect ads A.interstitial.0 failures 0
expect field Ads MonetizationManager.UltraHigh.InterstitialLoaded true
expect field Ads MonetizationManager.MData.PI1 1
expect no ad showing
invoke Ads MonetizationManager.ShowInterstitial true
frames 1
expect ad showing interstitial
expect ads A.interstitial.0 impressions 1
expect field Ads MonetizationManager.UltraHigh.InterstitialLoaded false
ad close
expect no ad showing
frames 1
expect ads A.interstitial.0 requests 2
wait 0.5
expect ads A.interstitial.0 fills 2
ads set A.interstitial.0 fill 0
ads set A.interstitial.0 latency 1
invoke Ads MonetizationManager.ShowInterstitial true
frames 1
ad close
wait 0.5
expect ads A.interstitial.0 failures 0
wait 0.6
expect ads A.interstitial.0 failures 1
expect field Ads MonetizationManager.UltraHigh.InterstitialLoaded false
focus lost
focus gained
frames 2
expect ad showing appopen
ad close
wait 0.5
clock advance 5
focus lost
focus gained
frames 2
expect no ad showing
expect ads A.appopen requests 2
)");
    EXPECT_EQ(r.code, 0) << r.out;
}

TEST(AdScript, FailedAdExpectationsSayWhatWasFound) {
    struct Case {
        std::string script, line;
    };
    const std::vector<Case> cases = {
        {"expect ad showing rewarded\n", "t.script:1: expected rewarded ad showing, found no ad showing"},
        {"expect ads A.banner.2 requests 3\n", "t.script:1: expected A.banner.2 requests 3, found 0"},
        {"ad close\n", "t.script:1: expected a full-screen ad on show to close, found none on show"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        AdWorld a;
        const Ran r = RunScript(a, c.script);
        // A failed expectation ends the run with exit code 1, and the reason goes to the collected
        // output.
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
    }
}

// A content folder with the shipped configuration, the ad objects in the persistent scene and an
// empty start scene.
std::string AdContent() {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(dh::test::AdTempDir()) / "ad_content";
    // Leftovers from an earlier run must go first, since the copies below do not ask to overwrite
    // and would fail on files that exist.
    fs::remove_all(dir);
    fs::create_directories(dir / "scenes" / "templates");
    fs::copy(fs::path(DH_CONTENT_DIR) / "config", dir / "config", fs::copy_options::recursive);
    fs::copy_file(fs::path(DH_CONTENT_DIR) / "scenes" / "templates" / "Monetization.json",
                  dir / "scenes" / "templates" / "Monetization.json");
    // The stream is a temporary that closes at the end of the statement, so the scene is fully
    // written before the binary starts.
    std::ofstream(dir / "scenes" / "Persistent.json") << R"({"objects": [{"template": "Monetization"}]})";
    std::ofstream(dir / "scenes" / "Start.json") << R"({"objects": [{"name": "Nothing"}]})";
    return dir.string();
}

// Reads in binary mode so that the comparison covers the exact bytes. A file that cannot be opened
// gives an empty string, which the searches for summary lines would then reject.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Two runs with seed 3 must give identical logs and a run with seed 4 a different one. The second
// half matters as much: a log that ignored the seed would pass the first comparison too.
TEST(AdScript, TheBinaryReplaysItsAdTrafficByteForByte) {
    const std::string content = AdContent();
    const std::string script = test::WriteTempFile("ad_traffic.script", R"(
until field @MonetizationManager MonetizationManager.NetBAdsInitialized true within 3
wait 2
invoke @MonetizationManager MonetizationManager.ShowInterstitial true
wait 6
invoke @MonetizationManager MonetizationManager.ShowInterstitial true
frames 30
focus lost
focus gained
wait 30
invoke @MonetizationManager MonetizationManager.ShowRewarded
wait 20
)");
    // Returns the shell's status, which is 0 when the binary succeeds. The paths are put into the
    // command unquoted, so they must not contain spaces. Each run needs its own log name, because
    // the logs are compared afterwards.
    auto run = [&](const std::string& log, int seed) {
        const std::string cmd = std::string(DH_BINARY) + " --content " + content +
                                " --scene Start --script " + script + " --seed " + std::to_string(seed) +
                                " --log " + log + " 2>/dev/null";
        return std::system(cmd.c_str());
    };
    const std::string dir = dh::test::AdTempDir();
    ASSERT_EQ(run(dir + "/ads1.log", 3), 0);
    ASSERT_EQ(run(dir + "/ads2.log", 3), 0);
    ASSERT_EQ(run(dir + "/ads3.log", 4), 0);
    const std::string first = Slurp(dir + "/ads1.log");
    EXPECT_EQ(Slurp(dir + "/ads2.log"), first);
    // The exit summary is in the log, and another seed fills otherwise.
    EXPECT_NE(first.find("ads: A.interstitial.0 requests "), std::string::npos) << first;
    // The space after the 1 keeps counts such as 10 from matching, so exactly one rewarded request
    // is accepted for network B.
    EXPECT_NE(first.find("ads: B.rewarded requests 1 "), std::string::npos) << first;
    EXPECT_NE(Slurp(dir + "/ads3.log"), first);
    EXPECT_EQ(first.find("error:"), std::string::npos) << first;
}

}  // namespace
}  // namespace dh
