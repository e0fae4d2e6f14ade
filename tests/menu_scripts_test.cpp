// The menus through the real binary: the scripts of tests/data/scripts walk from the main menu to
// a level's loading screen, open the store pages and quit with the store committed.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/prefs_store.h"

namespace dh {
namespace {

namespace fs = std::filesystem;

// The scripts live beside the tests, and the content beside them in the source tree.
const std::string kScripts = DH_CONTENT_DIR "/../tests/data/scripts/";

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The game's content in a folder of the test's own. The menus need the progress record of the
// persistent scene and a loading scene to move on to; where the content does not ship them yet,
// stand-ins take their place: the record beside the shared ad objects, and an empty loading scene.
class MenuScripts : public ::testing::Test {
protected:
    MenuScripts() {
        dir_ = fs::temp_directory_path() / ("dh_menu_scripts_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::copy(DH_CONTENT_DIR, content(), fs::copy_options::recursive);
        StandIn("Persistent", R"({"objects": [{"name": "Keep", "components": [{"type": "Preferences"}]},
                                              {"template": "Monetization"}]})");
        StandIn("LoadingScene", R"({"objects": []})");
    }
    ~MenuScripts() override { fs::remove_all(dir_); }

    fs::path content() const { return dir_ / "content"; }
    void StandIn(const std::string& scene, const std::string& body) {
        const fs::path p = content() / "scenes" / (scene + ".json");
        if (!fs::exists(p)) std::ofstream(p) << body;
    }

    // Runs a script of tests/data/scripts; returns the exit status, keeps standard error.
    int Run(const std::string& script, const std::vector<std::string>& args) {
        std::string cmd = Quote(DH_BINARY) + " --script " + Quote(kScripts + script) + " --content " +
                          Quote(content().string());
        for (const auto& a : args) cmd.append(" ").append(Quote(a));
        cmd.append(" >").append(Quote((dir_ / "out").string())).append(" 2>").append(Quote((dir_ / "err").string()));
        const int status = std::system(cmd.c_str());
        err_ = ReadFile(dir_ / "err");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path dir_;
    std::string err_;
};

TEST_F(MenuScripts, FromTheMainMenuThroughTheCharactersToALevel) {
    EXPECT_EQ(Run("menus_walk.script",
                  {"--scene", "MainMenu", "--pref", "levelUnlock=2", "--pref", "TotalEarning=600"}),
              0)
        << err_;
}

TEST_F(MenuScripts, StorePagesOpenAndQuitCommitsTheStore) {
    const fs::path prefs = dir_ / "prefs.db";
    ASSERT_EQ(Run("menus_quit.script", {"--scene", "MainMenu", "--prefs", prefs.string()}), 0) << err_;
    // The rewarded-video press is written without a commit of its own; quitting made it durable.
    Log log;
    auto store = OpenSqlitePrefStore(prefs.string(), log);
    EXPECT_EQ(store->GetInt("WatchaddCoin", -1), 1);
    EXPECT_EQ(store->GetInt("rateUs", -1), 2);
}

}  // namespace
}  // namespace dh
