// The window's sound as a player hears it: the game is run with SDL's disk audio driver, which
// writes what the device would play to a file, and the two channels are measured.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Channels {
    double left = 0.0, right = 0.0;  // energy of each
};

// Plays `scene` of the window fixtures for a moment and returns what reached each ear.
Channels Hear(const std::string& scene) {
    const fs::path dir = fs::temp_directory_path() / ("dh_sound_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path wav = dir / "out.raw", script = dir / "hear.script", log = dir / "run.log";
    std::ofstream(script) << "wait 1.5\n";
    const std::string cmd = "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + wav.string() + " " + DH_BINARY +
                            " --content " + DH_TEST_DATA + "/window --prefs " + (dir / "prefs.db").string() +
                            " --scene " + scene + " --window --script " + script.string() + " > " + log.string() +
                            " 2>&1";
    const int raw = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << cmd;
    // The device's format: interleaved 32-bit float stereo.
    std::ifstream in(wav, std::ios::binary);
    std::vector<float> samples;
    float v[2];
    while (in.read(reinterpret_cast<char*>(v), sizeof v)) samples.insert(samples.end(), v, v + 2);
    Channels c;
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
        c.left += static_cast<double>(samples[i]) * samples[i];
        c.right += static_cast<double>(samples[i + 1]) * samples[i + 1];
    }
    fs::remove_all(dir);
    return c;
}

TEST(WindowSound, ASourceIsHeardOnTheSideItStandsOn) {
    const Channels right = Hear("WindowSoundRight");
    EXPECT_GT(right.right, 1.0) << "the source plays";
    EXPECT_GT(right.right, 100.0 * right.left) << "all but silent on the far side";
    const Channels left = Hear("WindowSoundLeft");
    EXPECT_GT(left.left, 1.0);
    EXPECT_GT(left.left, 100.0 * left.right);
}

}  // namespace
