#pragma once
// Sits on the settings panel: places that panel's ads when the panel is switched on.
// Closing it gives the screen underneath its own ads back (MainMenuStart).
// No fields; the level designer attaches it to the panel.

#include "platform/core.h"
#include "platform/reflect.h"

namespace dh {

class SettingPanelUIHandler : public Component {
public:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace dh
