/*
 * Runs a parsed script one command at a time against a live engine, and stops at the first failure
 * with exit code 1. Run passes commands to Execute, which acts at once, runs frames, or wraps the
 * work with Queued so that the engine performs it inside the next frame. Expectations go through
 * Evaluate, which returns a Check holding the result and both halves of the message, so a plain
 * expectation and `until` share the same code. Failures travel as exceptions, except inside queued
 * actions, where they are parked in late_ until Frame turns them into a LateError. Remembered
 * values, the log cursor and the count of pending actions carry over from one command to the next.
 */
#include "app/script.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "app/script_paths.h"
#include "platform/ui.h"

namespace dh::script {

namespace {

// Thrown out of a frame whose queued command failed; the failure is reported at that command.
struct LateError {};

// Lets WriteField turn a PATH in a value into an object, looked up relative to the object whose
// field is written.
class ScriptResolve final : public ResolveContext {
public:
    ScriptResolve(const Engine& engine, GameObject* owner) : engine_(engine) { self = owner; }
    GameObject* FindObject(std::string_view path, GameObject* from) const override {
        return FindReference(engine_, path, from);
    }

private:
    const Engine& engine_;
};

// Dumping through JSON adds the quotes and escapes line breaks, so a text with several lines still
// fits in a one-line message.
std::string Quoted(const std::string& s) {
    return Json(s).dump();
}

std::string Seconds(double s) {
    return FormatJson(Json(s)) + " s";
}

bool StartsWith(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

// Builds the "found" half of a message when a path did not give the wanted object. An error wins
// over the object list, and at most four paths are spelled out: six matches give "6 objects (a, b,
// c, d, ...)".
std::string Describe(const PathResult& r) {
    if (!r.error.empty()) return r.error;
    if (r.objects.empty()) return r.note.empty() ? "none" : "none (" + r.note + ")";
    std::string s = std::to_string(r.objects.size()) + " objects (";
    for (std::size_t i = 0; i < r.objects.size() && i < 4; ++i) s += (i ? ", " : "") + r.objects[i]->Path();
    return s + (r.objects.size() > 4 ? ", ...)" : ")");
}

std::string FormatVec(const Vec3& v) {
    std::string s = "(";
    s.append(FormatJson(Json(v.x))).append(", ").append(FormatJson(Json(v.y))).append(", ");
    return s.append(FormatJson(Json(v.z))).append(")");
}

}  // namespace

// Only references to the engine and options are kept, so both must outlive the driver. The script
// and the print function are moved in.
Driver::Driver(Engine& engine, const Options& options, Script script, Print print)
    : engine_(engine), options_(options), headless_(options.fixedDt), script_(std::move(script)),
      print_(std::move(print)) {
    if (!print_) print_ = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
}

// LateError does not derive from std::exception, so it needs its own handler. That handler prints
// the place stored in late_, because the command running now is merely the one whose frame exposed
// the failure. A Failure already carries the whole "expected, found" text, while other exceptions
// have to be worded here.
int Driver::Run() {
    for (const Command& c : script_.commands) {
        try {
            Execute(c);
        } catch (const LateError&) {
            print_(late_->where + ": " + late_->message);
            return 1;
        } catch (const Failure& f) {
            print_(c.Where() + ": " + f.what());
            return 1;
        } catch (const std::exception& e) {
            print_(c.Where() + ": expected " + c.name + " to run, found an error: " + e.what());
            return 1;
        }
    }
    // Actions queued by the last commands have no frame left to run in. This is reported but does
    // not fail the run; a closing `frames 1` would let them take effect.
    if (pendingQueued_ > 0)
        Say("note: " + std::to_string(pendingQueued_) +
            " queued command(s) never took effect: no frame ran after them");
    Say(script_.file + ": passed, " + std::to_string(script_.commands.size()) + " commands, " +
        std::to_string(frames_) + " frames");
    return 0;
}

// ---- Context ------------------------------------------------------------------------------------

GameObject& Driver::Object(const Word& path) {
    // Exactly one match is required. Both none and several are failures, and the wording of the
    // expected half tells them apart.
    const std::string p = Text(path);
    const PathResult r = FindObjects(engine_, p, &carriers_);
    if (r.error.empty() && r.objects.size() == 1) return *r.objects[0];
    throw Failure((r.objects.size() > 1 ? "one object at " : "an object at ") + p, Describe(r));
}

std::vector<GameObject*> Driver::Objects(const Word& path) {
    const std::string p = Text(path);
    PathResult r = FindObjects(engine_, p, &carriers_);
    // Unlike Object, an empty result is accepted here; the only failure is a path that could not
    // be followed.
    if (!r.error.empty()) throw Failure("a PATH that can be followed: " + p, r.error);
    return r.objects;
}

Json Driver::Value(const Word& value) {
    ValueForm f;
    std::string why;
    // Value forms are parsed with false here and with true in Matches and EvaluatePosition, where
    // the word is the expected side of a comparison and may carry extras such as a tolerance.
    if (!ParseValueForm(value, false, f, why)) throw Failure("a value", why);
    return EvalValue(f, memory_);
}

double Driver::Number(const Word& value) {
    const Json v = Value(value);
    if (!v.is_number()) throw Failure("a number for " + Quoted(value.text), FormatJson(v));
    return v.get<double>();
}

// Quoted text has its references expanded in place. A bare word starting with "$" is evaluated as
// a value, but if it does not parse as one it falls through and is taken literally, so this never
// fails on the form of a word.
std::string Driver::Text(const Word& text) {
    if (text.quoted) return ExpandText(text.text, memory_);
    if (StartsWith(text.text, "$")) {
        ValueForm f;
        std::string why;
        if (ParseValueForm(text, false, f, why)) return AsText(EvalValue(f, memory_));
    }
    return text.text;
}

bool Driver::Matches(const Json& actual, const Word& expected, std::string& shown,
                     const std::vector<std::string>* enumNames) {
    ValueForm f;
    std::string why;
    // A malformed expected value throws instead of counting as a mismatch, so `until` stops at
    // once rather than running frames until its limit.
    if (!ParseValueForm(expected, true, f, why)) throw Failure("a value", why);
    return MatchValue(actual, f, memory_, enumNames, shown);
}

// Returns false without running anything once the game has quit. The frame in which the game asks
// to quit still returns true, so callers get one look at the state it left behind. The late
// failure is checked after RunFrame, since queued actions run inside it.
bool Driver::Frame() {
    if (engine_.app().quitRequested()) return false;
    // A closed window does not stop a script: the script alone decides when the run ends.
    RunFrame(engine_, *frontEnd_);
    ++frames_;
    if (late_) throw LateError{};
    return true;
}

void Driver::Say(const std::string& text) {
    print_("script: " + text);
}

// ---- commands -----------------------------------------------------------------------------------

long long Driver::FramesFor(double seconds) const {
    // FramesIn gives no value when the time cannot be run within the frame limit. The message
    // shows that limit both as frames and as seconds at the fixed step.
    if (const auto frames = FramesIn(seconds, options_.fixedDt)) return *frames;
    throw Failure("at most " + std::to_string(kMaxFrames) + " frames (" +
                      Seconds(static_cast<double>(kMaxFrames) * options_.fixedDt) + ")",
                  Seconds(seconds));
}

void Driver::RunFrames(long long n) {
    for (long long i = 0; i < n; ++i)
        if (!Frame()) return;  // the game quit: the command ends with it
}

// Wraps an action so that no exception derived from std::exception leaves it and unwinds through
// the engine's queue. The place and name are copied, because the message may be needed while a
// later command is running. The lambda also holds this driver, which must still exist when the
// queue runs.
void Driver::Queued(const Command& c, std::function<void()> action) {
    ++pendingQueued_;
    engine_.Queue([this, where = c.Where(), name = c.name, action = std::move(action)] {
        // Counted down before the late_ check, so an action skipped after a failure is not
        // reported as one that never ran.
        --pendingQueued_;
        // After one action has failed, the later ones in the same frame do nothing. This keeps the
        // first failure as the one reported and stops actions from building on a step that did not
        // happen.
        if (late_) return;
        try {
            action();
        } catch (const Failure& f) {
            late_ = LateFailure{where, f.what()};
        } catch (const std::exception& e) {
            late_ = LateFailure{where, "expected " + name + " to take effect, found an error: " + e.what()};
        }
    });
}

void Driver::Execute(const Command& c) {
    const std::string& n = c.name;
    const bool isExpectation = StartsWith(n, "expect ");
    // `until` counts as reading because its condition may already hold after the quit. If it does
    // not, Until fails as soon as Frame returns false.
    const bool reads = isExpectation || n == "until" || n == "remember" || n == "log mark" || n == "dump";
    if (!reads && engine_.app().quitRequested())
        throw Failure("only expectations once the game has quit",
                      n + " after frame " + std::to_string(engine_.time().frameCount));
    if (isExpectation) {
        const Check k = Evaluate(c, true);
        if (!k.holds) throw Failure(k.expected, k.found);
        return;
    }
    if (n == "wait") {
        const double seconds = Number(c.args[0]);
        if (seconds < 0) throw Failure("seconds of 0 or more to wait", FormatJson(seconds));
        return RunFrames(FramesFor(seconds));
    }
    if (n == "frames") {
        const double count = Number(c.args[0]);
        // The checks are made on the double, before the cast, because converting an out-of-range
        // double to an integer is undefined. 2.5 fails since its floor is 2, and NaN fails since
        // it never equals itself.
        if (count < 0 || count != std::floor(count) || count > static_cast<double>(kMaxFrames))
            throw Failure("a whole number of frames from 0 to " + std::to_string(kMaxFrames), FormatJson(count));
        return RunFrames(static_cast<long long>(count));
    }
    if (n == "until") return Until(c);
    if (n == "key down" || n == "key up") {
        // The engine takes key states at the start of a frame, ahead of queued actions.
        engine_.input().SetKey(KeyFromName(c.args[0].text), n == "key down");
        return;
    }
    // The key goes down now and its release is queued, so the next frame samples it as down before
    // the queued action lifts it. Queuing both would let the release overwrite the press before
    // any frame had sampled it.
    if (n == "key press") {
        const Key k = KeyFromName(c.args[0].text);
        engine_.input().SetKey(k, true);
        Queued(c, [this, k] { engine_.input().SetKey(k, false); });
        return;
    }
    if (n == "button") return QueueButton(c);
    if (n == "invoke") return QueueInvoke(c);
    if (n == "activate" || n == "deactivate") {
        GameObject& o = Object(c.args[0]);
        const bool on = n == "activate";
        // The object may be destroyed before the action runs, so the raw pointer is used only
        // after the life record confirms it still exists. The path is expanded now, so the message
        // names what the script meant at this command.
        Queued(c, [life = o.life(), obj = &o, on, path = Text(c.args[0])] {
            if (!life->target) throw Failure(path + " to switch " + (on ? "on" : "off"), "it is gone");
            obj->SetActive(on);
        });
        return;
    }
    if (n == "remember") return Remember(c);
    if (n == "log mark") {
        MarkLog();
        return;
    }
    if (n == "set") return QueueSet(c);
    if (n == "pref set") {
        const std::string key = Text(c.args[0]);
        const Json v = Value(c.args[1]);
        // An unsigned value past the signed range would read back as a negative one.
        const bool fits = v.is_number_integer() && !(v.is_number_unsigned() && v.get<uint64_t>() > INT32_MAX) &&
                          v.get<long long>() >= INT32_MIN && v.get<long long>() <= INT32_MAX;
        if (!fits) throw Failure("a whole number within 32 bits for pref " + key, FormatJson(v));
        engine_.prefs().SetInt(key, static_cast<int32_t>(v.get<long long>()));
        engine_.prefs().Commit();
        return;
    }
    if (n == "focus lost" || n == "focus gained") {
        engine_.app().focused = n == "focus gained";
        // A module may listen too (the ads pause on focus loss); the flag is set either way.
        const auto& ext = ExtensionTable().commands;
        // A missing handler is fine here, because the flag alone completes the command.
        // RunExtension treats the same situation as a failure.
        if (auto it = ext.find(n); it != ext.end()) it->second(*this, c);
        return;
    }
    if (n == "dump") return Dump(c);
    RunExtension(c);
}

void Driver::RunExtension(const Command& c) {
    const auto& ext = ExtensionTable().commands;
    const auto it = ext.find(c.name);
    if (it == ext.end())
        throw Failure("\"" + c.name + "\" served by its module", "it is not available in this build");
    it->second(*this, c);
}

// The condition is read before the first frame, so one that already holds passes without running
// any. With a limit of 3 frames it is read up to four times: once at the start and once after each
// frame.
void Driver::Until(const Command& c) {
    const double seconds = Number(c.args[0]);
    const long long limit = FramesFor(seconds);
    const Command& cond = *c.condition;
    Check k = Evaluate(cond, false);
    for (long long i = 0; !k.holds; ++i) {
        if (i >= limit) throw Failure(k.expected + " within " + Seconds(seconds), k.found);
        if (!Frame())
            throw Failure(k.expected + " within " + Seconds(seconds), k.found + " when the game quit");
        k = Evaluate(cond, false);
    }
    // The waiting reads leave the log cursor alone. No frame has run since the last of them, so
    // this read gives the same answer and moves the cursor past what was matched.
    Evaluate(cond, true);
}

// Takes the value as it is now, and a later `remember` with the same name replaces it. Whatever is
// neither a pref nor a text is read as a field.
void Driver::Remember(const Command& c) {
    const std::string& name = c.args[0].text;
    const std::string& kind = c.args[1].text;
    if (kind == "pref") {
        const std::string key = Text(c.args[2]);
        const auto v = engine_.prefs().Find(key);
        // An absent pref is remembered as null, which keeps it distinct from a pref that holds 0.
        memory_[name] = v ? Json(*v) : Json(nullptr);
        return;
    }
    GameObject& o = Object(c.args[2]);
    if (kind == "text") {
        const auto* t = o.GetComponent<dh::Text>();
        if (!t) throw Failure("a Text on " + o.Path() + " to remember", "none");
        memory_[name] = t->text;
        return;
    }
    FieldSlot slot;
    std::string why;
    Json v;
    // Both calls put their reason in the same string, and the second runs only if the first
    // succeeded, so the message explains whichever step failed.
    if (!ResolveField(o, c.args[3].text, slot, why) || !ReadField(slot, v, why))
        throw Failure("a field to remember as " + name, why);
    memory_[name] = std::move(v);
}

// The field is resolved twice. The first time catches a wrong name at this command; the second
// happens inside the frame, because actions queued earlier may have changed what the slot points
// to. The value is evaluated now, so a later `remember` does not alter it.
void Driver::QueueSet(const Command& c) {
    GameObject& o = Object(c.args[0]);
    const std::string member = c.args[1].text;
    FieldSlot slot;
    std::string why;
    if (!ResolveField(o, member, slot, why)) throw Failure("a field " + member + " to set", why);
    const Json value = Value(c.args[2]);
    Queued(c, [this, obj = &o, objLife = o.life(), life = slot.component->life(), member, value] {
        // Object and component are checked separately, since a component can be destroyed while
        // its object lives on.
        if (!objLife->target || !life->target) throw Failure(member + " to set", "its component is gone");
        FieldSlot s;
        std::string reason;
        if (!ResolveField(*obj, member, s, reason)) throw Failure(member + " to set", reason);
        const ScriptResolve ctx(engine_, obj);
        try {
            WriteField(s, value, ctx);
        } catch (const FieldError& e) {
            // For a nested value, the pointer shows which part of it did not fit the field type.
            std::string at = e.pointer().empty() ? "" : " at " + e.pointer();
            throw Failure("a value that fits " + s.label + " (" + s.field->type() + ")",
                          FormatJson(value) + ": " + e.what() + at);
        } catch (const std::out_of_range& e) {
            throw Failure("an element of " + s.label + " to set", e.what());
        }
    });
}

void Driver::QueueInvoke(const Command& c) {
    GameObject& o = Object(c.args[0]);
    const std::string& member = c.args[1].text;
    const auto dot = member.find('.');
    // Splits at the first dot: "Door.Open" gives the class "Door" and the operation "Open".
    const std::string cls = member.substr(0, dot), op = member.substr(dot + 1);
    std::string why;
    Component* comp = FindComponentOn(o, cls, why);
    if (!comp) throw Failure("a " + cls + " to invoke " + op + " on", why);
    const OpInfo* info = comp->classInfo().FindOp(op);
    if (!info) throw Failure("an operation " + member, cls + " declares none named " + op);
    std::vector<Json> values;
    for (std::size_t i = 2; i < c.args.size(); ++i) values.push_back(Value(c.args[i]));
    // Only the number of arguments is compared here, so a wrong count fails at this command and
    // not in the middle of a frame. The argument words start at index 2, after the path and the
    // member.
    if (values.size() != info->argTypes.size())
        throw Failure(member + " with " + std::to_string(info->argTypes.size()) + " argument(s)",
                      std::to_string(values.size()) + " given");
    Queued(c, [this, comp, life = comp->life(), op, values, member] {
        if (!life->target) throw Failure(member + " to run", "its component is gone");
        engine_.CallOperation(*comp, op, values);
    });
}

// A missing Button fails at once, but a button that is not interactable or not active when the
// frame runs only produces a message and the script goes on. A script that depends on the press
// should therefore check its effect with an expectation.
void Driver::QueueButton(const Command& c) {
    GameObject& o = Object(c.args[0]);
    auto* b = o.GetComponent<Button>();
    const std::string path = Text(c.args[0]);
    if (!b) throw Failure("a Button on " + path, "none on " + o.Path());
    Queued(c, [this, b, life = b->life(), path] {
        if (!life->target) throw Failure("the button " + path + " to press", "it is gone");
        if (!b->interactable) {
            Say("button " + path + " is not interactable");
            return;
        }
        if (!b->isActiveAndEnabled()) {
            Say("button " + path + " is not active; nothing pressed");
            return;
        }
        b->Press();
    });
}

// With a path, only that object and its children are printed; without one, the whole scene is
// walked from its roots.
void Driver::Dump(const Command& c) {
    if (!c.args.empty()) return DumpObject(Object(c.args[0]), 0);
    const std::string& scene = engine_.activeScene();
    Say("dump of scene " + (scene.empty() ? std::string("(none)") : scene) + " at frame " +
        std::to_string(engine_.time().frameCount));
    for (const GameObject* root : engine_.Roots()) DumpObject(*root, 0);
}

// Prints one line per object, parents before children, indented by two spaces per level. A child
// at depth 1 may read "  Door (inactive, tag T, layer 0): Button, Text (disabled)".
void Driver::DumpObject(const GameObject& o, int depth) {
    std::string line(static_cast<std::size_t>(depth) * 2, ' ');
    line += o.name() + " (" + (o.activeSelf() ? "active" : "inactive");
    // The object's own switch is on but an ancestor's is off, so it is inactive in practice.
    // Without this note the line would mislead.
    if (o.activeSelf() && !o.activeInHierarchy()) line += ", under an inactive parent";
    line += ", tag " + o.tag() + ", layer " + std::to_string(o.layer()) + ")";
    if (depth == 0 && o.persistent()) line += " [kept across loads]";
    bool first = true;
    for (const auto& comp : o.components()) {
        if (comp->destroyed()) continue;
        line += (first ? ": " : ", ") + comp->className() + (comp->enabled() ? "" : " (disabled)");
        first = false;
    }
    Say(line);
    for (const auto& child : o.children()) DumpObject(*child, depth + 1);
}

// ---- expectations -------------------------------------------------------------------------------

Check Driver::Evaluate(const Command& c, bool commit) {
    // An object or component that is not there yields a Check that does not hold instead of an
    // exception, so `until` can wait for it to appear. Exceptions are left for what waiting cannot
    // mend, such as a malformed value or a missing module.
    const std::string& n = c.name;
    const auto& a = c.args;
    if (n == "expect scene") {
        const std::string want = Text(a[0]);
        const std::string& now = engine_.activeScene();
        return {now == want, "scene " + want, "scene " + (now.empty() ? std::string("(none)") : now)};
    }
    if (n == "expect active" || n == "expect inactive" || n == "expect text" || n == "expect audio playing" ||
        n == "expect audio stopped") {
        const std::string path = Text(a[0]);
        const bool wantActive = n == "expect active";
        std::string expected = path + (wantActive ? " active" : " inactive");
        if (n == "expect text") expected = "text of " + path + " " + Quoted(Text(a[1]));
        if (n == "expect audio playing") expected = "audio of " + path + " playing";
        if (n == "expect audio stopped") expected = "audio of " + path + " stopped";
        const PathResult r = FindObjects(engine_, path, &carriers_);
        // Several matches fail as well as none, since the answer could differ from one object to
        // the next.
        if (!r.error.empty() || r.objects.size() != 1)
            return {false, expected, "for " + path + ": " + Describe(r)};
        GameObject& o = *r.objects[0];
        if (n == "expect text") {
            const auto* t = o.GetComponent<dh::Text>();
            if (!t) return {false, expected, "no Text on " + o.Path()};
            return {t->text == Text(a[1]), expected, Quoted(t->text)};
        }
        if (n == "expect audio playing" || n == "expect audio stopped") {
            // One playing source is enough for "playing", and "stopped" needs every source to be
            // silent. With two sources, one of them playing, the first holds and the second does
            // not. An object without a live source satisfies neither.
            bool any = false, playing = false;
            for (const auto& comp : o.components())
                if (const auto* s = dynamic_cast<const AudioSource*>(comp.get()); s && !comp->destroyed()) {
                    any = true;
                    playing = playing || s->isPlaying();
                }
            if (!any) return {false, expected, "no AudioSource on " + o.Path()};
            return {playing == (n == "expect audio playing"), expected, playing ? "playing" : "stopped"};
        }
        // This is the state in the hierarchy, so an object switched on under an inactive parent
        // counts as inactive.
        const bool active = o.activeInHierarchy();
        return {active == wantActive, expected, active ? "active" : "inactive"};
    }
    if (n == "expect field") return EvaluateField(c);
    if (n == "expect pref") {
        const std::string key = Text(a[0]);
        const auto v = engine_.prefs().Find(key);
        const std::string found = "pref " + key + (v ? " = " + std::to_string(*v) : " absent");
        // Only the bare word means that the pref must not exist. A quoted "absent" is compared as
        // an ordinary value.
        if (!a[1].quoted && a[1].text == "absent") return {!v, "pref " + key + " absent", found};
        if (!v) return {false, "pref " + key + " = " + a[1].text, found};
        std::string shown;
        const bool holds = Matches(Json(*v), a[1], shown);
        return {holds, "pref " + key + " = " + shown, found};
    }
    if (n == "expect timescale") {
        std::string shown;
        const double ts = engine_.time().timeScale;
        const bool holds = Matches(Json(ts), a[0], shown);
        return {holds, "timescale " + shown, "timescale " + FormatJson(Json(ts))};
    }
    if (n == "expect log" || n == "expect log containing" || n == "expect no log" ||
        n == "expect no log containing" || n == "expect log count")
        return EvaluateLog(c, commit);
    if (n == "expect gone") {
        const std::string path = Text(a[0]);
        const PathResult r = FindObjects(engine_, path, &carriers_);
        // A path that cannot be followed is not taken as proof that the object is gone.
        if (!r.error.empty()) return {false, path + " gone", r.error};
        if (r.objects.size() == 1) return {false, path + " gone", r.objects[0]->Path() + " still there"};
        return {r.objects.empty(), path + " gone", Describe(r) + " there"};
    }
    if (n == "expect position") return EvaluatePosition(c);
    if (n == "expect opened") {
        const std::string address = Text(a[0]);
        const auto& opened = engine_.app().opened();
        std::string found = opened.empty() ? "nothing opened" : "opened";
        for (const auto& o : opened) found += " " + Quoted(o);
        // The whole list of requests is searched and no cursor moves, so one request can satisfy
        // several expectations.
        const bool holds = std::find(opened.begin(), opened.end(), address) != opened.end();
        return {holds, "an open request for " + Quoted(address), found};
    }
    if (n == "expect quit") {
        return {engine_.app().quitRequested(), "the game to have asked to quit",
                "it running at frame " + std::to_string(engine_.time().frameCount)};
    }
    const auto& ext = ExtensionTable().expectations;
    // The tables of the modules leave out the leading "expect ", which is 7 characters long:
    // "expect foo" is looked up as "foo".
    const auto it = ext.find(std::string_view(n).substr(7));
    if (it == ext.end())
        throw Failure("\"" + n + "\" served by its module", "it is not available in this build");
    return it->second(*this, c);
}

Check Driver::EvaluateLog(const Command& c, bool commit) {
    // The cursor counts lines of the whole run; the log keeps only its latest lines in memory.
    const Log& log = engine_.log();
    const std::vector<std::string>& lines = log.Lines();
    const std::string text = Text(c.args[0]);
    // 11 is the length of " containing" with its leading space. Names without that ending compare
    // whole lines.
    const bool containing = c.name.size() > 11 && c.name.compare(c.name.size() - 11, 11, " containing") == 0;
    const auto matches = [&](const std::string& line) {
        return containing ? line.find(text) != std::string::npos : line == text;
    };
    const std::string what = std::string(containing ? "containing " : "") + Quoted(text);
    // Turns the run-wide cursor into an index into the kept lines. With 100 lines dropped and the
    // cursor at 130, reading starts at index 30. With the cursor at 80 it starts at 0, and the 20
    // lines lost in between are mentioned in the message.
    const std::size_t from = std::min(logCursor_ > log.Dropped() ? logCursor_ - log.Dropped() : 0, lines.size());
    const std::size_t after = lines.size() - from;
    const std::size_t unkept = logCursor_ < log.Dropped() ? log.Dropped() - logCursor_ : 0;
    const std::string lost =
        unkept ? " (" + std::to_string(unkept) + " earlier line(s) after it are no longer kept)" : "";
    if (c.name == "expect log count") {
        const double want = Number(c.args[1]);
        std::size_t count = 0;
        for (std::size_t i = from; i < lines.size(); ++i) count += matches(lines[i]) ? 1 : 0;
        const bool holds = static_cast<double>(count) == want;
        // A count that holds uses up every line written so far, so the next log expectation sees
        // only newer ones. A failed count leaves the cursor where it was.
        if (holds && commit) logCursor_ = log.Written();
        return {holds, FormatJson(Json(want)) + " log line(s) " + Quoted(text) + " after the log cursor",
                std::to_string(count) + " among " + std::to_string(after) + lost};
    }
    // The size of the list stands for "no match", and the loop ends at the first line that
    // matches.
    std::size_t hit = lines.size();
    for (std::size_t i = from; i < lines.size() && hit == lines.size(); ++i)
        if (matches(lines[i])) hit = i;
    // Checking for absence never moves the cursor, so a later expectation still reads the same
    // lines.
    if (StartsWith(c.name, "expect no log")) {
        return {hit == lines.size(), "no log line " + what + " after the log cursor",
                hit == lines.size() ? "none" + lost : "the line " + Quoted(lines[hit])};
    }
    // The cursor lands just behind the matched line: 100 dropped plus index 34 gives 135.
    // Successive expectations thus match in log order, and two equal lines are needed to satisfy
    // the same expectation twice.
    if (hit < lines.size() && commit) logCursor_ = log.Dropped() + hit + 1;
    std::string found = "none among the " + std::to_string(after) + " line(s) after it" + lost;
    if (after > 0) found += " (the last: " + Quoted(lines.back()) + ")";
    return {hit < lines.size(), "a log line " + what + " after the log cursor", found};
}

Check Driver::EvaluateField(const Command& c) {
    const std::string path = Text(c.args[0]);
    const std::string& member = c.args[1].text;
    // This wording uses the raw words of the script and serves the early returns. Once the field
    // is read, the message shows its label and the evaluated value instead.
    std::string expected = path + " " + member + " = " + c.args[2].text;
    const PathResult r = FindObjects(engine_, path, &carriers_);
    if (!r.error.empty() || r.objects.size() != 1)
        return {false, expected, "for " + path + ": " + Describe(r)};
    FieldSlot slot;
    std::string why;
    Json actual;
    if (!ResolveField(*r.objects[0], member, slot, why) || !ReadField(slot, actual, why))
        return {false, expected, why};
    std::string shown;
    bool holds = false;
    const Word& want = c.args[2];
    if (slot.field->isReference && (want.quoted || !want.text.empty()) && StartsWith(Text(want), "@")) {
        // A reference may be compared with any PATH form: the object it names, by its path.
        const PathResult target = FindObjects(engine_, Text(want), &carriers_);
        shown = Text(want);
        // A target that is missing or ambiguous leaves the result false without throwing, so
        // `until` can wait for it to exist. The comparison is between paths, the form in which a
        // reference field is read.
        if (target.error.empty() && target.objects.size() == 1) {
            shown += " (" + target.objects[0]->Path() + ")";
            holds = actual == Json(target.objects[0]->Path());
        }
    } else {
        holds = Matches(actual, want, shown, slot.field->enumNames);
    }
    return {holds, path + " " + slot.label + " = " + shown, FormatJson(actual)};
}

Check Driver::EvaluatePosition(const Command& c) {
    const std::string path = Text(c.args[0]);
    ValueForm zf;
    std::string why;
    ParseValueForm(c.args[3], true, zf, why);
    // The tolerance is attached to the Z word but applies to the whole distance, and is 0.01 when
    // none is written.
    const double tolerance = zf.tolerance ? *zf.tolerance : 0.01;
    const Json z = EvalTerm(zf.a, memory_);
    if (!z.is_number()) throw Failure("a number for Z", FormatJson(z));
    const Vec3 want{static_cast<float>(Number(c.args[1])), static_cast<float>(Number(c.args[2])),
                    static_cast<float>(z.get<double>())};
    const std::string expected =
        path + " at " + FormatVec(want) + " within " + FormatJson(Json(tolerance)) + " m";
    const PathResult r = FindObjects(engine_, path, &carriers_);
    if (!r.error.empty() || r.objects.size() != 1)
        return {false, expected, "for " + path + ": " + Describe(r)};
    const Vec3 at = r.objects[0]->transform().position();
    const Vec3 d = at - want;
    // The straight-line distance counts, not each axis by itself. Offsets of 0.003 and 0.004 give
    // 0.005, which is within 0.01. The casts make the squares and their sum run in double.
    const double distance = std::sqrt(static_cast<double>(d.x) * d.x + static_cast<double>(d.y) * d.y +
                                      static_cast<double>(d.z) * d.z);
    // The tiny allowance keeps a distance that equals the tolerance from failing through rounding.
    return {distance <= tolerance + 1e-9, expected,
            FormatVec(at) + ", " + FormatJson(Json(static_cast<float>(distance))) + " m away"};
}

}  // namespace dh::script
