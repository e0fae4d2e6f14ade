#pragma once
// A panel of the menus that controls open and close by binding: the exit panel, the character
// selection, the panel after it, a purchase confirmation. The panel object carries it; a button
// binds to its object's `Open` or `Close`, which works while the panel is hidden.

#include "platform/core.h"
#include "platform/reflect.h"

namespace dh {

class MenuPanel : public Component {
public:
    // Activates the panel's own object (its components' first phases run at once).
    void Open();
    // Deactivates the panel's own object.
    void Close();
};

}  // namespace dh
