#include "app/window/gallery.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/runner.h"
#include "app/script.h"
#include "desktop/game_window.h"
#include "platform/engine.h"
#include "platform/render.h"

namespace dh {

namespace {

constexpr int kLevels = 15;

// One picture of each cut scene, `seconds` after it starts (the openings of levels 1 and 6: after
// the level's start, its texts closed), the story played to it: the player is put at `stand` (a
// script path or "X Y Z"), as one who has done the level's tasks up to there, does `then` and,
// with `stepIn`, walks on into the story zone.
struct CutSceneMoment {
    int level;
    double seconds;
    const char* stand;
    const char* then;
    bool stepIn;
};
constexpr CutSceneMoment kCutSceneMoments[] = {
    {1, 31.0, "", "", false},
    {6, 19.5, "", "", false},
    {5, 2.5, "4 0 2.4", "look at @LevelManager.Levels[4]/GarageDoorFrame/GarageDoor\nkey press F\nwait 1.8\n",
     true},
    {7, 3.0, "@triggerEnterning", "", false},
    // The pump's button is used from the lookout, in sight of it.
    {8, 3.0, "@GameManager.FootSteps_Level8/#0/Step9",
     "look at @LevelManager.Levels[7]/WaterButton\nkey press F\n", false},
    // The cutter has taken the chain off the pen gate.
    {9, 3.0, "-5 0 12.4", "deactivate @InteractionObjects.BoundaryLevel10\nframes 2\n", true},
    {10, 20.5, "@triggerEnterning", "", false},
    {11, 7.0, "5.4 0 19.8",
     "look at @LevelManager.Levels[10]/Van/VanDoor1Hinge/VanDoor1\nkey press F\nwait 1.2\n", true},
    {12, 2.0, "@triggerEnterning", "", false},
    {13, 11.0, "7.5 0 0.8", "look at @LevelManager.Levels[12]/ShutterFrame/Shutter\nkey press F\nwait 1.8\n",
     true},
    {14, 20.0, "@triggerEnterning", "", false},
};
// From where he stands, on into the zone until it takes him.
constexpr const char* kStepIn =
    "look at @triggerEnterning\nkey down W\nuntil log \"MusicOff\" within 4\nkey up W\n";
// Seconds between a cut scene's picture and its later one: enough for the view to have moved.
constexpr double kLater = 3.0;

struct Shot {
    std::string file;
    std::string scene;
    std::vector<PrefOption> prefs;
    std::string script;    // run before the picture
    bool villain = false;  // then the player is set 3 m in front of the villain
    // When set, the player is put here (a script path or "X Y Z") after `script`, and `story` runs before the
    // picture: the way a cut scene is played to a moment.
    std::string placeAt;
    std::string story;
    // When set, a second picture of this name is taken `laterSeconds` after the first.
    std::string laterFile;
    double laterSeconds = 0.0;
};

std::string Two(int n) {
    char s[8];
    std::snprintf(s, sizeof s, "%02d", n);
    return s;
}

// Into a level with its opening text read and closed; level 1's opening is skipped (it has its
// own picture).
std::string IntoLevel(int level) {
    std::string s = "frames 2\n";
    if (level == 1) s += "until active @GameManager.Skip within 5\nbutton @GameManager.Skip\nframes 2\n";
    s += "until active @Dialouges.DialougeBox within 5\nbutton @Dialouges.DialougeBox/btnClose\n";
    s += "invoke Briefing MissionUI.btnCloseBriefing\nframes 3\n";
    return s;
}

Shot Plain(std::string file, std::string scene, std::vector<PrefOption> prefs, std::string script,
           bool villain = false) {
    Shot s;
    s.file = std::move(file);
    s.scene = std::move(scene);
    s.prefs = std::move(prefs);
    s.script = std::move(script);
    s.villain = villain;
    return s;
}

std::vector<Shot> Shots() {
    std::vector<Shot> shots;
    for (const char* menu : {"Splash", "MainMenu", "LevelSelection"})
        shots.push_back(Plain(std::string("menu_") + menu + ".png", menu, {}, "wait 1\n"));
    shots.push_back(Plain("menu_Characters.png", "MainMenu", {}, "wait 1\nbutton Canvas/btnCharacters\nwait 1\n"));
    for (int level = 1; level <= kLevels; ++level) {
        std::vector<PrefOption> prefs{{"level", level}, {"levelUnlock", level}};
        if (level == 1) prefs.push_back({"Skip", 1});
        shots.push_back(Plain("level" + Two(level) + ".png", "GamePlay", prefs, IntoLevel(level)));
    }
    for (const CutSceneMoment& m : kCutSceneMoments) {
        const bool opening = m.level == 1 || m.level == 6;
        const std::string name = "cutscene" + Two(m.level) + (opening ? "_opening" : "");
        std::vector<PrefOption> prefs{{"level", m.level}};
        if (m.level != 1) prefs.push_back({"levelUnlock", m.level});
        Shot shot = Plain(name + ".png", "GamePlay", prefs, "");
        shot.laterFile = name + "_later.png";
        shot.laterSeconds = kLater;
        const std::string wait = "wait " + std::to_string(m.seconds) + "\n";
        if (m.level == 1) {
            // The opening plays from the level's start, its briefing closed over it.
            shot.script = "frames 2\ninvoke Briefing MissionUI.btnCloseBriefing\n" + wait;
        } else if (m.level == 6) {
            // The opening waits for the level's first text.
            shot.script =
                "frames 2\nuntil active @Dialouges.DialougeBox within 5\n"
                "button @Dialouges.DialougeBox/btnClose\ninvoke Briefing MissionUI.btnCloseBriefing\n" +
                wait;
        } else {
            const std::string rig = "Levels/Level" + std::to_string(m.level) + "/CutScene";
            shot.script = IntoLevel(m.level);
            shot.placeAt = m.stand;
            shot.story = std::string(m.then) + (m.stepIn ? kStepIn : "") + "until active " + rig +
                         " within 10\n" + wait;
        }
        shots.push_back(shot);
    }
    shots.push_back(Plain("villain.png", "GamePlay", {{"level", 2}, {"levelUnlock", 2}}, IntoLevel(2), true));
    return shots;
}

// The first active villain figure, or null.
const Figure* FindVillain(const Engine& engine) {
    for (Component* c : engine.FindComponents(ClassOf<Figure>(), false)) {
        const auto* f = static_cast<const Figure*>(c);
        if (f->enabled() && f->kind == FigureKind::Villain) return f;
    }
    return nullptr;
}

// The player 3 m in front of the villain, facing him, with the villain's eyes at the middle of
// the view.
bool FaceTheVillain(Engine& engine) {
    const Figure* villain = FindVillain(engine);
    GameObject* player = engine.FindWithTag("Player");
    if (!villain || !player) return false;
    const Transform& v = villain->transform();
    Vec3 ahead = v.rotation() * kForward;
    ahead.y = 0.0f;
    ahead = glm::length(ahead) > 1e-3f ? glm::normalize(ahead) : Vec3{0, 0, 1};
    const Vec3 at = v.position() + ahead * 3.0f;
    player->transform().SetPosition({at.x, player->transform().position().y, at.z});
    const float yaw = glm::degrees(std::atan2(-ahead.x, -ahead.z));
    player->transform().SetRotation(QuatFromEulerDegrees({0.0f, yaw, 0.0f}));
    return true;
}

// The player put on the floor at `where` (a script path or "X Y Z"), turned as he was.
bool PlaceThePlayer(Engine& engine, script::Driver& driver, const std::string& where) {
    GameObject* player = engine.FindWithTag("Player");
    const std::vector<script::Word> words = script::SplitWords(where);
    if (!player || (words.size() != 1 && words.size() != 3)) return false;
    Vec3 at;
    if (words.size() == 1)
        at = driver.Object(words[0]).transform().position();
    else
        at = {driver.Number(words[0]), driver.Number(words[1]), driver.Number(words[2])};
    player->transform().SetPosition({at.x, player->transform().position().y, at.z});
    return true;
}

int RunScript(Engine& engine, const Options& options, const std::string& text, const std::string& name) {
    script::Driver driver(engine, options, script::ParseScript(text, name));
    return driver.Run();
}

bool Write(GameWindow& window, const std::filesystem::path& path) {
    std::string error;
    if (!window.Screenshot(path.string(), &error)) {
        std::fprintf(stderr, "gallery: %s\n", error.c_str());
        return false;
    }
    std::fprintf(stderr, "gallery: wrote %s\n", path.string().c_str());
    return true;
}

// Runs the shot's way to its moment; 0 when it got there.
int PlayTo(Engine& engine, const Options& options, const Shot& shot) {
    script::Driver driver(engine, options, script::ParseScript(shot.script, shot.file));
    int status = driver.Run();
    if (status == 0 && shot.villain) {
        if (!FaceTheVillain(engine)) {
            std::fprintf(stderr, "gallery: %s: no villain or player to place\n", shot.file.c_str());
            return 1;
        }
        engine.Frame(options.fixedDt);
    }
    if (status == 0 && !shot.placeAt.empty()) {
        if (!PlaceThePlayer(engine, driver, shot.placeAt)) {
            std::fprintf(stderr, "gallery: %s: no player to put at %s\n", shot.file.c_str(),
                         shot.placeAt.c_str());
            return 1;
        }
        status = RunScript(engine, options, shot.story, shot.file);
    }
    return status;
}

// The shot's pictures written; false when any was not.
bool TakeShot(GameWindow& window, const Options& base, const Shot& shot, const std::filesystem::path& dir) {
    Options options = base;
    options.scene = shot.scene;
    options.prefsPath.reset();  // a fresh store of its own
    options.gallery.reset();
    options.prefs.insert(options.prefs.end(), shot.prefs.begin(), shot.prefs.end());
    try {
        Session session(options, RunKind::Script);
        Engine& engine = session.engine();
        window.Attach(engine, false);
        // The frames before the picture run without being drawn (the picture draws its own).
        engine.OnEndOfFrame([&window] { window.Pump(); });
        session.Start();
        bool written = PlayTo(engine, options, shot) == 0 && Write(window, dir / shot.file);
        if (written && !shot.laterFile.empty())
            written = RunScript(engine, options, "wait " + std::to_string(shot.laterSeconds) + "\n",
                                shot.laterFile) == 0 &&
                      Write(window, dir / shot.laterFile);
        window.Detach();
        return written;
    } catch (const std::exception& e) {
        window.Detach();
        std::fprintf(stderr, "gallery: %s: %s\n", shot.file.c_str(), e.what());
        return false;
    }
}

}  // namespace

std::vector<std::string> GalleryPictures() {
    std::vector<std::string> names;
    for (const Shot& s : Shots()) {
        names.push_back(s.file);
        if (!s.laterFile.empty()) names.push_back(s.laterFile);
    }
    return names;
}

int RunGallery(GameWindow& window, const Options& options) {
    const std::filesystem::path dir = *options.gallery;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "gallery: cannot make %s: %s\n", dir.string().c_str(), ec.message().c_str());
        return 1;
    }
    int failed = 0;
    for (const Shot& shot : Shots())
        if (!TakeShot(window, options, shot, dir)) ++failed;
    std::fprintf(stderr, "gallery: %d of %zu shots written to %s\n",
                 static_cast<int>(Shots().size()) - failed, Shots().size(), dir.string().c_str());
    return failed == 0 ? 0 : 1;
}

}  // namespace dh
