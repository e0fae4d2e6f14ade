// Sound cues: footsteps, the villain's sounds, animator-driven sounds and item pick-ups.

#include "engine/sound_cues.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "engine/frontend_api/audio_mix.h"
#include "platform/threat.h"
#include "platform/engine.h"
#include "platform/render.h"

namespace dh {

// Turns what happens in a level into calls on AudioSource. Each component but the pick-up adds its
// own sources in Awake, then compares the present position, state or parameter with the one it
// kept from the frame before, and plays a clip when the difference calls for one. The first value
// seen after a start only sets the point of comparison and makes no sound. The small variations
// come from a hash of the object's path and a step count, so a run can be repeated exactly. The
// pick-up works from OnDisable instead and plays detached from its object.
DH_COMPONENT(FootstepSounds) {
    c.Field("clipPrefix", &FootstepSounds::clipPrefix);
    c.Field("stride", &FootstepSounds::stride);
    c.Field("volume", &FootstepSounds::volume);
    c.Field("pitch", &FootstepSounds::pitch);
    c.Field("spatial", &FootstepSounds::spatial);
    c.Field("minDistance", &FootstepSounds::minDistance);
    c.Field("maxDistance", &FootstepSounds::maxDistance);
    c.Field("lift", &FootstepSounds::lift);
    c.Field("rayLength", &FootstepSounds::rayLength);
    c.Field("teleport", &FootstepSounds::teleport);
    c.Field("steps", &FootstepSounds::steps_);
}

DH_COMPONENT(ThreatSounds) {
    c.Field("breathClip", &ThreatSounds::breathClip);
    c.Field("chaseBreathClip", &ThreatSounds::chaseBreathClip);
    c.Field("stingClip", &ThreatSounds::stingClip);
    c.Field("heartbeatClip", &ThreatSounds::heartbeatClip);
    c.Field("breathVolume", &ThreatSounds::breathVolume);
    c.Field("breathRange", &ThreatSounds::breathRange);
    c.Field("stingVolume", &ThreatSounds::stingVolume);
    c.Field("stingRest", &ThreatSounds::stingRest);
    c.Field("heartRange", &ThreatSounds::heartRange);
    c.Field("heartVolume", &ThreatSounds::heartVolume);
    c.Field("closeness", &ThreatSounds::closeness_);
    c.Field("stings", &ThreatSounds::stings_);
}

DH_PLAIN(SoundCue) {
    c.Field("param", &SoundCue::param);
    c.Field("onClip", &SoundCue::onClip);
    c.Field("offClip", &SoundCue::offClip);
}

DH_COMPONENT(AnimatorSounds) {
    c.Field("cues", &AnimatorSounds::cues);
    c.Field("volume", &AnimatorSounds::volume);
    c.Field("minDistance", &AnimatorSounds::minDistance);
    c.Field("maxDistance", &AnimatorSounds::maxDistance);
    c.Field("played", &AnimatorSounds::played_);
}

DH_COMPONENT(PickupSound) {
    c.Field("clip", &PickupSound::clip);
    c.Field("volume", &PickupSound::volume);
}

namespace {

// FNV-1a over the bytes. The cast to unsigned char keeps bytes above 0x7f from being
// sign-extended, so the hash is the same whether char is signed or not.
uint32_t HashText(std::string_view s) {
    uint32_t h = 2166136261u;
    for (const char ch : s) h = (h ^ static_cast<unsigned char>(ch)) * 16777619u;
    return h;
}

// A source of this component's own on its object, for a cue to play through.
AudioSource& OwnSource(Component& owner, bool spatial, float minDistance, float maxDistance, bool loop = false) {
    // Adds a new source even if the object has one: a source plays one clip at a time, so a shared
    // one would have its clip replaced by the next cue. The distances are copied, so changing the
    // component's fields later does not reach the source.
    AudioSource& s = owner.gameObject().AddComponent<AudioSource>();
    s.spatial = spatial;
    s.minDistance = minDistance;
    s.maxDistance = maxDistance;
    s.loop = loop;
    return s;
}

}  // namespace

std::string_view StepSurface(std::string_view material) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 15> kSurfaces{{
        {"wood_floor", "wood"},  {"wood_planks", "wood"}, {"tiles", "tile"},       {"concrete", "stone"},
        {"brick", "stone"},      {"plaster", "stone"},    {"asphalt", "stone"},    {"grass", "grass"},
        {"soil", "grass"},       {"gravel", "gravel"},    {"metal", "metal"},      {"rusty_metal", "metal"},
        {"painted_metal", "metal"}, {"fabric", "soft"},   {"rubber", "soft"},
    }};
    for (const auto& [m, surface] : kSurfaces)
        if (m == material) return surface;
    // Empty tells FloorClip to use the plain prefix.
    return {};
}

float SoundJitter(uint32_t seed, uint64_t index) {
    // The finaliser of splitmix64 over the pair.
    uint64_t z = (static_cast<uint64_t>(seed) << 32 ^ index) + 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z ^= z >> 31;
    // Keeps the top 24 bits, which a float holds exactly, so the largest result is
    // 16777215/16777216 and 1 is never reached.
    return static_cast<float>(z >> 40) / static_cast<float>(1u << 24);
}

// ---- FootstepSounds -----------------------------------------------------------------------------

void FootstepSounds::Awake() {
    source_ = &OwnSource(*this, spatial, minDistance, maxDistance);
    // Walkers at different paths get their own sequences, and the same walker gets the same one in
    // each run.
    seed_ = HashText(gameObject().Path());
}

void FootstepSounds::OnEnable() {
    // Where the walker appears is no step: counting starts from there.
    last_.reset();
    walked_ = 0.0f;
}

std::optional<std::string> FootstepSounds::FloorClip() {
    PhysicsSystem* physics = engine().physics();
    // Without physics there is no floor to ask, so the plain clip plays. That differs from
    // nullopt, which means no step at all.
    if (!physics) return clipPrefix;
    // With the default lift of 0.3 and ray of 2.5 metres, floor down to 2.2 metres below the
    // origin counts. Over "tiles" the default prefix gives "step_tile"; a floor object without a
    // Shape gives "step".
    const Vec3 from = gameObject().transform().position() + Vec3(0.0f, lift, 0.0f);
    // The walker's own collider holds the ray's origin, so the ray never stops on it.
    const auto hit = physics->Raycast(from, Vec3(0.0f, -1.0f, 0.0f), rayLength);
    if (!hit || !hit->object) return std::nullopt;  // in the air: no step
    const Shape* shape = hit->object->GetComponent<Shape>();
    const std::string_view surface = shape ? StepSurface(shape->material) : std::string_view{};
    return surface.empty() ? clipPrefix : clipPrefix + "_" + std::string(surface);
}

void FootstepSounds::Update() {
    const Vec3 now = gameObject().transform().position();
    if (!last_) {
        last_ = now;
        return;
    }
    Vec3 moved = now - *last_;
    // Only the way along the ground counts, so falling or riding a lift makes no steps and cannot
    // pass for a teleport.
    moved.y = 0.0f;
    last_ = now;
    const float d = glm::length(moved);
    if (d > teleport) {
        walked_ = 0.0f;
        return;
    }
    walked_ += d;
    // The lower bound matters for a stride of 0: walked_ < 0 would never hold, and a walker
    // standing still would step every frame.
    if (walked_ < std::max(stride, 0.05f)) return;
    // Cleared before the floor is looked up, so a step that falls due in the air is used up and
    // not saved for the landing.
    walked_ = 0.0f;
    const auto clip = FloorClip();
    if (!clip) return;
    // No two steps alike: a little spread of rate and level, from the walker's own sequence.
    const float j = SoundJitter(seed_, static_cast<uint64_t>(steps_));
    // The rate is spread from 0.93 to just under 1.07 of pitch and the level from 0.85 to just
    // under 1 of volume. The level uses an altered seed so that it does not simply follow the
    // rate.
    source_->pitch = pitch * (0.93f + 0.14f * j);
    source_->volume = volume * (0.85f + 0.15f * SoundJitter(seed_ ^ 0x5bd1e995u, static_cast<uint64_t>(steps_)));
    source_->PlayOneShot(AudioClip{*clip});
    lastClip_ = *clip;
    ++steps_;
}

// ---- ThreatSounds -------------------------------------------------------------------------------

void ThreatSounds::Awake() {
    // Three sources, so the sting can sound over the breath and the heartbeat without replacing
    // either. Breath and heartbeat loop; only the breath has a place in the level.
    breath_ = &OwnSource(*this, true, 1.5f, breathRange, true);
    sting_ = &OwnSource(*this, false, 1.0f, 1.0f);
    heart_ = &OwnSource(*this, false, 1.0f, 1.0f, true);
}

void ThreatSounds::OnEnable() {
    // Takes the present state as the starting point, so being enabled in the middle of a chase is
    // no turn to CHASE and brings no sting.
    state_ = ReadState();
    closeness_ = 0.0f;
}

void ThreatSounds::OnDisable() {
    // The own sources fall silent with the object; nothing else to undo.
    state_.clear();
}

const std::string& ThreatSounds::ReadState() const {
    // The villain's controller is game code this engine part knows only as a Threat. The names
    // are the state's own, and read every frame without a copy.
    static const std::string kNone, kPatrol = "PATROL", kChase = "CHASE", kAttack = "ATTACK";
    for (const auto& c : gameObject().components()) {
        // The destroyed check comes before the cast, so a controller on its way out is passed
        // over. The first live Threat decides; with none the state is empty.
        const auto* threat = c->destroyed() ? nullptr : dynamic_cast<const Threat*>(c.get());
        if (!threat) continue;
        switch (threat->threatState()) {
            case Threat::State::Patrol:
                return kPatrol;
            case Threat::State::Chase:
                return kChase;
            case Threat::State::Attack:
                return kAttack;
        }
    }
    return kNone;
}

void ThreatSounds::Update() {
    const std::string& now = ReadState();
    const bool chasing = now == "CHASE";
    // Must be read before state_ is overwritten, or the turn to CHASE could not be seen.
    const bool wasChasing = state_ == "CHASE";
    state_ = now;
    sinceSting_ += engine().time().deltaTime;
    if (chasing && !wasChasing) Sting();
    Breathe(chasing);
    Heartbeat();
}

void ThreatSounds::Sting() {
    // With a rest of 8 seconds, a chase starting 5 seconds after the last sting is silent, and one
    // starting after 9 plays. A sting held back is not made up for later, as state_ is already
    // CHASE. The count runs on scaled time, so it waits while the game is paused.
    if (sinceSting_ < stingRest) return;
    sinceSting_ = 0.0;
    sting_->volume = stingVolume;
    sting_->PlayOneShot(stingClip);
    ++stings_;
}

void ThreatSounds::Breathe(bool chasing) {
    const AudioClip& want = chasing ? chaseBreathClip : breathClip;
    breath_->volume = breathVolume;
    // Play starts a clip from the beginning, so it is called only when the clip changes or the
    // source has stopped. The volume set above reaches a playing source through its own Update.
    if (breath_->isPlaying() && breath_->clip == want) return;
    breath_->clip = want;
    breath_->Play();
}

void ThreatSounds::Heartbeat() {
    const AudioListener ears = FindListener(engine());
    const float range = std::max(heartRange, 0.1f);
    float target = 0.0f;
    if (ears.present) {
        const float d = glm::length(gameObject().transform().position() - ears.position);
        // At the default range of 14 metres, 7 metres gives 0.5, and 14 or more gives 0. Without a
        // listener the target stays 0 and the heartbeat dies away.
        target = std::clamp(1.0f - d / range, 0.0f, 1.0f);
    }
    // The heart follows him over about a second, in real time: it races on while the game
    // stands still behind a panel.
    const float k = std::clamp(static_cast<float>(engine().time().unscaledDeltaTime) * 1.5f, 0.0f, 1.0f);
    closeness_ += (target - closeness_) * k;
    // The easing only creeps towards 0, and the volume below never drops under a quarter of
    // heartVolume, so the sound needs a cut-off to end.
    if (closeness_ < 0.02f) {
        if (heart_->isPlaying()) heart_->Stop();
        return;
    }
    // At closeness 0.5 and the default volume of 0.8 this gives a volume of 0.5 and, on the next
    // line, a pitch of 1.2.
    heart_->volume = heartVolume * (0.25f + 0.75f * closeness_);
    heart_->pitch = 0.8f + 0.8f * closeness_;
    // Started once and then repeated by the source's loop flag; starting it each frame would hold
    // it at its first instant.
    if (!heart_->isPlaying()) heart_->PlayOneShot(heartbeatClip);
}

// ---- AnimatorSounds -----------------------------------------------------------------------------

void AnimatorSounds::Awake() { source_ = &OwnSource(*this, true, minDistance, maxDistance); }

// Tests whether the parameter exists, not its value, so one that is false is watched too. Each
// watch points into cues, so that vector must not be changed after this.
void AnimatorSounds::Start() {
    // Every animator below has its parameters by now.
    for (Animator* a : gameObject().GetComponentsInChildren<Animator>(true))
        for (const SoundCue& cue : cues)
            if (a->Parameter(cue.param)) watches_.push_back({Ref<Animator>(a), &cue, std::nullopt});
}

void AnimatorSounds::Update() {
    for (Watch& w : watches_) {
        const Animator* a = w.animator.TryGet();
        if (!a) continue;
        const std::optional<bool> now = a->Parameter(w.cue->param);
        if (!now) continue;
        const bool turned = w.last && *w.last != *now;
        // Stored before the early exits below, so a turn without a clip is not taken for a new one
        // in the next frame.
        w.last = now;
        if (!turned) continue;
        const AudioClip& clip = *now ? w.cue->onClip : w.cue->offClip;
        if (clip.name.empty()) continue;
        source_->volume = volume;
        source_->PlayOneShot(clip);
        ++played_;
    }
}

// ---- PickupSound --------------------------------------------------------------------------------

void PickupSound::OnDisable() {
    // Taken: this object alone is on its way out. A scene or a parent going takes it along
    // silently, and an item merely switched off is not taken.
    const GameObject& o = gameObject();
    if (!o.destroyPending() || !o.parent() || o.parent()->destroyPending()) return;
    Engine& e = engine();
    // Placed once, where the item lay. It plays detached because a source on this object would be
    // stopped as the object is disabled.
    const SoundPlacement at = PlaceSound(FindListener(e), o.transform().position(), 1.5f, 20.0f, volume);
    e.audio().PlayDetached(e.audio().recording() ? o.Path() : std::string(), e.time().frameCount, clip.name, at);
}

}  // namespace dh
