// A spawn-switch zone (OneSpawns, read for `ReviveSpawn`).

#include "antagonists/ClownsChangeSpawns3.h"

#include "platform/physics.h"

namespace dh {

// Sets OneSpawns on entry and resets it on exit, for colliders tagged "Player" alone; Start
// assigns instance, so before that call it does not refer to this zone.
DH_COMPONENT(ClownsChangeSpawns3) {
    c.Field("OneSpawns", &ClownsChangeSpawns3::OneSpawns);
}

void ClownsChangeSpawns3::Start() {
    instance = this;
}

void ClownsChangeSpawns3::OnTriggerEnter(Collider& other) {
    if (other.gameObject().CompareTag("Player")) OneSpawns = true;
}

void ClownsChangeSpawns3::OnTriggerExit(Collider& other) {
    if (other.gameObject().CompareTag("Player")) OneSpawns = false;
}

}  // namespace dh
