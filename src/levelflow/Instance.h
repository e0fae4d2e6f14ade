#pragma once
// Makes its scene object a single copy that lives for the whole run: the first copy survives
// every scene load; a copy brought by a later load of its scene destroys its own object.

#include "platform/core.h"
#include "platform/reflect.h"

namespace dh {

class Instance : public Component {
public:
    // The surviving copy.
    static inline Ref<Instance> instance{"Instance.instance"};

    // First phase, so a later copy is gone (with everything its object carries) before it starts.
    void Awake() override;
};

}  // namespace dh
