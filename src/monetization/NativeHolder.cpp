// The native-ad view holder's field table.

#include "monetization/NativeHolder.h"

namespace dh {

// Registers the six widget references of a native-ad layout by name, so that they can be linked
// from outside; there is no behaviour here.
DH_COMPONENT(NativeHolder) {
    c.Field("adIcon", &NativeHolder::adIcon);
    c.Field("adChoices", &NativeHolder::adChoices);
    c.Field("adImage", &NativeHolder::adImage);
    c.Field("adHeadline", &NativeHolder::adHeadline);
    c.Field("adCallToAction", &NativeHolder::adCallToAction);
    c.Field("adAdvertiser", &NativeHolder::adAdvertiser);
}

}  // namespace dh
