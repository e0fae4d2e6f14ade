// WAVE reading and the software mixer.

#include "engine/frontend_api/audio_mix.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/log.h"
#include "platform/services.h"

namespace dh {

namespace {

// Assembled byte by byte as little-endian, so `p` needs no alignment: 44 AC 00 00 (hex) reads as
// 44100. The top byte is cast first because a promoted int shifted by 24 could run into the sign
// bit.
uint32_t U32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Returns false so that a caller can record the reason and leave in one statement; a null `error`
// is allowed.
bool Fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

struct Format {
    uint16_t tag = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
};

// One sample of `bits` at `p`, as a float in [-1, 1].
float Sample(const uint8_t* p, const Format& f) {
    switch (f.bits) {
        // 8-bit samples are unsigned with silence at 128, so 0 gives -1 and 255 gives 127/128.
        case 8:
            return (static_cast<int>(p[0]) - 128) / 128.0f;
        case 16:
            return static_cast<int16_t>(U16(p)) / 32768.0f;
        case 24: {
            int32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
            // Extends the 24-bit sign by hand: 0xFFFFFF is 16777215, less 16777216 is -1.
            if (v & 0x800000) v -= 0x1000000;
            return static_cast<float>(v) / 8388608.0f;
        }
        default: {
            const uint32_t u = U32(p);
            if (f.tag == 3) {
                float v;
                // Copies the bits, since reading the integer through a float pointer would break
                // the aliasing rules. NaN and infinity become silence, because one such value
                // would spoil every sum it enters.
                std::memcpy(&v, &u, sizeof v);
                return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
            }
            return static_cast<float>(static_cast<int32_t>(u) / 2147483648.0);
        }
    }
}

bool ReadFormat(const uint8_t* p, uint32_t size, Format& f, std::string* error) {
    if (size < 16) return Fail(error, "fmt chunk too short");
    f.tag = U16(p);
    f.channels = U16(p + 2);
    f.rate = U32(p + 4);
    f.bits = U16(p + 14);
    // Must come before the tag check. The two bytes at 24 need a chunk of at least 26; a shorter
    // one keeps 0xFFFE and is refused by the next line.
    if (f.tag == 0xFFFE && size >= 26) f.tag = U16(p + 24);  // WAVE_FORMAT_EXTENSIBLE: the sub-format
    if (f.tag != 1 && f.tag != 3) return Fail(error, "not PCM or float samples");
    if (f.tag == 3 && f.bits != 32) return Fail(error, "float samples must be 32-bit");
    // Only whole-byte sizes pass, so `bits / 8` is the exact stride of a sample. With the channel
    // check below, this also keeps the frame size above zero where it is a divisor.
    if (f.bits != 8 && f.bits != 16 && f.bits != 24 && f.bits != 32)
        return Fail(error, "unsupported sample size");
    if (f.channels == 0) return Fail(error, "no channels");
    if (f.rate < 1000 || f.rate > 384000) return Fail(error, "sample rate out of range");
    return true;
}

}  // namespace

namespace {

// The samples of a WAVE image: its format and its data chunk (cut where the file ends).
struct WavData {
    Format fmt;
    // Points into the caller's bytes and owns nothing, so it is valid only as long as they are.
    const uint8_t* body = nullptr;
    std::size_t frames = 0;
};

// Walks the chunk list and stops at the first data chunk. Unknown chunks are skipped wherever they
// stand, but fmt has to precede data, because the frame count depends on it.
std::optional<WavData> FindWavData(std::span<const uint8_t> bytes, std::string* error) {
    const uint8_t* d = bytes.data();
    const std::size_t n = bytes.size();
    if (n < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0) {
        Fail(error, "not a RIFF WAVE file");
        return std::nullopt;
    }
    Format fmt;
    bool haveFormat = false;
    std::size_t at = 12;
    // Chunks may come in any order and a truncated last chunk is read as far as it goes.
    while (at + 8 <= n) {
        const uint32_t size = U32(d + at + 4);
        const uint8_t* body = d + at + 8;
        // The declared size is cut to the bytes left; the loop condition guarantees the eight
        // header bytes, so the subtraction cannot wrap.
        const std::size_t avail = std::min<std::size_t>(size, n - at - 8);
        if (std::memcmp(d + at, "fmt ", 4) == 0) {
            if (!ReadFormat(body, static_cast<uint32_t>(avail), fmt, error)) return std::nullopt;
            haveFormat = true;
        } else if (std::memcmp(d + at, "data", 4) == 0) {
            if (!haveFormat) {
                Fail(error, "data before fmt");
                return std::nullopt;
            }
            // Counts whole frames only: 16-bit stereo has 4 bytes a frame, so 10 available bytes
            // give 2 frames and the last 2 bytes are dropped.
            const std::size_t frameBytes = static_cast<std::size_t>(fmt.bits / 8) * fmt.channels;
            return WavData{fmt, body, avail / frameBytes};
        }
        at += 8 + static_cast<std::size_t>(size) + (size & 1u);  // chunks are padded to even sizes
    }
    Fail(error, haveFormat ? "no data chunk" : "no fmt chunk");
    return std::nullopt;
}

// The bytes of a file, read in one piece.
std::optional<std::vector<uint8_t>> ReadBytes(const std::string& path, std::string* error) {
    // Opened at the end so that tellg gives the size; the seek back to 0 below is needed before
    // reading.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        Fail(error, "cannot open file");
        return std::nullopt;
    }
    const std::streamoff size = in.tellg();
    std::vector<uint8_t> bytes(size > 0 ? static_cast<std::size_t>(size) : 0);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Keeps only what was really read, in case the read came up short.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

}  // namespace

// Mixes down to one channel by averaging, so left 0.5 and right -0.1 become 0.2. The average
// cannot exceed the range of the single samples.
std::optional<PcmClip> ParseWav(std::span<const uint8_t> bytes, std::string* error) {
    const auto data = FindWavData(bytes, error);
    if (!data) return std::nullopt;
    const Format& fmt = data->fmt;
    const std::size_t frameBytes = static_cast<std::size_t>(fmt.bits / 8) * fmt.channels;
    PcmClip clip;
    clip.rate = static_cast<int>(fmt.rate);
    clip.samples.resize(data->frames);
    for (std::size_t i = 0; i < data->frames; ++i) {
        float sum = 0.0f;
        for (uint16_t c = 0; c < fmt.channels; ++c)
            sum += Sample(data->body + i * frameBytes + c * (fmt.bits / 8), fmt);
        clip.samples[i] = sum / fmt.channels;
    }
    return clip;
}

// Takes the length from the frame count without decoding a sample: 22050 frames at 44100 Hz are
// 0.5 s. An empty data chunk is a valid clip of 0 s.
std::optional<double> WavSeconds(std::span<const uint8_t> bytes, std::string* error) {
    const auto data = FindWavData(bytes, error);
    if (!data) return std::nullopt;
    return static_cast<double>(data->frames) / static_cast<int>(data->fmt.rate);
}

std::optional<PcmClip> LoadWav(const std::string& path, std::string* error) {
    const auto bytes = ReadBytes(path, error);
    if (!bytes) return std::nullopt;
    return ParseWav(*bytes, error);
}

PcmClip Resample(const PcmClip& clip, int rate) {
    // Nothing to interpolate: the samples are copied as they are. An empty clip still takes on the
    // new rate, while a rate of zero or less leaves the old one.
    if (clip.rate == rate || clip.samples.empty() || rate <= 0) {
        PcmClip same = clip;
        same.rate = rate > 0 ? rate : clip.rate;
        return same;
    }
    PcmClip out;
    out.rate = rate;
    // Source samples per output sample: 44100 to 22050 gives 2, so 100 samples become 50.
    const double step = static_cast<double>(clip.rate) / rate;
    const auto frames = static_cast<std::size_t>(std::floor(clip.samples.size() / step));
    out.samples.resize(frames);
    const std::size_t last = clip.samples.size() - 1;
    for (std::size_t i = 0; i < frames; ++i) {
        const double src = i * step;
        // Both indices are held at the last sample. Doubling the rate of 2 samples reads positions
        // 0, 0.5, 1 and 1.5, and the last of these blends sample 1 with itself.
        const auto i0 = std::min(static_cast<std::size_t>(src), last);
        const std::size_t i1 = std::min(i0 + 1, last);
        const auto t = static_cast<float>(src - static_cast<double>(i0));
        out.samples[i] = clip.samples[i0] + (clip.samples[i1] - clip.samples[i0]) * t;
    }
    return out;
}

// The tone that replaces an unusable clip. RegisterClipLengths takes its length from here and the
// Mixer plays it, so the two agree.
PcmClip SynthBlip(int rate) {
    PcmClip b;
    b.rate = rate;
    const int n = rate * 12 / 100;  // 0.12 s
    b.samples.resize(static_cast<std::size_t>(n));
    constexpr double kPi = 3.14159265358979323846;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        // A 5 ms rise from zero avoids a click at the start; the decay has brought the tone down
        // to about 3.5% by the end, at 0.12 s.
        const double attack = std::min(1.0, t / 0.005);
        const double env = attack * std::exp(-t * 28.0);
        b.samples[static_cast<std::size_t>(i)] =
            static_cast<float>(0.18 * env * std::sin(2 * kPi * 660.0 * t));
    }
    return b;
}

// Refuses an empty name, either kind of slash, and ".." anywhere, so "a..b" fails too.
bool IsPlainClipName(const std::string& name) {
    return !name.empty() && name.find_first_of("/\\") == std::string::npos &&
           name.find("..") == std::string::npos;
}

// Returns how many files gave a real length. An unreadable file is still registered, with the
// length of the tone, but is not counted.
int RegisterClipLengths(Audio& audio, const std::string& dir, Log* log) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return 0;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file() && e.path().extension() == ".wav") files.push_back(e.path());
    // Directory order is unspecified; sorting makes the order of registrations and warnings
    // repeatable.
    std::sort(files.begin(), files.end());
    int count = 0;
    for (const auto& f : files) {
        std::string why;
        // Only the length is needed here: the samples are decoded by whoever plays them.
        const auto bytes = ReadBytes(f.string(), &why);
        if (const auto seconds = bytes ? WavSeconds(*bytes, &why) : std::nullopt) {
            audio.SetClipLength(f.stem().string(), *seconds);
            ++count;
            continue;
        }
        audio.SetClipLength(f.stem().string(), SynthBlip(22050).seconds());
        if (log) log->Write("warning: " + f.string() + ": " + Excerpt(why, 120) + "; it plays as a short tone");
    }
    return count;
}

// ---- placing sounds -----------------------------------------------------------------------------

SoundPlacement PlaceSound(const AudioListener& listener, Vec3 source, float minDistance, float maxDistance,
                          float volume, float pitch) {
    SoundPlacement at{std::clamp(volume, 0.0f, 1.0f), 0.0f, pitch};
    // Without a listener the sound keeps its own volume, centred.
    if (!listener.present) return at;
    const Vec3 to = source - listener.position;
    const float distance = glm::length(to);
    // The floor keeps the division below away from zero, and `far` is never less than `near`.
    const float near = std::max(minDistance, 0.01f);
    const float far = std::max(maxDistance, near);
    if (distance >= far) {
        at.gain = 0.0f;
        return at;
    }
    float fall = distance <= near ? 1.0f : near / distance;
    // The last quarter of the range fades the tail of the curve to silence, so a sound leaving
    // the range never drops out with a step.
    const float fadeFrom = far - 0.25f * (far - near);
    // With near 2 and far 10 the fade starts at 8: at 4 the factor is 0.5, at 9 it is 2/9 halved,
    // about 0.11. When near equals far this branch is not reached, so the empty span is never a
    // divisor.
    if (distance > fadeFrom) fall *= (far - distance) / (far - fadeFrom);
    at.gain *= fall;
    // Side: the direction's share along the listener's right axis; a sound at the ears (within
    // half a metre) leans less and less, so walking through it never flips it from ear to ear.
    if (distance > 1e-4f) {
        const float side = glm::dot(to / distance, glm::normalize(listener.right));
        at.pan = std::clamp(side, -1.0f, 1.0f) * std::min(1.0f, distance / 0.5f);
    }
    return at;
}

// Maps pan to an angle from 0 to a quarter turn. The root-2 scale makes the centre 1 in both ears,
// and the cap holds the nearer ear there while the other falls: pan 0.5 gives about 0.54 left and
// 1 right.
std::pair<float, float> PanGains(float pan) {
    constexpr float kQuarterPi = 0.785398163f;
    const float angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * kQuarterPi;
    constexpr float kRoot2 = 1.41421356f;
    return {std::min(1.0f, kRoot2 * std::cos(angle)), std::min(1.0f, kRoot2 * std::sin(angle))};
}

// ---- Mixer --------------------------------------------------------------------------------------

namespace {
// Equal to the limiter's knee, so a lone voice at full gain, with samples in [-1, 1], passes
// through unbent.
constexpr float kMaster = 0.8f;
constexpr int kStopFadeFrames = 256;  // about 6 ms at 44.1 kHz: no click when a sound is cut

// Above the knee the sum bends smoothly towards full scale instead of being cut flat, so a
// strike over a chase over the heartbeat never crackles; below it nothing changes.
float SoftLimit(float x) {
    constexpr float kKnee = 0.8f;
    const float a = std::abs(x);
    if (a <= kKnee) return x;
    constexpr float kRoom = 1.0f - kKnee;
    const float over = a - kKnee;
    // An input of 1.0 is 0.2 over and comes out as 0.9; 2.0 comes out as about 0.97.
    const float bent = kKnee + kRoom * over / (over + kRoom);  // slope 1 at the knee, 1.0 never reached
    return std::copysign(bent, x);
}
}  // namespace

Mixer::Mixer(int rate, ClipFinder find)
    : rate_(rate), find_(std::move(find)), blip_(std::make_shared<const PcmClip>(SynthBlip(rate))) {}

// The fallback is cached like a found clip, so the finder is asked once per name and a missing
// name is listed once.
std::shared_ptr<const PcmClip> Mixer::Find(const std::string& name) {
    auto it = cache_.find(name);
    if (it != cache_.end()) return it->second;
    std::shared_ptr<const PcmClip> clip = find_ ? find_(name) : nullptr;
    if (!clip || clip->samples.empty()) {
        missing_.push_back(name);
        clip = blip_;
    }
    cache_.emplace(name, clip);
    return clip;
}

void Mixer::Play(uint64_t source, const std::string& clip, bool loop, SoundPlacement at) {
    at.gain = std::clamp(at.gain, 0.0f, 1.0f);
    // The clip is looked up before the lock is taken, so a slow finder does not hold up Mix.
    Voice v{source, Find(clip), 0.0, loop, at};
    std::lock_guard lock(mutex_);
    // One voice per source: the old one goes at once, even in the middle of its fade.
    std::erase_if(voices_, [&](const Voice& x) { return x.source == source; });
    voices_.push_back(std::move(v));
}

void Mixer::Place(uint64_t source, SoundPlacement at) {
    at.gain = std::clamp(at.gain, 0.0f, 1.0f);
    std::lock_guard lock(mutex_);
    // Sets only the target; MixVoice glides to it over the next block. An unknown source changes
    // nothing.
    for (Voice& v : voices_)
        if (v.source == source) v.at = at;
}

void Mixer::Stop(uint64_t source) {
    std::lock_guard lock(mutex_);
    // Negative means not stopping. The test keeps a second Stop from restarting the fade; Mix
    // removes the voice once the count reaches 0.
    for (Voice& v : voices_)
        if (v.source == source && v.fadeOut < 0) v.fadeOut = kStopFadeFrames;
}

void Mixer::SetGamePaused(bool paused) {
    std::lock_guard lock(mutex_);
    // Kept apart from the focus pause, so lifting one does not resume the sound while the other
    // holds.
    gamePaused_ = paused;
}

void Mixer::SetFocusPaused(bool paused) {
    std::lock_guard lock(mutex_);
    focusPaused_ = paused;
}

bool Mixer::silent() const {
    std::lock_guard lock(mutex_);
    return gamePaused_ || focusPaused_;
}

// Adds one voice to `out`, so the buffer must be cleared first, and Mix calls it with the lock
// held.
void Mixer::MixVoice(Voice& v, float* out, int frames, int channels) {
    const auto& s = v.clip->samples;
    const double size = static_cast<double>(s.size());
    if (s.empty()) return;
    // Clip samples advanced per output frame. The clip's own rate is not consulted, so it must
    // already match the output rate to play at its natural pitch.
    const double step = std::clamp(static_cast<double>(v.at.pitch), 0.05, 8.0);
    const auto [wantL, wantR] = PanGains(v.at.pan);
    const float toL = wantL * v.at.gain * kMaster, toR = wantR * v.at.gain * kMaster;
    // A negative gain marks a voice not yet mixed; it starts at its target instead of gliding
    // there.
    if (v.left < 0.0f) v.left = toL, v.right = toR;
    const float fromL = v.left, fromR = v.right;
    for (int f = 0; f < frames; ++f) {
        if (v.position >= size) {
            if (!v.loop) break;
            // Keeps the overshoot so that the loop stays in time: position 103.5 in a clip of 100
            // continues at 3.5.
            v.position = std::fmod(v.position, size);
        }
        float fade = 1.0f;
        if (v.fadeOut >= 0) {
            if (v.fadeOut == 0) break;
            // Runs from 256/256 on the first frame down to 1/256, then the voice stops.
            fade = static_cast<float>(v.fadeOut) / kStopFadeFrames;
            --v.fadeOut;
        }
        const auto i0 = static_cast<std::size_t>(v.position);
        // At the last sample a loop blends into its first one, which hides the seam; a one-shot
        // holds its last.
        const std::size_t i1 = i0 + 1 < s.size() ? i0 + 1 : (v.loop ? 0 : i0);
        const auto t = static_cast<float>(v.position - static_cast<double>(i0));
        const float x = (s[i0] + (s[i1] - s[i0]) * t) * fade;
        v.position += step;
        // The gains glide from the last block's to this one's, so a moving source never zips.
        const float k = static_cast<float>(f + 1) / static_cast<float>(frames);
        const float gl = fromL + (toL - fromL) * k, gr = fromR + (toR - fromR) * k;
        float* frame = out + static_cast<std::size_t>(f) * static_cast<std::size_t>(channels);
        if (channels == 1) {
            frame[0] += x * 0.5f * (gl + gr);
        } else {
            frame[0] += x * gl;
            frame[1] += x * gr;
            for (int c = 2; c < channels; ++c) frame[c] += x * 0.5f * (gl + gr);
        }
    }
    v.left = toL;
    v.right = toR;
}

void Mixer::Mix(float* out, int frames, int channels) {
    const std::size_t total = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels);
    // Cleared before the pause check, so a paused mixer delivers silence.
    std::fill(out, out + total, 0.0f);
    if (frames <= 0 || channels <= 0) return;
    std::lock_guard lock(mutex_);
    if (gamePaused_ || focusPaused_) return;  // positions stay where they were
    for (Voice& v : voices_) MixVoice(v, out, frames, channels);
    std::erase_if(voices_, [](const Voice& v) { return v.fadeOut == 0 || v.ended(); });
    // Applied to the finished sum, as limiting each voice alone would not bound the total.
    for (std::size_t i = 0; i < total; ++i) out[i] = SoftLimit(out[i]);
}

bool Mixer::IsSounding(uint64_t source) const {
    std::lock_guard lock(mutex_);
    // A voice still fading out counts as sounding, and so does one held by a pause.
    return std::any_of(voices_.begin(), voices_.end(),
                       [&](const Voice& v) { return v.source == source && v.fadeOut != 0; });
}

std::optional<SoundPlacement> Mixer::PlacementOf(uint64_t source) const {
    std::lock_guard lock(mutex_);
    for (const Voice& v : voices_)
        if (v.source == source && v.fadeOut != 0) return v.at;
    return std::nullopt;
}

int Mixer::voiceCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(voices_.size());
}

std::vector<std::string> Mixer::missing() const {
    return missing_;
}

}  // namespace dh
