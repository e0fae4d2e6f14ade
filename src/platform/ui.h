#pragma once
// User-interface widgets and the audio source. Panels are plain objects; these components are
// what a panel holds. Layout is a rectangle on a 1280x720 reference canvas that the window scales.

#include <string>
#include <vector>

#include "platform/core.h"
#include "platform/reflect.h"
#include "platform/services.h"

namespace dh {

// x, y of the top-left corner and width, height, in reference pixels.
struct UiRect {
    static constexpr const char* kPlainName = "UiRect";
    float x = 0, y = 0, w = 200, h = 60;
};

class Text : public Component {
public:
    std::string text;
    int32_t fontSize = 28;
    Vec4 color{1, 1, 1, 1};
    UiRect rect;
    std::string align = "center";  // left, center, right
};

// An image or a flat colour. Its shown alpha is colour alpha times the rendered alpha, which the
// cross-fade moves.
class Image : public Component {
    DH_TABLE_FRIEND(Image);

public:
    Vec4 color{1, 1, 1, 1};
    std::string sprite;  // a named picture of content/ui, or "" for a flat colour
    UiRect rect;
    bool fullScreen = false;

    float renderAlpha() const { return renderAlpha_; }
    void SetRenderAlpha(float a);
    // Moves the rendered alpha to `alpha` over `seconds` (scaled unless `ignoreTimeScale`).
    void CrossFadeAlpha(float alpha, double seconds, bool ignoreTimeScale = false);
    float shownAlpha() const { return color.a * renderAlpha_; }
    void Update() override;

private:
    float renderAlpha_ = 1.0f;
    float fadeFrom_ = 1.0f, fadeTo_ = 1.0f;
    double fadeLength_ = 0.0, fadeElapsed_ = 0.0;
    bool fading_ = false, fadeUnscaled_ = false;
};

// One call that a control makes: an operation of a component on a target object.
struct OpBinding {
    static constexpr const char* kPlainName = "OpBinding";
    Ref<GameObject> target;
    std::string component;
    std::string op;
    std::vector<Json> args;
};

class Button : public Component {
public:
    bool interactable = true;
    std::vector<OpBinding> onClick;
    UiRect rect;
    std::string label;  // drawn when the button has no Text of its own
    // The way back of its screen or panel (BACK, NO, a notice's OK): the key a player presses to
    // leave (Esc, a phone's back key) presses it.
    bool cancel = false;
    // The chosen one of a group of buttons (the level picked in the level selection): drawn
    // highlighted. Set by game code, not a designer field.
    bool selected = false;

    // A press as a touch would make it: nothing when press handling is off (returns false).
    bool Press();
    void PressOp();
    void OnValidate(std::vector<std::string>& problems) const override;
};

// A sound on its object. A `spatial` one sounds from the object's place for the listener (the
// camera that renders): full within `minDistance` metres, fading to silence at `maxDistance`, and
// panned to the side it lies on; a plain one (music, clicks) sounds at the ears. `volume` and
// `pitch` (the playback rate) may change while it plays and are heard from the next frame.
class AudioSource : public Component {
    DH_TABLE_FRIEND(AudioSource);

public:
    AudioClip clip;
    bool loop = false;
    bool playOnAwake = false;
    float volume = 1.0f;
    bool spatial = false;
    float minDistance = 1.5f;   // metres
    float maxDistance = 25.0f;  // metres
    float pitch = 1.0f;

    void Play();
    void Stop();
    void PlayOneShot(const AudioClip& c);
    bool isPlaying() const { return playing_; }
    // How the listener hears it now (as of its last Play or Update).
    SoundPlacement placement() const { return placement_; }
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    SoundPlacement Placement();
    bool playing_ = false;
    double position_ = 0.0;
    SoundPlacement placement_;
};

// The listener of this frame: the camera that renders, else none (sounds at the ears).
AudioListener FindListener(Engine& engine);

template <>
struct Codec<Json> {
    static std::string Type() { return "any"; }
    static Json Get(const Json& v) { return v; }
    static void Set(Json& v, const Json& j, const ResolveContext&) { v = j; }
};

}  // namespace dh
