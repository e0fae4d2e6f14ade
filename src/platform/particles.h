#pragma once
// Particle effects: smoke, sprays, sparks and glows that play and stop. The effect simulates its
// own particles every frame, in scaled time and from a generator of its own (the same particles
// in every run, headless or not, and the game's random numbers untouched); the window draws them
// as soft round billboards of `color`.

#include "platform/core.h"
#include "platform/reflect.h"

namespace dh {

class ParticleEffect : public Component {
    DH_TABLE_FRIEND(ParticleEffect);

public:
    // Starts emitting whenever the object becomes active.
    bool playOnAwake = true;
    // Emits until stopped; otherwise for `duration` seconds per Play.
    bool loop = true;
    float duration = 5.0f;  // seconds of scaled time, for an effect that does not loop
    float lifetime = 1.5f;  // seconds a particle lives; a stopped effect shows this long
    float rate = 20.0f;     // particles per second (the window's density)
    float size = 0.2f;      // metres across one particle
    float spread = 0.5f;    // metres around the object that particles fill
    Vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    // Light that adds up (glows, sparks, fire) instead of see-through colour (smoke, sprays).
    bool additive = false;
    // Metres per second every particle leaves with on top of its spread (flames rising, a stream
    // pouring), and the pull on it over its life in metres per second squared (water falling).
    Vec3 drift{0.0f};
    Vec3 gravity{0.0f};
    // Seconds of emission already in the air when the effect starts from nothing (a fire that is
    // burning, smoke that is billowing, the moment they come on), simulated at once in fixed steps.
    // No more than a lifetime counts (by then it is in its steady state), nor, for an effect that
    // does not loop, more than its duration; its clock still starts at zero.
    float prewarmSeconds = 0.0f;

    // One particle in the air, in world space: it leaves near the object and drifts outwards,
    // so that over its life it fills `spread` metres around where it left.
    struct Particle {
        Vec3 position{0.0f};
        Vec3 velocity{0.0f};
        float age = 0.0f;  // seconds
    };
    // No effect keeps more than this many in the air, whatever its rate and lifetime.
    static constexpr std::size_t kMaxParticles = 4096;

    // Emits from the start of a cycle.
    void Play();
    // Stops emitting here and in every effect below this object; particles already out live on
    // for their lifetime.
    void Stop();
    // Emitting now.
    bool isPlaying() const { return emitting_; }
    // Emitting, or particles of an earlier emission still in the air.
    bool isAlive() const { return emitting_ || fading_ > 0.0; }
    // Seconds into the current cycle (the window's phase).
    double time() const { return elapsed_; }
    // The particles in the air, oldest first.
    const std::vector<Particle>& particles() const { return particles_; }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnValidate(std::vector<std::string>& problems) const override;

private:
    void StopEmitting();
    void Simulate(double dt);
    void Emit(double dt);
    void Prewarm();
    bool emitting_ = false;
    double elapsed_ = 0.0;
    double fading_ = 0.0;  // seconds left for the last particles
    std::vector<Particle> particles_;
    double owed_ = 0.0;     // share of a particle due but not yet emitted
    uint64_t emitted_ = 0;  // particles emitted so far: the generator's position
    uint32_t seed_ = 0;     // from the object's path, so two effects do not move alike
    bool seeded_ = false;
};

}  // namespace dh
