#pragma once
// A cone of sight for a non-player character. A few times per second (never once per frame) it
// tests whether the player stands inside the cone with nothing in between; on a sighting it stops
// the character's walk and run animations and sends the villain straight into its attack.
//
// The sight ray starts at the character's position, so place the object's origin at eye or chest
// height: a ray along the floor would graze it.

#include "platform/animator.h"
#include "platform/core.h"
#include "platform/math.h"
#include "platform/reflect.h"

namespace dh {

class NPCVision : public Component {
    DH_TABLE_FRIEND(NPCVision);

public:
    // Seconds of scaled time between two checks; read once, when the loop starts.
    float visibilityCheckInterval = 0.1f;
    // Full opening angle of the cone in degrees, half of it on each side of the forward direction.
    float FOV = 100.0f;
    // Metres the sight ray reaches.
    float detectionRange = 30.0f;

private:
    Ref<GameObject> player;

public:
    // The outcome of the last conclusive check (a ray that reached nothing settles nothing).
    bool isPlayerVisible = false;
    // Where the player stood at the last sighting.
    Vec3 lastPlayerPosition{0.0f};
    // The nearest animator on this object or its parents.
    Ref<Animator> anim;

    // Second phase: finds the player (the object tagged "Player", active or not) and the animator,
    // and starts the sight loop with the interval of that moment.
    void Start() override;
    // The loop belongs to the object: it ends when the object is deactivated.
    void OnDisable() override;

    // The sight loop: one check now, then one after every wait of `interval` seconds.
    Routine VisibilityCheck(float interval);

private:
    void CheckOnce();
    void Seen(const Vec3& target);
    void NotSeen(const Vec3& target);
};

}  // namespace dh
