// The finish zone.

#include "levelflow/levelComp.h"

#include "levelflow/GameManager.h"
#include "platform/physics.h"

namespace dh {

// Turns a trigger entry by the object tagged "Player" into a LevelComplete call on GameManager.
DH_COMPONENT(levelComp) {}

void levelComp::OnTriggerEnter(Collider& other) {
    if (other.gameObject().CompareTag("Player")) GameManager::instance->LevelComplete();
}

}  // namespace dh
