// Animation controllers: parameters, clip choice, events and keyframed children.

#include "platform/animator.h"

#include <algorithm>
#include <unordered_map>

#include "platform/engine.h"

namespace dh {

// Plays one clip at a time on a game object, chosen from named parameters that game code sets.
// Each Update either lets a running trigger clip go on, or asks ChooseClip and then continues the
// current clip or starts another. StartClip and Advance move the time, pose the track targets
// first and fire the events after, so an event sees the new pose. values_ holds the live state,
// index for index with parameters. Events call game operations that may change this animator or
// destroy its object, so state is checked again after they fire.
DH_PLAIN(AnimParam) {
    c.Field("name", &AnimParam::name);
    c.Field("kind", &AnimParam::kind);
    // The starting value only: EnsureValues copies it into values_, and later sets and resets
    // change the copy.
    c.Field("value", &AnimParam::value);
}

DH_PLAIN(AnimEvent) {
    // Seconds from the clip's start. Awake sorts by it with a stable sort, so events at the same
    // time fire in the order they were listed.
    c.Field("time", &AnimEvent::time);
    c.Field("target", &AnimEvent::target);
    c.Field("component", &AnimEvent::component);
    c.Field("operation", &AnimEvent::operation);
    c.Field("args", &AnimEvent::args);
}

DH_PLAIN(AnimTrack) {
    c.Field("target", &AnimTrack::target);
    c.Field("property", &AnimTrack::property);
    // Local position or Euler angles in degrees, depending on the track's property; the same holds
    // for the end value.
    c.Field("from", &AnimTrack::from);
    c.Field("to", &AnimTrack::to);
}

DH_PLAIN(AnimClip) {
    c.Field("name", &AnimClip::name);
    c.Field("length", &AnimClip::length);
    // Ignored when the clip's parameter is a trigger; see Advance.
    c.Field("loop", &AnimClip::loop);
    c.Field("param", &AnimClip::param);
    // The state a Bool parameter must have for this clip to be chosen, so a clip can be tied to
    // false as well. Not consulted for triggers.
    c.Field("value", &AnimClip::value);
    c.Field("events", &AnimClip::events);
    c.Field("tracks", &AnimClip::tracks);
}

// Late in the frame: the game's Update has set this frame's parameters, and a clip that a trigger
// starts this frame fires its time-0 events in the same frame.
DH_COMPONENT(Animator) {
    c.Order(1100);
    c.Field("parameters", &Animator::parameters);
    c.Field("clips", &Animator::clips);
}

namespace {
// currentClip returns a reference, so the "no clip" answer needs a string that outlives the call.
const std::string kNoClip;
}

// ---- parameters ---------------------------------------------------------------------------------

void Animator::EnsureValues() const {
    // Called from const readers too, so parameters can be queried before Awake has run. A change
    // in the number of parameters resets every value to its declared start.
    if (values_.size() == parameters.size()) return;
    values_.clear();
    for (const auto& p : parameters) values_.push_back({p.value});
}

void Animator::RebuildParamIndex() const {
    paramIndex_.clear();
    paramIndex_.reserve(parameters.size());
    for (std::size_t i = 0; i < parameters.size(); ++i)
        paramIndex_.emplace(parameters[i].name, static_cast<int>(i));  // the first declaration wins
    paramIndexSize_ = parameters.size();
}

int Animator::FindParam(std::string_view name) const {
    // The index answers a hit, checked against the list (which game code may edit); a name it
    // does not know, or knows at a place that no longer holds it, is looked for in the list itself
    // and the index rebuilt from it when it was out of date.
    if (paramIndexSize_ != parameters.size()) RebuildParamIndex();
    if (auto it = paramIndex_.find(name); it != paramIndex_.end()) {
        const auto at = static_cast<std::size_t>(it->second);
        if (at < parameters.size() && parameters[at].name == name) return it->second;
        paramIndexSize_ = static_cast<std::size_t>(-1);
    }
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name) {
            paramIndexSize_ = static_cast<std::size_t>(-1);
            return static_cast<int>(i);
        }
    return -1;
}

// Gives the index only when both name and kind fit; otherwise the setter does nothing. The warning
// is logged once per name on this animator, so a call repeated each frame does not flood the log.
int Animator::ParamOf(std::string_view name, AnimParamKind kind, const char* use) {
    EnsureValues();
    const int i = FindParam(name);
    if (i >= 0 && parameters[static_cast<std::size_t>(i)].kind == kind) return i;
    const std::string key(name);
    if (std::find(warned_.begin(), warned_.end(), key) == warned_.end()) {
        warned_.push_back(key);
        engine().log().Write("Animator on " + gameObject().Path() + ": " + use + " of " +
                             (i < 0 ? "undeclared parameter \"" : "parameter of the other kind \"") + key +
                             "\" ignored");
    }
    return -1;
}

void Animator::SetBool(std::string_view name, bool value) {
    const int i = ParamOf(name, AnimParamKind::Bool, "SetBool");
    if (i >= 0) values_[static_cast<std::size_t>(i)].on = value;
}

// Unlike the setters, reading an unknown name or one of the other kind logs nothing and gives
// false.
bool Animator::GetBool(std::string_view name) const {
    EnsureValues();
    const int i = FindParam(name);
    return i >= 0 && parameters[static_cast<std::size_t>(i)].kind == AnimParamKind::Bool &&
           values_[static_cast<std::size_t>(i)].on;
}

// The trigger stays on until StartClip uses it up or ResetTrigger clears it, so one set during
// another trigger's clip waits for that clip to end.
void Animator::SetTrigger(std::string_view name) {
    const int i = ParamOf(name, AnimParamKind::Trigger, "SetTrigger");
    if (i >= 0) values_[static_cast<std::size_t>(i)].on = true;
}

void Animator::ResetTrigger(std::string_view name) {
    const int i = ParamOf(name, AnimParamKind::Trigger, "ResetTrigger");
    if (i >= 0) values_[static_cast<std::size_t>(i)].on = false;
}

bool Animator::GetTrigger(std::string_view name) const {
    EnsureValues();
    const int i = FindParam(name);
    return i >= 0 && parameters[static_cast<std::size_t>(i)].kind == AnimParamKind::Trigger &&
           values_[static_cast<std::size_t>(i)].on;
}

// Works for both kinds; an empty result means undeclared, which GetBool and GetTrigger cannot tell
// from false.
std::optional<bool> Animator::Parameter(std::string_view name) const {
    EnsureValues();
    const int i = FindParam(name);
    if (i < 0) return std::nullopt;
    return values_[static_cast<std::size_t>(i)].on;
}

const std::string& Animator::currentClip() const {
    return current_ < 0 ? kNoClip : clips[static_cast<std::size_t>(current_)].name;
}

// ---- playback -----------------------------------------------------------------------------------

void Animator::Awake() {
    EnsureValues();
    // Built now, not at the first lookup, which may come in the middle of play.
    RebuildParamIndex();
    // Events fire in time order whatever order the designer wrote them in.
    for (auto& clip : clips)
        std::stable_sort(clip.events.begin(), clip.events.end(),
                         [](const AnimEvent& a, const AnimEvent& b) { return a.time < b.time; });
}

bool Animator::IsOnce(const AnimClip& clip) const {
    const int p = FindParam(clip.param);
    return p >= 0 && parameters[static_cast<std::size_t>(p)].kind == AnimParamKind::Trigger;
}

// Priority is set triggers, then Bool clips whose value matches, then a clip without a parameter
// as the idle one; within each group the earlier clip wins. It only looks: the trigger is cleared
// in StartClip.
int Animator::ChooseClip() {
    EnsureValues();
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const int p = FindParam(clips[i].param);
        if (p >= 0 && parameters[static_cast<std::size_t>(p)].kind == AnimParamKind::Trigger &&
            values_[static_cast<std::size_t>(p)].on)
            return static_cast<int>(i);
    }
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const int p = FindParam(clips[i].param);
        if (p >= 0 && parameters[static_cast<std::size_t>(p)].kind == AnimParamKind::Bool &&
            values_[static_cast<std::size_t>(p)].on == clips[i].value)
            return static_cast<int>(i);
    }
    for (std::size_t i = 0; i < clips.size(); ++i)
        if (clips[i].param.empty()) return static_cast<int>(i);
    return -1;
}

// The index must be valid; Update passes only what ChooseClip found.
void Animator::StartClip(int index) {
    current_ = index;
    clipTime_ = 0.0f;
    finished_ = false;
    const AnimClip& clip = clips[static_cast<std::size_t>(index)];
    // Cleared before the events fire, so an event of this clip can set the same trigger again and
    // have it count for the next choice.
    if (IsOnce(clip)) values_[static_cast<std::size_t>(FindParam(clip.param))].on = false;
    ApplyTracks(clip, 0.0f);
    // The range is the single moment 0, start included. Advance then leaves out its starting
    // moment, so these events do not fire twice.
    FireEvents(clip, 0.0f, 0.0f, true);
}

void Animator::Update() {
    const double dt = engine().time().deltaTime;
    // The clip list may have been replaced (a script's `set`): start afresh from the new one.
    if (current_ >= static_cast<int>(clips.size())) current_ = -1;
    // A clip that plays once keeps the animator until its end; the rest of the frame's time is not
    // carried into the next clip (clips are chosen once per frame).
    if (current_ >= 0 && IsOnce(clips[static_cast<std::size_t>(current_)]) && !finished_) {
        Advance(dt);
        // Events fired by Advance may have switched this animator off or destroyed it, in which
        // case no new clip may start.
        if (!finished_ || destroyed() || !enabled()) return;
        // Forgetting the finished clip makes it count as new if its trigger is set again;
        // otherwise the choice would equal current_ and never restart.
        current_ = -1;
    }
    const int next = ChooseClip();
    if (next < 0) {
        current_ = -1;
        return;
    }
    // A finished clip that does not loop also comes here while it remains the choice: Advance
    // returns at once and the last pose holds.
    if (next == current_) {
        Advance(dt);
        return;
    }
    StartClip(next);
}

void Animator::Advance(double seconds) {
    if (seconds <= 0.0 || current_ < 0 || finished_) return;
    // Remembered so the loop below can tell when an event has changed the current clip.
    const int playing = current_;
    const AnimClip& clip = clips[static_cast<std::size_t>(playing)];
    float before = clipTime_;
    float t = before + static_cast<float>(seconds);
    // A trigger's clip plays once even when marked to loop, or the animator would never leave it.
    if (!clip.loop || clip.length <= 0.0f || IsOnce(clip)) {
        // With length 2, time 1.9 and a step of 0.3, t is cut from 2.2 to 2 and events after 1.9
        // up to and including 2 fire. The maximum turns a negative length into 0.
        if (t >= clip.length) {
            t = std::max(clip.length, 0.0f);
            finished_ = true;
        }
        clipTime_ = t;
        ApplyTracks(clip, t);
        FireEvents(clip, before, t, false);
        return;
    }
    // Each pass over the end of a looping clip fires the events of the rest of that pass, then the
    // next pass starts at 0 (so an event at 0 fires again).
    while (t >= clip.length) {
        FireEvents(clip, before, clip.length, false);
        if (current_ != playing || destroyed()) return;
        t -= clip.length;
        FireEvents(clip, 0.0f, 0.0f, true);
        if (current_ != playing || destroyed()) return;
        before = 0.0f;
    }
    clipTime_ = t;
    ApplyTracks(clip, t);
    FireEvents(clip, before, t, false);
}

void Animator::FireEvents(const AnimClip& clip, float after, float upTo, bool includeStart) {
    // An event may set parameters, switch this animator off or destroy its object: each event is
    // read afresh by index, and the pass ends once the object is going.
    for (std::size_t i = 0; i < clip.events.size(); ++i) {
        const float t = clip.events[i].time;
        // Normally the start is left out and the end included, so consecutive frames neither
        // repeat nor miss an event on their shared boundary.
        const bool inside = includeStart ? (t >= after && t <= upTo) : (t > after && t <= upTo);
        if (!inside) continue;
        if (destroyed()) return;
        // Copied because the operation it calls may change the clip's event list while the event
        // is still in use.
        const AnimEvent event = clip.events[i];
        FireEvent(event);
    }
}

void Animator::FireEvent(const AnimEvent& event) {
    const std::string hook = "event " + event.operation;
    // Every failure below is thrown inside this guarded call, under the hook's name.
    engine().Guard(this, hook.c_str(), [&] {
        // Without an assigned target the event goes to the animator's own object.
        GameObject& on = event.target.WasAssigned() ? *event.target : gameObject();
        const ClassInfo* info = ClassRegistry::Get().Find(event.component);
        if (!info) throw GameError("no component class " + event.component);
        Component* target = on.GetComponent(*info);
        if (!target) throw GameError("object " + on.Path() + " has no " + event.component);
        std::vector<Json> args;
        for (const auto& a : event.args) args.push_back(a.value);
        if (!engine().CallOperation(*target, event.operation, args))
            throw GameError(event.component + " has no operation " + event.operation);
    });
}

void Animator::ApplyTracks(const AnimClip& clip, float time) {
    // A length of 0 or less gives 1, so such a clip puts its targets straight into the end pose.
    const float u = clip.length > 0.0f ? std::clamp(time / clip.length, 0.0f, 1.0f) : 1.0f;
    for (const auto& track : clip.tracks) {
        // A target that cannot be resolved is skipped and the other tracks still play.
        GameObject* target = track.target.TryGet();
        if (!target) continue;
        // Angles are blended as plain numbers before becoming a quaternion, so a track from 0 to
        // 720 degrees really turns twice. Blending quaternions would show no turn at all.
        const Vec3 v = track.from + (track.to - track.from) * u;
        if (track.property == AnimProperty::Position)
            target->transform().SetLocalPosition(v);
        else
            target->transform().SetLocalRotation(QuatFromEulerDegrees(v));
    }
}

// ---- scene checks -------------------------------------------------------------------------------

void Animator::OnValidate(std::vector<std::string>& problems) const {
    // One line for each declaration after the first of its name, in declared order.
    std::unordered_map<std::string_view, std::size_t> earlier;
    earlier.reserve(parameters.size());
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        if (parameters[i].name.empty()) problems.push_back("parameter " + std::to_string(i) + " has no name");
        std::size_t& before = earlier[parameters[i].name];
        for (std::size_t k = 0; k < before; ++k)
            problems.push_back("parameter \"" + parameters[i].name + "\" is declared twice");
        ++before;
    }
    for (const auto& clip : clips) {
        const std::string where = "clip \"" + clip.name + "\": ";
        if (!clip.param.empty() && FindParam(clip.param) < 0)
            problems.push_back(where + "no parameter \"" + clip.param + "\"");
        if (clip.length < 0.0f || (clip.loop && clip.length <= 0.0f))
            problems.push_back(where + "length must be above 0");
        for (const auto& track : clip.tracks)
            if (!track.target.WasAssigned()) problems.push_back(where + "a track has no target");
        for (const auto& e : clip.events) {
            if (e.time < 0.0f || e.time > clip.length)
                problems.push_back(where + "event " + e.operation + " lies outside the clip");
            const ClassInfo* info = ClassRegistry::Get().Find(e.component);
            if (!info) {
                problems.push_back(where + "event " + e.operation + ": no component class \"" + e.component +
                                   "\"");
                continue;
            }
            const OpInfo* op = info->FindOp(e.operation);
            if (!op) {
                problems.push_back(where + "event: " + e.component + " has no operation \"" + e.operation +
                                   "\"");
                continue;
            }
            if (op->argTypes.size() != e.args.size())
                problems.push_back(where + "event " + e.operation + " takes " +
                                   std::to_string(op->argTypes.size()) + " argument(s), given " +
                                   std::to_string(e.args.size()));
        }
    }
}

}  // namespace dh
