// A spawn-switch zone (SecndSpawns, read for `ReviveSpawn2`).

#include "antagonists/ClownsChangeSpawns1.h"

#include "platform/physics.h"

namespace dh {

// Raises SecndSpawns when a collider tagged "Player" enters the trigger and lowers it on exit;
// other colliders change nothing, and Start stores this component in instance.
DH_COMPONENT(ClownsChangeSpawns1) {
    c.Field("SecndSpawns", &ClownsChangeSpawns1::SecndSpawns);
}

void ClownsChangeSpawns1::Start() {
    instance = this;
}

void ClownsChangeSpawns1::OnTriggerEnter(Collider& other) {
    if (other.gameObject().CompareTag("Player")) SecndSpawns = true;
}

void ClownsChangeSpawns1::OnTriggerExit(Collider& other) {
    if (other.gameObject().CompareTag("Player")) SecndSpawns = false;
}

}  // namespace dh
