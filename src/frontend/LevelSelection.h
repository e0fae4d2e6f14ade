#pragma once
// The level selection: one button per level, pressable up to the highest unlocked level; choosing
// one shows its mission and stores it as the current level; play goes through the loading scene.

#include <cstdint>

#include "platform/core.h"
#include "platform/reflect.h"
#include "platform/ui.h"

namespace dh {

class LevelSelection : public Component {
    DH_TABLE_FRIEND(LevelSelection);

public:
    AudioClip BtnClickClip;

private:
    Ref<AudioSource> srcBtnClick;

public:
    // Entry i stands for level i + 1; each button has a child named "lock".
    Array<Ref<Button>> levels;
    Ref<Text> scores;
    int32_t myscore = 0;
    Ref<GameObject> startmission;
    // Entry i describes level i + 1.
    Array<Ref<GameObject>> MissionsSelection;

private:
    int32_t j = 0;

public:
    int32_t mylevelselect = 0;

    // Second phase: the progress record has loaded, so the unlock read here is the stored one.
    void Start() override;
    void Update() override;

    // `levelNum` is 1-based; a number without a mission description ends the press after the click.
    void btnSelectLevel(int32_t levelNum);
    void playbutton();
    void btn_back();
    void PlaySound();

    Routine LoadLoading();
    Routine Backtomenu();

private:
    void ShowLocks();
    void ShowScore();
};

}  // namespace dh
