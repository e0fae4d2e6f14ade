// The configuration assets (content/config) and the stand-in networks' settings on any bytes.
// An input that starts with a byte 1 to 31 (other than white space) stands for the shipped file of
// that number, the rest being its text; any other input (a shipped file itself) is tried as each
// of them. An asset or preset goes through
// the run's own check (AssetStore::CheckConfig) in a content folder of its own, the settings
// through the --ads / remote settings readers. A refusal is a FieldError (assets) or an
// AdSettingsError (settings), as the run's set-up catches them.

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/json_text.h"
#include "engine/sim/sim_settings.h"
#include "engine/store_links.h"
#include "fuzz.h"
#include "platform/ads.h"
#include "platform/assets.h"
#include "platform/engine.h"

namespace {

namespace fs = std::filesystem;

// The shipped configuration files, by name without .json.
const std::vector<std::string>& Names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const auto& e : fs::directory_iterator(fs::path(DH_CONTENT_DIR) / "config"))
            if (e.path().extension() == ".json") n.push_back(e.path().stem().string());
        std::sort(n.begin(), n.end());
        return n;
    }();
    return names;
}

// A content folder of the harness's own whose config folder holds one file.
const fs::path& Scratch() {
    static const fs::path dir = [] {
        std::string pattern = (fs::temp_directory_path() / "dh-fuzz-config-XXXXXX").string();
        dh::fuzz::Require(::mkdtemp(pattern.data()) != nullptr, "a scratch folder");
        fs::create_directories(fs::path(pattern) / "config");
        return fs::path(pattern);
    }();
    return dir;
}

void CheckAsset(const std::string& name, std::string_view text) {
    const fs::path config = Scratch() / "config";
    for (const auto& e : fs::directory_iterator(config)) fs::remove(e.path());
    std::ofstream(config / (name + ".json"), std::ios::binary) << text;
    dh::Engine engine;
    engine.SetContentDir(Scratch().string());
    try {
        engine.assets().CheckConfig();
    } catch (const dh::FieldError&) {
    }
}

void CheckSettings(const std::string& name, std::string_view text) {
    dh::Json j;
    try {
        j = dh::ParseJsonText(text);
    } catch (const dh::JsonTextError&) {
        return;
    }
    dh::sim::Settings settings = dh::sim::Settings::BuiltIn();
    try {
        if (name == "ads")
            settings.ApplyAdsFile(j, "ads.json");
        else
            settings.ApplyRemoteFile(j, "remote.json");
    } catch (const dh::AdSettingsError&) {
    }
}

void Check(const std::string& name, std::string_view text) {
    if (name == "ads" || name == "remote") {
        CheckSettings(name, text);
    } else if (name == "store") {
        try {
            (void)dh::CheckStoreLinks(dh::ParseJsonText(text));
        } catch (const dh::JsonTextError&) {
        }
    } else {
        CheckAsset(name, text);
    }
}

bool IsSelector(uint8_t b) {
    return b >= 1 && b < 32 && b != '\t' && b != '\n' && b != '\r';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    dh::fuzz::RegisterAll();
    const auto& names = Names();
    if (size > 0 && IsSelector(data[0])) {
        Check(names[(data[0] - 1u) % names.size()], dh::fuzz::Text(data + 1, size - 1));
        return 0;
    }
    for (const std::string& name : names) Check(name, dh::fuzz::Text(data, size));
    return 0;
}
