// Coin display and coin award.

#include "levelflow/ScoreScript.h"

#include <algorithm>
#include <limits>
#include <string>

#include "levelflow/Preferences.h"
#include "platform/engine.h"

namespace dh {

// Keeps four on-screen texts in step with the stored coin total and pays a random bonus on
// request. Update reads the store again each frame, so the stored number, not the field, is what
// counts. Coinsadd adds to the value last read and hands the sum to the Preferences record, which
// saves it for the next Update to pick up.
DH_COMPONENT(ScoreScript) {
    c.Field("score", &ScoreScript::score);
    c.Field("textScore", &ScoreScript::textScore);
    c.Field("textScore1", &ScoreScript::textScore1);
    c.Field("textScore2", &ScoreScript::textScore2);
    c.Field("textScore3", &ScoreScript::textScore3);
    c.Op("Coinsadd", &ScoreScript::Coinsadd);
    c.Op("NewRandomObject", &ScoreScript::NewRandomObject);
}

namespace {
constexpr int32_t kBonusMin = 100;
constexpr int32_t kBonusEnd = 200;  // exclusive
}  // namespace

void ScoreScript::Start() {
    instance = this;
}

void ScoreScript::Update() {
    score = engine().prefs().GetInt(prefkeys::kScore, 0);
    const std::string shown = std::to_string(score);
    textScore->text = shown;
    textScore1->text = shown;
    textScore2->text = shown;
    textScore3->text = shown;
}

void ScoreScript::Coinsadd() {
    const int32_t bonus = engine().random().Range(kBonusMin, kBonusEnd);
    // A stored total near the top must not wrap round to a negative one.
    const int64_t sum = int64_t{score} + bonus;
    score = static_cast<int32_t>(std::min<int64_t>(sum, std::numeric_limits<int32_t>::max()));
    textScore->text = std::to_string(score);
    lastAward = bonus;
    Preferences& record = *Preferences::Instance;
    // The same coins go into the balance the character shop spends.
    record.AddToBalance(bonus);
    record.SetScore(score);
}

void ScoreScript::NewRandomObject() {
    Coinsadd();
}

}  // namespace dh
