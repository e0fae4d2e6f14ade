#pragma once
// Engine services that game code reaches through Engine: time, random numbers, input, audio,
// application requests. Each is a plain class; back ends (headless or desktop) plug in below.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace dh {

struct Time {
    double timeScale = 1.0;        // global; 0 freezes every wait, fade and countdown
    double deltaTime = 0.0;        // scaled seconds of this frame
    double unscaledDeltaTime = 0.0;
    double time = 0.0;             // scaled seconds since start
    double unscaledTime = 0.0;
    uint64_t frameCount = 0;
    double fixedDeltaTime = 0.02;  // physics step, in scaled seconds
};

// The one generator of the engine; --seed fixes it. Our own range functions, so a run replays the
// same on every standard library.
class Random {
public:
    explicit Random(uint64_t seed = 1) { Seed(seed); }
    void Seed(uint64_t seed);
    uint32_t NextU32();
    // Uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    int32_t Range(int32_t minInclusive, int32_t maxExclusive);
    // Uniform float in [minInclusive, maxInclusive].
    float Range(float minInclusive, float maxInclusive);
    float Value();  // [0, 1]
    Vec3 InsideUnitSphere();

private:
    uint64_t s_[2];
};

// Virtual keys. Keyboard, mouse and on-screen controls all drive these; game code never knows
// which one it was.
enum class Key : uint8_t {
    None, A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Space, Escape, Return, Tab, LeftShift, LeftControl, UpArrow, DownArrow, LeftArrow, RightArrow,
    Mouse0, Mouse1, F1, F2, F3, F12, Count
};
Key KeyFromName(std::string_view name);  // Key::None when unknown
std::string KeyName(Key key);

class Input {
public:
    bool GetKey(Key k) const { return held_[Index(k)]; }
    bool GetKeyDown(Key k) const { return down_[Index(k)]; }
    bool GetKeyUp(Key k) const { return up_[Index(k)]; }
    // Devices and the script driver feed key states; they take effect at the next frame start.
    void SetKey(Key k, bool held) { next_[Index(k)] = held; }
    bool NextState(Key k) const { return next_[Index(k)]; }
    // Named axes (movement, look); devices write them, game code reads them.
    float GetAxis(std::string_view name) const;
    void SetAxis(std::string_view name, float value);
    bool cursorLocked = false;
    void BeginFrame();

private:
    static std::size_t Index(Key k) { return static_cast<std::size_t>(k); }
    static constexpr std::size_t kKeys = static_cast<std::size_t>(Key::Count);
    bool held_[kKeys] = {};
    bool down_[kKeys] = {};
    bool up_[kKeys] = {};
    bool next_[kKeys] = {};
    std::map<std::string, float, std::less<>> axes_;
};

// How a sounding source reaches the listener's ears: its level (volume times the fall-off with
// distance), its side (-1 all left, 0 centre, 1 all right) and its playback rate (1 as recorded).
struct SoundPlacement {
    float gain = 1.0f;
    float pan = 0.0f;
    float pitch = 1.0f;
    bool operator==(const SoundPlacement&) const = default;
};

// Where sound goes: the headless back end records, the desktop one plays through SDL.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual void Play(uint64_t source, const std::string& clip, bool loop, SoundPlacement at) = 0;
    // A playing source moved, or the listener did: its new level, side and rate.
    virtual void Place(uint64_t source, SoundPlacement at) = 0;
    virtual void Stop(uint64_t source) = 0;
    virtual void SetPaused(bool paused) = 0;
};

struct AudioEvent {
    uint64_t frame;
    std::string source;  // object path of the source
    std::string clip;
    bool play;           // false: stop
    SoundPlacement at{};  // where a played sound started, as the listener heard it
};

// The ears of the scene: the rendering camera's place and its right-hand axis.
struct AudioListener {
    bool present = false;  // false: no camera, every sound is heard as if at the ears
    Vec3 position{0.0f};
    Vec3 right{1.0f, 0.0f, 0.0f};
};

class Audio {
public:
    // The global pause: every source falls silent and resumes where it was.
    void SetPaused(bool paused);
    bool paused() const { return paused_; }
    // A full-screen ad covers the game: silent like the global pause, which it leaves alone, so
    // a pause the game set while the ad showed still holds after it closes.
    void SetAdPaused(bool paused);
    bool adPaused() const { return adPaused_; }
    bool silent() const { return paused_ || adPaused_; }
    void SetOutput(std::unique_ptr<AudioOutput> out) { output_ = std::move(out); }
    AudioOutput* output() const { return output_.get(); }
    // Length in seconds of a named clip (1 s for clips the table does not know).
    double ClipLength(const std::string& clip) const;
    void SetClipLength(const std::string& clip, double seconds) { lengths_[clip] = seconds; }
    // What played and stopped, in order: the record that tests and the script driver read. A run
    // nobody reads (the player's game in the window) turns it off, so a long evening of
    // footsteps neither grows the record nor allocates a frame's worth of names for it.
    const std::vector<AudioEvent>& events() const { return events_; }
    bool recording() const { return recording_; }
    void SetRecording(bool on) { recording_ = on; }
    void Record(AudioEvent e) {
        if (recording_) events_.push_back(std::move(e));
    }
    // The listener as found in frame `frame`, looked up once per frame by the first source asking.
    const AudioListener* CachedListener(uint64_t frame) const {
        return listenerFrame_ == frame + 1 ? &listener_ : nullptr;
    }
    void CacheListener(uint64_t frame, const AudioListener& l) {
        listener_ = l;
        listenerFrame_ = frame + 1;
    }
    // A sound with no source object of its own (an item's sound as it vanishes): a fresh voice
    // each time, which plays once to its end.
    void PlayDetached(const std::string& path, uint64_t frame, const std::string& clip, SoundPlacement at);

private:
    bool paused_ = false;
    bool adPaused_ = false;
    std::unique_ptr<AudioOutput> output_;
    std::map<std::string, double, std::less<>> lengths_;
    std::vector<AudioEvent> events_;
    bool recording_ = true;
    AudioListener listener_;
    uint64_t listenerFrame_ = 0;  // frame + 1 of the cached listener, 0 for none
    uint64_t nextDetached_ = uint64_t{1} << 62;  // far above every component serial
};

class Log;

// Requests to the platform: open an address, quit, focus.
class Application {
public:
    // Only https addresses on the allow list are opened; headless runs record them instead. Any
    // other address is refused with a log line.
    void OpenURL(const std::string& address);
    void AllowURL(const std::string& address) { allowed_.push_back(address); }
    // An address the game opens by name (the store pages); it goes on the allow list too.
    void SetNamedURL(const std::string& name, const std::string& address);
    // The address under `name`, or "" when none is configured.
    std::string NamedURL(std::string_view name) const;
    // Opens the address under `name`; an unknown name is refused with a log line.
    void OpenNamedURL(std::string_view name);
    // Where refusals are written (the engine's log).
    void SetLog(Log* log) { log_ = log; }
    const std::vector<std::string>& opened() const { return opened_; }
    const std::vector<std::string>& refused() const { return refused_; }
    void SetOpener(std::function<void(const std::string&)> opener) { opener_ = std::move(opener); }
    void Quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }
    bool focused = true;

private:
    std::vector<std::string> allowed_;
    std::vector<std::string> opened_;
    std::vector<std::string> refused_;
    std::map<std::string, std::string, std::less<>> named_;
    std::function<void(const std::string&)> opener_;
    Log* log_ = nullptr;
    bool quitRequested_ = false;
};

}  // namespace dh
