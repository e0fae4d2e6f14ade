// The death zone.

#include "levelflow/gameover.h"

#include "levelflow/GameManager.h"
#include "platform/physics.h"

namespace dh {

// Turns a trigger entry by the object tagged "Player" into a GameOver call on GameManager.
DH_COMPONENT(gameover) {}

void gameover::OnTriggerEnter(Collider& other) {
    if (other.gameObject().CompareTag("Player")) GameManager::instance->GameOver();
}

}  // namespace dh
