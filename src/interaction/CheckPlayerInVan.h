#pragma once
// A hideout inside a vehicle: while the player is in its trigger volume the villain's chase and
// attack distances are held at 0, so it starts no chase and no attack by distance; when the player
// leaves, the villain hunts with fixed values. In level 5 the zone only writes its log lines (that
// level's cut scene places the player in the van and sets the villain itself).

#include "platform/core.h"
#include "platform/reflect.h"

namespace dh {

class CheckPlayerInVan : public Component {
public:
    // Only the object tagged "Player" counts. Entry and every physics step inside hold the
    // distances at 0 (so a writer that raised them meanwhile is overridden at the next step);
    // leaving sets run speed 4, chase distances 30 and attack distance 2, whatever they were
    // before the player got in.
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerStay(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

private:
    // Logs `line`; false when the collider is not the player or the level is 5.
    bool ActsOn(Collider& other, const char* line);
    static void Hide();
};

}  // namespace dh
