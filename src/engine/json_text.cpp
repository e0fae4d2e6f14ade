#include "engine/json_text.h"

#include <string>

#include "platform/log.h"

namespace dh {

namespace {

// A SAX pass that only notes where and why the text is refused; run once parsing has failed, so a
// good file is read once.
class FaultFinder : public nlohmann::json_sax<Json> {
public:
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t position, const std::string& token,
                     const nlohmann::detail::exception& ex) override {
        found = true;
        at = position;
        lastToken = token;
        reason = ex.what();
        return false;
    }

    bool found = false;
    std::size_t at = 0;
    std::string lastToken;
    std::string reason;
};

// nlohmann's text without its "[json.exception.out_of_range.406] " lead, with the token it quotes
// cut short.
std::string PlainReason(std::string reason, const std::string& token) {
    if (const auto close = reason.find("] "); reason.rfind("[json.exception.", 0) == 0 && close != std::string::npos)
        reason.erase(0, close + 2);
    if (token.size() > 40)
        if (const auto pos = reason.find(token); pos != std::string::npos)
            reason.replace(pos, token.size(), Excerpt(token));
    return Excerpt(reason, 240);
}

// "line L, column C" of the character at byte `at` (counted from 1).
std::string Place(std::string_view text, std::size_t at) {
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i + 1 < at && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

Json ParseJsonText(std::string_view text) {
    try {
        return Json::parse(text);
    } catch (const Json::exception&) {
        // Below: where and why, from a second pass that stops at the same fault.
    }
    FaultFinder finder;
    Json::sax_parse(text, &finder);
    if (!finder.found) throw JsonTextError("the text cannot be read as JSON");
    // A syntax error names its own place ("parse error at line 3, column 5: ..."); a number out of
    // range does not.
    std::string reason = PlainReason(finder.reason, finder.lastToken);
    constexpr std::string_view kLead = "parse error at ";
    if (reason.rfind(kLead, 0) == 0) throw JsonTextError(reason.substr(kLead.size()));
    // The place of a number is where it starts.
    const std::size_t start = finder.at > finder.lastToken.size() ? finder.at - finder.lastToken.size() + 1 : 1;
    throw JsonTextError(Place(text, start) + ": " + reason);
}

}  // namespace dh
