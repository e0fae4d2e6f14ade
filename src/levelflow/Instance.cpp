// The single persistent keeper object.

#include "levelflow/Instance.h"

#include "platform/engine.h"

namespace dh {

DH_COMPONENT(Instance) {
    // A persistent object: settled before menus and levels start.
    c.Order(-1000);
}

void Instance::Awake() {
    if (!instance.IsSet()) {
        instance = this;
        engine().DontDestroyOnLoad(gameObject());
        return;
    }
    if (instance.get() != this) engine().Destroy(gameObject());
}

}  // namespace dh
