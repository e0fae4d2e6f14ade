// A spawn-switch zone (OneSpawns, read for `ReviveSpawn`).

#include "antagonists/ClownsChangeSpawns.h"

#include "platform/physics.h"

namespace dh {

// Holds OneSpawns true from the time a collider tagged "Player" enters the trigger until it
// leaves, while Start hands the component to instance for others to reach.
DH_COMPONENT(ClownsChangeSpawns) {
    c.Field("OneSpawns", &ClownsChangeSpawns::OneSpawns);
}

void ClownsChangeSpawns::Start() {
    instance = this;
}

void ClownsChangeSpawns::OnTriggerEnter(Collider& other) {
    if (other.gameObject().CompareTag("Player")) OneSpawns = true;
}

void ClownsChangeSpawns::OnTriggerExit(Collider& other) {
    if (other.gameObject().CompareTag("Player")) OneSpawns = false;
}

}  // namespace dh
