/*
 * Turns a script's VALUE word into a ValueForm, then evaluates that form against the remembered
 * values and compares it with an actual value. Parsing needs no Memory and reports a bad shape
 * through `why`; names are looked up only at evaluation, where an unknown name or an offset on a
 * non-number throws Failure. MatchValue joins the steps for an expectation: ranges are tested in
 * place, other forms go through EvalValue and JsonEquals. FormatJson writes the expected side and
 * the failure texts, and through AsText what ${NAME} expands to.
 */
#include "app/script_value.h"

#include <charconv>
#include <climits>
#include <cmath>

#include "platform/log.h"

namespace dh::script {

namespace {

bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Resets `t` first, so nothing of an earlier term survives. "$gold-5" gives var "gold" and offset
// -5; "12" gives only the literal 12.
bool ParseTerm(std::string_view s, Term& t, std::string& why) {
    t = Term{};
    if (s.empty()) {
        why = "an empty value";
        return false;
    }
    if (s[0] == '@') {
        // A PATH form, for comparing a reference field; JSON never starts with '@'.
        t.literal = std::string(s);
        return true;
    }
    if (s[0] != '$') {
        // With exceptions turned off, nlohmann returns a discarded value for bad JSON, which has
        // to be tested before the literal is used.
        t.literal = Json::parse(s, nullptr, false);
        if (t.literal.is_discarded()) {
            why = "\"" + Excerpt(s) + "\" is not a value (a JSON literal, $NAME or a quoted text)";
            return false;
        }
        return true;
    }
    std::size_t i = 1;
    while (i < s.size() && IsNameChar(s[i])) ++i;
    t.isVar = true;
    t.var = std::string(s.substr(1, i - 1));
    if (t.var.empty()) {
        why = "\"" + Excerpt(s) + "\": $ must be followed by a name";
        return false;
    }
    if (i == s.size()) return true;
    if (s[i] != '+' && s[i] != '-') {
        why = "\"" + Excerpt(s) + "\": expected $NAME, $NAME+N or $NAME-N";
        return false;
    }
    Json n = Json::parse(s.substr(i + 1), nullptr, false);
    // The operator already carries the sign, so "$x--3" is refused. Whole numbers above LLONG_MAX
    // are refused because the conversion to long long below would change their value.
    if (n.is_discarded() || !n.is_number() || s.substr(i + 1).find('-') == 0 ||
        (n.is_number_unsigned() && n.get<unsigned long long>() > LLONG_MAX)) {
        why = "\"" + Excerpt(s) + "\": the offset after $" + Excerpt(t.var) + " must be a number";
        return false;
    }
    t.hasOffset = true;
    // Whole and decimal offsets keep their own JSON kind, since EvalTerm picks integer or floating
    // arithmetic by it.
    if (n.is_number_integer())
        t.offset = s[i] == '-' ? -n.get<long long>() : n.get<long long>();
    else
        t.offset = s[i] == '-' ? -n.get<double>() : n.get<double>();
    return true;
}

// A $NAME passes unseen, because its value is not known while parsing; MatchValue checks the ends
// of a range again once they are evaluated.
bool IsNumberTerm(const Term& t) {
    return t.isVar || t.literal.is_number();
}

// Integers that nlohmann keeps as unsigned compare with signed ones by value.
bool BothIntegers(const Json& a, const Json& b) {
    return a.is_number_integer() && b.is_number_integer();
}

// Lets a script give an enum by number: with names {"Idle", "Run"}, 1 becomes "Run" and [0, 1]
// becomes ["Idle", "Run"]. A number outside the list, such as 2 or -1, stays a number.
Json EnumAsName(const Json& expected, const std::vector<std::string>& names) {
    if (expected.is_number_integer()) {
        const long long i = expected.get<long long>();
        if (i >= 0 && i < static_cast<long long>(names.size())) return names[static_cast<std::size_t>(i)];
        return expected;
    }
    if (expected.is_array()) {
        Json out = Json::array();
        for (const auto& e : expected) out.push_back(EnumAsName(e, names));
        return out;
    }
    return expected;
}

std::string FormatDouble(double d) {
    char buf[64];
    const float f = static_cast<float>(d);
    std::to_chars_result r;
    // A double that survives the trip through float came from a float or is exact in one, so the
    // shorter float digits are printed: 0.30000001192092896 gives "0.3". The double 0.1 does not
    // survive it and is printed with double digits.
    if (std::isfinite(d) && static_cast<double>(f) == d)
        r = std::to_chars(buf, buf + sizeof buf, f);
    else
        r = std::to_chars(buf, buf + sizeof buf, d);
    std::string s(buf, r.ptr);
    // A float that happens to be whole still reads as a float.
    if (s.find_first_of(".en") == std::string::npos) s += ".0";
    return s;
}

}  // namespace

// The order of the tests matters: quoted text is taken whole, then ~ is looked for, then "..", and
// what is left is a single term.
bool ParseValueForm(const Word& word, bool expectation, ValueForm& out, std::string& why) {
    out = ValueForm{};
    if (word.quoted) {
        out.quoted = true;
        out.text = word.text;
        return true;
    }
    std::string_view s = word.text;
    // Arrays and objects may hold "~" or ".." inside their strings, so they skip the splitting and
    // go to the JSON parser whole.
    const bool structured = !s.empty() && (s[0] == '[' || s[0] == '{');
    if (!structured) {
        if (const auto tilde = s.rfind('~'); tilde != std::string_view::npos) {
            if (!expectation) {
                why = "\"" + Excerpt(word.text) + "\": a tolerance is only for expectations";
                return false;
            }
            Json tol = Json::parse(s.substr(tilde + 1), nullptr, false);
            if (tol.is_discarded() || !tol.is_number() || tol.get<double>() < 0.0) {
                why = "\"" + Excerpt(word.text) + "\": ~ must be followed by a tolerance of 0 or more";
                return false;
            }
            out.tolerance = tol.get<double>();
            s = s.substr(0, tilde);
            // Tested before ParseTerm so that "1..3~0.1" is reported as a range with a tolerance
            // and not as a bad literal.
            if (s.find("..") != std::string_view::npos) {
                why = "\"" + Excerpt(word.text) + "\": a range takes no tolerance";
                return false;
            }
            if (!ParseTerm(s, out.a, why)) return false;
            if (!IsNumberTerm(out.a)) {
                why = "\"" + Excerpt(word.text) + "\": a tolerance goes after a number";
                return false;
            }
            return true;
        }
        // "0.5..$max+1" splits into "0.5" and "$max+1"; a side left empty, as in "3..", fails in
        // ParseTerm.
        if (const auto dots = s.find(".."); dots != std::string_view::npos) {
            if (!expectation) {
                why = "\"" + Excerpt(word.text) + "\": a range is only for expectations";
                return false;
            }
            out.isRange = true;
            if (!ParseTerm(s.substr(0, dots), out.a, why) || !ParseTerm(s.substr(dots + 2), out.b, why))
                return false;
            if (!IsNumberTerm(out.a) || !IsNumberTerm(out.b)) {
                why = "\"" + Excerpt(word.text) + "\": a range runs between two numbers";
                return false;
            }
            return true;
        }
    }
    return ParseTerm(s, out.a, why);
}

Json EvalTerm(const Term& t, const Memory& memory) {
    if (!t.isVar) return t.literal;
    const auto it = memory.find(t.var);
    if (it == memory.end())
        throw Failure("a value remembered as " + t.var, "none remembered under that name");
    if (!t.hasOffset) return it->second;
    const Json& v = it->second;
    if (!v.is_number())
        throw Failure("a number remembered as " + t.var + " (for $" + t.var + "+N)", FormatJson(v));
    // Whole numbers are added as integers because a double loses exactness above 2^53. An unsigned
    // value above LLONG_MAX is ruled out before the conversion, and a sum past 64 bits throws
    // instead of wrapping.
    if (BothIntegers(v, t.offset)) {
        long long sum = 0;
        const bool fits = !(v.is_number_unsigned() && v.get<unsigned long long>() > LLONG_MAX) &&
                          !__builtin_add_overflow(v.get<long long>(), t.offset.get<long long>(), &sum);
        if (!fits)
            throw Failure("$" + t.var + " with its offset within 64-bit whole numbers",
                          FormatJson(v) + " and " + FormatJson(t.offset));
        return sum;
    }
    // Reached when either side is a decimal: 3 with offset 0.5 gives 3.5.
    return v.get<double>() + t.offset.get<double>();
}

// One pass from left to right: with gold remembered as 5, "Gold: ${gold}!" becomes "Gold: 5!".
// Inserted text is not scanned again, so a remembered "${x}" stays as written. A "${" without a
// closing brace ends the loop and is copied unchanged.
std::string ExpandText(const std::string& text, const Memory& memory) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto open = text.find("${", i);
        if (open == std::string::npos) break;
        const auto close = text.find('}', open + 2);
        if (close == std::string::npos) break;
        out.append(text, i, open - i);
        const std::string name = text.substr(open + 2, close - open - 2);
        const auto it = memory.find(name);
        if (it == memory.end())
            throw Failure("a value remembered as " + name, "none remembered under that name");
        out += AsText(it->second);
        i = close + 1;
    }
    out.append(text, i, std::string::npos);
    return out;
}

// A quoted form always yields a string, so a quoted 5 does not equal the number 5.
Json EvalValue(const ValueForm& form, const Memory& memory) {
    if (form.quoted) return ExpandText(form.text, memory);
    return EvalTerm(form.a, memory);
}

// A negative `tolerance` means none was given: whole numbers must then match exactly, and a pair
// with a decimal gets kFloatTolerance. An explicit tolerance applies to whole numbers too, so 10
// matches 11 within 1.
bool JsonEquals(const Json& actual, const Json& expected, double tolerance) {
    if (actual.is_number() && expected.is_number()) {
        if (tolerance < 0.0 && BothIntegers(actual, expected)) return actual == expected;
        const double tol = tolerance < 0.0 ? kFloatTolerance : tolerance;
        return std::fabs(actual.get<double>() - expected.get<double>()) <= tol;
    }
    if (actual.is_array() && expected.is_array()) {
        if (actual.size() != expected.size()) return false;
        for (std::size_t i = 0; i < actual.size(); ++i)
            if (!JsonEquals(actual[i], expected[i], tolerance)) return false;
        return true;
    }
    if (actual.is_object() && expected.is_object()) {
        // Equal sizes plus every expected key found in `actual` prove that the key sets are the
        // same.
        if (actual.size() != expected.size()) return false;
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            const auto a = actual.find(it.key());
            if (a == actual.end() || !JsonEquals(*a, it.value(), tolerance)) return false;
        }
        return true;
    }
    return actual == expected;
}

bool MatchValue(const Json& actual, const ValueForm& form, const Memory& memory,
                const std::vector<std::string>* enumNames, std::string& shown) {
    if (form.isRange) {
        const Json lo = EvalTerm(form.a, memory), hi = EvalTerm(form.b, memory);
        // Filled in before any check, since both the Failure below and a caller told false need
        // the text.
        shown = FormatJson(lo) + ".." + FormatJson(hi);
        if (!lo.is_number() || !hi.is_number()) throw Failure("a range of numbers", shown);
        if (!actual.is_number()) return false;
        const double x = actual.get<double>();
        // Both ends are included; a range whose low end is above its high end matches nothing.
        return x >= lo.get<double>() && x <= hi.get<double>();
    }
    Json expected = EvalValue(form, memory);
    // Only the expected side is translated, so with `enumNames` given, `actual` must hold names
    // for a listed number to match.
    if (enumNames) expected = EnumAsName(expected, *enumNames);
    shown = FormatJson(expected);
    if (form.tolerance) shown += " (within " + FormatJson(*form.tolerance) + ")";
    // -1.0 tells JsonEquals that the script gave no tolerance, which differs from an explicit ~0.
    return JsonEquals(actual, expected, form.tolerance ? *form.tolerance : -1.0);
}

// Recurses by hand instead of dumping the whole value, so that floats nested in arrays and objects
// also go through FormatDouble.
std::string FormatJson(const Json& j) {
    switch (j.type()) {
        case Json::value_t::number_float:
            return FormatDouble(j.get<double>());
        case Json::value_t::array: {
            std::string s = "[";
            for (std::size_t i = 0; i < j.size(); ++i) s += (i ? ", " : "") + FormatJson(j[i]);
            return s + "]";
        }
        case Json::value_t::object: {
            std::string s = "{";
            bool first = true;
            for (auto it = j.begin(); it != j.end(); ++it) {
                // Wrapping the key in a Json before dump() quotes and escapes it.
                s += (first ? "" : ", ") + Json(it.key()).dump() + ": " + FormatJson(it.value());
                first = false;
            }
            return s + "}";
        }
        default:
            return j.dump();
    }
}

// Only a top-level string loses its quotes; strings inside an array or object keep them.
std::string AsText(const Json& j) {
    return j.is_string() ? j.get<std::string>() : FormatJson(j);
}

}  // namespace dh::script
