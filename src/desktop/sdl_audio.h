#pragma once
// Sound through the SDL audio device: the engine's AudioOutput over the software mixer.

#include <memory>
#include <string>

#include "engine/frontend_api/audio_mix.h"
#include "platform/services.h"

namespace dh {

// Keeps the process's standard error on /dev/null for its life: around the calls into the audio
// libraries, whose back ends print their own probing errors (a machine without a sound card gets
// a screenful of them) before the window's one clear line says the game runs silent. Only for
// start-up calls that take a moment; nothing else should be printing then.
class QuietStderr {
public:
    QuietStderr();
    ~QuietStderr();
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

// Opens the default output device and plays the clips of `audioDir` (NAME.wav for the clip NAME).
// When no device opens (a machine without sound) it stays silent and says so once on stderr.
// Needs SDL's audio subsystem initialised for its whole life.
class SdlAudioOutput : public AudioOutput {
public:
    explicit SdlAudioOutput(const std::string& audioDir);
    ~SdlAudioOutput() override;

    void Play(uint64_t source, const std::string& clip, bool loop, SoundPlacement at) override;
    void Place(uint64_t source, SoundPlacement at) override;
    void Stop(uint64_t source) override;
    void SetPaused(bool paused) override;
    // The window went to the background (true) or came back (false).
    void SetFocusPaused(bool paused);
    bool open() const { return device_ != 0; }

private:
    static void Callback(void* user, uint8_t* stream, int bytes);
    uint32_t device_ = 0;
    std::shared_ptr<Mixer> mixer_;
};

}  // namespace dh
