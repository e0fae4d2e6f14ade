// Widgets and the audio source.

#include "platform/ui.h"

#include <algorithm>

#include "engine/frontend_api/audio_mix.h"
#include "platform/engine.h"
#include "platform/render.h"

namespace dh {

// Gives the widgets and the audio source their field tables and their behaviour. Images fade over
// frames, buttons run operations that their bindings give by class and operation name, and audio
// sources pass play, stop and placement on to the engine's Audio. The names in the tables are what
// data and bindings refer to, so renaming one breaks whatever uses it. Sources that need the
// listener share one lookup per frame through FindListener.
DH_PLAIN(UiRect) {
    c.Field("x", &UiRect::x);
    c.Field("y", &UiRect::y);
    c.Field("w", &UiRect::w);
    c.Field("h", &UiRect::h);
}

DH_PLAIN(OpBinding) {
    c.Field("target", &OpBinding::target);
    c.Field("component", &OpBinding::component);
    c.Field("op", &OpBinding::op);
    c.Field("args", &OpBinding::args);
}

DH_COMPONENT(Text) {
    c.Field("text", &Text::text);
    c.Field("fontSize", &Text::fontSize);
    c.Field("color", &Text::color);
    c.Field("rect", &Text::rect);
    c.Field("align", &Text::align);
}

DH_COMPONENT(Image) {
    c.Field("color", &Image::color);
    c.Field("sprite", &Image::sprite);
    c.Field("rect", &Image::rect);
    c.Field("fullScreen", &Image::fullScreen);
    c.Field("renderAlpha", &Image::renderAlpha_);
}

DH_COMPONENT(Button) {
    c.Field("interactable", &Button::interactable);
    c.Field("onClick", &Button::onClick);
    c.Field("rect", &Button::rect);
    c.Field("label", &Button::label);
    c.Field("cancel", &Button::cancel);
    c.Op("Press", &Button::PressOp);
}

DH_COMPONENT(AudioSource) {
    c.Field("clip", &AudioSource::clip);
    c.Field("loop", &AudioSource::loop);
    c.Field("playOnAwake", &AudioSource::playOnAwake);
    c.Field("volume", &AudioSource::volume);
    c.Field("spatial", &AudioSource::spatial);
    c.Field("minDistance", &AudioSource::minDistance);
    c.Field("maxDistance", &AudioSource::maxDistance);
    c.Field("pitch", &AudioSource::pitch);
    c.Field("playing", &AudioSource::playing_);
    c.Op("Play", &AudioSource::Play);
    c.Op("Stop", &AudioSource::Stop);
}

// ---- Image --------------------------------------------------------------------------------------

void Image::SetRenderAlpha(float a) {
    renderAlpha_ = std::clamp(a, 0.0f, 1.0f);
    // Ends a running fade, which would otherwise overwrite this value at the next Update.
    fading_ = false;
}

void Image::CrossFadeAlpha(float alpha, double seconds, bool ignoreTimeScale) {
    // Starts from the alpha shown now, so a fade begun in the middle of another goes on without a
    // jump.
    fadeFrom_ = renderAlpha_;
    fadeTo_ = std::clamp(alpha, 0.0f, 1.0f);
    fadeLength_ = seconds;
    fadeElapsed_ = 0.0;
    fadeUnscaled_ = ignoreTimeScale;
    fading_ = true;
    // Applied at once. This also keeps Update from dividing by a length of zero.
    if (seconds <= 0.0) {
        renderAlpha_ = fadeTo_;
        fading_ = false;
    }
}

void Image::Update() {
    if (!fading_) return;
    const Time& t = engine().time();
    fadeElapsed_ += fadeUnscaled_ ? t.unscaledDeltaTime : t.deltaTime;
    // A fade from 1 to 0 over 0.5 seconds is at k = 0.4 after 0.2 seconds, so the alpha is 0.6.
    // The cap keeps a long frame from running past the target.
    const double k = std::min(1.0, fadeElapsed_ / fadeLength_);
    renderAlpha_ = static_cast<float>(fadeFrom_ + (fadeTo_ - fadeFrom_) * k);
    if (k >= 1.0) fading_ = false;
}

// ---- Button -------------------------------------------------------------------------------------

bool Button::Press() {
    // False means the button refused the press and no binding was run. An enabled button without
    // bindings still returns true.
    if (!interactable) return false;
    for (const OpBinding& b : onClick) {
        engine().Guard(this, "onClick", [&] {
            GameObject& target = *b.target;
            const ClassInfo* cls = ClassRegistry::Get().Find(b.component);
            // An unknown class and a missing component both end in a null here and share the error
            // below, which is raised inside Guard.
            Component* comp = cls ? target.GetComponent(*cls) : nullptr;
            if (!comp) throw GameError("object " + target.Path() + " has no " + b.component);
            engine().CallOperation(*comp, b.op, b.args);
        });
    }
    return true;
}

// The operation table takes this form, without the result that Press returns to callers in code.
void Button::PressOp() { Press(); }

void Button::OnValidate(std::vector<std::string>& problems) const {
    for (std::size_t i = 0; i < onClick.size(); ++i) {
        const OpBinding& b = onClick[i];
        const std::string at = "onClick/" + std::to_string(i) + ": ";
        const ClassInfo* cls = ClassRegistry::Get().Find(b.component);
        if (!cls) {
            problems.push_back(at + "unknown component class \"" + b.component + "\"");
            // The later checks need the class and then the operation, so a binding stops at the
            // first of these it lacks. The other bindings are still checked.
            continue;
        }
        const OpInfo* op = cls->FindOp(b.op);
        if (!op) {
            problems.push_back(at + cls->name + " has no operation \"" + b.op + "\"");
            continue;
        }
        if (op->argTypes.size() != b.args.size())
            problems.push_back(at + cls->name + "." + op->name + " takes " + std::to_string(op->argTypes.size()) +
                               " argument(s), the binding gives " + std::to_string(b.args.size()));
        GameObject* t = b.target.TryGet();
        // A target that does not resolve is passed over here; only one that is present is checked
        // for the component.
        if (t && !t->GetComponent(*cls)) problems.push_back(at + "object " + t->Path() + " has no " + cls->name);
    }
}

// ---- AudioSource --------------------------------------------------------------------------------

AudioListener FindListener(Engine& engine) {
    Audio& a = engine.audio();
    const uint64_t frame = engine.time().frameCount;
    // The first caller in a frame settles the listener for all later ones, so every source is
    // placed against the same ears. A frame without a camera is cached too.
    if (const AudioListener* cached = a.CachedListener(frame)) return *cached;
    AudioListener l;
    if (const Camera* cam = ActiveCamera(engine)) {
        const Transform& t = cam->gameObject().transform();
        l = {true, t.position(), t.right()};
    }
    a.CacheListener(frame, l);
    return l;
}

SoundPlacement AudioSource::Placement() {
    // A source that isn't spatial needs no listener. Its volume is held to 0..1, so 1.4 plays as
    // 1.
    if (!spatial) return {std::clamp(volume, 0.0f, 1.0f), 0.0f, pitch};
    return PlaceSound(FindListener(engine()), gameObject().transform().position(), minDistance, maxDistance,
                      volume, pitch);
}

void AudioSource::Play() {
    // Returning here leaves a sound that is already playing as it was. Otherwise a call while
    // playing starts over from the beginning.
    if (clip.name.empty() || !gameObject().activeInHierarchy()) return;
    playing_ = true;
    position_ = 0.0;
    placement_ = Placement();
    Audio& a = engine().audio();
    if (a.recording()) a.Record({engine().time().frameCount, gameObject().Path(), clip.name, true, placement_});
    // There may be no output, and the source's state is kept all the same. The serial is what
    // later Place and Stop calls use to name this sound.
    if (a.output()) a.output()->Play(serial(), clip.name, loop, placement_);
}

void AudioSource::PlayOneShot(const AudioClip& c) {
    // The clip stays on the source afterwards, and loop still applies: ThreatSounds' heartbeat
    // goes on repeating this way.
    clip = c;
    Play();
}

void AudioSource::Stop() {
    // A source that isn't playing records nothing, so disabling a silent object leaves no stop
    // entry.
    if (!playing_) return;
    playing_ = false;
    Audio& a = engine().audio();
    if (a.recording()) a.Record({engine().time().frameCount, gameObject().Path(), clip.name, false});
    if (a.output()) a.output()->Stop(serial());
}

void AudioSource::OnEnable() {
    // Happens at every enabling, not just the first, as OnDisable stops the sound.
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::Update() {
    if (!playing_) return;
    const SoundPlacement now = Placement();
    // Only a changed placement is sent, so a still source under a still listener costs the output
    // nothing. Changes to volume and pitch arrive this way too.
    if (!(now == placement_)) {
        placement_ = now;
        if (Audio& a = engine().audio(); a.output()) a.output()->Place(serial(), placement_);
    }
    if (loop || engine().audio().silent()) return;
    // Unscaled, so a sound runs out even while the game is paused. A clip of 1.2 seconds at pitch
    // 1.5 is over after 0.8. The floor of 0.05 lets a source with pitch 0 still come to an end.
    position_ += engine().time().unscaledDeltaTime * std::max(0.05f, pitch);
    if (position_ >= engine().audio().ClipLength(clip.name)) {
        // A clip that runs out only clears the flag; unlike Stop, it records nothing and sends the
        // output nothing.
        playing_ = false;
        position_ = 0.0;
    }
}

}  // namespace dh
