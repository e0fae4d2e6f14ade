#pragma once
// The level's one dialogue box with its three texts. Showing it freezes the game (time scale 0);
// its close control lets the game run again.

#include "platform/core.h"
#include "platform/reflect.h"
#include "platform/ui.h"

namespace dh {

class Dialouges : public Component {
    DH_TABLE_FRIEND(Dialouges);

public:
    Ref<GameObject> DialougeBox;
    // The level's opening text.
    Ref<GameObject> Dialouge1Text;
    // After pick-ups and in the scripted sequences.
    Ref<GameObject> Dialouge2Text;
    // When the countdown runs out and in the scripted sequences.
    Ref<GameObject> Dialouge3Text;
    AudioClip BtnClickClip;

private:
    Ref<AudioSource> srcBtnClick;

public:
    // The box of the running scene, published at the second phase.
    static inline Ref<Dialouges> instance{"Dialouges.instance"};

    // Second phase: from level 2 on the level opens with the first text and the game frozen
    // (level 1 shows it at the end of its opening cut scene instead).
    void Start() override;

    // The close control. A third text left on outside level 12 stays on with the box hidden.
    void offDialouge();
    void PlaySound();
};

}  // namespace dh
