// Particle effects: the clock that says whether an effect emits and whether it still shows.

#include "platform/particles.h"

#include <algorithm>

#include "platform/engine.h"

namespace dh {

DH_COMPONENT(ParticleEffect) {
    c.Field("playOnAwake", &ParticleEffect::playOnAwake);
    c.Field("loop", &ParticleEffect::loop);
    c.Field("duration", &ParticleEffect::duration);
    c.Field("lifetime", &ParticleEffect::lifetime);
    c.Field("rate", &ParticleEffect::rate);
    c.Field("size", &ParticleEffect::size);
    c.Field("spread", &ParticleEffect::spread);
    c.Field("color", &ParticleEffect::color);
    c.Field("emitting", &ParticleEffect::emitting_);
    c.Op("Play", &ParticleEffect::Play);
    c.Op("Stop", &ParticleEffect::Stop);
}

void ParticleEffect::Play() {
    emitting_ = true;
    elapsed_ = 0.0;
    fading_ = 0.0;
}

void ParticleEffect::StopEmitting() {
    if (!emitting_) return;
    emitting_ = false;
    fading_ = lifetime;
}

void ParticleEffect::Stop() {
    // An effect is often several systems under one object (flame, smoke, sparks): stopping the
    // top one stops them all, inactive ones included, so none of them starts up again later.
    for (ParticleEffect* e : gameObject().GetComponentsInChildren<ParticleEffect>(true)) e->StopEmitting();
}

void ParticleEffect::OnEnable() {
    if (playOnAwake) Play();
}

void ParticleEffect::OnDisable() {
    // A hidden effect shows nothing, and no particle waits to reappear with it.
    emitting_ = false;
    fading_ = 0.0;
}

void ParticleEffect::Update() {
    const double dt = engine().time().deltaTime;
    if (emitting_) {
        elapsed_ += dt;
        if (loop && duration > 0.0f) {
            while (elapsed_ >= duration) elapsed_ -= duration;
        } else if (!loop && elapsed_ >= duration) {
            StopEmitting();
        }
        return;
    }
    if (fading_ > 0.0) fading_ = std::max(0.0, fading_ - dt);
}

void ParticleEffect::OnValidate(std::vector<std::string>& problems) const {
    if (!loop && duration <= 0.0f)
        problems.push_back("duration: must be above 0 for an effect that does not loop");
    if (lifetime < 0.0f) problems.push_back("lifetime: must not be negative");
    if (rate < 0.0f) problems.push_back("rate: must not be negative");
}

}  // namespace dh
