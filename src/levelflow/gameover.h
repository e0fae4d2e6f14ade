#pragma once
// A death zone: the player entering its trigger volume loses the level. It may fire any number of
// times; the level run controller ignores every call after the first outcome.

#include "platform/core.h"
#include "platform/reflect.h"

namespace dh {

class gameover : public Component {
public:
    // Only the object tagged "Player" counts.
    void OnTriggerEnter(Collider& other) override;
};

}  // namespace dh
