#pragma once
// What the stand-in networks are told to do: per ad unit a latency, a fill rate, a failure rate, a
// length (full-screen ads) and a refresh period (banners); per network how its initialisation
// ends; for the remote settings service what a fetch returns. content/config/ads.json and
// content/config/remote.json hold them (docs/ads.md); --ads FILE and --ads-set change them.
//
// Units are named by network, format and tier, never by identifier: A.interstitial.0 to .5,
// A.rewarded.N, A.banner.N, A.bigbanner.N, A.appopen, B.interstitial, B.rewarded, and the first
// network's published test units A.test.interstitial, A.test.rewarded, A.test.banner,
// A.test.appopen. Each unit carries the identifier the game asks for it by.

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace dh::sim {

using Json = nlohmann::json;

enum class UnitKind { Interstitial, Rewarded, Banner, BigBanner, AppOpen };

struct UnitSettings {
    std::string id;
    double latency = 0.5;   // seconds from request to notice
    double fill = 0.95;     // share of requests that fill (of those that do not fail)
    double failure = 0.01;  // share of requests that end in a network error
    double length = 0.0;    // full-screen: seconds on screen before it closes by itself
    double refresh = 0.0;   // banners: seconds between the network's own reloads (0: none)
};

enum class InitMode { Ok, Fail, Hold };

struct NetworkSettings {
    InitMode init = InitMode::Ok;
    double latency = 0.3;  // seconds until initialisation reports
};

struct RemoteSettingsConfig {
    InitMode fetch = InitMode::Ok;  // ok: the values below arrive; fail: a failed fetch; hold: no answer
    double latency = 0.5;
    Json app = Json::object();  // the app configuration a fetch delivers
};

// Which network and kind a unit name stands for; false for a name that is no unit.
bool ParseUnitName(std::string_view name, char& network, UnitKind& kind);
const char* KindName(UnitKind kind);  // "interstitial", "rewarded", "banner", "bigbanner", "appopen"

struct Settings {
    NetworkSettings a, b;
    RemoteSettingsConfig remote;
    std::map<std::string, UnitSettings, std::less<>> units;

    // The published test units and nothing else.
    static Settings BuiltIn();
    // Applies an ads file over these settings (units it names are replaced, others kept). Throws
    // AdSettingsError "<file>: <pointer>: <reason>"; on a throw nothing has changed.
    void ApplyAdsFile(const Json& j, const std::string& file);
    void ApplyRemoteFile(const Json& j, const std::string& file);
    // One knob (--ads-set UNIT:KEY=VALUE, `ads set`); throws AdSettingsError.
    void Set(std::string_view unit, std::string_view key, const std::string& value);
};

double DefaultLength(UnitKind kind);

// The stand-ins' own generator: splitmix64, one stream per unit, so a unit's outcomes depend only
// on the seed and its own requests.
class UnitRandom {
public:
    UnitRandom() = default;
    UnitRandom(uint64_t seed, std::string_view unit);
    double Next();  // [0, 1)

private:
    uint64_t state_ = 0;
};

}  // namespace dh::sim
