// Panels that controls open and close.

#include "frontend/MenuPanel.h"

namespace dh {

DH_COMPONENT(MenuPanel) {
    c.Op("Open", &MenuPanel::Open);
    c.Op("Close", &MenuPanel::Close);
}

void MenuPanel::Open() {
    gameObject().SetActive(true);
}

void MenuPanel::Close() {
    gameObject().SetActive(false);
}

}  // namespace dh
