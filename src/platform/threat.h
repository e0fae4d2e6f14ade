#pragma once
// What the engine may know of a threat in the scene without knowing the game class behind it:
// the sound cues (a sting when a chase starts, his breath) read it every frame.

namespace dh {

class Threat {
public:
    enum class State { Patrol, Chase, Attack };
    virtual State threatState() const = 0;

protected:
    ~Threat() = default;
};

}  // namespace dh
