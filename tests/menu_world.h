#pragma once
// Worlds for the menu screens: the persistent progress record and placement hooks the first scene
// leaves behind, a store written as a player left it, and empty stand-ins for the scenes a menu
// moves on to.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fixture.h"
#include "levelflow/Preferences.h"
#include "monetization/MainGameManager.h"

namespace dh::test {

class MenuWorld : public World {
public:
    using Stored = std::vector<std::pair<std::string, int32_t>>;

    explicit MenuWorld(const Stored& stored = {}) {
        for (const auto& [key, value] : stored) engine().prefs().SetInt(key, value);
        GameObject& keep = Object("Keep");
        record_ = &keep.AddComponent<Preferences>();
        keep.AddComponent<MainGameManager>();
        Frames(1);  // the record loads at its second phase
    }

    Preferences& record() { return *record_; }
    int32_t pref(const std::string& key, int32_t fallback = -12345) {
        return engine().prefs().GetInt(key, fallback);
    }
    bool stored(const std::string& key) { return engine().prefs().HasKey(key); }

    // Scenes a menu moves on to, registered empty so that the switch itself is what a test sees.
    void EmptyScenes(const std::vector<std::string>& names) {
        for (const auto& n : names) engine().RegisterScene(n, [](Engine&, StagedScene&) {});
    }

    // How often a source at `path` has started playing `clip`.
    int Plays(const std::string& path, const std::string& clip) {
        int n = 0;
        for (const auto& e : engine().audio().events())
            if (e.play && e.source == path && e.clip == clip) ++n;
        return n;
    }

private:
    Preferences* record_ = nullptr;
};

}  // namespace dh::test
