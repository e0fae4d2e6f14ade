#pragma once
// A marker on a point of the level. Nothing reads its flag at present.

#include "platform/core.h"
#include "platform/reflect.h"

namespace dh {

class Ponit : public Component {
public:
    bool Assigned = false;

    // Second phase: the point starts unassigned.
    void Start() override;
};

}  // namespace dh
