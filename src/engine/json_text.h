#pragma once
// JSON text from files the game reads (scenes, templates, configuration assets, ad settings),
// parsed with a refusal that says where: any fault of the text, a number too large for a double
// (1e400) included, is one JsonTextError "line L, column C: <reason>", the offending token cut to
// a few dozen printable characters.

#include <stdexcept>
#include <string_view>

#include "platform/reflect.h"

namespace dh {

class JsonTextError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

Json ParseJsonText(std::string_view text);

}  // namespace dh
