// The progress record.

#include "levelflow/Preferences.h"

#include <algorithm>
#include <limits>

#include "platform/engine.h"

namespace dh {

// Works as a memory copy in front of the preference store. Getters answer from the fields, while a
// setter changes one field and passes through Save, so the store follows at once. The coin balance
// is the exception: it has no field and is read from and written to the store directly. Load has
// to run before the first setter, since Save writes the fields whatever they hold and would
// replace stored progress with construction values.
DH_COMPONENT(Preferences) {
    // Menus and levels read the record in their second phase, so it loads before all of them.
    c.Order(-1000);
    c.Field("_level", &Preferences::_level);
    c.Field("_levelUnlock", &Preferences::_levelUnlock);
    c.Field("_score", &Preferences::_score);
    c.Field("_rateUs", &Preferences::_rateUs);
    c.Field("_SwordSelected", &Preferences::_swordSelected);
    c.Field("_Sword1Unlock", &Preferences::_sword1Unlock);
    c.Field("_Sword2Unlock", &Preferences::_sword2Unlock);
    c.Field("_control", &Preferences::_control);
    c.Op("Load", &Preferences::Load);
    c.Op("Save", &Preferences::Save);
    c.Op("Reset", &Preferences::Reset);
}

void Preferences::Awake() {
    Instance = this;
    engine().DontDestroyOnLoad(gameObject());
}

void Preferences::Start() {
    Load();
}

void Preferences::Load() {
    const PrefStore& store = engine().prefs();
    _level = store.GetInt(prefkeys::kLevel, 1);
    _levelUnlock = store.GetInt(prefkeys::kLevelUnlock, 1);
    _score = store.GetInt(prefkeys::kScore, 0);
    _rateUs = store.GetInt(prefkeys::kRateUs, 1);
    _control = store.GetInt(prefkeys::kControl, 1);
    _swordSelected = store.GetInt(prefkeys::kSwordSelected, 1);
    _sword1Unlock = store.GetInt(prefkeys::kSword1Unlock, 0);
    _sword2Unlock = store.GetInt(prefkeys::kSword2Unlock, 0);
}

void Preferences::Save() {
    PrefStore& store = engine().prefs();
    store.SetInt(prefkeys::kLevel, _level);
    store.SetInt(prefkeys::kLevelUnlock, _levelUnlock);
    store.SetInt(prefkeys::kScore, _score);
    store.SetInt(prefkeys::kRateUs, _rateUs);
    store.SetInt(prefkeys::kControl, _control);
    store.SetInt(prefkeys::kSwordSelected, _swordSelected);
    store.SetInt(prefkeys::kSword1Unlock, _sword1Unlock);
    store.SetInt(prefkeys::kSword2Unlock, _sword2Unlock);
    store.Commit();
}

// Nothing is saved here: with the keys gone, Load falls back to its defaults, and the record's
// keys stay absent until the next setter.
void Preferences::Reset() {
    PrefStore& store = engine().prefs();
    store.DeleteAll();
    store.Commit();
    Load();
}

void Preferences::SetLevel(int32_t value) {
    _level = value;
    Save();
}

void Preferences::SetLevelUnlock(int32_t value) {
    _levelUnlock = value;
    Save();
}

void Preferences::SetScore(int32_t value) {
    _score = value;
    Save();
}

void Preferences::SetRateUs(int32_t value) {
    _rateUs = value;
    Save();
}

void Preferences::SetSwordSelected(int32_t value) {
    _swordSelected = value;
    Save();
}

void Preferences::SetSword1Unlock(int32_t value) {
    _sword1Unlock = value;
    Save();
}

void Preferences::SetSword2Unlock(int32_t value) {
    _sword2Unlock = value;
    Save();
}

namespace {
// Adds in 64 bits so the sum cannot overflow before it is clamped: 2147483600 + 100 gives
// 2147483647, and 5 + -10 gives 0.
int32_t Plus(int64_t a, int64_t b) {
    return static_cast<int32_t>(std::clamp<int64_t>(a + b, 0, std::numeric_limits<int32_t>::max()));
}
}  // namespace

void Preferences::AddToBalance(int32_t coins) {
    PrefStore& store = engine().prefs();
    store.SetInt(prefkeys::kTotalEarning, Plus(store.GetInt(prefkeys::kTotalEarning, 0), coins));
}

// The balance goes first because SetScore ends in the commit that makes both totals durable; in
// the other order the balance would wait for a later save.
void Preferences::AddCoins(int32_t coins) {
    AddToBalance(coins);
    SetScore(Plus(_score, coins));
}

void Preferences::SetControl(int32_t value) {
    _control = value;
    Save();
}

}  // namespace dh
