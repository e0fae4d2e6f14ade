// The player's script commands on a small house built from the shared templates (the player rig,
// the prompts, a hinged door, a pick-up): walk to, look at, expect near and expect prompt move and
// read the player only through the input layer, as a player would.

#include <fstream>
#include <sstream>
#include <string>

#include "app/options.h"
#include "app/script.h"
#include "app/script_parse.h"
#include "engine/scene_loader.h"
#include "fixture.h"
#include "platform/engine.h"
#include "platform/player.h"

namespace dh {
namespace {

// The macro is a string literal joined to the path at compile time, so the test data is found
// beside the content folder whatever the working directory is.
const std::string kData = DH_CONTENT_DIR "/../tests/data/interaction/";

// Reads the file in one go. A file that cannot be opened gives an empty string and no error here.
std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct Result {
    // Stays at -1 until the driver has returned its own code.
    int code = -1;
    std::string out;
};

class House {
public:
    House() {
        const Json scene = Json::parse(ReadText(kData + "House.json"));
        // The scene is captured by value because the builder is kept by the engine, while the
        // local Json ends with the constructor.
        engine.RegisterScene("House", [scene](Engine& e, StagedScene& s) {
            BuildSceneFromJson(e, scene, "House.json", DH_CONTENT_DIR "/scenes/templates", s);
        });
        engine.StartWith("House");
    }
    // Each call makes a new driver on the same engine, so the player's place and the doors carry
    // over from one script to the next. The output lines are gathered in the result, which
    // outlives the driver that writes to it.
    Result Run(const std::string& text) {
        Result r;
        script::Driver d(engine, options, script::ParseScript(text, "t.script"),
                         [&](const std::string& line) { r.out += line + "\n"; });
        r.code = d.Run();
        return r;
    }
    Vec3 player() { return engine.FindComponent<FirstPersonController>()->transform().position(); }
    Engine engine;
    Options options;
};

TEST(InteractionScript, APlayerWalksThroughTheDoorItOpensAndPicksUpTheMap) {
    House h;
    const Result r = h.Run(ReadText(kData + "house.script"));
    EXPECT_EQ(r.code, 0) << r.out;
    // Every move went through the axes, which rest again afterwards.
    for (const char* axis : {kAxisHorizontal, kAxisVertical, kAxisLookX, kAxisLookY})
        EXPECT_EQ(h.engine.input().GetAxis(axis), 0.0f) << axis;
}

TEST(InteractionScript, AShutDoorStopsTheWalkAndWalkingNeedsTheGameRunning) {
    {
        House h;
        const Result r = h.Run("walk to Beyond\n");
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(
            r.out.find(
                "t.script:1: expected the player within 0.50 m of Beyond within 60 s of game time, found"),
            std::string::npos)
            << r.out;
        // The bound works out at z = 3.71, short of Beyond.
        EXPECT_LT(h.player().z, 4.0f - 0.3f + 0.01f);  // never through the closed leaf
    }
    {
        House h;
        // Frozen before the script starts, so the walk has to report the time scale and not a
        // distance.
        h.engine.time().timeScale = 0.0;
        const Result r = h.Run("walk to Beyond\n");
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.out.find("found the game frozen (time scale 0)"), std::string::npos) << r.out;
    }
}

TEST(InteractionScript, NearAndPromptSayWhatTheyFound) {
    // The cases share one house and run in order. The fourth walks to the door and brings its
    // prompt up, which the last one then finds.
    House h;
    struct Case {
        const char* line;
        int code;
        const char* said;
    };
    const Case cases[] = {
        {"expect near Beyond 6.9", 1, "expected the player within 6.90 m of Beyond, found 7.00 m away"},
        {"expect near Beyond 7", 0, ""},
        {"expect prompt \"Open door\"", 1, "expected prompt \"Open door\", found no prompt"},
        {"walk to KitchenDoor\nlook at KitchenDoor/Leaf\nexpect prompt none", 1,
         "expected no prompt, found prompt \"Open door\""},
        {"until prompt \"Open door\" within 1", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // One frame runs before each case, so prompts are up to date when the line is checked.
        const Result r = h.Run(std::string("frames 1\n") + c.line + "\n");
        EXPECT_EQ(r.code, c.code) << r.out;
        // An empty expected text is found at position 0, so the passing cases are judged by their
        // code alone.
        EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
    }
}

}  // namespace
}  // namespace dh
