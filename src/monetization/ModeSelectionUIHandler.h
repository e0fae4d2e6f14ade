#pragma once
// Sits on the mode selection panel: places that panel's ads when the panel is switched on.
// No fields; the level designer attaches it to the panel.

#include "platform/core.h"
#include "platform/reflect.h"

namespace dh {

class ModeSelectionUIHandler : public Component {
public:
    void OnEnable() override;
};

}  // namespace dh
