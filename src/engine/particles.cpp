// Particle effects: the clock that says whether an effect emits and whether it still shows, and
// the particles themselves.

#include "platform/particles.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"

namespace dh {

namespace {

// A counter-based generator: the k-th number of particle `index` of the effect seeded `seed`,
// in [0, 1). Particles never draw on the engine's generator, so an effect that shows or not
// leaves every other random decision of the game where it was.
float Draw(uint32_t seed, uint64_t index, uint32_t k) {
    uint32_t x = seed ^ static_cast<uint32_t>(index * 0x9e3779b97f4a7c15ULL >> 32) ^ (k * 0x85ebca6bU);
    x += static_cast<uint32_t>(index);
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return static_cast<float>(x >> 8) / static_cast<float>(1u << 24);
}

Vec3 Direction(float u, float v) {
    const float z = 2.0f * u - 1.0f;
    const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    const float phi = 6.28318531f * v;
    return {r * std::cos(phi), z, r * std::sin(phi)};
}

uint32_t HashText(const std::string& s) {
    uint32_t h = 2166136261u;
    for (const char c : s) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
}

}  // namespace

DH_COMPONENT(ParticleEffect) {
    c.Field("playOnAwake", &ParticleEffect::playOnAwake);
    c.Field("loop", &ParticleEffect::loop);
    c.Field("duration", &ParticleEffect::duration);
    c.Field("lifetime", &ParticleEffect::lifetime);
    c.Field("rate", &ParticleEffect::rate);
    c.Field("size", &ParticleEffect::size);
    c.Field("spread", &ParticleEffect::spread);
    c.Field("color", &ParticleEffect::color);
    c.Field("additive", &ParticleEffect::additive);
    c.Field("drift", &ParticleEffect::drift);
    c.Field("gravity", &ParticleEffect::gravity);
    c.Field("prewarmSeconds", &ParticleEffect::prewarmSeconds);
    c.Field("emitting", &ParticleEffect::emitting_);
    c.Op("Play", &ParticleEffect::Play);
    c.Op("Stop", &ParticleEffect::Stop);
}

void ParticleEffect::Play() {
    emitting_ = true;
    elapsed_ = 0.0;
    fading_ = 0.0;
    Prewarm();
}

void ParticleEffect::Prewarm() {
    // Only from nothing: particles already in the air (a restart while the last ones fade) are the
    // effect's own past, and warming on top of them would crowd it past its steady state.
    if (!particles_.empty()) return;
    double span = std::min(static_cast<double>(prewarmSeconds), static_cast<double>(lifetime));
    if (!loop) span = std::min(span, static_cast<double>(duration));
    if (!(span > 0.0)) return;
    // Fixed steps, whatever the frame rate, so the same particles come out in every run.
    constexpr double kStep = 1.0 / 60.0;
    const int steps = static_cast<int>(std::ceil(span / kStep));
    const double dt = span / steps;
    for (int i = 0; i < steps; ++i) {
        Simulate(dt);
        Emit(dt);
    }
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
    particles_.clear();
    owed_ = 0.0;
}

void ParticleEffect::Simulate(double dt) {
    if (dt <= 0.0) return;
    const auto step = static_cast<float>(dt);
    for (Particle& p : particles_) {
        p.age += step;
        p.velocity += gravity * step;
        p.position += p.velocity * step;
    }
    const float life = lifetime;
    std::erase_if(particles_, [life](const Particle& p) { return p.age >= life; });
}

void ParticleEffect::Emit(double dt) {
    if (dt <= 0.0 || rate <= 0.0f || lifetime <= 0.0f) return;
    if (!seeded_) {
        seed_ = HashText(gameObject().Path());
        seeded_ = true;
    }
    // Room for a lifetime's worth at once, so that an effect filling up to its steady state does
    // not grow its storage frame after frame.
    const auto steady = std::min<std::size_t>(
        kMaxParticles, static_cast<std::size_t>(std::ceil(static_cast<double>(rate) * lifetime)) + 8);
    if (particles_.capacity() < steady) particles_.reserve(steady);
    owed_ += static_cast<double>(rate) * dt;
    const auto due = static_cast<uint64_t>(std::floor(owed_));
    owed_ -= static_cast<double>(due);
    if (due == 0) return;
    const Vec3 origin = transform().position();
    const float reach = std::max(spread, 0.0f);
    // Of a burst larger than the cap only the youngest would stay: the older ones are skipped.
    const uint64_t skipped = due > kMaxParticles ? due - kMaxParticles : 0;
    emitted_ += skipped;
    for (uint64_t i = skipped; i < due; ++i) {
        const uint64_t n = emitted_++;
        Particle p;
        p.position =
            origin + Direction(Draw(seed_, n, 0), Draw(seed_, n, 1)) * (0.25f * reach * Draw(seed_, n, 2));
        p.velocity = Direction(Draw(seed_, n, 3), Draw(seed_, n, 4)) *
                     (0.75f * reach / lifetime * (0.5f + 0.5f * Draw(seed_, n, 5))) +
                     drift;
        // Spread over the frame, so a low frame rate does not emit in clumps.
        p.age = static_cast<float>(dt * (static_cast<double>(due - 1 - i) + 0.5) / static_cast<double>(due));
        p.position += p.velocity * p.age;
        if (p.age < lifetime) particles_.push_back(p);
    }
    if (particles_.size() > kMaxParticles)
        particles_.erase(particles_.begin(),
                         particles_.begin() + static_cast<std::ptrdiff_t>(particles_.size() - kMaxParticles));
}

void ParticleEffect::Update() {
    const double dt = engine().time().deltaTime;
    Simulate(dt);
    if (emitting_) Emit(dt);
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
        problems.emplace_back("duration: must be above 0 for an effect that does not loop");
    if (lifetime < 0.0f) problems.emplace_back("lifetime: must not be negative");
    if (rate < 0.0f) problems.emplace_back("rate: must not be negative");
    if (prewarmSeconds < 0.0f) problems.emplace_back("prewarmSeconds: must not be negative");
}

}  // namespace dh
