// A spawn-switch zone (SecndSpawns, read for `ReviveSpawn2`).

#include "antagonists/ClownsChangeSpawns2.h"

#include "platform/physics.h"

namespace dh {

// Tracks the player's presence in SecndSpawns through the enter and exit callbacks; a flag cleared
// from outside stays false until the player leaves and enters again.
DH_COMPONENT(ClownsChangeSpawns2) {
    c.Field("SecndSpawns", &ClownsChangeSpawns2::SecndSpawns);
}

void ClownsChangeSpawns2::Start() {
    instance = this;
}

void ClownsChangeSpawns2::OnTriggerEnter(Collider& other) {
    if (other.gameObject().CompareTag("Player")) SecndSpawns = true;
}

void ClownsChangeSpawns2::OnTriggerExit(Collider& other) {
    if (other.gameObject().CompareTag("Player")) SecndSpawns = false;
}

}  // namespace dh
