#pragma once
// The VALUE forms of scripts and how an expectation compares with them:
//   JSON literals (3, -1, 0.5, true, null, [1,2,3], "text"), $NAME, $NAME+N, $NAME-N,
//   in expectations also ranges A..B (either side a number or a $NAME form) and X~TOL.
// A quoted word is always a text; ${NAME} inside it stands for a remembered value.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/script_ext.h"

namespace dh::script {

using Memory = std::map<std::string, Json, std::less<>>;

// A literal or a remembered value with an optional whole or decimal offset.
struct Term {
    bool isVar = false;
    Json literal;
    std::string var;
    bool hasOffset = false;
    Json offset;  // a number, sign included
};

struct ValueForm {
    bool quoted = false;  // a text: `text` with ${NAME} left to expand
    std::string text;
    bool isRange = false;
    Term a;  // the value, or the range's low end
    Term b;  // the range's high end
    std::optional<double> tolerance;
};

// Reads the shape of a VALUE word; false with `why` when it is none of the forms. Ranges and
// tolerances only where `expectation` is set.
bool ParseValueForm(const Word& word, bool expectation, ValueForm& out, std::string& why);

// The default tolerance for floats.
inline constexpr double kFloatTolerance = 1e-4;

// Throws Failure for a name never remembered or an offset on a value that is no number.
Json EvalTerm(const Term& t, const Memory& memory);
// ${NAME} replaced by the remembered values (texts as they are, other values as JSON).
std::string ExpandText(const std::string& text, const Memory& memory);
// The value of a form that is not a range.
Json EvalValue(const ValueForm& form, const Memory& memory);

// Compares by the command set's rules; `shown` is the expected side as a failure line writes it.
bool MatchValue(const Json& actual, const ValueForm& form, const Memory& memory,
                const std::vector<std::string>* enumNames, std::string& shown);
// Equality with a tolerance for floats (arrays and objects element by element).
bool JsonEquals(const Json& actual, const Json& expected, double tolerance);

// JSON as a script would write it: floats held by float fields print as the float they are
// (0.3, not 0.30000001192092896).
std::string FormatJson(const Json& j);
// The text a remembered value stands for inside a quoted text.
std::string AsText(const Json& j);

}  // namespace dh::script
