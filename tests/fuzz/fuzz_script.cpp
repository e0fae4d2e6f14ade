// The script parser on any text: a script is either read whole or refused with one ParseError
// naming its line.

#include "app/script_parse.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    dh::fuzz::RegisterAll();
    try {
        const dh::script::Script s = dh::script::ParseScript(dh::fuzz::Text(data, size), "fuzz.script");
        for (const auto& c : s.commands) dh::fuzz::Require(c.line >= 1, "every command has its line");
    } catch (const dh::script::ParseError& e) {
        dh::fuzz::Require(e.line() >= 1, "a parse error names a line of the text");
        // An error line shows the offending text cut short, never the whole of a long input.
        dh::fuzz::Require(std::string_view(e.what()).size() < 2000, "an error line stays short");
    }
    return 0;
}
