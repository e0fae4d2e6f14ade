// Level point marker.

#include "antagonists/Ponit.h"

namespace dh {

DH_COMPONENT(Ponit) {
    c.Field("Assigned", &Ponit::Assigned);
}

void Ponit::Start() {
    Assigned = false;
}

}  // namespace dh
