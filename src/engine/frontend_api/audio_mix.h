#pragma once
// Sound clips and the software mixer behind the desktop audio device (and any other device that
// asks for blocks of samples). No device types here: the window's audio callback calls Mix.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/services.h"

namespace dh {

class Audio;
class Log;

// A clip as the mixer plays it: mono samples in [-1, 1] at `rate` frames per second.
struct PcmClip {
    int rate = 22050;
    std::vector<float> samples;
    double seconds() const { return rate > 0 ? static_cast<double>(samples.size()) / rate : 0.0; }
};

// Reads a RIFF WAVE image: integer PCM of 8, 16, 24 or 32 bits or 32-bit float, any channel count
// (mixed down to mono). On failure returns nothing and, when `error` is given, says why.
std::optional<PcmClip> ParseWav(std::span<const uint8_t> bytes, std::string* error = nullptr);
std::optional<PcmClip> LoadWav(const std::string& path, std::string* error = nullptr);
// The length of the clip ParseWav would read, in seconds, without decoding its samples.
std::optional<double> WavSeconds(std::span<const uint8_t> bytes, std::string* error = nullptr);
// The same clip at another rate (linear interpolation).
PcmClip Resample(const PcmClip& clip, int rate);
// The soft short tone that stands in for a clip the content does not have.
PcmClip SynthBlip(int rate);
// A clip name as scene files give it: a plain file name, never a path out of the audio folder.
bool IsPlainClipName(const std::string& name);
// Tells `audio` the length of every .wav clip in `dir` (by file name without extension), so a
// source that plays one once stops playing when the sound does. A file that cannot be read as a
// clip plays as the blip (SynthBlip) and gets the blip's length; `log`, when given, hears a
// "warning: <file>: <reason>" line for it. Returns how many clips were read.
int RegisterClipLengths(Audio& audio, const std::string& dir, Log* log = nullptr);

// Where a source at `source` sounds for `listener`: full level within `minDistance` metres, then
// falling as minDistance / distance, and fading to nothing at `maxDistance`; panned by the side
// of the listener's right axis it lies on (centred when it is overhead or at the ears). `volume`
// scales the level; `pitch` passes through.
SoundPlacement PlaceSound(const AudioListener& listener, Vec3 source, float minDistance, float maxDistance,
                          float volume, float pitch = 1.0f);
// The two channel gains of a pan (-1 left .. 1 right): both 1 at the centre, the far side falling
// to 0 at the edge, the near side never above 1.
std::pair<float, float> PanGains(float pan);

// Mixes the sounding sources into interleaved float frames. Play, Stop and the pauses come from
// the game thread, Mix from the device's thread; one lock keeps them apart, held only briefly.
class Mixer {
public:
    // `find` returns the clip for a name at the mixer's rate, or null when there is none (the
    // mixer then plays the blip). It is called on the game thread, at most once per name.
    using ClipFinder = std::function<std::shared_ptr<const PcmClip>(const std::string& name)>;
    Mixer(int rate, ClipFinder find);

    // One sound per source: a new Play on a source replaces what it played.
    void Play(uint64_t source, const std::string& clip, bool loop, SoundPlacement at = {});
    // Moves a sounding source: the mixer glides to the new gains over one block, so a source
    // that moves every frame never zips.
    void Place(uint64_t source, SoundPlacement at);
    void Stop(uint64_t source);
    // Reads a clip before its first Play (game thread).
    void Preload(const std::string& clip) { Find(clip); }
    // The game's global pause and the window's pause while in the background: either silences
    // every source, which resumes where it was when both are off.
    void SetGamePaused(bool paused);
    void SetFocusPaused(bool paused);
    bool silent() const;
    // Writes `frames` frames of `channels` interleaved samples (mono clips go to every channel).
    void Mix(float* out, int frames, int channels);

    bool IsSounding(uint64_t source) const;
    // Where a sounding source is placed now (nothing when it is not sounding).
    std::optional<SoundPlacement> PlacementOf(uint64_t source) const;
    int voiceCount() const;
    // Names that had no clip and got the blip, in the order first asked for.
    std::vector<std::string> missing() const;
    int rate() const { return rate_; }

private:
    struct Voice {
        uint64_t source;
        std::shared_ptr<const PcmClip> clip;
        double position = 0.0;  // in frames of the clip; fractional when the pitch is not 1
        bool loop = false;
        SoundPlacement at;
        float left = -1.0f, right = -1.0f;  // gains reached by the last block, -1 before the first
        int fadeOut = -1;  // frames left of the click-free stop, or -1 while playing
        bool ended() const { return !loop && position >= static_cast<double>(clip->samples.size()); }
    };
    static void MixVoice(Voice& v, float* out, int frames, int channels);
    std::shared_ptr<const PcmClip> Find(const std::string& name);

    const int rate_;
    ClipFinder find_;
    std::map<std::string, std::shared_ptr<const PcmClip>, std::less<>> cache_;  // game thread only
    std::vector<std::string> missing_;
    std::shared_ptr<const PcmClip> blip_;
    mutable std::mutex mutex_;
    std::vector<Voice> voices_;
    bool gamePaused_ = false, focusPaused_ = false;
};

}  // namespace dh
