#pragma once
// The progress record and the registry of every preference key the game uses.
//
// The record keeps eight integers in memory, loads them once at its second phase and writes all
// eight back (and commits) whenever any one of them is set. Everything else that outlives the
// application lives in the store under the keys listed in `prefkeys` below.

#include <cstdint>
#include <string>

#include "platform/core.h"
#include "platform/reflect.h"

namespace dh {

// Every key the game reads or writes, with its default, writers and readers. Keys are exact and
// case-sensitive.
namespace prefkeys {
// The record's own keys, written together by Preferences::Save and read by Preferences::Load.
inline constexpr const char* kLevel = "level";              // 1: level to play / being played
inline constexpr const char* kLevelUnlock = "levelUnlock";  // 1: levels 1..this are open
inline constexpr const char* kScore = "score";      // 0: coin total; read every frame by the coin displays
inline constexpr const char* kRateUs = "rateUs";    // 1: main-menu entries, plus one
inline constexpr const char* kControl = "control";  // 1: kept, no other use
inline constexpr const char* kSwordSelected = "swordSelected";  // 1: kept, no other use
inline constexpr const char* kSword1Unlock = "sword1Unlock";    // 0: kept, no other use
inline constexpr const char* kSword2Unlock = "sword2Unlock";    // 0: kept, no other use

// Written directly by the components named; none of them commits.
// 0: 1 once level 1's opening cut scene has played to its end (GameManager); the skip button
// shows only then.
inline constexpr const char* kSkip = "Skip";
// 0: 0 at the villain's creation, 1 when level 5's dance music starts; while 1 the villain skips
// its patrol step.
inline constexpr const char* kMusicOn = "MusicOn";
// Never read: 1 when the revive panel's revive control is used (through the villain).
inline constexpr const char* kRrevive = "Rrevive";
// Never read: 1 from the main menu's rewarded-video control.
inline constexpr const char* kWatchaddCoin = "WatchaddCoin";
// 0: the character balance, debited by purchases in the character selection.
inline constexpr const char* kTotalEarning = "TotalEarning";
// Never read: index (0 to 5) of the chosen character.
inline constexpr const char* kPlayer = "Player";
// "Player1" to "Player6", 0: 1 once character n is owned (character 1 always is).
inline std::string PlayerOwned(int n) {
    return "Player" + std::to_string(n);
}
}  // namespace prefkeys

class Preferences : public Component {
    DH_TABLE_FRIEND(Preferences);

public:
    // The live record; the newest store object takes it at its first phase.
    static inline Ref<Preferences> Instance{"Preferences.Instance"};

    // First phase: takes the slot and survives every scene change. No check for an earlier copy.
    void Awake() override;
    // Second phase: Load().
    void Start() override;

    // Reads the eight keys with their absent-key defaults.
    void Load();
    // Writes the eight fields under their keys, then commits the store.
    void Save();
    // Erases the whole store (every key, not only the record's), commits, then Load().
    void Reset();

    // Each setter stores the value and then saves the whole record.
    int32_t Level() const { return _level; }
    void SetLevel(int32_t value);
    int32_t LevelUnlock() const { return _levelUnlock; }
    void SetLevelUnlock(int32_t value);
    int32_t Score() const { return _score; }
    void SetScore(int32_t value);
    int32_t RateUs() const { return _rateUs; }
    void SetRateUs(int32_t value);
    int32_t SwordSelected() const { return _swordSelected; }
    void SetSwordSelected(int32_t value);
    int32_t Sword1Unlock() const { return _sword1Unlock; }
    void SetSword1Unlock(int32_t value);
    int32_t Sword2Unlock() const { return _sword2Unlock; }
    void SetSword2Unlock(int32_t value);
    int32_t Control() const { return _control; }
    void SetControl(int32_t value);

    // Coins won (a level's award, a rewarded video's) go onto the character balance
    // "TotalEarning" (stored at once, durable with the next save) and, through AddCoins, onto the
    // coin total "score" too; each stops at the largest count instead of wrapping. AddCoins saves.
    void AddToBalance(int32_t coins);
    void AddCoins(int32_t coins);

private:
    // Construction values: what a reader sees before the second phase has loaded the store.
    int32_t _level = 1;
    int32_t _levelUnlock = 1;
    int32_t _score = 0;
    int32_t _rateUs = 1;
    // An underscore before a capital is reserved in C++, so these three start lower-case here;
    // their table names are "_SwordSelected", "_Sword1Unlock" and "_Sword2Unlock".
    int32_t _swordSelected = 1;
    int32_t _sword1Unlock = 0;
    int32_t _sword2Unlock = 0;
    int32_t _control = 1;
};

}  // namespace dh
