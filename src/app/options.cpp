/*
 * Turns the command line into one Options value, or throws OptionsError with a message for the
 * user. ParseOptions goes through the words from left to right; switches are set on the spot, and
 * an option with a value goes to its handler in a table, which checks the value before storing it.
 * --field looks its class up in the ClassRegistry, so the component classes must be registered
 * before parsing. FramesIn turns seconds into a frame count and gives the upper limit for
 * --seconds, tested once every word is read.
 */
#include "app/options.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <map>

#include "platform/log.h"

namespace dh {

namespace {

// True only when the whole text is one number that fits T. from_chars stops at the first character
// it can't use, so "12px" leaves the end short of the text's end and is refused, as is a value out
// of T's range. For floating types it also reads "inf" and "nan", which is why the callers test
// std::isfinite.
template <class T>
bool ParseNumber(std::string_view s, T& out) {
    if (s.empty()) return false;
    const char* first = s.data();
    if constexpr (std::is_floating_point_v<T>) {
        if (*first == '+') ++first;  // from_chars takes no plus sign
    }
    const auto [end, ec] = std::from_chars(first, s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

// "NAME=VALUE" split at the first '='; both sides must be non-empty (the value may be "").
bool SplitAssign(std::string_view word, std::string& name, std::string& value) {
    const auto eq = word.find('=');
    if (eq == std::string_view::npos || eq == 0) return false;
    name = std::string(word.substr(0, eq));
    value = std::string(word.substr(eq + 1));
    return true;
}

Json ParseJsonValue(const std::string& option, const std::string& text) {
    // The false turns the parser's exceptions off: bad text comes back as a discarded value and is
    // reported under the option's own name.
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded())
        throw OptionsError(
            option + ": \"" + Excerpt(text) +
            "\" is not a JSON value (write a text as \\\"...\\\", a number or true/false as is)");
    return j;
}

void ParseField(Options& o, const std::string& v) {
    std::string lhs, rhs;
    const auto dot = v.find('.');
    // The dot is sought in the whole word but must lie inside the left side, with text on both
    // sides of it. "Lamp.range=2.5" has its dot at 4 and splits into Lamp and range; in "Lamp=2.5"
    // the first dot is at 6, past the 4 letters of the left side, and the word is refused.
    // SplitAssign has to run first, because it fills lhs.
    if (!SplitAssign(v, lhs, rhs) || dot == std::string::npos || dot == 0 || dot + 1 >= lhs.size())
        throw OptionsError("--field: expected CLASS.FIELD=VALUE, got \"" + Excerpt(v) + "\"");
    FieldOption f{lhs.substr(0, dot), lhs.substr(dot + 1), ParseJsonValue("--field " + Excerpt(lhs), rhs)};
    // Looked up while parsing, so a misspelt class or field stops the program before a run starts.
    const ClassInfo* cls = ClassRegistry::Get().Find(f.cls);
    if (!cls) throw OptionsError("--field: no component class \"" + Excerpt(f.cls) + "\" in this build");
    if (!cls->Find(f.field))
        throw OptionsError("--field: class " + Excerpt(f.cls) + " has no field \"" + Excerpt(f.field) + "\"");
    o.fields.push_back(std::move(f));
}

// Same shape as --field, but the names are not looked up here; only the form and the JSON value
// are checked.
void ParseAsset(Options& o, const std::string& v) {
    std::string lhs, rhs;
    const auto dot = v.find('.');
    if (!SplitAssign(v, lhs, rhs) || dot == std::string::npos || dot == 0 || dot + 1 >= lhs.size())
        throw OptionsError("--asset: expected NAME.FIELD=VALUE, got \"" + Excerpt(v) + "\"");
    o.assets.push_back({lhs.substr(0, dot), lhs.substr(dot + 1), ParseJsonValue("--asset " + Excerpt(lhs), rhs)});
}

void ParseAdsSet(Options& o, const std::string& v) {
    const auto colon = v.find(':');
    std::string key, value;
    // "A.rewarded.0:fill=0.5" gives the unit A.rewarded.0, the key fill and the value 0.5. An
    // empty unit gets past this test and is refused by the name checks below.
    if (colon == std::string::npos || !SplitAssign(std::string_view(v).substr(colon + 1), key, value))
        throw OptionsError("--ads-set: expected UNIT:KEY=VALUE, got \"" + Excerpt(v) + "\"");
    AdsSetOption s;
    s.unit = v.substr(0, colon);
    s.key = key;
    if (key == "init") {
        if (!IsAdNetworkName(s.unit))
            throw OptionsError("--ads-set: init is set for a network (A or B), not \"" + Excerpt(s.unit) + "\"");
        if (value != "ok" && value != "fail" && value != "hold")
            throw OptionsError("--ads-set " + Excerpt(s.unit) + ":init: expected ok, fail or hold, got \"" + Excerpt(value) +
                               "\"");
        s.value = value;
    } else if (key == "fill" || key == "latency") {
        if (!IsAdUnitName(s.unit)) throw OptionsError("--ads-set: no ad unit named \"" + Excerpt(s.unit) + "\"");
        double x = 0;
        // The finite test matters for "nan", which would pass both range checks below, since every
        // comparison with it is false.
        if (!ParseNumber(value, x) || !std::isfinite(x))
            throw OptionsError("--ads-set " + Excerpt(s.unit) + ":" + Excerpt(key) + ": expected a number, got \"" + Excerpt(value) +
                               "\"");
        if (key == "fill" && (x < 0.0 || x > 1.0))
            throw OptionsError("--ads-set " + Excerpt(s.unit) + ":fill: expected 0 to 1, got " + Excerpt(value));
        if (key == "latency" && x < 0.0)
            throw OptionsError("--ads-set " + Excerpt(s.unit) + ":latency: expected seconds of 0 or more, got " +
                               Excerpt(value));
        // Kept as a number, while init stays a string: the ad set-up passes strings on as they are
        // and dumps other values to text.
        s.value = x;
    } else {
        throw OptionsError("--ads-set: unknown key \"" + Excerpt(key) + "\" (fill, latency or init)");
    }
    o.adsSets.push_back(std::move(s));
}

void ParsePref(Options& o, const std::string& v) {
    std::string key, value;
    int32_t x = 0;
    if (!SplitAssign(v, key, value)) throw OptionsError("--pref: expected KEY=VALUE, got \"" + Excerpt(v) + "\"");
    // A value beyond int32_t fails here rather than wrapping: 2147483648 is refused.
    if (!ParseNumber(value, x))
        throw OptionsError("--pref " + Excerpt(key) + ": expected a whole number within 32 bits, got \"" +
                           Excerpt(value) + "\"");
    // Repeated keys are not merged; each is appended in command-line order.
    o.prefs.push_back({key, x});
}

// WxH in pixels, each side 180 to 8192 (the window's own least size up to what any screen has).
Options::WindowSize ParseWindowSize(const std::string& v) {
    const auto x = v.find('x');
    Options::WindowSize size;
    const auto side = [](const std::string& text, int& out) {
        // Read into 64 bits and range-checked before narrowing to int, so a huge side can't wrap
        // into the allowed range.
        int64_t n = 0;
        if (!ParseNumber(text, n) || n < 180 || n > 8192) return false;
        out = static_cast<int>(n);
        return true;
    };
    // Split at the first x: "1280x720" gives 1280 and 720, while "1280x720x2" leaves "720x2" for
    // the height and fails.
    if (x == std::string::npos || !side(v.substr(0, x), size.width) || !side(v.substr(x + 1), size.height))
        throw OptionsError("--window-size: expected WIDTHxHEIGHT in pixels, each 180 to 8192, got \"" +
                           Excerpt(v) + "\"");
    return size;
}

template <class T>
void SetOnce(std::optional<T>& slot, T value, const std::string& name) {
    // A second value is an error instead of replacing the first. Options that may be repeated
    // append to a list and don't come through here.
    if (slot) throw OptionsError(name + " given twice");
    slot = std::move(value);
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& args) {
    Options o;
    // The seed and the frame time are plain numbers, not optionals, so these flags remember
    // whether they were given.
    bool seedGiven = false, dtGiven = false;
    using Handler = std::function<void(const std::string&)>;
    // The handlers hold references to o and the two flags above, so the table is of use only
    // within this call.
    const std::map<std::string, Handler, std::less<>> valued = {
        {"--script", [&](const std::string& v) { SetOnce(o.script, v, "--script"); }},
        {"--scene", [&](const std::string& v) { SetOnce(o.scene, v, "--scene"); }},
        {"--seed",
         [&](const std::string& v) {
             if (seedGiven) throw OptionsError("--seed given twice");
             if (!ParseNumber(v, o.seed))
                 throw OptionsError("--seed: expected a whole number of 0 or more, got \"" + Excerpt(v) + "\"");
             seedGiven = true;
         }},
        {"--fixed-dt",
         [&](const std::string& v) {
             if (dtGiven) throw OptionsError("--fixed-dt given twice");
             if (!ParseNumber(v, o.fixedDt) || !std::isfinite(o.fixedDt) || o.fixedDt <= 0.0 ||
                 o.fixedDt > 1.0)
                 throw OptionsError(
                     "--fixed-dt: expected seconds per frame, more than 0 and at most 1, got \"" + Excerpt(v) + "\"");
             dtGiven = true;
         }},
        {"--prefs", [&](const std::string& v) { SetOnce(o.prefsPath, v, "--prefs"); }},
        {"--pref", [&](const std::string& v) { ParsePref(o, v); }},
        {"--asset", [&](const std::string& v) { ParseAsset(o, v); }},
        {"--ads", [&](const std::string& v) { SetOnce(o.adsFile, v, "--ads"); }},
        {"--ads-set", [&](const std::string& v) { ParseAdsSet(o, v); }},
        {"--field", [&](const std::string& v) { ParseField(o, v); }},
        {"--log", [&](const std::string& v) { SetOnce(o.logFile, v, "--log"); }},
        {"--screenshot", [&](const std::string& v) { SetOnce(o.screenshot, v, "--screenshot"); }},
        {"--seconds",
         [&](const std::string& v) {
             double s = 0;
             if (!ParseNumber(v, s) || !std::isfinite(s) || s < 0.0)
                 throw OptionsError("--seconds: expected seconds of 0 or more, got \"" + Excerpt(v) + "\"");
             SetOnce(o.seconds, s, "--seconds");
         }},
        {"--content", [&](const std::string& v) { SetOnce(o.contentDir, v, "--content"); }},
        {"--bench-frames",
         [&](const std::string& v) {
             int64_t n = 0;
             if (!ParseNumber(v, n) || n < 1)
                 throw OptionsError("--bench-frames: expected a number of frames of 1 or more, got \"" + Excerpt(v) +
                                    "\"");
             SetOnce(o.benchFrames, n, "--bench-frames");
         }},
        {"--quality",
         [&](const std::string& v) {
             if (v != "low" && v != "high")
                 throw OptionsError("--quality: expected low or high, got \"" + v + "\"");
             SetOnce(o.quality, v, "--quality");
         }},
        {"--post",
         [&](const std::string& v) {
             if (v != "on" && v != "off") throw OptionsError("--post: expected on or off, got \"" + Excerpt(v) + "\"");
             SetOnce(o.post, v, "--post");
         }},
        {"--gallery", [&](const std::string& v) { SetOnce(o.gallery, v, "--gallery"); }},
        {"--window-size", [&](const std::string& v) { SetOnce(o.windowSize, ParseWindowSize(v), "--window-size"); }},
    };

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--headless") {
            o.headless = true;
            continue;
        }
        if (arg == "--window") {
            o.window = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            o.help = true;
            continue;
        }
        if (arg == "--version") {
            o.version = true;
            continue;
        }
        std::string name = arg, value;
        bool inlineValue = false;
        // Only words starting with "--" are split, and at the first '=': "--pref=coins=5" gives
        // the name --pref and the value "coins=5". A switch written with a value, such as
        // "--headless=1", missed the comparisons above and is not in the table, so it ends as an
        // unknown option.
        if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            inlineValue = true;
        }
        const auto it = valued.find(name);
        if (it == valued.end()) {
            if (arg.rfind("-", 0) == 0) throw OptionsError("unknown option " + Excerpt(name));
            throw OptionsError("unexpected argument \"" + Excerpt(arg) + "\"");
        }
        if (!inlineValue) {
            if (i + 1 >= args.size()) throw OptionsError(name + " needs a value");
            // The next word is taken whatever it looks like: in "--seed --window" the second word
            // becomes the seed's value and is refused as a number. The increment keeps the loop
            // from reading it again as an option.
            value = args[++i];
        }
        // Covers both forms, "--log=" and an empty word after --log, so no handler sees an empty
        // value.
        if (value.empty()) throw OptionsError(name + " needs a value");
        it->second(value);
    }
    // Waits until the loop is done because --fixed-dt may come after --seconds, and the frame
    // count depends on both.
    if (o.seconds && !FramesIn(*o.seconds, o.fixedDt))
        throw OptionsError("--seconds: at most " + std::to_string(static_cast<long long>(kMaxFrames * o.fixedDt)) +
                           " seconds at " + std::to_string(o.fixedDt) + " s a frame");
    return o;
}

std::optional<long long> FramesIn(double seconds, double dt) {
    // Written as a negation so that NaN also gives 0 frames, like zero and negative times.
    if (!(seconds > 0.0)) return 0;
    // Part of a frame counts as a whole one: 1 s at 0.3 s a frame is 3.33, so 4 frames. The small
    // subtraction absorbs rounding in the division: 0.07 / 0.01 comes out just above 7 and would
    // otherwise round up to 8.
    const double frames = std::ceil(seconds / dt - 1e-7);
    // Tested before the cast, as converting a double too large for long long is undefined. The
    // negated form also turns away NaN.
    if (!(frames <= static_cast<double>(kMaxFrames))) return std::nullopt;
    return static_cast<long long>(frames);
}

std::string UsageText() {
    return "usage: duskhouse [--script FILE] [--scene NAME] [--seed N] [--fixed-dt S] [--prefs PATH]\n"
           "                 [--pref KEY=VALUE]... [--asset NAME.FIELD=VALUE]... [--ads FILE]\n"
           "                 [--ads-set UNIT:KEY=VALUE]... [--field CLASS.FIELD=VALUE]... [--log FILE]\n"
           "                 [--headless] [--screenshot OUT.png] [--seconds N] [--content DIR]\n"
           "                 [--window] [--window-size WxH] [--bench-frames N] [--quality low|high]\n"
           "                 [--post on|off] [--gallery DIR] [--version]\n"
           "\n"
           "Without --script the game opens its window where there is a display, else the headless\n"
           "autoplay plays every level by its walkthrough (with --seconds N it only runs the start\n"
           "scene for N seconds). docs/scripting.md describes scripts and every option.\n";
}

bool IsAdNetworkName(std::string_view name) {
    return name == "A" || name == "B";
}

bool IsAdUnitName(std::string_view name) {
    if (name == "A.appopen" || name == "B.interstitial" || name == "B.rewarded") return true;
    for (const char* format : {"A.interstitial.", "A.rewarded.", "A.banner.", "A.bigbanner."}) {
        const std::string_view prefix(format);
        // The size test allows exactly one character after the prefix, so back() is that
        // character: "A.banner.3" passes, "A.banner.12" and "A.banner.6" do not.
        if (name.size() == prefix.size() + 1 && name.substr(0, prefix.size()) == prefix)
            return name.back() >= '0' && name.back() <= '5';
    }
    return false;
}

}  // namespace dh
