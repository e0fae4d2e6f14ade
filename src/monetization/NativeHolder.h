#pragma once
// The widgets of a native-ad layout, linked by the level designer. No operation fills them: the
// ad contract has no native format yet, and this stands ready for one.

#include "platform/core.h"
#include "platform/reflect.h"
#include "platform/ui.h"

namespace dh {

class NativeHolder : public Component {
public:
    Ref<Image> adIcon;
    Ref<Image> adChoices;
    Ref<Image> adImage;
    Ref<Text> adHeadline;
    Ref<Text> adCallToAction;
    Ref<Text> adAdvertiser;
};

}  // namespace dh
