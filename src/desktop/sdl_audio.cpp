// The SDL audio device feeding on the mixer.

#include "desktop/sdl_audio.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace dh {

QuietStderr::QuietStderr() {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ < 0 || null < 0) {
        if (null >= 0) ::close(null);
        return;
    }
    ::dup2(null, STDERR_FILENO);
    ::close(null);
}

QuietStderr::~QuietStderr() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
}

void SdlAudioOutput::Callback(void* user, uint8_t* stream, int bytes) {
    auto* self = static_cast<SdlAudioOutput*>(user);
    const int frames = bytes / static_cast<int>(2 * sizeof(float));
    self->mixer_->Mix(reinterpret_cast<float*>(stream), frames, 2);
}

SdlAudioOutput::SdlAudioOutput(const std::string& audioDir) {
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;  // about 23 ms: small enough for a door's creak to follow the key
    want.callback = &SdlAudioOutput::Callback;
    want.userdata = this;
    SDL_AudioSpec got{};
    // A new device starts paused, so the mixer can be made at the device's rate before the
    // first callback.
    {
        const QuietStderr quiet;
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &got, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    }
    const int rate = device_ ? got.freq : want.freq;
    mixer_ = std::make_shared<Mixer>(
        rate, [audioDir, rate](const std::string& name) -> std::shared_ptr<const PcmClip> {
            // Clip names come from scene files: plain names only, never a way out of the folder.
            if (!IsPlainClipName(name)) return nullptr;
            auto clip = LoadWav(audioDir + "/" + name + ".wav");
            if (!clip) return nullptr;
            return std::make_shared<const PcmClip>(Resample(*clip, rate));
        });
    if (!device_) {
        std::fprintf(stderr, "window: no audio device (%s); the game runs silent\n", SDL_GetError());
        return;
    }
    // The small clips are read up front, so the first footstep does not wait for the disk.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(audioDir, ec))
        if (e.is_regular_file() && e.path().extension() == ".wav") mixer_->Preload(e.path().stem().string());
    SDL_PauseAudioDevice(device_, 0);
}

SdlAudioOutput::~SdlAudioOutput() {
    if (device_) SDL_CloseAudioDevice(device_);  // waits for a callback in progress
}

void SdlAudioOutput::Play(uint64_t source, const std::string& clip, bool loop, SoundPlacement at) {
    mixer_->Play(source, clip, loop, at);
}

void SdlAudioOutput::Place(uint64_t source, SoundPlacement at) {
    mixer_->Place(source, at);
}

void SdlAudioOutput::Stop(uint64_t source) {
    mixer_->Stop(source);
}

void SdlAudioOutput::SetPaused(bool paused) {
    mixer_->SetGamePaused(paused);
}

void SdlAudioOutput::SetFocusPaused(bool paused) {
    mixer_->SetFocusPaused(paused);
}

}  // namespace dh
