#pragma once
// Particle effects: smoke, sprays, sparks and glows that play and stop. Headless they are data
// with a clock, so tests can ask whether an effect emits or still shows; the window draws each
// one that shows as a billboard burst of `color` around its object.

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

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnValidate(std::vector<std::string>& problems) const override;

private:
    void StopEmitting();
    bool emitting_ = false;
    double elapsed_ = 0.0;
    double fading_ = 0.0;  // seconds left for the last particles
};

}  // namespace dh
