// The shipped scenes as a player meets them: every scene file loads, and one run goes from the
// splash screen through the menus into a level and out through its finish.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/scene_loader.h"
#include "platform/engine.h"

namespace dh {
namespace {

TEST(ShippedContent, EverySceneFileLoadsWithoutProblems) {
    Engine engine;
    engine.SetContentDir(DH_CONTENT_DIR);
    const auto problems = CheckContentScenes(engine, DH_CONTENT_DIR "/scenes");
    std::string all;
    for (const auto& p : problems) all += p + "\n";
    EXPECT_TRUE(problems.empty()) << all;
}

TEST(ShippedContent, SplashToMenusToALevelAndThroughItsFinish) {
    std::string cmd = "'";
    cmd.append(DH_BINARY).append("' --script '").append(DH_CONTENT_DIR);
    cmd.append("/../tests/data/scripts/app_flow.script' --pref levelUnlock=2 >/dev/null 2>&1");
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "run the script by hand to see where it stopped";
}

}  // namespace
}  // namespace dh
