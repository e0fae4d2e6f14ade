// Random numbers, input state, audio bookkeeping and application requests.

#include <algorithm>
#include <cmath>

#include "platform/engine.h"

namespace dh {

// ---- Random: xorshift128+ seeded through splitmix64 ---------------------------------------------

namespace {
// Moves `x` on as well as returning a mixed word, so calling it twice on one variable gives two
// different words.
uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}
}  // namespace

// The mix maps distinct inputs to distinct outputs, so the two words can't both be zero, even for
// seed 0. From an all-zero state NextU32 would return nothing but zeros.
void Random::Seed(uint64_t seed) {
    uint64_t x = seed;
    s_[0] = SplitMix(x);
    s_[1] = SplitMix(x);
}

uint32_t Random::NextU32() {
    uint64_t s1 = s_[0];
    const uint64_t s0 = s_[1];
    s_[0] = s0;
    s1 ^= s1 << 23;
    s_[1] = s1 ^ s0 ^ (s1 >> 17) ^ (s0 >> 26);
    // The sum wraps modulo 2^64, and its upper half is returned because the lowest bits of this
    // generator are its weakest.
    return static_cast<uint32_t>((s_[1] + s0) >> 32);
}

// An empty or reversed range returns the minimum without drawing, so the sequence does not
// advance.
int32_t Random::Range(int32_t minInclusive, int32_t maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // Widened before subtracting, since a span such as -2147483648 to 2147483647 overflows 32
    // bits.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    // Rejection keeps every value equally likely.
    const uint64_t limit = (uint64_t{1} << 32) - ((uint64_t{1} << 32) % span);
    // For span 10, 2^32 % 10 is 6, so limit is 4294967290 and the six highest draws are thrown
    // away. One call may therefore use up several draws.
    uint64_t r;
    do r = NextU32();
    while (r >= limit);
    return static_cast<int32_t>(minInclusive + static_cast<int64_t>(r % span));
}

float Random::Value() { return static_cast<float>(NextU32() >> 8) / static_cast<float>((1u << 24) - 1); }

float Random::Range(float minInclusive, float maxInclusive) {
    return minInclusive + (maxInclusive - minInclusive) * Value();
}

Vec3 Random::InsideUnitSphere() {
    for (;;) {
        // Braces fix the evaluation order, so x, y and z take their draws in that order and a seed
        // repeats the same point. Points in the cube's corners are redrawn, which keeps the
        // density even.
        const Vec3 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

// ---- keys and input -----------------------------------------------------------------------------

namespace {
// Indexed by Key value, so the order must follow the enum; the assertion below checks only the
// count.
const char* const kKeyNames[] = {
    "None",   "A",      "B",      "C",      "D",      "E",         "F",           "G",       "H",
    "I",      "J",      "K",      "L",      "M",      "N",         "O",           "P",       "Q",
    "R",      "S",      "T",      "U",      "V",      "W",         "X",           "Y",       "Z",
    "0",      "1",      "2",      "3",      "4",      "5",         "6",           "7",       "8",
    "9",      "Space",  "Escape", "Return", "Tab",    "LeftShift", "LeftControl", "Up",      "Down",
    "Left",   "Right",  "Mouse0", "Mouse1", "F1",     "F2",        "F3",          "F12"};
static_assert(sizeof(kKeyNames) / sizeof(kKeyNames[0]) == static_cast<std::size_t>(Key::Count));
}  // namespace

Key KeyFromName(std::string_view name) {
    for (std::size_t i = 1; i < static_cast<std::size_t>(Key::Count); ++i)
        if (name == kKeyNames[i]) return static_cast<Key>(i);
    if (name == "Enter") return Key::Return;
    if (name == "Esc") return Key::Escape;
    // A lower-case letter counts from Key::A: "c" is A + 2, which is C. This needs the letter keys
    // to be consecutive.
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z')
        return static_cast<Key>(static_cast<int>(Key::A) + (name[0] - 'a'));
    return Key::None;
}

std::string KeyName(Key key) {
    const auto i = static_cast<std::size_t>(key);
    return i < static_cast<std::size_t>(Key::Count) ? kKeyNames[i] : "None";
}

void Input::BeginFrame() {
    for (std::size_t i = 0; i < kKeys; ++i) {
        // Both edges compare with last frame's held_, so it must be overwritten last.
        down_[i] = next_[i] && !held_[i];
        up_[i] = !next_[i] && held_[i];
        held_[i] = next_[i];
    }
}

float Input::GetAxis(std::string_view name) const {
    auto it = axes_.find(name);
    return it == axes_.end() ? 0.0f : it->second;
}

void Input::SetAxis(std::string_view name, float value) {
    auto it = axes_.find(name);
    if (it == axes_.end())
        axes_.emplace(std::string(name), value);
    else
        it->second = value;
}

// ---- audio --------------------------------------------------------------------------------------

void Audio::SetPaused(bool paused) {
    paused_ = paused;
    // The output gets the combined silent() state, read after the flag is stored, not the bare
    // argument.
    if (output_) output_->SetPaused(silent());
}

void Audio::SetAdPaused(bool paused) {
    adPaused_ = paused;
    if (output_) output_->SetPaused(silent());
}

void Audio::PlayDetached(const std::string& path, uint64_t frame, const std::string& clip, SoundPlacement at) {
    // Recorded even with no output attached; the detached number advances only when one plays.
    Record({frame, path, clip, true, at});
    if (output_) output_->Play(nextDetached_++, clip, false, at);
}

double Audio::ClipLength(const std::string& clip) const {
    auto it = lengths_.find(clip);
    return it == lengths_.end() ? 1.0 : it->second;
}

// ---- application --------------------------------------------------------------------------------

void Application::OpenURL(const std::string& address) {
    const bool https = address.rfind("https://", 0) == 0;
    // The whole string must match an allowed entry; a longer address with the same beginning is
    // refused.
    const bool allowed = std::find(allowed_.begin(), allowed_.end(), address) != allowed_.end();
    if (!https || !allowed) {
        refused_.push_back(address);
        if (log_) log_->Write("refused to open \"" + address + "\"");
        return;
    }
    opened_.push_back(address);
    if (opener_) opener_(address);
}

void Application::SetNamedURL(const std::string& name, const std::string& address) {
    named_[name] = address;
    AllowURL(address);
}

std::string Application::NamedURL(std::string_view name) const {
    auto it = named_.find(name);
    return it == named_.end() ? std::string() : it->second;
}

void Application::OpenNamedURL(std::string_view name) {
    auto it = named_.find(name);
    if (it == named_.end()) {
        // An unknown name is only logged and does not enter refused_.
        if (log_) log_->Write("refused to open \"" + std::string(name) + "\": no address is configured under it");
        return;
    }
    // Named addresses pass the same https and allow-list checks as direct ones.
    OpenURL(it->second);
}

}  // namespace dh
