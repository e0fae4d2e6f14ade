#pragma once
// The character selection panel: six characters in a ring, each with a price and an information
// panel; locked ones are bought from the balance under "TotalEarning", owned ones are chosen.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core.h"
#include "platform/reflect.h"
#include "platform/ui.h"

namespace dh {

class CarSelection : public Component {
    DH_TABLE_FRIEND(CarSelection);

public:
    static constexpr int32_t kCharacters = 6;

    Array<Ref<GameObject>> players;
    Array<Ref<GameObject>> specs;

private:
    int32_t playerNo = 0;

public:
    Array<int32_t> playersPrice;
    Ref<Text> totalEarning;
    Ref<Text> Price;
    Ref<GameObject> insufficientCashDialog;
    Ref<GameObject> nextButton;
    Ref<GameObject> buyButton;
    Ref<GameObject> loading;
    Ref<GameObject> allBikes;
    Ref<GameObject> allHelmets;
    Ref<GameObject> helmetSelectionPanel;
    Ref<AudioSource> buttonSound;

    // Second phase: runs the first time the panel is shown in a scene, not on later openings.
    void Start() override;
    // Six characters and six prices, none negative: a negative price would pay the buyer.
    void OnValidate(std::vector<std::string>& problems) const override;

    void RightBtn();
    void LeftBtn();
    void BuyYesBtn();
    void OkBtn();
    void NextBtn();
    void BackBtn();
    void Back();

    void InActiveAll();
    void setWeaponActive();
    void CheckWeaponUnlock();

    Routine loadNextLevel();

    int32_t current() const { return playerNo; }
    // Character n is owned when its key ("Player1" for character 0) holds 1.
    bool IsUnlocked(int32_t n) const;
    static std::string UnlockKey(int32_t n);

private:
    void Click();
    void Browse(int32_t next);
    void ShowSpecs();
    void ShowOwned();
    void ShowBalance();
};

}  // namespace dh
