#pragma once
// The coin display of the gameplay screen and the coin award paid on completion.

#include <cstdint>

#include "platform/core.h"
#include "platform/reflect.h"
#include "platform/ui.h"

namespace dh {

class ScoreScript : public Component {
public:
    // The coin total as last read from the store.
    int32_t score = 0;
    Ref<Text> textScore;
    Ref<Text> textScore1;
    Ref<Text> textScore2;
    Ref<Text> textScore3;

    // The coins the last award paid (the level complete panel shows them).
    int32_t lastAward = 0;

    // The display of the running scene, published at the second phase.
    static inline Ref<ScoreScript> instance{"ScoreScript.instance"};

    void Start() override;
    // Reads "score" and shows it in all four texts.
    void Update() override;

    // Adds 100 to 199 coins and saves the total through the progress record. A total that would
    // pass the largest 32-bit value stays at it.
    void Coinsadd();
    // The same award, for a control.
    void NewRandomObject();
};

}  // namespace dh
