/*
 * Turns script text into a checked list of commands, giving up with file and line at the first
 * fault. ReadScript loads the text for ParseScript, which cuts it into lines and words, picks the
 * form whose keywords a line begins with and holds the remaining words against that form's
 * argument patterns. The forms come from two static tables plus the names in ExtensionTable. The
 * checks return "" or a reason, and the parsing functions put the place in front of it and throw
 * ParseError. Paths, members and variables are checked for shape alone, without looking at any
 * game object.
 */
#include "app/script_parse.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/commands/commands.h"
#include "app/options.h"
#include "app/script_value.h"
#include "platform/log.h"
#include "platform/services.h"

namespace dh::script {

namespace {

// A carriage return counts as space because ReadScript opens files in binary mode; otherwise a
// CRLF line would leave one stuck to its last word.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// The empty string fails, which is how CheckMemberSteps catches an empty step, as in "a..b".
bool IsIdentifier(std::string_view s) {
    if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

// Empty is refused, so "#" and "items[]" fail in the callers. The size of the number is not looked
// at: a digit run too long for an int passes here and comes to nothing when the path is resolved.
bool IsDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string Quote(const Word& w) {
    std::string quoted = "\"";
    return quoted.append(Excerpt(w.text)).append("\"");
}

// FIELD, FIELD[i], FIELD.FIELD[i]... after a class name.
std::string CheckMemberSteps(std::string_view steps, const std::string& whole) {
    if (steps.empty()) return "\"" + Excerpt(whole) + "\": a field name must follow the dot";
    std::size_t start = 0;
    // The bound is <= so that a trailing dot is noticed: for "a." the second round starts at 2,
    // the size, takes an empty step and IsIdentifier refuses it. With < the loop would end and
    // accept it.
    while (start <= steps.size()) {
        const auto dot = steps.find('.', start);
        std::string_view step =
            steps.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (const auto open = step.find('['); open != std::string_view::npos) {
            // The closing bracket must be tested first: for "a[" the length size - open - 2 would
            // wrap below zero. For "items[12]" open is 5 and size 9, so the 2 characters from 6 on
            // are checked.
            if (step.back() != ']' || !IsDigits(step.substr(open + 1, step.size() - open - 2)))
                return "\"" + Excerpt(whole) + "\": an element is written FIELD[i] with i a whole number from 0";
            step = step.substr(0, open);
        }
        if (!IsIdentifier(step))
            return "\"" + Excerpt(whole) + "\": \"" + Excerpt(step) + "\" is not a field name";
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return "";
}

// ---- forms --------------------------------------------------------------------------------------

// One form: its keywords and the argument patterns it accepts (words of a pattern: PATH, MEMBER,
// VALUE, EVALUE (a VALUE of an expectation), NUMBER, TNUMBER (a number with an optional ~TOL),
// INT, TEXT, KEY, NAME, UNIT; anything else is a literal keyword, alternatives joined by '|'; a
// pattern ending in '*' repeats its last word).
struct Form {
    std::vector<std::string> keywords;
    // No pattern at all leaves the argument words unchecked, as for a registered name without a
    // syntax check; a single empty pattern means that no argument is allowed.
    std::vector<std::string> patterns;
    std::string usage;
    SyntaxCheck custom;  // registered names the command set does not have
};

std::vector<std::string> SplitSpaces(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Returns "" or the reason. A kind that none of the tests knows falls through to the literal
// keywords, so a misspelt kind in a table would become a keyword that scripts have to type.
std::string CheckToken(const std::string& kind, const Word& w) {
    if (kind == "PATH") return CheckPathWord(w);
    if (kind == "MEMBER") return CheckMemberWord(w);
    if (kind == "VALUE") return CheckValueWord(w, false);
    if (kind == "EVALUE") return CheckValueWord(w, true);
    if (kind == "NUMBER") return CheckNumberWord(w);
    if (kind == "TNUMBER") {
        ValueForm f;
        std::string why;
        // Parsed with the expectation forms allowed, because that lets ~TOL through; ranges come
        // along with it and are refused again here. A variable passes, as its value is not known
        // until the script runs.
        if (w.quoted || !ParseValueForm(w, true, f, why) || f.isRange ||
            !(f.a.isVar || f.a.literal.is_number()))
            return Quote(w) + " is not a number (with an optional ~TOL)";
        return "";
    }
    if (kind == "INT") {
        if (std::string why = CheckNumberWord(w); !why.empty()) return why;
        // CheckNumberWord also lets variables through, and these cannot be parsed as JSON, hence
        // the test for $. "3" passes, "2.5" is refused and "$n" is left to the run.
        if (!w.text.empty() && w.text[0] != '$' && !Json::parse(w.text).is_number_integer())
            return Quote(w) + " is not a whole number";
        return "";
    }
    if (kind == "TEXT") return "";
    if (kind == "KEY")
        return !w.quoted && KeyFromName(w.text) != Key::None
                   ? ""
                   : Quote(w) + " is not a key name (F, W, Space, Escape...)";
    if (kind == "NAME")
        return !w.quoted && IsIdentifier(w.text) ? "" : Quote(w) + " is not a name (letters, digits, _)";
    if (kind == "UNIT")
        return !w.quoted && IsAdUnitName(w.text)
                   ? ""
                   : Quote(w) +
                         " is not an ad unit (A.interstitial.0 to .5, A.rewarded.N, A.banner.N, "
                         "A.bigbanner.N, A.appopen, B.interstitial, B.rewarded)";
    // Literal keywords.
    for (const std::string& alt : [&] {
             std::vector<std::string> alts;
             // Cuts the kind at its bars: "fills|failures" gives "fills" from 0 and then, with s
             // at 6, "failures" after the loop. A kind without a bar comes out whole as the one
             // alternative.
             std::size_t s = 0;
             for (std::size_t bar; (bar = kind.find('|', s)) != std::string::npos; s = bar + 1)
                 alts.push_back(kind.substr(s, bar - s));
             alts.push_back(kind.substr(s));
             return alts;
         }())
        if (!w.quoted && w.text == alt) return "";
    std::string shown = kind;
    for (auto& c : shown)
        if (c == '|') c = ',';
    return "expected " + shown + ", found " + Quote(w);
}

// When `countFits` comes back false, the returned "" does not mean success: no word was checked.
// CheckForm has to read the flag together with the reason.
std::string CheckPattern(const std::string& pattern, const std::vector<Word>& args, bool& countFits) {
    std::vector<std::string> tokens = SplitSpaces(pattern);
    bool repeat = false;
    if (!tokens.empty() && tokens.back().back() == '*') {
        tokens.back().pop_back();
        repeat = true;
    }
    // A repeated last word may also be left out, hence the + 1. "PATH MEMBER VALUE*" has 3 tokens,
    // so 2 arguments are enough (2 + 1 >= 3); with 5, the last two are checked against VALUE
    // again. An empty pattern has no tokens and fits an empty argument list.
    countFits = repeat ? args.size() + 1 >= tokens.size() : args.size() == tokens.size();
    if (!countFits) return "";
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& kind = i < tokens.size() ? tokens[i] : tokens.back();
        if (std::string why = CheckToken(kind, args[i]); !why.empty()) return why;
    }
    return "";
}

std::string CheckForm(const Form& f, const std::vector<Word>& args) {
    if (f.custom) return f.custom(args);
    if (f.patterns.empty()) return "";
    // One form of the right length tells what is wrong with its words; several only the usage.
    std::string why;
    // Counts the patterns of the right length that failed. "walk to 1 x 3" fits just the one with
    // three numbers, so the message says that "x" is not a number. "walk to a b" fits neither
    // pattern, and three wrong words after "ads set" fit two; both get the usage.
    int fitting = 0;
    for (const auto& p : f.patterns) {
        bool fits = false;
        std::string reason = CheckPattern(p, args, fits);
        if (fits && reason.empty()) return "";
        if (fits && ++fitting == 1) why = reason;
    }
    return fitting == 1 ? why : "expected " + f.usage;
}

Form Make(const std::string& keywords, std::vector<std::string> patterns, std::string usage) {
    return {SplitSpaces(keywords), std::move(patterns), std::move(usage), nullptr};
}

// A handler that a module registers under one of these names is still held to the patterns here,
// since FormsWithExtensions skips names it already knows. "expect" and "until" are absent because
// ParseScript handles them itself.
const std::vector<Form>& BuiltinCommands() {
    static const std::vector<Form> forms = {
        Make("wait", {"NUMBER"}, "wait SECONDS"),
        Make("frames", {"INT"}, "frames N"),
        Make("key down", {"KEY"}, "key down KEY"),
        Make("key up", {"KEY"}, "key up KEY"),
        Make("key press", {"KEY"}, "key press KEY"),
        Make("button", {"PATH"}, "button PATH"),
        Make("invoke", {"PATH MEMBER VALUE*"}, "invoke PATH COMPONENT.OPERATION [VALUE...]"),
        Make("activate", {"PATH"}, "activate PATH"),
        Make("deactivate", {"PATH"}, "deactivate PATH"),
        Make("remember", {"NAME field PATH MEMBER", "NAME pref TEXT", "NAME text PATH"},
             "remember NAME field PATH COMPONENT.FIELD, remember NAME pref KEY or remember NAME text PATH"),
        Make("log mark", {""}, "log mark"),
        Make("set", {"PATH MEMBER VALUE"}, "set PATH COMPONENT.FIELD VALUE"),
        Make("pref set", {"TEXT INT"}, "pref set KEY VALUE"),
        Make("focus lost", {""}, "focus lost"),
        Make("focus gained", {""}, "focus gained"),
        Make("clock advance", {"NUMBER"}, "clock advance HOURS"),
        Make("walk to", {"PATH", "NUMBER NUMBER NUMBER"}, "walk to PATH or walk to X Y Z"),
        Make("look at", {"PATH"}, "look at PATH"),
        Make("ads set", {"UNIT fill VALUE", "UNIT latency NUMBER"},
             "ads set UNIT fill VALUE or ads set UNIT latency SECONDS"),
        Make("ad close", {""}, "ad close"),
        Make("dump", {"", "PATH"}, "dump [PATH]"),
        Make("screenshot", {"TEXT"}, "screenshot FILE.png"),
    };
    return forms;
}

// Expectations, named without "expect".
const std::vector<Form>& BuiltinExpectations() {
    // "log" and "log containing" may stand in any order, because MatchForm takes the longest
    // match. In "pref", absent is a literal keyword and counts as one just when unquoted.
    static const std::vector<Form> forms = {
        Make("scene", {"TEXT"}, "expect scene NAME"),
        Make("active", {"PATH"}, "expect active PATH"),
        Make("inactive", {"PATH"}, "expect inactive PATH"),
        Make("field", {"PATH MEMBER EVALUE"}, "expect field PATH COMPONENT.FIELD VALUE"),
        Make("text", {"PATH TEXT"}, "expect text PATH \"TEXT\""),
        Make("pref", {"TEXT absent", "TEXT EVALUE"}, "expect pref KEY VALUE or expect pref KEY absent"),
        Make("timescale", {"EVALUE"}, "expect timescale VALUE"),
        Make("log", {"TEXT"}, "expect log \"TEXT\""),
        Make("log containing", {"TEXT"}, "expect log containing \"TEXT\""),
        Make("no log", {"TEXT"}, "expect no log \"TEXT\""),
        Make("no log containing", {"TEXT"}, "expect no log containing \"TEXT\""),
        Make("log count", {"TEXT INT"}, "expect log count \"TEXT\" N"),
        Make("gone", {"PATH"}, "expect gone PATH"),
        Make("position", {"PATH NUMBER NUMBER TNUMBER"}, "expect position PATH X Y Z[~TOL]"),
        Make("opened", {"TEXT"}, "expect opened \"ADDRESS\""),
        Make("quit", {""}, "expect quit"),
        Make("near", {"PATH NUMBER"}, "expect near PATH METRES"),
        Make("prompt", {"TEXT"}, "expect prompt \"TEXT\" or expect prompt none"),
        Make("audio playing", {"PATH"}, "expect audio playing PATH"),
        Make("audio stopped", {"PATH"}, "expect audio stopped PATH"),
        Make("anim", {"PATH TEXT EVALUE"}, "expect anim PATH PARAM VALUE"),
        Make("ads", {"UNIT requests|fills|failures|impressions EVALUE"}, "expect ads UNIT COUNTER VALUE"),
        Make("ad showing", {"interstitial|rewarded|appopen"}, "expect ad showing KIND"),
        Make("no ad showing", {""}, "expect no ad showing"),
    };
    return forms;
}

std::string JoinKeywords(const std::vector<std::string>& k) {
    std::string s;
    for (const auto& w : k) s += (s.empty() ? "" : " ") + w;
    return s;
}

// The built-in forms plus names that modules registered beyond the command set.
std::vector<Form> FormsWithExtensions(bool expectations) {
    std::vector<Form> forms = expectations ? BuiltinExpectations() : BuiltinCommands();
    // Comes before the table is read, so that names registered by this call are seen. ParseScript
    // gets here twice for one script, so the call has to bear repeating.
    commands::RegisterAll();
    const Extensions& ext = ExtensionTable();
    std::vector<std::string> names;
    if (expectations)
        for (const auto& entry : ext.expectations) names.push_back(entry.first);
    else
        for (const auto& entry : ext.commands) names.push_back(entry.first);
    const auto& syntax = expectations ? ext.expectationSyntax : ext.commandSyntax;
    for (const std::string& name : names) {
        bool known = false;
        for (const Form& f : forms) known = known || JoinKeywords(f.keywords) == name;
        if (known) continue;
        Form f{SplitSpaces(name), {}, name, nullptr};
        if (auto it = syntax.find(name); it != syntax.end()) f.custom = it->second;
        forms.push_back(std::move(f));
    }
    return forms;
}

// The form whose keywords the words start with (the longest such); null when none.
const Form* MatchForm(const std::vector<Form>& forms, const std::vector<Word>& words, std::size_t from) {
    // A quoted word is no keyword: expect log "containing" matches "log" with a text argument,
    // while without the quotes "log containing" wins by length. `from` must not exceed
    // words.size(), as the subtraction is unsigned. The result points into `forms` and is valid
    // while that vector stays unchanged.
    const Form* best = nullptr;
    for (const Form& f : forms) {
        if (words.size() - from < f.keywords.size()) continue;
        bool ok = true;
        for (std::size_t i = 0; i < f.keywords.size() && ok; ++i)
            ok = !words[from + i].quoted && words[from + i].text == f.keywords[i];
        if (ok && (!best || f.keywords.size() > best->keywords.size())) best = &f;
    }
    return best;
}

// Shared by expect and until: `words` begins after that keyword, and `lead` is there for the
// messages. Both get a command named "expect ...", so a condition looks just like a plain
// expectation.
Command ParseExpectation(const std::vector<Form>& forms, const std::vector<Word>& words,
                         const std::string& file, int line, const char* lead) {
    const Form* f = MatchForm(forms, words, 0);
    if (!f) {
        if (words.empty()) throw ParseError(file, line, std::string(lead) + " needs an expectation");
        throw ParseError(file, line, "unknown expectation \"" + Excerpt(words[0].text) + "\" after " + lead);
    }
    Command c;
    c.file = file;
    c.line = line;
    c.name = "expect " + JoinKeywords(f->keywords);
    c.args.assign(words.begin() + static_cast<long>(f->keywords.size()), words.end());
    if (std::string why = CheckForm(*f, c.args); !why.empty())
        throw ParseError(file, line, c.name + ": " + why);
    return c;
}

}  // namespace

std::vector<Word> SplitWords(std::string_view line) {
    std::vector<Word> out;
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (i < n) {
        while (i < n && IsSpace(line[i])) ++i;
        // A # begins a comment just here, where a word would start. Inside a word it is an
        // ordinary character, so the path "Lamp/#2" stays whole.
        if (i >= n || line[i] == '#') break;
        if (line[i] == '"') {
            Word w{"", true};
            bool closed = false;
            for (++i; i < n; ++i) {
                const char c = line[i];
                // A backslash before any other character is kept as it is, so "C:\dir" comes out
                // unchanged.
                if (c == '\\' && i + 1 < n && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                    w.text += line[++i];
                    continue;
                }
                if (c == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                w.text += c;
            }
            if (!closed) throw std::invalid_argument("a quoted word is not closed");
            // Without this, "a"b would silently become two words. A # right behind the closing
            // quote is refused as well.
            if (i < n && !IsSpace(line[i]))
                throw std::invalid_argument("a space must follow the closing quote");
            out.push_back(std::move(w));
            continue;
        }
        const std::size_t start = i;
        while (i < n && !IsSpace(line[i])) ++i;
        out.push_back({std::string(line.substr(start, i - start)), false});
    }
    return out;
}

// Judges the shape of a path, not whether anything of that name exists. `quoted` is ignored, which
// lets a path with spaces in its names be written in quotes.
std::string CheckPathWord(const Word& w) {
    const std::string& p = w.text;
    if (p.empty()) return "an empty PATH";
    std::vector<std::string_view> segments;
    std::size_t start = 0;
    for (;;) {
        const auto slash = p.find('/', start);
        segments.push_back(std::string_view(p).substr(
            start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const std::string_view s = segments[i];
        if (s.empty()) return "PATH \"" + Excerpt(p) + "\" has an empty name";
        // @ is special in the first segment alone; in a later one it is part of an object's name.
        // In "@Door.parts[1]/Handle" the class is Door, and "parts[1]" goes to CheckMemberSteps.
        if (i == 0 && s[0] == '@') {
            const auto dot = s.find('.');
            const std::string_view cls =
                s.substr(1, dot == std::string_view::npos ? std::string_view::npos : dot - 1);
            if (!IsIdentifier(cls)) return "PATH \"" + Excerpt(p) + "\": @ must be followed by a class name";
            if (dot != std::string_view::npos)
                if (std::string why = CheckMemberSteps(s.substr(dot + 1), p); !why.empty()) return why;
            continue;
        }
        if (s[0] == '#') {
            // An index needs a parent to count in: "#0/Handle" is refused, "Door/#0" is fine.
            if (i == 0) return "PATH \"" + Excerpt(p) + "\" starts with a child index; start from a name or @Class";
            if (!IsDigits(s.substr(1)))
                return "PATH \"" + Excerpt(p) + "\": a child index is # and a whole number from 0";
        }
    }
    return "";
}

// The first dot divides the component from the field steps: "Door.parts[1].state" gives Door,
// checked here, and "parts[1].state" for CheckMemberSteps.
std::string CheckMemberWord(const Word& w) {
    const auto dot = w.text.find('.');
    if (w.quoted || dot == std::string::npos || !IsIdentifier(std::string_view(w.text).substr(0, dot)))
        return Quote(w) + " is not COMPONENT.MEMBER";
    return CheckMemberSteps(std::string_view(w.text).substr(dot + 1), w.text);
}

std::string CheckNumberWord(const Word& w) {
    ValueForm f;
    std::string why;
    if (w.quoted || !ParseValueForm(w, false, f, why) || !(f.a.isVar || f.a.literal.is_number()))
        return Quote(w) + " is not a number";
    return "";
}

std::string CheckValueWord(const Word& w, bool expectation) {
    ValueForm f;
    std::string why;
    return ParseValueForm(w, expectation, f, why) ? "" : why;
}

// Expectations are compared without their leading word: "near" is true, "expect near" is not.
bool IsBuiltinCommandName(std::string_view name) {
    for (const Form& f : BuiltinCommands())
        if (JoinKeywords(f.keywords) == name) return true;
    for (const Form& f : BuiltinExpectations())
        if (JoinKeywords(f.keywords) == name) return true;
    return name == "until" || name == "expect";
}

Script ParseScript(std::string_view text, const std::string& file) {
    Script script;
    script.file = file;
    // Both lists are kept until the last line is parsed, since MatchForm returns pointers into
    // them.
    const std::vector<Form> commands = FormsWithExtensions(false);
    const std::vector<Form> expectations = FormsWithExtensions(true);
    // Left in, the UTF-8 byte order mark would stick to the first word and make it an unknown
    // command.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    int lineNo = 0;
    std::size_t pos = 0;
    // The last line sets pos to size + 1, which ends the loop. "wait 1\n" has 7 characters: the
    // first round moves pos to 7, the second reads an empty line there and moves it to 8.
    while (pos <= text.size()) {
        const auto nl = text.find('\n', pos);
        const std::string_view line =
            text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        ++lineNo;
        std::vector<Word> words;
        try {
            words = SplitWords(line);
        } catch (const std::invalid_argument& e) {
            throw ParseError(file, lineNo, e.what());
        }
        if (words.empty()) continue;
        if (words[0].quoted)
            throw ParseError(file, lineNo, "a line starts with a command, not a quoted text");

        if (words[0].text == "expect") {
            std::vector<Word> rest(words.begin() + 1, words.end());
            script.commands.push_back(ParseExpectation(expectations, rest, file, lineNo, "expect"));
            continue;
        }
        if (words[0].text == "until") {
            const std::size_t n = words.size();
            // `within` is expected at the second place from the end, not searched for, so the word
            // may also occur in the condition. until log "ready" within 5 has 5 words: words 1 and
            // 2 are the condition, word 4 the seconds. Fewer than 4 words leave no room for a
            // condition.
            if (n < 4 || words[n - 2].quoted || words[n - 2].text != "within")
                throw ParseError(file, lineNo, "expected until CONDITION within SECONDS");
            if (std::string why = CheckNumberWord(words[n - 1]); !why.empty())
                throw ParseError(file, lineNo, "until ... within: " + why);
            std::vector<Word> cond(words.begin() + 1, words.end() - 2);
            Command c;
            c.file = file;
            c.line = lineNo;
            c.name = "until";
            c.args = {words[n - 1]};
            c.condition =
                std::make_shared<Command>(ParseExpectation(expectations, cond, file, lineNo, "until"));
            script.commands.push_back(std::move(c));
            continue;
        }
        const Form* f = MatchForm(commands, words, 0);
        if (!f) throw ParseError(file, lineNo, "unknown command \"" + Excerpt(words[0].text) + "\"");
        Command c;
        c.file = file;
        c.line = lineNo;
        c.name = JoinKeywords(f->keywords);
        c.args.assign(words.begin() + static_cast<long>(f->keywords.size()), words.end());
        if (std::string why = CheckForm(*f, c.args); !why.empty())
            throw ParseError(file, lineNo, c.name + ": " + why);
        script.commands.push_back(std::move(c));
    }
    return script;
}

Script ReadScript(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (status.type() == fs::file_type::not_found) throw ParseError(path, 0, "cannot read the script: no such file");
    // Tested by hand because opening a folder as a file succeeds on some systems.
    if (status.type() == fs::file_type::directory)
        throw ParseError(path, 0, "cannot read the script: it is a folder, not a file");
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // Taken at once, as later library calls may change errno. A failed open is not bound to
        // set it, hence the fallback text for 0.
        const int err = errno;
        throw ParseError(path, 0, std::string("cannot read the script: ") +
                                      (err ? std::strerror(err) : "the file cannot be opened"));
    }
    std::ostringstream text;
    // For an empty file this sets the fail bit on `text`, not on `in`; the string is then empty
    // and the result is a script without commands.
    text << in.rdbuf();
    if (in.bad()) throw ParseError(path, 0, "cannot read the script: reading it failed");
    return ParseScript(text.str(), path);
}

}  // namespace dh::script
