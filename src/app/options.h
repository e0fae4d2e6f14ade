#pragma once
// The command line of duskhouse. Parsing only checks the words; what they do is the runner's
// business. The lists for assets and ad stand-ins are kept here for the modules that apply them
// (they read Options::assets / adsFile / adsSets from a run-setup hook, see app_hooks.h).

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/reflect.h"

namespace dh {

// A bad command line: the message says what and where; main() prints it and exits 2.
class OptionsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// --pref KEY=VALUE: an integer written into the store before the first scene loads.
struct PrefOption {
    std::string key;
    int32_t value = 0;
};

// --field CLASS.FIELD=VALUE: a designer field of every component of CLASS, as the scenes load.
struct FieldOption {
    std::string cls;
    std::string field;
    Json value;
};

// --asset NAME.FIELD=VALUE: a field of a configuration asset, overridden as the asset loads.
// FIELD may have dots of its own (a plain object inside the asset).
struct AssetOption {
    std::string asset;
    std::string field;
    Json value;
};

// --ads-set UNIT:KEY=VALUE: `fill` (0 to 1) or `latency` (seconds of game time) for an ad unit,
// or `init` ("ok", "fail", "hold") for a network.
struct AdsSetOption {
    std::string unit;
    std::string key;
    Json value;  // a number for fill and latency, a string for init
};

struct Options {
    std::optional<std::string> script;
    std::optional<std::string> scene;
    uint64_t seed = 1;
    double fixedDt = 1.0 / 60.0;
    std::optional<std::string> prefsPath;
    std::vector<PrefOption> prefs;
    std::vector<AssetOption> assets;
    std::optional<std::string> adsFile;
    std::vector<AdsSetOption> adsSets;
    std::vector<FieldOption> fields;
    std::optional<std::string> logFile;
    bool headless = false;
    std::optional<std::string> screenshot;
    bool window = false;                 // --window: a script run in the window (for `screenshot`)
    std::optional<int64_t> benchFrames;  // --bench-frames N: N frames of the busiest scene, timed
    std::optional<std::string> quality;  // --quality low|high: the renderer's, kept as a preference
    std::optional<std::string> post;     // --post on|off: the last pass at high quality, kept likewise
    std::optional<std::string> gallery;  // --gallery DIR: the fixed set of screenshots, written there
    // --window-size WxH: the window's size in pixels (1280x720 when not given; also for the bench
    // and the gallery, which keep it unless asked).
    struct WindowSize {
        int width = 1280, height = 720;
    };
    std::optional<WindowSize> windowSize;
    std::optional<double> seconds;       // autoplay length; the runner's default when not given
    std::optional<std::string> contentDir;
    bool help = false;
    bool version = false;
    // Set by the window for the player's own game (not an option): its ad networks answer in
    // wall-clock time.
    bool playersWindow = false;
};

// The most frames a run, a `wait` or an `until` may take (over 190 days at 60 frames a second):
// longer is refused rather than turned into a count that does not fit.
inline constexpr long long kMaxFrames = 1'000'000'000;
// The frames that `seconds` take at `dt` seconds a frame, rounded up ("1 s" at 1/60 s is 60, not
// 61 from rounding noise); 0 for 0 or less; nothing past kMaxFrames.
std::optional<long long> FramesIn(double seconds, double dt);

// Parses the words after the program name. Throws OptionsError for an unknown option, a missing
// or malformed value, or a single-valued option given twice. Accepts `--name VALUE` and
// `--name=VALUE` alike.
Options ParseOptions(const std::vector<std::string>& args);

std::string UsageText();

// Ad stand-in names: a network (`A`, `B`) or a unit named by network, format and tier
// (`A.interstitial.0` to `A.interstitial.5`, `A.rewarded.N`, `A.banner.N`, `A.bigbanner.N`,
// `A.appopen`, `B.interstitial`, `B.rewarded`).
bool IsAdNetworkName(std::string_view name);
bool IsAdUnitName(std::string_view name);

}  // namespace dh
