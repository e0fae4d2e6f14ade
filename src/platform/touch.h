#pragma once
// An on-screen control that holds a virtual key while a finger (or the mouse) presses it: the
// phone player's interact button, or a prompt that doubles as one. The window reads these from the
// scene like any widget; game code only ever sees the key.

#include <string>

#include "platform/core.h"
#include "platform/reflect.h"
#include "platform/services.h"
#include "platform/ui.h"

namespace dh {

class TouchKey : public Component {
public:
    std::string key = "F";  // a virtual key name as Input knows it (KeyFromName)
    UiRect rect;            // the pressable area, reference pixels
    std::string label;      // drawn on the control when it has no Image or Text of its own
    // Set by game code on the prompt whose key acts on what the player faces now (the
    // interaction scanner marks its prompt each scan). Where several touch keys for one key are
    // on show and one is marked, a front end shows only the marked one. Not a designer field.
    bool actsNow = false;
    // Set with it: the game keeps `actsNow` of this key up to date, so while it is false the key
    // acts on nothing (the player looks at the sky) and a front end shows it not at all.
    bool marked = false;

    Key virtualKey() const { return KeyFromName(key); }
    void OnValidate(std::vector<std::string>& problems) const override;
};

}  // namespace dh
