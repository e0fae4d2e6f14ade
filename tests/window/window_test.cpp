// The window as a player sees it: the game is run with a display (a virtual one in CI), its
// screenshots are read back and checked for what the fixture scenes put where.

#include <gtest/gtest.h>
#include <stb_image.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

double MeanDifference(const Picture& a, const Picture& b) {
    if (a.rgb.size() != b.rgb.size()) return 255.0;
    double sum = 0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i) sum += std::abs(int(a.rgb[i]) - int(b.rgb[i]));
    return sum / static_cast<double>(a.rgb.size());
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
    int Run(const std::string& args) {
        const fs::path log = dir_ / "run.log";
        const std::string cmd = std::string(DH_BINARY) + " --content " + DH_TEST_DATA + "/window --prefs " +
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
}

}  // namespace
