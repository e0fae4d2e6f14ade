// The window as a player sees it: the game is run with a display (a virtual one in CI), its
// screenshots are read back and checked for what the fixture scenes put where.

#include <gtest/gtest.h>
#include <stb_image.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    bool loaded() const { return width > 0; }
    // Colour at (x, y), counted from the top-left corner as the window shows it.
    std::array<int, 3> at(int x, int y) const {
        const std::size_t i =
            (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
    double luminance(int x, int y) const {
        const auto c = at(x, y);
        return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
    }
    // Mean luminance of a w x h box at x0, y0.
    double mean(int x0, int y0, int w, int h) const {
        double sum = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) sum += luminance(x, y);
        return sum / (static_cast<double>(w) * h);
    }
    // Standard deviation of the luminance over the whole picture: 0 for a blank one.
    double spread() const {
        double sum = 0, sq = 0;
        const double n = static_cast<double>(width) * height;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const double l = luminance(x, y);
                sum += l;
                sq += l * l;
            }
        const double mean = sum / n;
        return std::sqrt(std::max(0.0, sq / n - mean * mean));
    }
};

Picture Load(const fs::path& path) {
    Picture p;
    int n = 0;
    unsigned char* data = stbi_load(path.c_str(), &p.width, &p.height, &n, 3);
    if (!data) return Picture{};
    p.rgb.assign(data, data + static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 3);
    stbi_image_free(data);
    return p;
}

std::string Lines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

double MeanDifference(const Picture& a, const Picture& b) {
    if (a.rgb.size() != b.rgb.size()) return 255.0;
    double sum = 0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i) sum += std::abs(int(a.rgb[i]) - int(b.rgb[i]));
    return sum / static_cast<double>(a.rgb.size());
}

// The share of pixels of which some channel differs by more than `by` between the two pictures: what
// moved, not the film grain or a flicker.
double ChangedShare(const Picture& a, const Picture& b, int by) {
    if (a.rgb.size() != b.rgb.size() || a.rgb.empty()) return 1.0;
    std::size_t changed = 0;
    for (std::size_t i = 0; i < a.rgb.size(); i += 3)
        for (std::size_t c = 0; c < 3; ++c)
            if (std::abs(int(a.rgb[i + c]) - int(b.rgb[i + c])) > by) {
                ++changed;
                break;
            }
    return static_cast<double>(changed) / static_cast<double>(a.rgb.size() / 3);
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/duskhouse-window-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        if (!HasFailure()) fs::remove_all(dir_, ec);
    }

    // Runs the game with `args` (after the fixture content and a private preference store);
    // returns the exit status and keeps its output in `output`.
    int Run(const std::string& args) { return RunIn(std::string(DH_TEST_DATA) + "/window", args); }
    // The same with the game's own content (its menus and its ads).
    int RunGame(const std::string& args) { return RunIn(DH_CONTENT_DIR, args); }
    int RunIn(const std::string& content, const std::string& args) {
        const fs::path log = dir_ / "run.log";
        const std::string cmd = std::string(DH_BINARY) + " --content " + content + " --prefs " +
                                (dir_ / "prefs.db").string() + " " + args + " > " + log.string() + " 2>&1";
        const int raw = std::system(cmd.c_str());
        std::ifstream in(log);
        std::stringstream ss;
        ss << in.rdbuf();
        output = ss.str();
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }

    fs::path Path(const std::string& name) const { return dir_ / name; }
    std::string Script(const std::string& name, const std::string& text) const {
        const fs::path p = dir_ / name;
        std::ofstream(p) << text;
        return p.string();
    }

    fs::path dir_;
    std::string output;
};

TEST_F(WindowTest, FirstFrameShowsTheSceneThroughTheMainCamera) {
    ASSERT_EQ(Run("--scene WindowLit --screenshot " + Path("lit.png").string()), 0) << output;
    const Picture p = Load(Path("lit.png"));
    ASSERT_TRUE(p.loaded());
    EXPECT_EQ(p.width, 1280);
    EXPECT_EQ(p.height, 720);
    EXPECT_GT(p.spread(), 8.0) << "the picture is blank";
    // The glowing red box stands straight ahead of the camera, the green one two metres above it:
    // the picture is neither mirrored nor upside down.
    const auto centre = p.at(640, 360);
    EXPECT_GT(centre[0], 150);
    EXPECT_LT(centre[1], 80);
    const auto above = p.at(640, 110);
    EXPECT_GT(above[1], 150) << "green box not above the centre (" << above[0] << "," << above[1] << ","
                             << above[2] << ")";
    EXPECT_LT(above[0], 80);
    const auto below = p.at(640, 610);
    EXPECT_LT(below[1], 150) << "green where the floor should be";
    // The title text is drawn at the lower left of the canvas.
    double brightest = 0;
    for (int y = 610; y < 670; ++y)
        for (int x = 24; x < 300; ++x) brightest = std::max(brightest, p.luminance(x, y));
    EXPECT_GT(brightest, 200.0) << "no text where the title is";
}

TEST_F(WindowTest, MenuSceneDrawsItsWidgetsAndDiffersFromTheLitScene) {
    ASSERT_EQ(Run("--scene WindowMenu --screenshot " + Path("menu.png").string()), 0) << output;
    ASSERT_EQ(Run("--scene WindowLit --screenshot " + Path("lit.png").string()), 0) << output;
    const Picture menu = Load(Path("menu.png")), lit = Load(Path("lit.png"));
    ASSERT_TRUE(menu.loaded());
    ASSERT_TRUE(lit.loaded());
    EXPECT_GT(menu.spread(), 4.0) << "the menu is blank";
    // The full-screen panel colour in a corner, a button's face in the middle.
    const auto corner = menu.at(10, 10);
    EXPECT_NEAR(corner[0], 20, 6);
    EXPECT_NEAR(corner[1], 31, 6);
    EXPECT_NEAR(corner[2], 89, 6);
    const auto button = menu.at(520, 300);
    EXPECT_LT(button[2], 60) << "no button face over the panel";
    EXPECT_GT(MeanDifference(menu, lit), 10.0);
}

TEST_F(WindowTest, ScriptScreenshotsFollowTheGameFrameByFrame) {
    const std::string script = Script("shots.txt",
                                      "frames 2\n"
                                      "screenshot " +
                                          Path("before.png").string() +
                                          "\n"
                                          "activate Canvas/Fade\n"
                                          "frames 1\n"
                                          "screenshot " +
                                          Path("faded.png").string() +
                                          "\n"
                                          "deactivate Canvas/Fade\n"
                                          "activate CutSceneCamera\n"
                                          "frames 1\n"
                                          "screenshot " +
                                          Path("cutscene.png").string() + "\n");
    ASSERT_EQ(Run("--scene WindowLit --window --script " + script), 0) << output;
    const Picture before = Load(Path("before.png")), faded = Load(Path("faded.png")),
                  cut = Load(Path("cutscene.png"));
    ASSERT_TRUE(before.loaded() && faded.loaded() && cut.loaded()) << output;
    // The full-screen fade image at 80 % black darkens the glowing box to about a fifth.
    EXPECT_LT(faded.luminance(640, 360), before.luminance(640, 360) * 0.35);
    EXPECT_GT(faded.luminance(640, 360), 1.0);
    // The cut-scene camera (higher depth) takes over: the box is no longer in the middle.
    EXPECT_LT(cut.at(640, 360)[0], 150);
    EXPECT_GT(MeanDifference(before, cut), 4.0);
}

TEST_F(WindowTest, ScreenshotCommandOutsideTheWindowFailsTheScript) {
    const std::string script =
        Script("headless.txt", "frames 1\nscreenshot " + Path("none.png").string() + "\n");
    EXPECT_EQ(Run("--scene WindowLit --headless --script " + script), 1) << output;
    EXPECT_NE(output.find("expected a window"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(Path("none.png")));
}

TEST_F(WindowTest, BenchRendersTheBenchHouseAndReportsFramesPerSecond) {
    ASSERT_EQ(Run("--bench-frames 20"), 0) << output;
    const auto at = output.find("perf: bench: scene BenchHouse, ");
    ASSERT_NE(at, std::string::npos) << output;
    int shapes = 0;
    ASSERT_EQ(std::sscanf(output.c_str() + at, "perf: bench: scene BenchHouse, %d shapes", &shapes), 1);
    EXPECT_GE(shapes, 2000);
    EXPECT_NE(output.find(" fps ", at), std::string::npos);
    // Inside the house the walls hide most of it: those shapes are never sent to the GPU.
    const auto drawn = output.find("a frame draws ", at);
    ASSERT_NE(drawn, std::string::npos) << output;
    int shown = 0, calls = 0, hidden = 0;
    ASSERT_EQ(std::sscanf(output.c_str() + drawn, "a frame draws %d shapes in %d calls, %d hidden", &shown,
                          &calls, &hidden),
              3)
        << output;
    EXPECT_GT(shown, 0);
    EXPECT_GT(hidden, 0);
}

TEST_F(WindowTest, ShapesPartlyBehindAWallStillShow) {
    // Two wall boxes with a gap; a wide green box seen only through the gap, a red one only past
    // the wall's edge, a blue one in front of the wall, a yellow one wholly behind it. Without the
    // last pass, whose vignette and grain move the colours near the edge of the view.
    ASSERT_EQ(Run("--post off --scene WindowWall --screenshot " + Path("wall.png").string()), 0) << output;
    const Picture p = Load(Path("wall.png"));
    ASSERT_TRUE(p.loaded());
    const auto gap = p.at(640, 360);
    EXPECT_GT(gap[1], 150) << "nothing through the gap (" << gap[0] << "," << gap[1] << "," << gap[2] << ")";
    EXPECT_LT(gap[0], 80);
    const auto edge = p.at(1165, 360);
    EXPECT_GT(edge[0], 150) << "nothing past the wall's edge (" << edge[0] << "," << edge[1] << "," << edge[2]
                            << ")";
    // In front of the left wall (0.7 m left, 2 m ahead), within its outline on the screen.
    const auto front = p.at(422, 360);
    EXPECT_GT(front[2], 150) << "the box in front of the wall is missing (" << front[0] << "," << front[1]
                             << "," << front[2] << ")";
    const auto wall = p.at(380, 360);
    EXPECT_LT(wall[0], 60) << "the hidden sphere shows through the wall";
}

TEST_F(WindowTest, PlayingParticleEffectsShowAndGoWithTheirObject) {
    const std::string script = Script(
        "particles.txt",
        Lines({"frames 2", "screenshot " + Path("before.png").string(), "activate Sparks", "activate Smoke",
               "frames 30", "screenshot " + Path("playing.png").string(), "deactivate Sparks",
               "deactivate Smoke", "frames 1", "screenshot " + Path("gone.png").string()}));
    // At low quality: the film grain of the last pass changes every frame, and this compares
    // pixels from frame to frame.
    ASSERT_EQ(Run("--pref RenderQuality=0 --scene WindowLit --window --script " + script), 0) << output;
    const Picture before = Load(Path("before.png")), playing = Load(Path("playing.png")),
                  gone = Load(Path("gone.png"));
    ASSERT_TRUE(before.loaded() && playing.loaded() && gone.loaded()) << output;
    // The glowing sparks stand up and right of the centre, the grey smoke up and left, both
    // against the dark sky.
    const auto brightest = [](const Picture& p, int x0, int y0, int x1, int y1) {
        double best = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) best = std::max(best, p.luminance(x, y));
        return best;
    };
    EXPECT_GT(brightest(playing, 850, 140, 1050, 330), brightest(before, 850, 140, 1050, 330) + 80.0);
    EXPECT_GT(brightest(playing, 230, 140, 430, 330), brightest(before, 230, 140, 430, 330) + 60.0);
    // The red box in the middle is untouched, and the particles go with their objects.
    EXPECT_EQ(playing.at(640, 360), before.at(640, 360));
    EXPECT_LT(MeanDifference(gone, before), 0.5);
}

// The last pass (vignette, film grain) switched off on its own at high quality, and the choice kept.
TEST_F(WindowTest, PostOptionSwitchesTheLastPassAndIsKept) {
    const auto twoFrames = [&](const std::string& name, const std::string& options) {
        const std::string script =
            Script(name + ".txt", Lines({"frames 2", "screenshot " + Path(name + "1.png").string(), "frames 1",
                                         "screenshot " + Path(name + "2.png").string()}));
        EXPECT_EQ(Run(options + " --scene WindowLit --window --script " + script), 0) << output;
        return std::pair{Load(Path(name + "1.png")), Load(Path(name + "2.png"))};
    };
    const auto [on1, on2] = twoFrames("on", "--quality high --post on");
    const auto [off1, off2] = twoFrames("off", "--quality high --post off");
    const auto [kept1, kept2] = twoFrames("kept", "");
    ASSERT_TRUE(on1.loaded() && on2.loaded() && off1.loaded() && off2.loaded() && kept1.loaded() && kept2.loaded());
    EXPECT_GT(MeanDifference(on1, on2), 0.05) << "the grain does not change from frame to frame";
    EXPECT_EQ(MeanDifference(off1, off2), 0.0) << "grain without the last pass";
    EXPECT_EQ(MeanDifference(kept1, kept2), 0.0) << "--post off was not kept for the next run";
    // The vignette darkens the floor towards the lower right corner.
    EXPECT_LT(on1.luminance(1180, 600), off1.luminance(1180, 600) * 0.85);
}

// The ads need the game's own content: its ad objects, configuration and stand-in networks.
constexpr const char* kAdsReady =
    "until field @MonetizationManager MonetizationManager.NetAAdsInitialized true within 5\n"
    "wait 1";

TEST_F(WindowTest, InterstitialCoversTheGameAndOnlyItsCloseButtonClosesIt) {
    const std::string script =
        Script("interstitial.txt",
               Lines({kAdsReady, "screenshot " + Path("menu.png").string(),
                      "invoke @MonetizationManager MonetizationManager.ShowInterstitial true", "frames 1",
                      "expect ad showing interstitial", "screenshot " + Path("ad.png").string(),
                      // On the card, and on the menu's play button under it: neither goes through.
                      "tap 640 360", "tap 640 290", "frames 3", "expect ad showing interstitial",
                      "expect scene MainMenu", "tap 1216 64", "frames 1", "expect no ad showing",
                      "screenshot " + Path("closed.png").string()}));
    ASSERT_EQ(RunGame("--scene MainMenu --window --script " + script), 0) << output;
    const Picture menu = Load(Path("menu.png")), ad = Load(Path("ad.png")), closed = Load(Path("closed.png"));
    ASSERT_TRUE(menu.loaded() && ad.loaded() && closed.loaded()) << output;
    EXPECT_GT(MeanDifference(ad, menu), 5.0) << "the ad does not show";
    // The cover darkens the whole window (the menu's left side, beside the card, with the house and
    // its lit window); the card's heading is bright in its middle.
    EXPECT_LT(ad.mean(0, 0, 300, 720), menu.mean(0, 0, 300, 720) * 0.8);
    double heading = 0;
    for (int y = 220; y < 270; ++y)
        for (int x = 480; x < 800; ++x) heading = std::max(heading, ad.luminance(x, y));
    EXPECT_GT(heading, 200.0) << "no heading on the card";
    EXPECT_LT(MeanDifference(closed, menu), 1.0) << "the ad is still drawn after it closed";
}

TEST_F(WindowTest, BannersAreDrawnAtTheirPositions) {
    struct Case {
        int code;        // BPos
        int x, y, w, h;  // where the 320 x 50 banner lies on the canvas
    };
    const Case cases[] = {{1, 320, 0, 640, 100}, {5, 640, 620, 640, 100}};
    const std::string script = Script(
        "banner.txt", Lines({kAdsReady, "invoke @MonetizationManager MonetizationManager.ShowBanner true",
                             "wait 1", "screenshot " + Path("banner.png").string()}));
    const auto isBanner = [](std::array<int, 3> c) { return c[0] > 200 && c[1] > 200 && c[2] > 190; };
    for (const Case& c : cases) {
        SCOPED_TRACE("BPos " + std::to_string(c.code));
        ASSERT_EQ(RunGame("--scene MainMenu --window --asset MonetizationManager.BPos=" +
                          std::to_string(c.code) + " --script " + script),
                  0)
            << output;
        const Picture p = Load(Path("banner.png"));
        ASSERT_TRUE(p.loaded());
        // Its two lower corners, just inside (clear of the badge and the label).
        EXPECT_TRUE(isBanner(p.at(c.x + 6, c.y + c.h - 6)));
        EXPECT_TRUE(isBanner(p.at(c.x + c.w - 6, c.y + c.h - 6)));
        // And not at the other case's place.
        for (const Case& other : cases)
            if (other.code != c.code) {
                EXPECT_FALSE(isBanner(p.at(other.x + 6, other.y + other.h - 6)));
            }
    }
}

// The player's own keys and clicks, sent through the window's event queue (`window key`,
// `window click`), on the game's gameplay scene. Without ads the canvas keeps its reference
// layout, so the points below are the controls' own.
constexpr const char* kLevel2 = "--scene GamePlay --pref level=2 --asset GameData.RemoveAds=true --window";

TEST_F(WindowTest, PanelsFreeTheCursorForClicksAndEscapePausesAndResumes) {
    const std::string script = Script(
        "pause.txt",
        Lines({"frames 2",
               // The dialogue and the briefing are up: the cursor is free to click them.
               "expect active @LevelManager.Levels[1]/Dialogue/Box", "expect active Canvas/pnMission",
               "expect cursor free", "window click 640 595",  // the dialogue's OK
               "frames 2", "expect inactive @LevelManager.Levels[1]/Dialogue/Box",
               "expect active Canvas/pnMission", "expect cursor free",
               "window click 640 378",  // the briefing's CLOSE
               "frames 2", "expect inactive Canvas/pnMission", "expect cursor locked", "expect timescale 1",
               "window key Escape", "frames 2", "expect timescale 0", "expect active Canvas/pnPause",
               "expect inactive Canvas/pnGamePlay", "expect cursor free", "window key Escape", "frames 2",
               "expect timescale 1", "expect inactive Canvas/pnPause", "expect cursor locked", "window key P",
               "frames 2", "expect active Canvas/pnPause",
               "window click 640 335",  // RESUME
               "frames 2", "expect inactive Canvas/pnPause", "expect timescale 1", "expect cursor locked",
               // The keyboard reaches the panel's buttons too: Tab to RESUME, Return presses it.
               "window key Escape", "frames 2", "expect active Canvas/pnPause", "window key Tab", "frames 2",
               "window key Return", "frames 2", "expect inactive Canvas/pnPause", "expect timescale 1"}));
    ASSERT_EQ(RunGame(std::string(kLevel2) + " --script " + script), 0) << output;
}

// A cut scene takes the screen without the HUD, and Esc pauses it: level 6 opens with one (behind
// its dialogue and briefing, closed here), the HUD coming back when it ends; in level 1's opening
// the skip goes behind the pause panel and comes back with the resume.
TEST_F(WindowTest, CutScenesHideTheHudAndEscapePausesThem) {
    const std::string level6 = Script(
        "level6.txt",
        Lines({"invoke @MissionUI MissionUI.btnCloseBriefing",
               "invoke @LevelManager.Levels[5]/Dialogue Dialouges.offDialouge", "frames 2",
               "expect active @LevelManager.Levels[5]/Opening", "expect inactive Canvas/pnGamePlay",
               "window key Escape", "frames 2", "expect active Canvas/pnPause", "expect timescale 0",
               "window key Escape", "frames 2", "expect inactive Canvas/pnPause", "expect timescale 1",
               "expect inactive Canvas/pnGamePlay", "until inactive @LevelManager.Levels[5]/Opening within 30",
               "frames 1", "expect active Canvas/pnGamePlay"}));
    ASSERT_EQ(RunGame("--scene GamePlay --pref level=6 --asset GameData.RemoveAds=true --window --script " + level6),
              0)
        << output;
    const std::string level1 = Script(
        "level1.txt",
        Lines({"frames 2", "expect active CutScene", "expect inactive Canvas/pnGamePlay",
               "expect active Canvas/btnSkip", "window key Escape", "frames 2", "expect active Canvas/pnPause",
               "expect inactive Canvas/btnSkip", "window key Escape", "frames 2", "expect inactive Canvas/pnPause",
               "expect active Canvas/btnSkip", "expect inactive Canvas/pnGamePlay", "expect active CutScene"}));
    ASSERT_EQ(RunGame("--scene GamePlay --pref level=1 --pref Skip=1 --asset GameData.RemoveAds=true --window "
                      "--script " + level1),
              0)
        << output;
}

// Level 2 under way (its dialogue and briefing closed), then struck down: the revive panel comes
// up and freezes the game.
const std::string kStruckDown =
    Lines({kAdsReady, "window click 640 595", "window click 640 378", "frames 2",
           "invoke @LevelManager.Levels[1]/Villain BearController.TurnOnAttackPoint",
           "until active @LevelManager.Levels[1]/RevivePanel within 10", "frames 1"});

TEST_F(WindowTest, WatchAdToReviveShowsARewardedVideoAndRevivesWhenItPays) {
    const std::string script = Script(
        "revive.txt",
        Lines({kStruckDown, "expect cursor free", "window click 640 335",  // WATCH AD TO REVIVE
               "frames 2", "expect ad showing rewarded", "expect active @LevelManager.Levels[1]/RevivePanel",
               // Watched to its end, it closes by itself with the reward.
               "until no ad showing within 60", "frames 2", "expect log \"Reward: revive\"",
               "expect inactive @LevelManager.Levels[1]/RevivePanel", "expect timescale 1",
               "expect active Player"}));
    ASSERT_EQ(RunGame(std::string(kLevel2) + " --script " + script), 0) << output;
}

TEST_F(WindowTest, NoVideoToWatchOffersThePlainRevive) {
    const std::string script = Script(
        "norevive.txt",
        Lines({kStruckDown, "window click 640 335", "frames 2", "expect no ad showing",
               "expect active @LevelManager.Levels[1]/RevivePanel/txtNoVideo",
               "expect inactive @LevelManager.Levels[1]/RevivePanel/btnRevive",
               "window click 640 335",  // REVIVE, in the offer's place
               "frames 2", "expect inactive @LevelManager.Levels[1]/RevivePanel", "expect timescale 1"}));
    ASSERT_EQ(
        RunGame(std::string(kLevel2) + " --ads-set A:init=fail --ads-set B:init=fail --script " + script), 0)
        << output;
}

TEST_F(WindowTest, CoinsWonInALevelBuyCharacterOne) {
    // 400 coins before the level: not enough for character 1 (500); the level's award is.
    const std::string level =
        Script("level.txt", Lines({"frames 2", "invoke @GameManager GameManager.LevelComplete", "wait 2",
                                   "expect active Canvas/pnLevelComplete",
                                   "expect pref TotalEarning 500..599", "remember won pref TotalEarning"}));
    ASSERT_EQ(RunGame(std::string(kLevel2) + " --pref TotalEarning=400 --script " + level), 0) << output;
    const std::string shop =
        Script("shop.txt",
               Lines({"frames 2", "remember before pref TotalEarning", "window click 640 378",  // CHARACTERS
                      "frames 2", "window click 850 280",  // > to character 1
                      "frames 2", "expect active Canvas/CharacterSelection/allBikes/buyButton",
                      "window click 640 555",  // BUY
                      "frames 2", "expect pref Player2 1", "expect pref TotalEarning $before-500",
                      "expect active Canvas/CharacterSelection/allBikes/nextButton"}));
    ASSERT_EQ(RunGame("--scene MainMenu --asset GameData.RemoveAds=true --window --script " + shop), 0)
        << output;
}

// A phone-shaped window (720x1280) and the reference one: the canvas's controls as the window
// lays them out keep clear of the banner and of the big banner, in the main menu and its exit
// panel and on a level's pause panel; in the tall window the banners keep to its own edges.
TEST_F(WindowTest, NoControlLiesUnderABannerAtThePhoneShapeOrTheReferenceOne) {
    const std::string menu = Script(
        "menu.txt", Lines({kAdsReady, "invoke @MonetizationManager MonetizationManager.ShowBanner true", "wait 1",
                           "expect controls clear", "screenshot " + Path("menu.png").string(),
                           "button Canvas/btnExit", "wait 2", "expect active Canvas/ExitPanel",
                           "expect controls clear", "screenshot " + Path("exit.png").string()}));
    const std::string pause = Script(
        "pause.txt", Lines({kAdsReady, "invoke @MissionUI MissionUI.btnCloseBriefing",
                            "invoke @LevelManager.Levels[1]/Dialogue Dialouges.offDialouge", "frames 2",
                            "window key Escape", "wait 2", "expect active Canvas/pnPause", "expect controls clear",
                            "screenshot " + Path("pause.png").string()}));
    const auto isAd = [](std::array<int, 3> c) { return c[0] > 200 && c[1] > 200 && c[2] > 190; };
    for (const char* size : {"720x1280", "1280x720"}) {
        SCOPED_TRACE(size);
        const bool tall = std::string(size) == "720x1280";
        // The banner at the bottom, the big banner at the top left.
        const std::string ads = std::string(" --window-size ") + size +
                                " --asset MonetizationManager.BPos=4 --asset MonetizationManager.BBPos=0";
        ASSERT_EQ(RunGame("--scene MainMenu --window" + ads + " --script " + menu), 0) << output;
        const Picture shot = Load(Path("menu.png")), exit = Load(Path("exit.png"));
        ASSERT_TRUE(shot.loaded() && exit.loaded());
        EXPECT_EQ(shot.width, tall ? 720 : 1280);
        EXPECT_EQ(shot.height, tall ? 1280 : 720);
        // The banner at the window's own bottom edge (below the canvas in the tall window); the
        // big banner in its top-left corner.
        EXPECT_TRUE(isAd(shot.at(shot.width / 2, shot.height - 8)));
        EXPECT_TRUE(isAd(exit.at(40, 40)));
        if (tall) {
            EXPECT_FALSE(isAd(shot.at(shot.width / 2, shot.height / 2 + 200))) << "an ad over the canvas";
        }
        ASSERT_EQ(RunGame("--scene GamePlay --pref level=2 --window" + ads + " --script " + pause), 0) << output;
    }
    // The phone player's round USE button at the lower right moves out from under a banner in
    // that corner.
    const std::string touch = Script(
        "touch.txt", Lines({kAdsReady, "invoke @MissionUI MissionUI.btnCloseBriefing",
                            "invoke @LevelManager.Levels[1]/Dialogue Dialouges.offDialouge", "window key F2",
                            "invoke @MonetizationManager MonetizationManager.ShowBanner true", "wait 1",
                            "expect controls clear"}));
    // The idle stick at the lower left does the same under a banner in its corner.
    for (const char* corner : {"5", "3"}) {
        SCOPED_TRACE(std::string("BPos ") + corner);
        ASSERT_EQ(RunGame(std::string("--scene GamePlay --pref level=2 --window --asset MonetizationManager.BPos=") +
                          corner + " --script " + touch),
                  0)
            << output;
    }
}

// A drag that begins on a banner is the ad's: on the phone player's controls (F2), a thumb pushed
// up from a banner at the lower left, over the stick's corner, does not walk the player.
TEST_F(WindowTest, ADragThatBeginsOnABannerDoesNotReachTheStick) {
    const std::string script = Script(
        "drag.txt",
        Lines({kAdsReady, "invoke @MissionUI MissionUI.btnCloseBriefing",
               "invoke @LevelManager.Levels[1]/Dialogue Dialouges.offDialouge", "window key F2",
               "invoke @MonetizationManager MonetizationManager.ShowBanner true", "wait 1",
               "expect near @LevelManager.Levels[1]/Spawn 0.05", "window press 300 690", "frames 1",
               "window move 300 600", "frames 40", "window release 300 600", "frames 1",
               "expect near @LevelManager.Levels[1]/Spawn 0.05"}));
    ASSERT_EQ(RunGame("--scene GamePlay --pref level=2 --window --asset MonetizationManager.BPos=3 --script " + script),
              0)
        << output;
}

// Level 12's countdown run out (from 3 seconds): its 0 stays behind the dialogue that says so and
// is gone once the player's click on OK lets the level carry on.
TEST_F(WindowTest, ASpentCountdownLeavesTheHudWhenTheLevelCarriesOn) {
    const std::string script = Script(
        "countdown.txt",
        Lines({"frames 2",
               "expect active @LevelManager.Levels[11]",
               "expect timescale 0",
               "expect active @Dialouges.Dialouge1Text",
               "expect active @MissionUI.panelMission",
               "button @MissionUI.panelMission/btnClose",
               "button @Dialouges.DialougeBox/btnClose",
               "frames 1",
               "expect inactive @MissionUI.panelMission",
               "expect timescale 1",
               "expect active @LevelManager.Levels[11]/Van/FrontDoorShut",
               "expect inactive @LevelManager.Levels[11]/Van/FrontDoorOpen",
               "expect inactive @LevelManager.Levels[11]/Van/HornRod",
               "expect inactive @LevelManager.Levels[11]/Countdown",
               "expect inactive @LevelManager.Levels[11]/GatePoint",
               "walk to 17.5 0 0.2",
               "look at @LevelManager.Levels[11]/StreetLamp/StoryZone",
               "key down W",
               "until log \"MusicOff\" within 3",
               "key up W",
               "frames 1",
               "expect inactive PlayerInput",
               "expect inactive @LevelManager.Levels[11]/Villain",
               "expect inactive @LevelManager.Levels[11]/LevelMusic",
               "until active @LevelManager.Levels[11]/CutScene within 6",
               "expect inactive Player",
               "expect inactive @LevelManager.Levels[11]/Van",
               "until active Player within 7",
               "expect inactive @LevelManager.Levels[11]/CutScene",
               "expect inactive @LevelManager.Levels[11]/StreetLamp",
               "expect active @LevelManager.Levels[11]/Van",
               "expect inactive @LevelManager.Levels[11]/Van/FrontDoorShut",
               "expect active @LevelManager.Levels[11]/Van/FrontDoorOpen",
               "expect active @LevelManager.Levels[11]/Van/HornRod",
               "expect active @LevelManager.Levels[11]/Countdown",
               "button @Dialouges.DialougeBox/btnClose",
               "frames 1",
               "walk to 15.55 0 7.2",
               "walk to 14.55 0 6.5",
               "look at @LevelManager.Levels[11]/Van/HornRod",
               "key down A",
               "frames 15",
               "key up A",
               "look at @LevelManager.Levels[11]/Van/HornRod",
               "key down F",
               "frames 2",
               "until text @LevelManager.Levels[11]/Countdown/Timess \"0\" within 10",
               "frames 2",
               "key up F",
               "expect active @Dialouges.Dialouge3Text",
               "expect active @LevelManager.Levels[11]/Countdown/Timess",
               "screenshot " + Path("zero.png").string(),
               "window click 640 595",
               "frames 2",
               "expect timescale 1",
               "expect inactive @LevelManager.Levels[11]/Countdown/Timess",
               "screenshot " + Path("after.png").string()}));
    ASSERT_EQ(RunGame("--scene GamePlay --pref level=12 --pref levelUnlock=12 --asset GameData.RemoveAds=true "
                      "--field Timers.timess=3 --window --script " + script),
              0)
        << output;
    const Picture zero = Load(Path("zero.png")), after = Load(Path("after.png"));
    ASSERT_TRUE(zero.loaded() && after.loaded());
    const auto goldIn = [](const Picture& p) {
        int n = 0;
        for (int y = 24; y < 80; ++y)
            for (int x = 590; x < 690; ++x) {
                const auto c = p.at(x, y);
                n += c[0] > 200 && c[1] > 150 && c[2] < 120;
            }
        return n;
    };
    EXPECT_GT(goldIn(zero), 30) << "no 0 at the top while the dialogue is up";
    EXPECT_EQ(goldIn(after), 0) << "the spent countdown still shows";
}

// Going to the background during play pauses the level, and the return leaves the pause panel
// up with no app-open ad over it; in the menus the return still brings the app-open ad.
TEST_F(WindowTest, LosingFocusInPlayPausesAndTheReturnShowsNoAppOpenAdOverTheLevel) {
    const std::string level = Script(
        "focus.txt", Lines({kAdsReady, "invoke @MissionUI MissionUI.btnCloseBriefing",
                            "invoke @LevelManager.Levels[1]/Dialogue Dialouges.offDialouge", "frames 2",
                            "expect timescale 1", "focus lost", "frames 2", "expect active Canvas/pnPause",
                            "expect timescale 0", "focus gained", "frames 5", "expect active Canvas/pnPause",
                            "expect no ad showing", "expect ads A.appopen impressions 0"}));
    ASSERT_EQ(RunGame("--scene GamePlay --pref level=2 --headless --script " + level), 0) << output;
    const std::string menu =
        Script("menufocus.txt",
               Lines({kAdsReady, "focus lost", "focus gained", "frames 2", "expect ad showing appopen"}));
    ASSERT_EQ(RunGame("--scene MainMenu --headless --script " + menu), 0) << output;
}

// WATCH A VIDEO in the main menu: a rewarded video, and when it pays, its coins in the balance
// and the coin total; closed early it pays nothing.
TEST_F(WindowTest, WatchAVideoPaysItsCoinsWhenWatchedToTheEnd) {
    const std::string script = Script(
        "video.txt",
        Lines({kAdsReady, "button Canvas/btnRewardedVideo", "frames 2", "expect ad showing rewarded",
               "ad close", "frames 2", "expect pref TotalEarning absent", "button Canvas/btnRewardedVideo",
               "frames 2", "expect ad showing rewarded", "until no ad showing within 60", "frames 2",
               "expect log \"Reward: coins\"", "expect pref TotalEarning 250", "expect pref score 250",
               "expect inactive Canvas/txtNoVideo"}));
    ASSERT_EQ(RunGame("--scene MainMenu --headless --script " + script), 0) << output;
}

}  // namespace

TEST_F(WindowTest, GalleryShowsEveryLevelItsOwnWayAndTheVillainInTheTorchLight) {
    const fs::path shots = dir_ / "gallery";
    ASSERT_EQ(RunGame("--gallery " + shots.string()), 0) << output;
    std::vector<std::string> names = {"menu_Splash.png", "menu_MainMenu.png", "menu_LevelSelection.png",
                                      "menu_Characters.png", "villain.png"};
    std::vector<Picture> levels;
    for (int level = 1; level <= 15; ++level) {
        char name[32];
        std::snprintf(name, sizeof name, "level%02d.png", level);
        names.push_back(name);
        levels.push_back(Load(shots / name));
        ASSERT_TRUE(levels.back().loaded()) << name;
    }
    for (const std::string& name : names) {
        const Picture p = Load(shots / name);
        ASSERT_TRUE(p.loaded()) << name;
        EXPECT_GT(p.spread(), 4.0) << name << " is blank";
    }
    for (std::size_t a = 0; a < levels.size(); ++a)
        for (std::size_t b = a + 1; b < levels.size(); ++b)
            EXPECT_GT(MeanDifference(levels[a], levels[b]), 1.0) << "levels " << a + 1 << " and " << b + 1;
    // Each cut scene, played to its moment, is seen again a few seconds on: its view has moved.
    for (const char* scene :
         {"01_opening", "05", "06_opening", "07", "08", "09", "10", "11", "12", "13", "14"}) {
        const std::string name = std::string("cutscene") + scene;
        const Picture at = Load(shots / (name + ".png")), later = Load(shots / (name + "_later.png"));
        ASSERT_TRUE(at.loaded() && later.loaded()) << name;
        EXPECT_GT(at.spread(), 4.0) << name << " is blank";
        EXPECT_GT(ChangedShare(at, later, 12), 0.02) << name << " stands still";
    }
    // His dark red suit fills the middle of the frame.
    const Picture villain = Load(shots / "villain.png");
    int red = 0, total = 0;
    for (int y = 260; y < 460; y += 4)
        for (int x = 560; x < 720; x += 4, ++total) {
            const auto c = villain.at(x, y);
            if (c[0] > 40 && c[0] > 2 * c[1] && c[0] > 2 * c[2]) ++red;
        }
    EXPECT_GT(red, total / 3) << red << " of " << total << " middle pixels are his";
    // The first character's card (300 px square at 490, 130): a face lit in its middle, its corners
    // dark, not a flat square.
    const Picture card = Load(shots / "menu_Characters.png");
    ASSERT_TRUE(card.loaded());
    const double face = card.mean(610, 250, 60, 50), corner = card.mean(500, 140, 40, 40);
    EXPECT_GT(face - corner, 60.0) << "face " << face << ", corner " << corner;
}
