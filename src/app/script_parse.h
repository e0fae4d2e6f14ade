#pragma once
// Reading a script: lines into words, words into commands, every command's words checked against
// its form. A script with any fault is refused whole, before anything runs.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/script_ext.h"

namespace dh::script {

// "FILE:LINE: reason" (line 0 when the file itself cannot be read).
class ParseError : public std::runtime_error {
public:
    ParseError(const std::string& file, int line, const std::string& reason)
        : std::runtime_error(file + ":" + std::to_string(line) + ": " + reason),
          line_(line),
          reason_(reason) {}
    int line() const { return line_; }
    const std::string& reason() const { return reason_; }

private:
    int line_;
    std::string reason_;
};

struct Script {
    std::string file;
    std::vector<Command> commands;
};

// One line into words: spaces (and tabs) separate them; a word that starts with " runs to the
// closing " with \" and \\ inside; a word that starts with # begins a comment to the end of the
// line. Throws std::invalid_argument with the reason for an unclosed quote or text glued to it.
std::vector<Word> SplitWords(std::string_view line);

// Throws ParseError for an unknown command or a malformed line.
Script ParseScript(std::string_view text, const std::string& file);
// Reads FILE and parses it; an unreadable file is a ParseError of line 0.
Script ReadScript(const std::string& path);

// Shape checks, shared with modules that register commands ("" = fine, else the reason).
std::string CheckPathWord(const Word& w);
std::string CheckMemberWord(const Word& w);
std::string CheckNumberWord(const Word& w);
std::string CheckValueWord(const Word& w, bool expectation);

// True when the name is a command the driver serves itself or that the command set reserves for
// a module (so a registration under it needs no syntax check).
bool IsBuiltinCommandName(std::string_view name);

}  // namespace dh::script
