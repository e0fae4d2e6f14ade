// Reading and changing the stand-ins' settings.

#include "engine/sim/sim_settings.h"

#include <cmath>
#include <cstdlib>
#include <set>

#include "platform/ads.h"

namespace dh::sim {

namespace {

// An empty pointer means the file as a whole and is left out of the message. Callers rely on this
// not returning: Mode ends with it and has no return value after it.
[[noreturn]] void Refuse(const std::string& file, const std::string& pointer, const std::string& reason) {
    std::string line = file + ": ";
    if (!pointer.empty()) line += pointer + ": ";
    throw AdSettingsError(line + reason);
}

// Escapes a key for use in a JSON pointer, so "a/b~c" becomes "a~1b~0c". Working character by
// character keeps the "~" of a new "~1" from being escaped again.
std::string Token(const std::string& key) {
    std::string out;
    for (char ch : key)
        out += ch == '~' ? std::string("~0") : ch == '/' ? std::string("~1") : std::string(1, ch);
    return out;
}

// Callers run this first, because their later contains and [] lookups need an object. Refusing
// unknown keys makes a misspelt setting an error instead of a value that is silently ignored.
void CheckKeys(const Json& j, const std::set<std::string>& allowed, const std::string& file,
               const std::string& at) {
    if (!j.is_object()) Refuse(file, at, "expected an object");
    for (auto it = j.begin(); it != j.end(); ++it)
        if (!allowed.count(it.key()))
            Refuse(file, at + "/" + Token(it.key()), "unknown key \"" + it.key() + "\"");
}

double Number(const Json& j, double lo, double hi, const std::string& file, const std::string& at) {
    if (!j.is_number()) Refuse(file, at, "expected a number");
    const double v = j.get<double>();
    // The upper bound also picks the message: an infinite one means seconds, and a finite one is
    // described as 0 to 1. A caller with another finite range would need its own wording.
    if (!std::isfinite(v) || v < lo || v > hi)
        Refuse(file, at, std::isinf(hi) ? "expected seconds (0 or more)" : "expected a number from 0 to 1");
    return v;
}

InitMode Mode(const Json& j, const std::string& file, const std::string& at) {
    // A value that is not a string equals none of these and ends at the refusal.
    if (j == "ok") return InitMode::Ok;
    if (j == "fail") return InitMode::Fail;
    if (j == "hold") return InitMode::Hold;
    Refuse(file, at, "expected \"ok\", \"fail\" or \"hold\"");
}

// As an upper bound this means no limit, yet Number still refuses a value that is itself infinite.
constexpr double kInf = HUGE_VAL;

// A unit's values over `base`; `at` is the unit's pointer.
UnitSettings ReadUnit(const Json& j, UnitSettings base, const std::string& file, const std::string& at,
                      bool needsId) {
    CheckKeys(j, {"id", "latency", "fill", "failure", "length", "refresh"}, file, at);
    if (j.contains("id")) {
        if (!j["id"].is_string() || j["id"].get<std::string>().empty())
            Refuse(file, at + "/id", "expected the unit's identifier (a non-empty string)");
        base.id = j["id"].get<std::string>();
    } else if (needsId) {
        Refuse(file, at, "a unit needs its identifier (\"id\")");
    }
    // Keys missing from the object keep the value from base, so the caller chooses the fallbacks.
    if (j.contains("latency")) base.latency = Number(j["latency"], 0, kInf, file, at + "/latency");
    if (j.contains("fill")) base.fill = Number(j["fill"], 0, 1, file, at + "/fill");
    if (j.contains("failure")) base.failure = Number(j["failure"], 0, 1, file, at + "/failure");
    if (j.contains("length")) base.length = Number(j["length"], 0, kInf, file, at + "/length");
    if (j.contains("refresh")) base.refresh = Number(j["refresh"], 0, kInf, file, at + "/refresh");
    return base;
}

NetworkSettings ReadNetwork(const Json& j, NetworkSettings base, const std::string& file,
                            const std::string& at) {
    CheckKeys(j, {"init", "latency"}, file, at);
    if (j.contains("init")) base.init = Mode(j["init"], file, at + "/init");
    if (j.contains("latency")) base.latency = Number(j["latency"], 0, kInf, file, at + "/latency");
    return base;
}

// The whole text must be used up: "5s" stops at the "s" and is refused, as are "nan" and "1e999",
// which are not finite. The output may be written even when the result is false.
bool ParseNumber(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(out);
}

}  // namespace

const char* KindName(UnitKind kind) {
    // With no default branch, compilers can warn when a new kind lacks a name. The text matters
    // beyond messages: SimNetB::Show compares it with "rewarded".
    switch (kind) {
        case UnitKind::Interstitial:
            return "interstitial";
        case UnitKind::Rewarded:
            return "rewarded";
        case UnitKind::Banner:
            return "banner";
        case UnitKind::BigBanner:
            return "bigbanner";
        case UnitKind::AppOpen:
            return "appopen";
    }
    return "?";
}

double DefaultLength(UnitKind kind) {
    switch (kind) {
        case UnitKind::Interstitial:
            return 5.0;
        case UnitKind::Rewarded:
            return 15.0;
        case UnitKind::AppOpen:
            return 5.0;
        default:
            return 0.0;
    }
}

// The network and kind are written only when the name is accepted.
bool ParseUnitName(std::string_view name, char& network, UnitKind& kind) {
    struct Form {
        std::string_view prefix;
        UnitKind kind;
        bool tiered;
    };
    static const Form kForms[] = {
        {"A.interstitial.", UnitKind::Interstitial, true},
        {"A.rewarded.", UnitKind::Rewarded, true},
        {"A.banner.", UnitKind::Banner, true},
        {"A.bigbanner.", UnitKind::BigBanner, true},
        {"A.appopen", UnitKind::AppOpen, false},
        {"A.test.interstitial", UnitKind::Interstitial, false},
        {"A.test.rewarded", UnitKind::Rewarded, false},
        {"A.test.banner", UnitKind::Banner, false},
        {"A.test.appopen", UnitKind::AppOpen, false},
        {"B.interstitial", UnitKind::Interstitial, false},
        {"B.rewarded", UnitKind::Rewarded, false},
    };
    for (const Form& f : kForms) {
        if (f.tiered) {
            // A tiered name is its prefix plus exactly one digit from 0 to 5. "A.banner.3" has 10
            // characters against a prefix of 9 and passes; "A.banner.12" fails on length and
            // "A.banner.6" on its digit.
            if (name.size() == f.prefix.size() + 1 && name.starts_with(f.prefix) && name.back() >= '0' &&
                name.back() <= '5') {
                network = name.front();
                kind = f.kind;
                return true;
            }
        } else if (name == f.prefix) {
            network = name.front();
            kind = f.kind;
            return true;
        }
    }
    return false;
}

// The test units exist before any file is read and are set to fill every time and not to fail. A
// file can still replace one by giving a unit of the same name.
Settings Settings::BuiltIn() {
    Settings s;
    auto test = [&](const char* name, const char* id, UnitKind kind) {
        UnitSettings u;
        u.id = id;
        u.fill = 1.0;
        u.failure = 0.0;
        u.length = DefaultLength(kind);
        s.units[name] = u;
    };
    test("A.test.interstitial", NetATestUnits::kInterstitial, UnitKind::Interstitial);
    test("A.test.rewarded", NetATestUnits::kRewarded, UnitKind::Rewarded);
    test("A.test.banner", NetATestUnits::kBanner, UnitKind::Banner);
    test("A.test.appopen", NetATestUnits::kAppOpen, UnitKind::AppOpen);
    return s;
}

void Settings::ApplyAdsFile(const Json& j, const std::string& file) {
    // All changes go into a copy that replaces the settings at the very end, so a refused file
    // leaves them as they were.
    Settings next = *this;
    CheckKeys(j, {"defaults", "networks", "units"}, file, "");
    UnitSettings defaults;
    if (j.contains("defaults")) {
        const Json& d = j["defaults"];
        // This narrower list runs before ReadUnit's own, which would also allow "id" and "length".
        // An identifier belongs to one unit, and a length depends on the kind.
        CheckKeys(d, {"latency", "fill", "failure", "refresh"}, file, "/defaults");
        defaults = ReadUnit(d, defaults, file, "/defaults", false);
    }
    if (j.contains("networks")) {
        const Json& n = j["networks"];
        CheckKeys(n, {"A", "B"}, file, "/networks");
        // A network is read over its current values, so a file that gives only the latency keeps
        // the init mode.
        if (n.contains("A")) next.a = ReadNetwork(n["A"], next.a, file, "/networks/A");
        if (n.contains("B")) next.b = ReadNetwork(n["B"], next.b, file, "/networks/B");
    }
    if (j.contains("units")) {
        const Json& units = j["units"];
        if (!units.is_object()) Refuse(file, "/units", "expected an object of units by name");
        for (auto it = units.begin(); it != units.end(); ++it) {
            const std::string at = "/units/" + Token(it.key());
            char network = 0;
            UnitKind kind{};
            if (!ParseUnitName(it.key(), network, kind))
                Refuse(file, at, "no ad unit is named \"" + it.key() + "\"");
            // A listed unit starts afresh from this file's defaults and not from its earlier
            // settings. If it was set before, keys left out now do not keep their old values.
            UnitSettings base = defaults;
            // With no length given, a rewarded unit gets 15 seconds and a banner 0.
            base.length = DefaultLength(kind);
            next.units[it.key()] = ReadUnit(it.value(), base, file, at, true);
        }
    }
    // One identifier names one unit of a network, or a request could not say which it meant.
    std::map<std::string, std::string> seen;
    // This covers every unit, including built-in ones and those from earlier files, so a new file
    // can clash with an identifier it does not mention.
    for (const auto& [name, u] : next.units) {
        // The name's first letter is its network. The identifier "x" on "A.banner.0" and
        // "B.rewarded" gives "A:x" and "B:x", which do not clash.
        const std::string key = name.substr(0, 1) + ":" + u.id;
        auto [it, fresh] = seen.emplace(key, name);
        if (!fresh)
            Refuse(file, "/units/" + Token(name) + "/id", "the identifier of " + it->second + " again");
    }
    *this = std::move(next);
}

void Settings::ApplyRemoteFile(const Json& j, const std::string& file) {
    RemoteSettingsConfig next = remote;
    CheckKeys(j, {"fetch", "latency", "app"}, file, "");
    if (j.contains("fetch")) next.fetch = Mode(j["fetch"], file, "/fetch");
    if (j.contains("latency")) next.latency = Number(j["latency"], 0, kInf, file, "/latency");
    if (j.contains("app")) {
        if (!j["app"].is_object()) Refuse(file, "/app", "expected an object of values by key");
        // The app values are replaced as a whole, not merged: a key missing from the new object is
        // gone.
        next.app = j["app"];
    }
    remote = std::move(next);
}

// Changes a single value. Each check comes before its assignment, so a throw leaves the settings
// untouched, and every message starts with the unit, key and value as given.
void Settings::Set(std::string_view unit, std::string_view key, const std::string& value) {
    const std::string what = std::string(unit) + ":" + std::string(key) + "=" + value + ": ";
    double number = 0.0;
    const bool isNumber = ParseNumber(value, number);
    if (unit == "A" || unit == "B" || unit == "remote") {
        if (key == "latency") {
            if (!isNumber || number < 0) throw AdSettingsError(what + "expected seconds (0 or more)");
            (unit == "A" ? a.latency : unit == "B" ? b.latency : remote.latency) = number;
            return;
        }
        // Networks and the remote service share the same modes, but the key is "init" for the
        // former and "fetch" for the latter.
        if ((key == "init" && unit != "remote") || (key == "fetch" && unit == "remote")) {
            InitMode mode;
            if (value == "ok")
                mode = InitMode::Ok;
            else if (value == "fail")
                mode = InitMode::Fail;
            else if (value == "hold")
                mode = InitMode::Hold;
            else
                throw AdSettingsError(what + "expected ok, fail or hold");
            (unit == "A" ? a.init : unit == "B" ? b.init : remote.fetch) = mode;
            return;
        }
        throw AdSettingsError(what + std::string(unit == "remote" ? "the remote service has latency and fetch"
                                                                  : "a network has init and latency"));
    }
    // Only units already present can be changed. Identifiers cannot be set here, so the uniqueness
    // checked in ApplyAdsFile still holds.
    auto it = units.find(unit);
    if (it == units.end()) throw AdSettingsError(what + "no ad unit is named " + std::string(unit));
    UnitSettings& u = it->second;
    if (key == "fill" || key == "failure") {
        if (!isNumber || number < 0 || number > 1)
            throw AdSettingsError(what + "expected a number from 0 to 1");
        (key == "fill" ? u.fill : u.failure) = number;
        return;
    }
    if (key == "latency" || key == "length" || key == "refresh") {
        if (!isNumber || number < 0) throw AdSettingsError(what + "expected seconds (0 or more)");
        (key == "latency" ? u.latency : key == "length" ? u.length : u.refresh) = number;
        return;
    }
    throw AdSettingsError(what + "a unit has fill, failure, latency, length and refresh");
}

namespace {
// One SplitMix64 step: it advances the caller's state by a fixed odd number and returns a
// scrambled copy. The state itself is never scrambled, so it passes through all 2^64 values before
// repeating.
uint64_t Mix(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}
}  // namespace

// Mixing the name into the seed gives units with one seed their own sequences, so draws for one do
// not shift another's. The same seed and name always repeat the same sequence.
UnitRandom::UnitRandom(uint64_t seed, std::string_view unit) {
    uint64_t h = 0xcbf29ce484222325ULL;  // FNV-1a of the name
    for (char ch : unit) {
        // Without the cast, a character above 127 could be negative where char is signed, and its
        // sign bits would change the upper part of the hash.
        h ^= static_cast<unsigned char>(ch);
        h *= 0x100000001b3ULL;
    }
    state_ = seed ^ h;
    Mix(state_);
}

double UnitRandom::Next() {
    // The top 53 bits fit a double exactly, and scaling by 2^-53 gives a value from 0 up to but
    // not including 1. A shifted value of 2^52 gives 0.5.
    return static_cast<double>(Mix(state_) >> 11) * 0x1.0p-53;
}

}  // namespace dh::sim
