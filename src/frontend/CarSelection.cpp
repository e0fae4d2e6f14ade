// The character selection panel.

#include "frontend/CarSelection.h"

#include "levelflow/Preferences.h"
#include "platform/engine.h"

namespace dh {

// Drives a six-slot picker whose state is split between playerNo, the slot on view, and the
// preference store, which holds ownership, balance and the chosen character. Both arrow buttons go
// through Browse, which redraws the slot and lets CheckWeaponUnlock decide between the next and
// buy buttons. A purchase rewrites the balance, the ownership key and the choice, then commits
// them. Leaving in either direction shows the loading object first and finishes after a delay,
// through a routine or operation named by the strings registered here.
DH_COMPONENT(CarSelection) {
    c.Field("players", &CarSelection::players);
    c.Field("specs", &CarSelection::specs);
    c.Field("playerNo", &CarSelection::playerNo);
    c.Field("playersPrice", &CarSelection::playersPrice);
    c.Field("totalEarning", &CarSelection::totalEarning);
    c.Field("Price", &CarSelection::Price);
    c.Field("insufficientCashDialog", &CarSelection::insufficientCashDialog);
    c.Field("nextButton", &CarSelection::nextButton);
    c.Field("buyButton", &CarSelection::buyButton);
    c.Field("loading", &CarSelection::loading);
    c.Field("allBikes", &CarSelection::allBikes);
    c.Field("allHelmets", &CarSelection::allHelmets);
    c.Field("helmetSelectionPanel", &CarSelection::helmetSelectionPanel);
    c.Field("buttonSound", &CarSelection::buttonSound);
    c.Op("RightBtn", &CarSelection::RightBtn);
    c.Op("LeftBtn", &CarSelection::LeftBtn);
    c.Op("BuyYesBtn", &CarSelection::BuyYesBtn);
    c.Op("OkBtn", &CarSelection::OkBtn);
    c.Op("NextBtn", &CarSelection::NextBtn);
    c.Op("BackBtn", &CarSelection::BackBtn);
    c.Op("Back", &CarSelection::Back);
    c.Op("InActiveAll", &CarSelection::InActiveAll);
    c.Op("setWeaponActive", &CarSelection::setWeaponActive);
    c.Op("CheckWeaponUnlock", &CarSelection::CheckWeaponUnlock);
    c.Routine("loadNextLevel", &CarSelection::loadNextLevel);
}

// Character 0 is recorded as owned here, which is why CheckWeaponUnlock needs no buy state for it.
// The stored choice also goes back to 0, whatever was chosen before.
void CarSelection::Start() {
    Price->text = "0";
    ShowBalance();
    engine().prefs().SetInt(UnlockKey(0), 1);
    engine().prefs().SetInt(prefkeys::kPlayer, 0);
}

// Collects every problem instead of stopping at the first. The array sizes matter because
// InActiveAll and setWeaponActive index by character number up to kCharacters - 1.
void CarSelection::OnValidate(std::vector<std::string>& problems) const {
    if (players.size() != kCharacters)
        problems.push_back("players: expected " + std::to_string(kCharacters) + " characters, found " +
                           std::to_string(players.size()));
    if (playersPrice.size() != kCharacters)
        problems.push_back("playersPrice: expected " + std::to_string(kCharacters) + " prices, found " +
                           std::to_string(playersPrice.size()));
    for (int i = 0; i < playersPrice.size(); ++i)
        if (playersPrice.at(i) < 0)
            problems.push_back("playersPrice/" + std::to_string(i) + ": a price cannot be negative (" +
                               std::to_string(playersPrice.at(i)) + ")");
}

std::string CarSelection::UnlockKey(int32_t n) {
    return prefkeys::PlayerOwned(n + 1);
}

// A key that was never written reads as 0, so the character counts as locked.
bool CarSelection::IsUnlocked(int32_t n) const {
    return engine().prefs().GetInt(UnlockKey(n), 0) == 1;
}

void CarSelection::Click() {
    buttonSound->Play();
}

void CarSelection::RightBtn() {
    Click();
    // Wraps at the end of the ring: from 5 the next is 0, from 2 it is 3.
    Browse(playerNo == kCharacters - 1 ? 0 : playerNo + 1);
}

void CarSelection::LeftBtn() {
    Click();
    Browse(playerNo == 0 ? kCharacters - 1 : playerNo - 1);
}

// The order matters: setWeaponActive must follow InActiveAll or the new model would be hidden
// again, and CheckWeaponUnlock comes last because it replaces the price just written with "0" for
// an owned character.
void CarSelection::Browse(int32_t next) {
    playerNo = next;
    ShowSpecs();
    InActiveAll();
    setWeaponActive();
    CheckWeaponUnlock();
}

void CarSelection::ShowSpecs() {
    // Bounded by its own size, so a short specs array simply shows no information for the slots it
    // lacks.
    for (int i = 0; i < specs.size(); ++i) specs.at(i)->SetActive(i == playerNo);
}

void CarSelection::InActiveAll() {
    for (int i = 0; i < kCharacters; ++i) players.at(i)->SetActive(false);
}

void CarSelection::setWeaponActive() {
    players.at(playerNo)->SetActive(true);
    Price->text = std::to_string(playersPrice.at(playerNo));
}

void CarSelection::CheckWeaponUnlock() {
    if (IsUnlocked(playerNo)) {
        ShowOwned();
        return;
    }
    // Browsing to a locked character leaves the stored choice alone: going from owned 1 to locked
    // 2 keeps kPlayer at 1.
    if (playerNo >= 1) {
        nextButton->SetActive(false);
        buyButton->SetActive(true);
    }
}

// An owned character is the chosen one: its price reads "0" and the player goes on with it.
void CarSelection::ShowOwned() {
    Price->text = "0";
    nextButton->SetActive(true);
    buyButton->SetActive(false);
    engine().prefs().SetInt(prefkeys::kPlayer, playerNo);
}

void CarSelection::BuyYesBtn() {
    Click();
    const int32_t n = playerNo;
    // A character already owned is never paid for again, however often the confirmation is
    // pressed (a second tap lands before the buy control has gone).
    if (n == 0 || IsUnlocked(n)) {
        nextButton->SetActive(true);
        buyButton->SetActive(false);
        engine().prefs().SetInt(prefkeys::kPlayer, n);
        return;
    }
    const int32_t price = playersPrice.at(n);
    // The scene file refuses negative prices; one set later must not pay the buyer either.
    if (price < 0) throw GameError("playersPrice/" + std::to_string(n) + " is negative");
    PrefStore& store = engine().prefs();
    const int32_t balance = store.GetInt(prefkeys::kTotalEarning, 0);
    // An exact balance is enough: 500 against a price of 500 buys and leaves 0. The check also
    // keeps the subtraction from going below zero.
    if (balance >= price) {
        buyButton->SetActive(false);
        nextButton->SetActive(true);
        store.SetInt(prefkeys::kTotalEarning, balance - price);
        // Reads the balance back from the store, so it has to come after the debit is written.
        ShowBalance();
        Price->text = "0";
        store.SetInt(UnlockKey(n), 1);
        store.SetInt(prefkeys::kPlayer, n);
        // The debit and the unlock reach the device together or not at all.
        store.Commit();
        return;
    }
    // Too little money changes nothing in the store; the dialog takes the place of allBikes until
    // OkBtn swaps them back.
    buyButton->SetActive(true);
    nextButton->SetActive(false);
    insufficientCashDialog->SetActive(true);
    allBikes->SetActive(false);
}

void CarSelection::ShowBalance() {
    totalEarning->text = std::to_string(engine().prefs().GetInt(prefkeys::kTotalEarning, 0));
}

void CarSelection::OkBtn() {
    Click();
    insufficientCashDialog->SetActive(false);
    allBikes->SetActive(true);
}

void CarSelection::NextBtn() {
    Click();
    allBikes->SetActive(false);
    loading->SetActive(true);
    StartRoutine("loadNextLevel");
}

// The helmet objects are switched on before this panel's own object is switched off.
Routine CarSelection::loadNextLevel() {
    co_await Wait(2.0);
    loading->SetActive(false);
    helmetSelectionPanel->SetActive(true);
    allHelmets->SetActive(true);
    gameObject().SetActive(false);
}

void CarSelection::BackBtn() {
    Click();
    loading->SetActive(true);
    allBikes->SetActive(false);
    // Back runs after the delay, so the loading object stays visible until then.
    Invoke("Back", 2.0);
}

void CarSelection::Back() {
    loading->SetActive(false);
    gameObject().SetActive(false);
}

}  // namespace dh
