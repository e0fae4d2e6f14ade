#include "app/window/gallery.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/runner.h"
#include "app/script.h"
#include "desktop/game_window.h"
#include "platform/engine.h"
#include "platform/render.h"

namespace dh {

namespace {

constexpr int kLevels = 15;
// Levels whose story has a cut scene after the start, under Levels/LevelN/CutScene.
constexpr int kCutSceneLevels[] = {5, 7, 8, 9, 10, 11, 12, 13, 14};

struct Shot {
    std::string file;
    std::string scene;
    std::vector<PrefOption> prefs;
    std::string script;     // run before the picture
    bool villain = false;   // then the player is set 3 m in front of the villain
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

std::vector<Shot> Shots() {
    std::vector<Shot> shots;
    for (const char* menu : {"Splash", "MainMenu", "LevelSelection"})
        shots.push_back({std::string("menu_") + menu + ".png", menu, {}, "wait 1\n", false});
    for (int level = 1; level <= kLevels; ++level) {
        std::vector<PrefOption> prefs{{"level", level}, {"levelUnlock", level}};
        if (level == 1) prefs.push_back({"Skip", 1});
        shots.push_back({"level" + Two(level) + ".png", "GamePlay", prefs, IntoLevel(level), false});
    }
    shots.push_back({"cutscene01_opening.png", "GamePlay", {{"level", 1}},
                     "frames 2\ninvoke Briefing MissionUI.btnCloseBriefing\nwait 20\n", false});
    shots.push_back({"cutscene06_opening.png", "GamePlay", {{"level", 6}, {"levelUnlock", 6}},
                     "frames 2\nuntil active @Dialouges.DialougeBox within 5\n"
                     "button @Dialouges.DialougeBox/btnClose\ninvoke Briefing MissionUI.btnCloseBriefing\nwait 6\n",
                     false});
    for (int level : kCutSceneLevels)
        shots.push_back({"cutscene" + Two(level) + ".png", "GamePlay", {{"level", level}, {"levelUnlock", level}},
                         IntoLevel(level) + "activate Levels/Level" + std::to_string(level) + "/CutScene\nwait 2\n",
                         false});
    shots.push_back({"villain.png", "GamePlay", {{"level", 2}, {"levelUnlock", 2}}, IntoLevel(2), true});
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

bool TakeShot(GameWindow& window, const Options& base, const Shot& shot, const std::filesystem::path& dir) {
    Options options = base;
    options.scene = shot.scene;
    options.prefsPath.reset();  // a fresh store of its own
    options.gallery.reset();
    options.prefs.insert(options.prefs.end(), shot.prefs.begin(), shot.prefs.end());
    const std::string path = (dir / shot.file).string();
    try {
        Session session(options, RunKind::Script);
        Engine& engine = session.engine();
        window.Attach(engine, false);
        // The frames before the picture run without being drawn (the picture draws its own).
        engine.OnEndOfFrame([&window] { window.Pump(); });
        session.Start();
        script::Driver driver(engine, options, script::ParseScript(shot.script, shot.file));
        int status = driver.Run();
        if (status == 0 && shot.villain) {
            if (!FaceTheVillain(engine)) {
                std::fprintf(stderr, "gallery: %s: no villain or player to place\n", shot.file.c_str());
                status = 1;
            }
            engine.Frame(options.fixedDt);
        }
        std::string error;
        const bool written = status == 0 && window.Screenshot(path, &error);
        if (status == 0 && !written) std::fprintf(stderr, "gallery: %s\n", error.c_str());
        window.Detach();
        if (written) std::fprintf(stderr, "gallery: wrote %s\n", path.c_str());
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
    for (const Shot& s : Shots()) names.push_back(s.file);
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
    std::fprintf(stderr, "gallery: %d of %zu pictures written to %s\n", static_cast<int>(Shots().size()) - failed,
                 Shots().size(), dir.string().c_str());
    return failed == 0 ? 0 : 1;
}

}  // namespace dh
