#pragma once
// How modules add script commands and expectations to the driver (docs/scripting.md lists which
// command needs which module). The driver parses every command of the command set itself; the
// ones that need a module to serve them (walk to, look at, ads set, ad close, clock advance,
// screenshot, expect near, expect prompt, expect anim, expect ads, expect ad showing, expect no ad
// showing) run through the handler registered under their name, and fail the script with "not
// available in this build" until one is.
//
//   static const bool registered = dh::script::RegisterScriptCommand(
//       "walk to", [](dh::script::Context& ctx, const dh::script::Command& cmd) { ... });
//   static const bool registeredNear = dh::script::RegisterExpectation(
//       "near", [](dh::script::Context& ctx, const dh::script::Command& cmd) {
//           return dh::script::Check{holds, "within 2 m of X", "3.4 m away"};
//       });
//
// A name the command set does not have may be registered too, with a syntax check: the parser
// then accepts it (an expectation also after `until`).
//
// Header-only, so that any module can register from its own static initialisers without a link
// dependency on dh_app (see app_hooks.h).

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/reflect.h"

namespace dh {
class Engine;
class GameObject;
struct Options;
}  // namespace dh

namespace dh::script {

// One word of a script line; `quoted` when it was written in double quotes (a text, never a
// keyword, a number or a JSON literal).
struct Word {
    std::string text;
    bool quoted = false;
};

struct Command {
    std::string file;
    int line = 0;
    // The keywords that name it, joined by one space: "wait", "key press", "walk to",
    // "expect field", "expect no ad showing", "until".
    std::string name;
    // The words after the keywords (for `until`: the SECONDS after `within`).
    std::vector<Word> args;
    // `until` only: the expectation it waits for, named "expect ..." like the command.
    std::shared_ptr<const Command> condition;

    std::string Where() const { return file + ":" + std::to_string(line); }
};

// A command that did not do what it should: the driver prints
// "FILE:LINE: expected <expected>, found <found>" and ends the run with exit status 1.
class Failure : public std::runtime_error {
public:
    Failure(std::string expected, std::string found)
        : std::runtime_error("expected " + expected + ", found " + found),
          expected_(std::move(expected)),
          found_(std::move(found)) {}
    const std::string& expected() const { return expected_; }
    const std::string& found() const { return found_; }

private:
    std::string expected_;
    std::string found_;
};

// The outcome of an expectation. Reading it must change nothing: `until` asks again every frame.
struct Check {
    bool holds = false;
    std::string expected;  // "scene MainMenu"
    std::string found;     // "scene Splash"
};

// What a handler can ask of the driver. Every call reads the live state at the moment it is made.
class Context {
public:
    virtual ~Context() = default;
    virtual Engine& engine() = 0;
    virtual const Options& options() const = 0;

    // The one object that PATH names (every PATH form of the command set); throws Failure when it
    // names none or more than one.
    virtual GameObject& Object(const Word& path) = 0;
    // Every live object PATH names (none, one or more); throws Failure only for a PATH that
    // cannot be read at all (an unknown class or field).
    virtual std::vector<GameObject*> Objects(const Word& path) = 0;
    // A VALUE word as JSON: literals, $NAME, $NAME+N, ${NAME} inside quoted texts.
    virtual Json Value(const Word& value) = 0;
    // A number word (literal or $NAME forms); throws Failure when it is not a number.
    virtual double Number(const Word& value) = 0;
    // A text word with ${NAME} replaced (and an unquoted $NAME as its value's text).
    virtual std::string Text(const Word& text) = 0;
    // Compares `actual` with an expected VALUE word by the command set's rules (integers exactly,
    // floats within 1e-4 or ~TOL, ranges A..B, enumerations by name or number when `enumNames`
    // is given). `shown` receives the expected value as the failure line writes it.
    virtual bool Matches(const Json& actual, const Word& expected, std::string& shown,
                         const std::vector<std::string>* enumNames = nullptr) = 0;

    // Runs one frame of the fixed frame time. False, and no frame, once the game has quit.
    virtual bool Frame() = 0;
    virtual double frameSeconds() const = 0;
    // Writes "script: <text>" to standard error.
    virtual void Say(const std::string& text) = 0;
};

using CommandHandler = std::function<void(Context&, const Command&)>;
using ExpectationHandler = std::function<Check(Context&, const Command&)>;
// Checks the argument words of a registered name the command set does not have: "" when they
// are fine, else the reason (the parser then stops with exit status 2).
using SyntaxCheck = std::function<std::string(const std::vector<Word>&)>;

struct Extensions {
    std::map<std::string, CommandHandler, std::less<>> commands;          // "walk to"
    std::map<std::string, ExpectationHandler, std::less<>> expectations;  // "near" (without "expect")
    std::map<std::string, SyntaxCheck, std::less<>> commandSyntax;
    std::map<std::string, SyntaxCheck, std::less<>> expectationSyntax;
};

inline Extensions& ExtensionTable() {
    static Extensions table;
    return table;
}

// `name`: the command's keywords ("walk to", "ads set", "screenshot"). A later registration of
// the same name replaces the earlier one.
inline bool RegisterScriptCommand(std::string name, CommandHandler handler, SyntaxCheck syntax = nullptr) {
    auto& t = ExtensionTable();
    if (syntax) t.commandSyntax[name] = std::move(syntax);
    t.commands[std::move(name)] = std::move(handler);
    return true;
}

// `name`: the expectation's keywords without "expect" ("near", "ad showing", "no ad showing").
inline bool RegisterExpectation(std::string name, ExpectationHandler handler, SyntaxCheck syntax = nullptr) {
    auto& t = ExtensionTable();
    if (syntax) t.expectationSyntax[name] = std::move(syntax);
    t.expectations[std::move(name)] = std::move(handler);
    return true;
}

}  // namespace dh::script
