#pragma once
// Authored moves for cut scenes: a camera that dollies, pans and cuts, an actor that walks a way.
// The path is a list of keys (a time, a local position and a local rotation); from the moment its
// object is switched on, the object is carried through the keys in scaled game time, gliding along
// a smooth curve between them, or jumping at a key marked as a cut. The same time gives the same
// place in every run: nothing here draws a random number.

#include <string>
#include <vector>

#include "platform/core.h"
#include "platform/reflect.h"
#include "platform/ref.h"

namespace dh {

struct PathKey {
    static constexpr const char* kPlainName = "PathKey";
    float time = 0.0f;      // seconds of scaled time since the object was switched on
    Vec3 position{0.0f};    // local position, metres
    Vec3 rotation{0.0f};    // local rotation [pitch, yaw, roll], degrees
    // The view jumps here at `time` instead of travelling from the key before (a cut).
    bool cut = false;
    // From this key on the object's children show (or are hidden): an actor who enters or leaves
    // the scene at a cut.
    bool visible = true;
    // From this key on, the boolean parameter of this name of the object's Animator is on and the
    // one of the key before it off (empty: none on): an actor who stops walking and stands, with
    // the figure's own blend between the two clips.
    std::string pose;
};

class MotionPath : public Component {
public:
    // In time order.
    std::vector<PathKey> keys;
    // When set, the object keeps facing this one (a camera following an actor) and the keys'
    // rotations are not used.
    Ref<GameObject> lookAt;
    // Height above `lookAt`'s origin that the object faces, metres.
    float lookAtHeight = 1.0f;

    // Where and how turned the path has its object `t` seconds in (before the first key: the
    // first key; after the last: the last).
    struct Placement {
        Vec3 position;
        Quat rotation;
    };
    Placement Sample(float t) const;
    float time() const { return time_; }

    void OnEnable() override;
    void Update() override;
    void OnValidate(std::vector<std::string>& problems) const override;

private:
    void Apply();
    void ShowChildren(bool on);
    void TakePose(const std::string& pose);
    float time_ = 0.0f;
    std::string posed_;  // the Animator parameter this path has switched on ("" none)
    int shown_ = -1;  // whether the children show now: -1 not yet set, 0 hidden, 1 shown
};

}  // namespace dh
