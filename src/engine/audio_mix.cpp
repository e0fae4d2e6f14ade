// WAVE reading and the software mixer.

#include "engine/frontend_api/audio_mix.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/log.h"
#include "platform/services.h"

namespace dh {

namespace {

uint32_t U32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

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
        case 8:
            return (static_cast<int>(p[0]) - 128) / 128.0f;
        case 16:
            return static_cast<int16_t>(U16(p)) / 32768.0f;
        case 24: {
            int32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
            if (v & 0x800000) v -= 0x1000000;
            return static_cast<float>(v) / 8388608.0f;
        }
        default: {
            const uint32_t u = U32(p);
            if (f.tag == 3) {
                float v;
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
    if (f.tag == 0xFFFE && size >= 26) f.tag = U16(p + 24);  // WAVE_FORMAT_EXTENSIBLE: the sub-format
    if (f.tag != 1 && f.tag != 3) return Fail(error, "not PCM or float samples");
    if (f.tag == 3 && f.bits != 32) return Fail(error, "float samples must be 32-bit");
    if (f.bits != 8 && f.bits != 16 && f.bits != 24 && f.bits != 32)
        return Fail(error, "unsupported sample size");
    if (f.channels == 0) return Fail(error, "no channels");
    if (f.rate < 1000 || f.rate > 384000) return Fail(error, "sample rate out of range");
    return true;
}

}  // namespace

std::optional<PcmClip> ParseWav(std::span<const uint8_t> bytes, std::string* error) {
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
        const std::size_t avail = std::min<std::size_t>(size, n - at - 8);
        if (std::memcmp(d + at, "fmt ", 4) == 0) {
            if (!ReadFormat(body, static_cast<uint32_t>(avail), fmt, error)) return std::nullopt;
            haveFormat = true;
        } else if (std::memcmp(d + at, "data", 4) == 0) {
            if (!haveFormat) {
                Fail(error, "data before fmt");
                return std::nullopt;
            }
            const std::size_t frameBytes = static_cast<std::size_t>(fmt.bits / 8) * fmt.channels;
            const std::size_t frames = avail / frameBytes;
            PcmClip clip;
            clip.rate = static_cast<int>(fmt.rate);
            clip.samples.resize(frames);
            for (std::size_t i = 0; i < frames; ++i) {
                float sum = 0.0f;
                for (uint16_t c = 0; c < fmt.channels; ++c)
                    sum += Sample(body + i * frameBytes + c * (fmt.bits / 8), fmt);
                clip.samples[i] = sum / fmt.channels;
            }
            return clip;
        }
        at += 8 + static_cast<std::size_t>(size) + (size & 1u);  // chunks are padded to even sizes
    }
    Fail(error, haveFormat ? "no data chunk" : "no fmt chunk");
    return std::nullopt;
}

std::optional<PcmClip> LoadWav(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Fail(error, "cannot open file");
        return std::nullopt;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseWav(bytes, error);
}

PcmClip Resample(const PcmClip& clip, int rate) {
    if (clip.rate == rate || clip.samples.empty() || rate <= 0) {
        PcmClip same = clip;
        same.rate = rate > 0 ? rate : clip.rate;
        return same;
    }
    PcmClip out;
    out.rate = rate;
    const double step = static_cast<double>(clip.rate) / rate;
    const auto frames = static_cast<std::size_t>(std::floor(clip.samples.size() / step));
    out.samples.resize(frames);
    const std::size_t last = clip.samples.size() - 1;
    for (std::size_t i = 0; i < frames; ++i) {
        const double src = i * step;
        const auto i0 = std::min(static_cast<std::size_t>(src), last);
        const std::size_t i1 = std::min(i0 + 1, last);
        const auto t = static_cast<float>(src - static_cast<double>(i0));
        out.samples[i] = clip.samples[i0] + (clip.samples[i1] - clip.samples[i0]) * t;
    }
    return out;
}

PcmClip SynthBlip(int rate) {
    PcmClip b;
    b.rate = rate;
    const int n = rate * 12 / 100;  // 0.12 s
    b.samples.resize(static_cast<std::size_t>(n));
    constexpr double kPi = 3.14159265358979323846;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double attack = std::min(1.0, t / 0.005);
        const double env = attack * std::exp(-t * 28.0);
        b.samples[static_cast<std::size_t>(i)] =
            static_cast<float>(0.18 * env * std::sin(2 * kPi * 660.0 * t));
    }
    return b;
}

bool IsPlainClipName(const std::string& name) {
    return !name.empty() && name.find_first_of("/\\") == std::string::npos &&
           name.find("..") == std::string::npos;
}

int RegisterClipLengths(Audio& audio, const std::string& dir, Log* log) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return 0;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file() && e.path().extension() == ".wav") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    int count = 0;
    for (const auto& f : files) {
        std::string why;
        if (auto clip = LoadWav(f.string(), &why)) {
            audio.SetClipLength(f.stem().string(), clip->seconds());
            ++count;
            continue;
        }
        audio.SetClipLength(f.stem().string(), SynthBlip(22050).seconds());
        if (log) log->Write("warning: " + f.string() + ": " + Excerpt(why, 120) + "; it plays as a short tone");
    }
    return count;
}

// ---- Mixer --------------------------------------------------------------------------------------

namespace {
constexpr float kMaster = 0.8f;
constexpr int kStopFadeFrames = 256;  // about 6 ms at 44.1 kHz: no click when a sound is cut
}  // namespace

Mixer::Mixer(int rate, ClipFinder find)
    : rate_(rate), find_(std::move(find)), blip_(std::make_shared<const PcmClip>(SynthBlip(rate))) {}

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

void Mixer::Play(uint64_t source, const std::string& clip, bool loop, float volume) {
    Voice v{source, Find(clip), 0, loop, std::clamp(volume, 0.0f, 1.0f), -1};
    std::lock_guard lock(mutex_);
    std::erase_if(voices_, [&](const Voice& x) { return x.source == source; });
    voices_.push_back(std::move(v));
}

void Mixer::Stop(uint64_t source) {
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_)
        if (v.source == source && v.fadeOut < 0) v.fadeOut = kStopFadeFrames;
}

void Mixer::SetGamePaused(bool paused) {
    std::lock_guard lock(mutex_);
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

void Mixer::Mix(float* out, int frames, int channels) {
    const std::size_t total = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels);
    std::fill(out, out + total, 0.0f);
    std::lock_guard lock(mutex_);
    if (gamePaused_ || focusPaused_) return;  // positions stay where they were
    for (Voice& v : voices_) {
        const auto& s = v.clip->samples;
        for (int f = 0; f < frames; ++f) {
            if (v.position >= s.size()) {
                if (!v.loop || s.empty()) break;
                v.position = 0;
            }
            float gain = v.volume * kMaster;
            if (v.fadeOut >= 0) {
                if (v.fadeOut == 0) break;
                gain *= static_cast<float>(v.fadeOut) / kStopFadeFrames;
                --v.fadeOut;
            }
            const float x = s[v.position++] * gain;
            for (int c = 0; c < channels; ++c) out[static_cast<std::size_t>(f * channels + c)] += x;
        }
    }
    std::erase_if(voices_, [](const Voice& v) {
        return v.fadeOut == 0 || (!v.loop && v.position >= v.clip->samples.size());
    });
    for (std::size_t i = 0; i < total; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

bool Mixer::IsSounding(uint64_t source) const {
    std::lock_guard lock(mutex_);
    return std::any_of(voices_.begin(), voices_.end(),
                       [&](const Voice& v) { return v.source == source && v.fadeOut != 0; });
}

int Mixer::voiceCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(voices_.size());
}

std::vector<std::string> Mixer::missing() const {
    return missing_;
}

}  // namespace dh
