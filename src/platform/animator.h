#pragma once
// Animation controllers: named boolean and trigger parameters that game code sets, and clips that
// those parameters start. A clip has a designed length in seconds of scaled game time; while it
// plays it may move children of its object (keyframed local position or rotation, from one value
// to another) and call operations by name at given times (animation events), through the same
// operation tables that buttons and the script driver use.
//
// How a clip is chosen, each frame, after the game's own Update (see docs/animation.md):
//   1. A clip that plays once (driven by a trigger) is never cut short: it plays to its end.
//   2. Otherwise the first clip, in declaration order, whose trigger is set starts; starting it
//      consumes the trigger. A trigger no clip listens for stays set until ResetTrigger.
//   3. Otherwise the first clip whose boolean parameter has the clip's `value` plays (it goes on
//      if it is the one already playing, else it starts from its beginning).
//   4. Otherwise the clip without a parameter, if there is one (an idle clip), plays.
// A clip that does not loop holds its last pose once it has reached its end; when no clip plays,
// the animated children keep the pose they were last given.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core.h"
#include "platform/reflect.h"

namespace dh {

enum class AnimParamKind { Bool, Trigger };
enum class AnimProperty { Position, Rotation };

// One argument of an animation event, written in the scene as any JSON value; it is converted to
// the operation's parameter type when the event fires (and checked when the scene loads).
struct AnimArg {
    Json value;
};

template <>
struct Codec<AnimArg> {
    static std::string Type() { return "value"; }
    static Json Get(const AnimArg& v) { return v.value; }
    static void Set(AnimArg& v, const Json& j, const ResolveContext&) { v.value = j; }
};

// A declared parameter: its name, its kind and the value it starts with (triggers start unset
// unless `value` is true).
struct AnimParam {
    static constexpr const char* kPlainName = "AnimParam";
    std::string name;
    AnimParamKind kind = AnimParamKind::Bool;
    bool value = false;
};

// Calls `operation` of the `component` class on `target` (the animator's own object when null)
// once the clip has played `time` seconds.
struct AnimEvent {
    static constexpr const char* kPlainName = "AnimEvent";
    float time = 0.0f;
    Ref<GameObject> target;
    std::string component;
    std::string operation;
    std::vector<AnimArg> args;
};

// Moves `target` (normally a child of the animator's object) in its parent's space over the clip,
// linearly from `from` to `to`: a local position in metres, or a local rotation as
// [pitch, yaw, roll] in degrees (the angles are interpolated, so a swing of 270 degrees turns the
// long way as written).
struct AnimTrack {
    static constexpr const char* kPlainName = "AnimTrack";
    Ref<GameObject> target;
    AnimProperty property = AnimProperty::Rotation;
    Vec3 from{0.0f};
    Vec3 to{0.0f};
};

struct AnimClip {
    static constexpr const char* kPlainName = "AnimClip";
    std::string name;
    float length = 1.0f;  // seconds of scaled time; must be above 0 for a looping clip
    bool loop = false;
    // The parameter that drives the clip: a trigger plays it once each time it is set; a boolean
    // plays it while the parameter equals `value`. Empty: the idle clip.
    std::string param;
    bool value = true;
    std::vector<AnimEvent> events;
    std::vector<AnimTrack> tracks;
};

class Animator : public Component {
public:
    std::vector<AnimParam> parameters;
    std::vector<AnimClip> clips;

    // Parameters. A name the animator does not declare (or of the other kind) is ignored, with one
    // log line per animator and name, so a content slip shows without flooding the log.
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    // True from SetTrigger until a clip takes the trigger (or ResetTrigger).
    bool GetTrigger(std::string_view name) const;
    // The current value of a declared parameter of either kind, or nothing when it is not declared
    // (the script driver's `expect anim`).
    std::optional<bool> Parameter(std::string_view name) const;

    // The clip playing now ("" for none) and how far into it, in seconds.
    const std::string& currentClip() const;
    float clipTime() const { return clipTime_; }
    // A clip is playing and has not reached its end (a clip holding its last pose is current but
    // not playing).
    bool playing() const { return current_ >= 0 && !finished_; }

    void Awake() override;
    void Update() override;
    void OnValidate(std::vector<std::string>& problems) const override;

private:
    struct Value {
        bool on = false;
    };
    int FindParam(std::string_view name) const;
    void RebuildParamIndex() const;
    int ParamOf(std::string_view name, AnimParamKind kind, const char* use);
    void EnsureValues() const;
    int ChooseClip();
    void StartClip(int index);
    void Advance(double seconds);
    void FireEvents(const AnimClip& clip, float after, float upTo, bool includeStart);
    void FireEvent(const AnimEvent& event);
    void ApplyTracks(const AnimClip& clip, float time);
    bool IsOnce(const AnimClip& clip) const;

    mutable std::vector<Value> values_;
    // Where each parameter name is first declared, for a list of paramIndexSize_ entries.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    mutable std::unordered_map<std::string, int, NameHash, std::equal_to<>> paramIndex_;
    mutable std::size_t paramIndexSize_ = static_cast<std::size_t>(-1);
    std::vector<std::string> warned_;
    int current_ = -1;
    float clipTime_ = 0.0f;
    bool finished_ = false;  // a clip that does not loop has reached its end
};

}  // namespace dh

DH_ENUM_NAMES(dh::AnimParamKind, "Bool", "Trigger");
DH_ENUM_NAMES(dh::AnimProperty, "Position", "Rotation");
