#pragma once
// Sits on the level selection panel: places that panel's ads when the panel is switched on.
// No fields; the level designer attaches it to the panel.

#include "platform/core.h"
#include "platform/reflect.h"

namespace dh {

class LevelSelectionUIHandler : public Component {
public:
    void OnEnable() override;
};

}  // namespace dh
