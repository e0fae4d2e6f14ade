#pragma once
// Components that listen to what happens in a level and play its sounds: footsteps on the floor
// a walker stands on, the villain's breath, sting and the player's heartbeat, doors and switches
// as their animator parameters turn, and an item as it is taken. They only read the game's state
// (positions, animator parameters, the villain's state field) and never draw from the game's
// random generator, so a level plays out the same with or without them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/animator.h"
#include "platform/core.h"
#include "platform/ref.h"
#include "platform/reflect.h"
#include "platform/ui.h"

namespace dh {

// The footstep surface of a shape's material ("wood", "tile", "stone", "grass", "gravel", "metal",
// "soft"), or empty for no material or one with no step sound of its own.
std::string_view StepSurface(std::string_view material);

// A hash of (seed, index) in [0, 1): the small variations of repeated sounds, the same in every run.
float SoundJitter(uint32_t seed, uint64_t index);

// Steps of a walker (the player rig, the villain): every `stride` metres walked over the floor it
// plays `clipPrefix`_SURFACE (the surface under the walker, found by a ray cast down from `lift`
// metres above its origin), or `clipPrefix` alone where the floor has no surface sound. A move of
// more than `teleport` metres in one frame (a spawn, a revive) is no step; nor is walking in the air.
class FootstepSounds : public Component {
    DH_TABLE_FRIEND(FootstepSounds);

public:
    std::string clipPrefix = "step";
    float stride = 0.75f;     // metres per step
    float volume = 0.5f;
    float pitch = 1.0f;       // below 1 a heavier, slower tread
    bool spatial = false;     // the player's own steps sound at the ears
    float minDistance = 2.0f;
    float maxDistance = 25.0f;
    float lift = 0.3f;        // metres above the origin the floor ray starts
    float rayLength = 2.5f;   // metres
    float teleport = 2.0f;    // metres in one frame

    // The clip of the last step and how many steps were played (what tests read).
    const std::string& lastClip() const { return lastClip_; }
    int steps() const { return steps_; }

    void Awake() override;
    void OnEnable() override;
    void Update() override;

private:
    std::optional<std::string> FloorClip();
    AudioSource* source_ = nullptr;
    std::optional<Vec3> last_;
    float walked_ = 0.0f;
    int steps_ = 0;
    std::string lastClip_;
    uint32_t seed_ = 0;
};

// The villain heard before he is seen: on the villain's object, beside its BearController. A
// breath at his place (`chaseBreathClip` while he chases), a `stingClip` at the ears when his
// state turns to CHASE (not again within `stingRest` seconds), and a heartbeat at the ears that
// grows louder and faster as he comes within `heartRange` metres of the listener.
class ThreatSounds : public Component {
    DH_TABLE_FRIEND(ThreatSounds);

public:
    AudioClip breathClip{"breath"};
    AudioClip chaseBreathClip{"breath_chase"};
    AudioClip stingClip{"sting"};
    AudioClip heartbeatClip{"heartbeat"};
    float breathVolume = 0.7f;
    float breathRange = 16.0f;  // metres at which the breath fades out
    float stingVolume = 0.8f;
    float stingRest = 8.0f;     // seconds
    float heartRange = 14.0f;   // metres
    float heartVolume = 0.8f;

    // 0 far away .. 1 upon the listener, as the heartbeat follows it.
    float closeness() const { return closeness_; }
    const std::string& state() const { return state_; }
    int stings() const { return stings_; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    const std::string& ReadState() const;
    void Breathe(bool chasing);
    void Sting();
    void Heartbeat();
    AudioSource* breath_ = nullptr;
    AudioSource* sting_ = nullptr;
    AudioSource* heart_ = nullptr;
    std::string state_;
    float closeness_ = 0.0f;
    double sinceSting_ = 1e9;
    int stings_ = 0;
};

// One animator parameter and the clips its turns play.
struct SoundCue {
    static constexpr const char* kPlainName = "SoundCue";
    std::string param;
    AudioClip onClip;   // when the parameter turns true
    AudioClip offClip;  // when it turns false (none: silent)
};

// Doors, windows, the fridge, the cage, the switch: plays a cue's clip, from this object's place,
// when a parameter of it turns on an Animator of this object or below it. The values at the first
// frame are where it starts from, so a level's start plays nothing.
class AnimatorSounds : public Component {
    DH_TABLE_FRIEND(AnimatorSounds);

public:
    std::vector<SoundCue> cues;
    float volume = 0.8f;
    float minDistance = 1.5f;
    float maxDistance = 20.0f;

    int played() const { return played_; }

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    struct Watch {
        Ref<Animator> animator;
        const SoundCue* cue;
        std::optional<bool> last;
    };
    std::vector<Watch> watches_;
    AudioSource* source_ = nullptr;
    int played_ = 0;
};

// An item that is taken: when the object is destroyed while active (and not with its whole scene
// or parent), `clip` plays from where it lay.
class PickupSound : public Component {
    DH_TABLE_FRIEND(PickupSound);

public:
    AudioClip clip{"pickup"};
    float volume = 0.8f;

    void OnDisable() override;
};

}  // namespace dh
