// The script driver: parsing, PATH and VALUE forms, the frame timing of queued commands, until,
// the log cursor, the extension registry, the run set-up, and the real binary's exit codes and
// determinism.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/runner.h"
#include "app/script.h"
#include "app/script_parse.h"
#include "app/script_paths.h"
#include "app/script_value.h"
#include "engine/scene_loader.h"
#include "binary_run.h"
#include "fixture.h"
#include "platform/ui.h"

namespace dh {

// Scripts may give a mood by name or by its place in this declaration, counted from 0. The tests
// rely on that: `mood 1` matches "ALERT" and `set ... mood 2` ends as "ATTACK", so reordering the
// enumerators changes what those scripts mean.
enum class ScriptMood { CALM, ALERT, ATTACK };

// A plain value without a component of its own. ScriptProbe holds one directly and one behind a
// pointer, so that member paths such as ScriptProbe.data.PI1 and ScriptProbe.extra.PI1 go through
// both kinds of holder.
struct ScriptData {
    static constexpr const char* kPlainName = "ScriptData";
    int32_t PI1 = 0;
    std::string name;
};

// Fields of every kind the driver has to reach, and operations that leave traces in the log.
class ScriptProbe : public Component {
    // The class table further down takes the address of the private field `secret`, which needs
    // access to the private part of this class.
    DH_TABLE_FRIEND(ScriptProbe);

public:
    int32_t count = 0;
    float speed = 1.5f;
    std::string label = "probe";
    ScriptMood mood = ScriptMood::CALM;
    // The scene gives this as the object path "Canvas/Title". Scripts can follow it as a PATH
    // (@ScriptProbe.target) or compare it as a VALUE, where it reads as the path of the object it
    // refers to.
    Ref<GameObject> target;
    // The main scene fills three slots with a null in the middle, so index 1 tests an empty
    // reference inside the range and index 7 tests an index outside it. Both name no object,
    // without being an error.
    std::vector<Ref<GameObject>> targets;
    Array<int32_t> prices;
    ScriptData data;
    // Nothing in the tests sets this, so it stays null and ScriptProbe.extra.PI1 is a path that
    // resolves to nothing and has to give a reason.
    std::unique_ptr<ScriptData> extra;
    // The main scene sets 30 on Probe, while the probe on the inactive object Spare keeps -1. The
    // tests use that difference to tell which of the two a lookup has found.
    int32_t readyAt = -1;  // writes "ready" in this frame
    bool watchKeys = false;

    void Update() override {
        const auto frame = engine().time().frameCount;
        // The frame count is widened to a signed type before the comparison, so the default -1 is
        // compared as a negative number and matches no frame counted upwards from 0.
        if (static_cast<int64_t>(frame) == readyAt) engine().log().Write("ready");
        // Keys are watched only on request, so that the other tests' logs stay free of key lines.
        if (watchKeys && engine().input().GetKeyDown(Key::F)) Say("F down");
        if (watchKeys && engine().input().GetKeyUp(Key::F)) Say("F up");
    }
    // The frame number is part of the line, which lets a script check when a queued call really
    // ran: "first" said in frame 1 is logged as "first@1".
    void Say(std::string what) {
        engine().log().Write(what + "@" + std::to_string(engine().time().frameCount));
    }
    void Add(int32_t n) { count += n; }
    void Quit() { engine().app().Quit(); }
    // Destroys the object that carries this very component. The scripts run a frame before they
    // expect the object to be gone.
    void Vanish() { engine().Destroy(gameObject()); }
    // Writes three lines in one call, with "a" on both sides of "b". The repeated text shows
    // whether the log cursor stops at one match or runs on to the next.
    void Burst() {
        for (const char* s : {"a", "b", "a"}) engine().log().Write(s);
    }

private:
    // Private on purpose: reading 7 through ScriptProbe.secret shows that member paths go by the
    // class table and not by C++ access.
    int32_t secret = 7;
};

// Sits on two active objects, Probe and Other, so @ScriptMarker names two objects and a command
// that needs a single one fails.
class ScriptMarker : public Component {};
// In the main scene it sits only on the inactive object Hidden, which makes @ScriptLonely the case
// of a class with no active carrier.
class ScriptLonely : public Component {};

// Lives for the whole run, as the objects of the "Persistent" scene do.
class ScriptKeeper : public Component {
public:
    // Marking the object in Awake takes it out of the scene's lifetime before another scene
    // replaces it. The session test expects Keeper to survive that change and its neighbour Loose,
    // which has no such component, to be gone.
    void Awake() override { engine().DontDestroyOnLoad(gameObject()); }
};

}  // namespace dh

// The names are matched to the enumerators by position, so this list has to keep the order of the
// declaration.
DH_ENUM_NAMES(dh::ScriptMood, "CALM", "ALERT", "ATTACK");

namespace dh {

DH_SELF_REGISTERED_PLAIN(ScriptData) {
    c.Field("PI1", &ScriptData::PI1);
    c.Field("name", &ScriptData::name);
}

// The strings in this table are the names that scene files, scripts and the --field option use. A
// member left out cannot be reached from them: ScriptProbe.nothing fails because no line here
// names it.
DH_SELF_REGISTERED_COMPONENT(ScriptProbe) {
    c.Field("count", &ScriptProbe::count);
    c.Field("speed", &ScriptProbe::speed);
    c.Field("label", &ScriptProbe::label);
    c.Field("mood", &ScriptProbe::mood);
    c.Field("target", &ScriptProbe::target);
    c.Field("targets", &ScriptProbe::targets);
    c.Field("prices", &ScriptProbe::prices);
    c.Field("data", &ScriptProbe::data);
    c.Field("extra", &ScriptProbe::extra);
    c.Field("readyAt", &ScriptProbe::readyAt);
    c.Field("watchKeys", &ScriptProbe::watchKeys);
    c.Field("secret", &ScriptProbe::secret);
    // The number of arguments a script must give follows the method's signature: Add takes one, so
    // `invoke Probe ScriptProbe.Add` without a value fails with "1 argument(s), found 0 given".
    c.Op("Say", &ScriptProbe::Say);
    c.Op("Add", &ScriptProbe::Add);
    c.Op("Quit", &ScriptProbe::Quit);
    c.Op("Vanish", &ScriptProbe::Vanish);
    c.Op("Burst", &ScriptProbe::Burst);
}

// An empty table still makes the class known by name. That separates @ScriptMarker, a known class
// without fields or operations, from @NoSuchClass, which is an error.
DH_SELF_REGISTERED_COMPONENT(ScriptMarker) {}
DH_SELF_REGISTERED_COMPONENT(ScriptLonely) {}
DH_SELF_REGISTERED_COMPONENT(ScriptKeeper) {}

namespace {

namespace fs = std::filesystem;
using script::Driver;
using script::ParseScript;
using script::Word;

// Canvas (#0 pnPause [inactive] / btn_resume, #1 btn_locked, #2 btn_go, #3 Title), Probe,
// Other, Spare [inactive], Hidden [inactive].
const char* const kMainScene = R"({"objects": [
  {"name": "Canvas", "children": [
    {"name": "pnPause", "active": false, "children": [
      {"name": "btn_resume", "components": [{"type": "Button", "fields": {"onClick": [
        {"target": "Probe", "component": "ScriptProbe", "op": "Add", "args": [5]}]}}]}]},
    {"name": "btn_locked", "components": [{"type": "Button", "fields": {"interactable": false, "onClick": [
      {"target": "Probe", "component": "ScriptProbe", "op": "Add", "args": [100]}]}}]},
    {"name": "btn_go", "components": [{"type": "Button", "fields": {"onClick": [
      {"target": "Probe", "component": "ScriptProbe", "op": "Say", "args": ["pressed"]}]}}]},
    {"name": "Title", "components": [{"type": "Text", "fields": {"text": "Hello"}}]}]},
  {"name": "Probe", "position": [1, 2, 3], "components": [
    {"type": "ScriptProbe", "fields": {"target": "Canvas/Title",
      "targets": ["Canvas/btn_go", null, "Canvas/pnPause"], "prices": [10, 20, 30],
      "data": {"PI1": 3, "name": "d"}, "mood": "ALERT", "readyAt": 30}},
    {"type": "ScriptMarker"}]},
  {"name": "Other", "components": [{"type": "ScriptMarker"}]},
  {"name": "Spare", "active": false, "components": [{"type": "ScriptProbe"}]},
  {"name": "Hidden", "active": false, "components": [{"type": "ScriptLonely"}]}
]})";

// The result of one script. The code starts at -1, a value none of the tests expects from a run,
// so a result that was not filled in cannot pass for the 0 or 1 they check.
struct ScriptRun {
    int code = -1;
    std::string out;  // the driver's lines, one per line
    // Looks for a part of the text anywhere in the output, so tests can give the start of a long
    // message and leave out its tail.
    bool Said(const std::string& part) const { return out.find(part) != std::string::npos; }
};

// An engine with the main scene started, and scripts run against it.
class DriverWorld {
public:
    // Scenes have to be registered before StartWith names one of them. When the constructor ends,
    // Main is running and no frame has gone by, which is why the first `frames 1` of a script
    // gives frame number 1.
    DriverWorld() {
        const Json scene = Json::parse(kMainScene);
        // The builder captures the parsed JSON by value: `scene` is a local of this constructor,
        // while the registered function stays with the engine after it returns.
        engine.RegisterScene(
            "Main", [scene](Engine& e, StagedScene& s) { BuildSceneFromJson(e, scene, "Main.json", "", s); });
        // A scene with one bare object and no component. Once it replaces Main, lookups by class
        // have nothing left to find.
        engine.RegisterScene("Second", [](Engine& e, StagedScene& s) {
            s.roots.push_back(std::make_unique<GameObject>(e, "SecondThing"));
        });
        engine.StartWith("Main");
    }
    // Parses the text under the name t.script, which is why the expected messages start with
    // "t.script:LINE". It can be called repeatedly on one world: each call makes a new driver, but
    // objects, log and focus carry on from the call before. A malformed script throws before the
    // driver is built.
    ScriptRun Run(const std::string& text) {
        ScriptRun r;
        Driver d(engine, options, ParseScript(text, "t.script"),
                 [&](const std::string& line) { r.out += line + "\n"; });
        r.code = d.Run();
        // Replaced by each run, so read it before starting another one on the same world.
        frames = d.framesRun();
        return r;
    }
    // Needs the object Probe to be there with its ScriptProbe. There is no null check, so do not
    // call it after a script has run Vanish or changed the scene.
    ScriptProbe& probe() { return *engine.FindPath("Probe")->GetComponent<ScriptProbe>(); }
    Engine engine;
    Options options;
    uint64_t frames = 0;
};

// ---- parsing ------------------------------------------------------------------------------------

TEST(ScriptParse, WordsQuotesAndComments) {
    using W = std::vector<std::pair<std::string, bool>>;
    // Keeps the quoted flag beside the text, because the two together decide the meaning: a bare 3
    // is a number, while "3" in quotes is a text and does not match the number 3.
    const auto words = [](const std::string& line) {
        W out;
        for (const Word& w : script::SplitWords(line)) out.emplace_back(w.text, w.quoted);
        return out;
    };
    EXPECT_EQ(words(R"(expect text Canvas/Title "Level 1")"),
              (W{{"expect", false}, {"text", false}, {"Canvas/Title", false}, {"Level 1", true}}));
    EXPECT_EQ(words(R"(log "say \"hi\" \\ done" # trailing comment)"),
              (W{{"log", false}, {"say \"hi\" \\ done", true}}));
    // A # inside a word is a child index, not a comment.
    EXPECT_EQ(words("button @GameManager.FootSteps_Level7/#1"),
              (W{{"button", false}, {"@GameManager.FootSteps_Level7/#1", false}}));
    EXPECT_EQ(words(R"(x "# not a comment")"), (W{{"x", false}, {"# not a comment", true}}));
    EXPECT_EQ(words("   # only a comment"), W{});
    // An empty quoted word still counts as a word. If it were dropped, a command comparing with an
    // empty text would be one argument short.
    EXPECT_EQ(words(R"(a "")"), (W{{"a", false}, {"", true}}));
    EXPECT_THROW(script::SplitWords(R"(expect text X "open)"), std::invalid_argument);
    // The b directly after the closing quote is refused and not joined to the word, so a missing
    // space shows up as an error.
    EXPECT_THROW(script::SplitWords(R"(expect text X "a"b)"), std::invalid_argument);
}

TEST(ScriptParse, CommandsAndTheirNames) {
    const auto s = ParseScript(R"(# a comment

wait 0.5
key press Space
invoke @LevelSelection LevelSelection.btnSelectLevel 7
expect log containing "x"
expect log "containing"
expect no ad showing
until field @GameManager GameManager.isCompleted true within 3
remember before field @CarSelection CarSelection.playersPrice[2]
expect field X Y.z $before+100..$before+199
expect position P 1 2 3~0.5
dump
)",
                               "s.script");
    std::vector<std::pair<std::string, int>> names;
    for (const auto& c : s.commands) names.emplace_back(c.name, c.line);
    EXPECT_EQ(names, (std::vector<std::pair<std::string, int>>{{"wait", 3},
                                                               {"key press", 4},
                                                               {"invoke", 5},
                                                               {"expect log containing", 6},
                                                               {"expect log", 7},
                                                               {"expect no ad showing", 8},
                                                               {"until", 9},
                                                               {"remember", 10},
                                                               {"expect field", 11},
                                                               {"expect position", 12},
                                                               {"dump", 13}}));
    // The path, the member and the value 7. The command word itself is not among the arguments.
    EXPECT_EQ(s.commands[2].args.size(), 3u);
    // `until` carries its condition as a nested command with a name and arguments of its own. The
    // condition is written without the word expect but is stored as "expect field", and `until`
    // keeps just the time limit, "3".
    ASSERT_TRUE(s.commands[6].condition);
    EXPECT_EQ(s.commands[6].condition->name, "expect field");
    EXPECT_EQ(s.commands[6].args[0].text, "3");
}

TEST(ScriptParse, MalformedLinesNameTheLineAndTheReason) {
    struct Case {
        // The reason is a part of the message, not all of it, so the wording around it can change
        // without breaking the case.
        std::string line, reason;
    };
    const std::vector<Case> cases = {
        {"jump 3", "unknown command \"jump\""},
        {"expect flying X", "unknown expectation \"flying\""},
        {"wait", "expected wait SECONDS"},
        {"wait soon", "\"soon\" is not a number"},
        {"frames 1.5", "\"1.5\" is not a whole number"},
        {"key press Hyper", "\"Hyper\" is not a key name"},
        {"invoke X NoDot", "is not COMPONENT.MEMBER"},
        {"set X C.f 1..2", "a range is only for expectations"},
        {"expect field X C.f nope", "\"nope\" is not a value"},
        {"expect field X C.f $", "$ must be followed by a name"},
        {"until scene X", "expected until CONDITION within SECONDS"},
        {"until scene X within later", "is not a number"},
        {"expect text X \"open", "a quoted word is not closed"},
        {"button Canvas//x", "has an empty name"},
        {"button \"#1\"", "starts with a child index"},
        {"button #1", "expected button PATH"},  // an unquoted # starts a comment
        {"button X/#a", "a child index is # and a whole number"},
        {"expect ads A.interstitial.9 fills 1", "is not an ad unit"},
        {"expect ads A.banner.0 clicks 1", "expected requests,fills,failures,impressions"},
        {"ads set A.rewarded.0 speed 1", "expected ads set UNIT fill VALUE"},
        {"\"quoted\" 3", "a line starts with a command"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        try {
            ParseScript("wait 1\n\n" + c.line + "\n", "bad.script");
            ADD_FAILURE() << "parsed";
        } catch (const script::ParseError& e) {
            EXPECT_EQ(e.line(), 3);
            // Searching backwards from position 0 can match only at the very start, so this checks
            // that the message begins with the file name and line.
            EXPECT_EQ(std::string(e.what()).rfind("bad.script:3: ", 0), 0u) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

// ---- PATH forms ---------------------------------------------------------------------------------

TEST(ScriptPaths, EveryFormNamesTheRightObject) {
    DriverWorld w;
    struct Case {
        std::string path;
        std::vector<std::string> found;  // object paths
        // Separates the two ways of finding nothing. A well-formed path without a match, such as
        // Canvas/#9, gives an empty list and no error. A path that cannot name an object, such as
        // a number field or a whole list without an index, gives an error.
        bool error = false;
    };
    const std::vector<Case> cases = {
        {"Canvas/Title", {"Canvas/Title"}},
        {"Canvas/pnPause/btn_resume", {"Canvas/pnPause/btn_resume"}},
        {"Canvas/#3", {"Canvas/Title"}},
        {"Canvas/#9", {}},
        {"Canvas/Nope", {}},
        {"Nope", {}},
        // The active carrier wins over the inactive one; a lone inactive carrier is found.
        {"@ScriptProbe", {"Probe"}},
        {"@ScriptLonely", {"Hidden"}},
        {"@ScriptMarker", {"Probe", "Other"}},
        {"@ScriptProbe.target", {"Canvas/Title"}},
        {"@ScriptProbe.targets[2]", {"Canvas/pnPause"}},
        {"@ScriptProbe.targets[2]/#0", {"Canvas/pnPause/btn_resume"}},
        {"@ScriptProbe.targets[0]/#0", {}},
        {"@ScriptProbe.targets[1]", {}},
        {"@ScriptProbe.targets[7]", {}},
        {"@NoSuchClass", {}, true},
        {"@ScriptProbe.count", {}, true},
        {"@ScriptProbe.targets", {}, true},
        {"@ScriptProbe.nothing", {}, true},
    };
    // On their own, then twice through one cache (found, then kept).
    script::CarrierCache cache;
    // Three passes: without a cache, with an empty cache that gets filled, and with the same cache
    // already filled. The results must be equal in all three. The cast on nullptr is needed
    // because the list's elements must share one type for it to be deduced.
    for (script::CarrierCache* kept : {static_cast<script::CarrierCache*>(nullptr), &cache, &cache})
        for (const auto& c : cases) {
            SCOPED_TRACE(c.path + (kept ? " (cached)" : ""));
            const script::PathResult r = script::FindObjects(w.engine, c.path, kept);
            std::vector<std::string> found;
            for (GameObject* o : r.objects) found.push_back(o->Path());
            // Compares the order too: with several carriers the objects come in scene order, Probe
            // before Other.
            EXPECT_EQ(found, c.found);
            EXPECT_EQ(!r.error.empty(), c.error) << r.error;
        }
}

// Carriers kept between lookups follow what happens to the scene, as a fresh search would see it.
TEST(ScriptPaths, KeptCarriersFollowTheScene) {
    DriverWorld w;
    script::CarrierCache cache;
    // Looks the path up twice, once through the long-lived cache and once afresh, and demands the
    // same objects. Each call below therefore tests the cache against the current scene and also
    // leaves it filled for the next change.
    auto names = [&](const std::string& path) {
        const script::PathResult kept = script::FindObjects(w.engine, path, &cache);
        const script::PathResult fresh = script::FindObjects(w.engine, path);
        EXPECT_EQ(kept.objects, fresh.objects) << path;
        std::vector<std::string> out;
        for (GameObject* o : kept.objects) out.push_back(o->Path());
        return out;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(names("@ScriptMarker"), (Names{"Probe", "Other"}));
    w.engine.Destroy(*w.engine.FindPath("Other"));  // goes at the end of the frame
    // Other is already left out before the frame that removes it has run, so a pending Destroy
    // counts as gone for lookups.
    EXPECT_EQ(names("@ScriptMarker"), (Names{"Probe"}));
    w.engine.Frame(1.0 / 60.0);
    EXPECT_EQ(names("@ScriptMarker"), (Names{"Probe"}));

    EXPECT_EQ(names("@ScriptLonely"), (Names{"Hidden"}));
    GameObject& shown = w.engine.CreateObject("Shown");
    // The component is added through its registered class, found by name.
    Component& lonely = shown.AddComponent(*ClassRegistry::Get().Find("ScriptLonely"));
    EXPECT_EQ(names("@ScriptLonely"), (Names{"Shown"}));  // the active carrier wins
    shown.SetActive(false);
    // With Shown switched off there is no active carrier left, so all the inactive ones are
    // returned and not just the first.
    EXPECT_EQ(names("@ScriptLonely"), (Names{"Hidden", "Shown"}));
    // Destroys the component alone and keeps its object. The lookup has to follow the component:
    // Shown still exists but is no longer a carrier.
    w.engine.Destroy(lonely);
    EXPECT_EQ(names("@ScriptLonely"), (Names{"Hidden"}));
    // The lookup before this one found Hidden. Replacing the scene removes that object, and Second
    // has no carrier of the class, so the cached lookup must come back empty as the fresh one
    // does.
    w.engine.LoadScene("Second");
    w.engine.Frame(1.0 / 60.0);
    EXPECT_EQ(names("@ScriptLonely"), Names{});
}

TEST(ScriptPaths, FieldsThroughTheClassTables) {
    DriverWorld w;
    GameObject& probe = *w.engine.FindPath("Probe");
    struct Case {
        std::string member;
        std::string value;  // JSON, or "" when it cannot be read
    };
    // The unreadable cases each fail for a different cause: index 3 is one past the three prices,
    // `extra` is a null pointer, `count` is no list, `nothing` is not in the table, Probe carries
    // no Text component, and NoClass is not registered. A null reference, as in targets[1], is
    // readable and gives null.
    const std::vector<Case> cases = {
        {"ScriptProbe.count", "0"},
        {"ScriptProbe.speed", "1.5"},
        {"ScriptProbe.mood", "\"ALERT\""},
        {"ScriptProbe.prices[1]", "20"},
        {"ScriptProbe.prices[3]", ""},
        {"ScriptProbe.data.PI1", "3"},
        {"ScriptProbe.data.name", "\"d\""},
        {"ScriptProbe.target", "\"Canvas/Title\""},
        {"ScriptProbe.targets[1]", "null"},
        {"ScriptProbe.secret", "7"},
        {"ScriptProbe.extra.PI1", ""},
        {"ScriptProbe.count[0]", ""},
        {"ScriptProbe.nothing", ""},
        {"Text.text", ""},
        {"NoClass.x", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        script::FieldSlot slot;
        std::string why;
        Json v;
        // Resolving comes first and reading runs only if it succeeded, since the slot is filled by
        // the first step. Whichever step fails leaves its reason in `why`.
        const bool ok = script::ResolveField(probe, c.member, slot, why) && script::ReadField(slot, v, why);
        EXPECT_EQ(ok, !c.value.empty()) << why;
        if (ok) {
            EXPECT_EQ(v, Json::parse(c.value));
        } else {
            EXPECT_FALSE(why.empty());
        }
    }
}

// ---- VALUE forms --------------------------------------------------------------------------------

TEST(ScriptValues, FormsAndComparisons) {
    // What earlier `remember` commands would have stored: a whole number, a fraction and a text,
    // for the $name and ${name} forms below.
    const script::Memory memory = {{"before", 150}, {"f", 0.25}, {"name", "Level 3"}};
    struct Case {
        std::string word;
        bool quoted;
        Json actual;
        bool holds;
    };
    // The cases sit close to the limits. 1.5~0.1 accepts 1.58 (0.08 away) and refuses 1.62 (0.12
    // away). With `before` at 150, the range $before+100..$before+199 runs from 250 to 349, so 250
    // holds and 249 does not. Both ends of a range belong to it, as 100 and 199 show.
    const std::vector<Case> cases = {
        {"3", false, 3, true},
        {"3", false, 4, false},
        {"3", false, 3.00005, true},  // a float within 1e-4
        {"3", false, 3.001, false},
        {"0.5", false, 0.5f, true},
        {"1.5~0.1", false, 1.58, true},
        {"1.5~0.1", false, 1.62, false},
        {"10~2", false, 9, true},  // a tolerance applies to whole numbers too
        {"100..199", false, 100, true},
        {"100..199", false, 199, true},
        {"100..199", false, 200, false},
        {"$before", false, 150, true},
        {"$before+100..$before+199", false, 250, true},
        {"$before+100..$before+199", false, 249, false},
        {"$before-50", false, 100, true},
        {"$f+0.5", false, 0.75, true},
        {"true", false, true, true},
        {"true", false, 1, false},
        {"null", false, nullptr, true},
        {"[1,2,3]", false, Json::array({1.0, 2.00001, 3}), true},
        {"MainMenu", true, "MainMenu", true},
        {"${name} done", true, "Level 3 done", true},
        {"3", true, 3, false},  // a quoted word is a text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        script::ValueForm form;
        std::string why, shown;
        ASSERT_TRUE(script::ParseValueForm({c.word, c.quoted}, true, form, why)) << why;
        EXPECT_EQ(script::MatchValue(c.actual, form, memory, nullptr, shown), c.holds) << shown;
    }
    // Enumerations compare by name or by number in declaration order.
    const std::vector<std::string> names = {"PATROL", "CHASE", "ATTACK"};
    // Counting from 0, number 2 is the third name, so it matches "ATTACK" and not "CHASE". This
    // works only because the list of names is passed to MatchValue.
    script::ValueForm two;
    std::string why, shown;
    ASSERT_TRUE(script::ParseValueForm({"2", false}, true, two, why));
    EXPECT_TRUE(script::MatchValue("ATTACK", two, memory, &names, shown));
    EXPECT_FALSE(script::MatchValue("CHASE", two, memory, &names, shown));
    // A name never remembered fails the command that reads it.
    script::ValueForm unknown;
    // Parsing succeeds because it is given no memory to check the name against. Whether $nobody
    // exists is settled at the comparison, which throws.
    ASSERT_TRUE(script::ParseValueForm({"$nobody+1", false}, true, unknown, why));
    EXPECT_THROW(script::MatchValue(1, unknown, memory, nullptr, shown), script::Failure);
    // 0.3f widened to a double is about 0.30000001192. The short form keeps such digits out of
    // messages, and the next check shows that a whole-valued float keeps its ".0" and stays
    // distinct from an integer.
    EXPECT_EQ(script::FormatJson(Json(0.3f)), "0.3");
    EXPECT_EQ(script::FormatJson(Json(2.0)), "2.0");
}

// ---- the driver ---------------------------------------------------------------------------------

TEST(ScriptDriver, QueuedCommandsTakeEffectNextFrameInScriptOrder) {
    DriverWorld w;
    // Expectations look at the state right now, while invoke, set and activate wait for the next
    // frame. So "first" is not logged before `frames 1`, and count still reads 0 straight after
    // `set ... 4`. Both calls land in frame 1, and the cursor finds "first@1" before "second@1",
    // which fixes their order.
    const ScriptRun r = w.Run(R"(
invoke Probe ScriptProbe.Say "first"
invoke @ScriptProbe ScriptProbe.Say "second"
expect no log containing "first"
frames 1
expect log "first@1"
expect log "second@1"
set Probe ScriptProbe.count 4
expect field Probe ScriptProbe.count 0
activate Canvas/pnPause
expect inactive Canvas/pnPause/btn_resume
frames 1
expect field Probe ScriptProbe.count 4
expect active Canvas/pnPause/btn_resume
)");
    EXPECT_EQ(r.code, 0) << r.out;
    // The two `frames 1` lines account for all the frames: queuing commands and checking
    // expectations run none.
    EXPECT_EQ(w.frames, 2u);
}

TEST(ScriptDriver, ButtonsPressAsATouchWould) {
    DriverWorld w;
    // A press that got through would show in count: btn_locked adds 100 and btn_resume adds 5.
    // Only btn_go answers, and it writes a log line in place of changing the number.
    const ScriptRun r = w.Run(R"(
button Canvas/btn_locked
button Canvas/btn_go
frames 1
expect field Probe ScriptProbe.count 0
expect log "pressed@1"
button Canvas/pnPause/btn_resume
frames 1
expect field Probe ScriptProbe.count 0
)");
    // A press that cannot land is reported in the output but does not fail the script, so the code
    // stays 0.
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(r.Said("script: button Canvas/btn_locked is not interactable"));
    EXPECT_TRUE(r.Said("script: button Canvas/pnPause/btn_resume is not active"));
    EXPECT_EQ(w.probe().count, 0);
}

TEST(ScriptDriver, KeyPressIsDownOneFrameAndUpTheNext) {
    DriverWorld w;
    // Set directly on the component before the run, so it is in force from the first frame.
    w.probe().watchKeys = true;
    // The frames add up like this: the press is down in frame 1 and up in frame 2, and `frames 3`
    // ends at frame 3. `key down` then takes effect in frame 4, `frames 2` ends at frame 5, and
    // `key up` takes effect in frame 6.
    const ScriptRun r = w.Run(R"(
key press F
frames 3
expect log "F down@1"
expect log "F up@2"
key down F
frames 2
key up F
frames 1
expect log "F down@4"
expect log "F up@6"
)");
    EXPECT_EQ(r.code, 0) << r.out;
}

TEST(ScriptDriver, UntilWaitsForTheConditionOrFailsAfterItsTime) {
    {
        DriverWorld w;
        // One second allows 60 frames at 60 per second, and the wait ends as soon as the condition
        // holds, halfway through.
        const ScriptRun r = w.Run("until log \"ready\" within 1\n");
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_EQ(w.frames, 30u);  // the probe writes "ready" in frame 30
    }
    {
        DriverWorld w;
        const ScriptRun r = w.Run("frames 1\nuntil log \"never\" within 0.25\n");
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(w.frames, 16u);  // 1 + ceil(0.25 * 60)
        EXPECT_TRUE(r.Said(
            "t.script:2: expected a log line \"never\" after the log cursor within 0.25 s, found none"))
            << r.out;
    }
    {
        // A condition that already holds runs no frame.
        DriverWorld w;
        // A limit of 0 passes because the condition is tested before the first frame is run, not
        // after it.
        EXPECT_EQ(w.Run("until scene Main within 0\n").code, 0);
        EXPECT_EQ(w.frames, 0u);
    }
}

TEST(ScriptDriver, LogCursorRules) {
    DriverWorld w;
    // Each burst writes a, b, a. `expect log count "a" 2` uses up the lines it counted, so no "a"
    // is left after it. For the second burst the three expectations step through a, b, a one match
    // at a time, leaving no further "b". `log mark` skips whatever remains, and in the third burst
    // finding "b" first means the "a" after it is the last line.
    const ScriptRun ok = w.Run(R"(
invoke Probe ScriptProbe.Burst
frames 1
expect log count "a" 2
expect no log "a"
invoke Probe ScriptProbe.Burst
frames 1
expect log "a"
expect log "b"
expect log "a"
expect no log "b"
log mark
expect no log containing "a"
invoke Probe ScriptProbe.Burst
frames 1
expect log containing "b"
expect log "a"
)");
    EXPECT_EQ(ok.code, 0) << ok.out;
    // The cursor moved past both "a" lines of the burst: a third is not there.
    const ScriptRun bad = w.Run("invoke Probe ScriptProbe.Burst\nframes 1\nlog mark\nexpect log \"a\"\n");
    EXPECT_EQ(bad.code, 1);
    EXPECT_TRUE(
        bad.Said("t.script:4: expected a log line \"a\" after the log cursor, found none among the 0"))
        << bad.out;
}

TEST(ScriptDriver, FieldsRememberedValuesAndPositions) {
    DriverWorld w;
    // `price` is prices[2], which is 30, so Add receives 30+5 and count ends at 35, inside 30..40.
    // Mood 1 is ALERT and mood 2 is ATTACK. `title` holds "Hello", which makes the new name "Hello
    // again". The position check with 3.4~0.5 holds since the real 3 is 0.4 away.
    const ScriptRun r = w.Run(R"(
expect field Probe ScriptProbe.mood "ALERT"
expect field Probe ScriptProbe.mood 1
expect field @ScriptProbe ScriptProbe.speed 1.5
expect field Probe ScriptProbe.speed 1.45~0.1
expect field Probe ScriptProbe.target "Canvas/Title"
expect field Probe ScriptProbe.target @ScriptProbe.target
expect field Probe ScriptProbe.targets[1] null
expect field Probe ScriptProbe.data.PI1 3
expect field Probe ScriptProbe.prices [10,20,30]
remember price field Probe ScriptProbe.prices[2]
remember title text Canvas/Title
invoke Probe ScriptProbe.Add $price+5
set Probe ScriptProbe.mood 2
set Probe ScriptProbe.prices[0] 11
set Probe ScriptProbe.data.name "${title} again"
set Probe ScriptProbe.target "Canvas/btn_go"
frames 1
expect field Probe ScriptProbe.count 35
expect field Probe ScriptProbe.count $price..$price+10
expect field Probe ScriptProbe.mood "ATTACK"
expect field Probe ScriptProbe.prices [11,20,30]
expect field Probe ScriptProbe.data.name "Hello again"
expect field Probe ScriptProbe.target "Canvas/btn_go"
expect text Canvas/Title "${title}"
expect position Probe 1 2 3
expect position Probe 1 2 3.4~0.5
expect timescale 1
)");
    EXPECT_EQ(r.code, 0) << r.out;
    // Without a tolerance of its own a position may be off by 0.01 m. Here z is 3.1 against 3.0,
    // ten times that, so the check fails and prints both positions.
    const ScriptRun bad = w.Run("expect position Probe 1 2 3.1\n");
    EXPECT_EQ(bad.code, 1);
    EXPECT_TRUE(
        bad.Said("t.script:1: expected Probe at (1.0, 2.0, 3.1) within 0.01 m, found (1.0, 2.0, 3.0), 0.0"))
        << bad.out;
}

TEST(ScriptDriver, FailuresNameTheLineAndWhatWasFound) {
    struct Case {
        // `line` is the beginning of the message the driver has to print, including the script's
        // line number. The script is also used as the trace text when a case fails.
        std::string script, line;
    };
    const std::vector<Case> cases = {
        {"expect text Canvas/Title \"Bye\"\n",
         "t.script:1: expected text of Canvas/Title \"Bye\", found \"Hello\""},
        {"wait 0\nexpect field Probe ScriptProbe.count 3\n",
         "t.script:2: expected Probe ScriptProbe.count = 3, found 0"},
        {"expect active @ScriptMarker\n",
         "t.script:1: expected @ScriptMarker active, found for @ScriptMarker: 2 objects (Probe, Other)"},
        {"button Nope\n", "t.script:1: expected an object at Nope, found none (no root object Nope)"},
        {"expect scene Second\n", "t.script:1: expected scene Second, found scene Main"},
        {"expect pref Coins 3\n", "t.script:1: expected pref Coins = 3, found pref Coins absent"},
        {"invoke Probe ScriptProbe.Add\n",
         "t.script:1: expected ScriptProbe.Add with 1 argument(s), found 0 given"},
        {"invoke Probe ScriptProbe.Jump\n",
         "t.script:1: expected an operation ScriptProbe.Jump, found ScriptProbe declares none"},
        // A value that does not fit fails at the set's own line, once its frame has run.
        {"set Probe ScriptProbe.count \"many\"\nframes 2\n",
         "t.script:1: expected a value that fits ScriptProbe.count (int), found \"many\": expected an "
         "integer"},
        {"invoke Probe ScriptProbe.Quit\nframes 1\nexpect quit\nwait 1\n",
         "t.script:4: expected only expectations once the game has quit, found wait"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // A fresh world for each case, because a failed script leaves its changes behind and the
        // last one even quits the game.
        DriverWorld w;
        const ScriptRun r = w.Run(c.script);
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.Said(c.line)) << r.out;
    }
}

// Takes a module's handler out of the registry for the test's length, as in a build without it.
class WithoutExtension {
public:
    // Copies each handler before erasing its entry, since the iterator is no longer valid
    // afterwards. If nothing is registered under a name, the saved handler stays empty and the
    // destructor has nothing to put back.
    WithoutExtension(std::string command, std::string expectation)
        : command_(std::move(command)), expectation_(std::move(expectation)) {
        auto& t = script::ExtensionTable();
        if (auto it = t.commands.find(command_); it != t.commands.end()) {
            savedCommand_ = it->second;
            t.commands.erase(it);
        }
        if (auto it = t.expectations.find(expectation_); it != t.expectations.end()) {
            savedExpectation_ = it->second;
            t.expectations.erase(it);
        }
    }
    // The table is shared by the whole process, so the handlers must be back before other tests
    // use them. Running this in a destructor restores them even when an assertion leaves the test
    // early.
    ~WithoutExtension() {
        auto& t = script::ExtensionTable();
        if (savedCommand_) t.commands[command_] = savedCommand_;
        if (savedExpectation_) t.expectations[expectation_] = savedExpectation_;
    }

private:
    std::string command_, expectation_;
    script::CommandHandler savedCommand_;
    script::ExpectationHandler savedExpectation_;
};

TEST(ScriptDriver, CommandsOfAMissingModuleParseButFailToRun) {
    // The table's key for an expectation has no leading "expect": it is "ad showing" here, while
    // messages name the command in full as "expect ad showing".
    const WithoutExtension without("walk to", "ad showing");
    DriverWorld w;
    const ScriptRun walk = w.Run("frames 1\nwalk to Probe\n");
    EXPECT_EQ(walk.code, 1);
    EXPECT_TRUE(walk.Said(
        "t.script:2: expected \"walk to\" served by its module, found it is not available in this build"))
        << walk.out;
    // `until` does not wait out its second here: a condition that cannot be served fails the
    // command and is not treated as one that does not hold yet.
    const ScriptRun ad = w.Run("until ad showing rewarded within 1\n");
    EXPECT_EQ(ad.code, 1);
    EXPECT_TRUE(
        ad.Said("t.script:1: expected \"expect ad showing\" served by its module, found it is not available"))
        << ad.out;
    // Malformed, they stop the parse like any other command.
    EXPECT_THROW(ParseScript("walk to 1 2\n", "x"), script::ParseError);
}

TEST(ScriptDriver, GoneAndQuit) {
    DriverWorld w;
    const ScriptRun r = w.Run(R"(
expect gone Nope
expect gone @ScriptProbe.targets[1]
invoke Probe ScriptProbe.Vanish
frames 1
expect gone Probe
expect inactive @ScriptProbe
expect field @ScriptProbe ScriptProbe.readyAt -1
invoke Other ScriptMarker.Nothing
)");
    // With the active carrier gone, @ScriptProbe is the lone inactive one (Spare); the last line
    // fails: ScriptMarker has no operations.
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.Said("t.script:9: expected an operation ScriptMarker.Nothing")) << r.out;
    DriverWorld q;
    // `wait 5` would be 300 frames, but the quit in its first frame ends the wait without failing
    // it. Commands that only look at the state, such as remember and dump, still work afterwards,
    // whereas a new wait would be an error.
    const ScriptRun quit = q.Run(R"(
invoke Probe ScriptProbe.Quit
wait 5
expect quit
remember n field Probe ScriptProbe.count
dump Canvas/Title
)");
    EXPECT_EQ(quit.code, 0) << quit.out;
    EXPECT_EQ(q.frames, 1u);  // no frame after the one that quit
    EXPECT_TRUE(quit.Said("script: Title (active, tag Untagged, layer 0): Text"));
    DriverWorld g;
    const ScriptRun gone = g.Run("expect gone Canvas/Title\n");
    EXPECT_EQ(gone.code, 1);
    EXPECT_TRUE(gone.Said("t.script:1: expected Canvas/Title gone, found Canvas/Title still there"))
        << gone.out;
}

TEST(ScriptDriver, ExtensionsServeCommandsAndExpectations) {
    // Static, because the handlers below stay registered after the test returns and capture
    // nothing, yet still need to reach this counter.
    static int steps = 0;
    // The table belongs to the process, so the static makes the registration happen once even if
    // the test body runs again. The `&&` means that the expectation is registered only if the
    // command was.
    static const bool registered =
        script::RegisterScriptCommand(
            "probe step",
            [](script::Context& ctx, const script::Command& cmd) {
                // The handler does its work at once and then runs a frame itself, so `probe step
                // 2` adds 2 to the counter but advances the game by one frame.
                steps += static_cast<int>(ctx.Number(cmd.args[0]));
                ctx.Frame();
            },
            [](const std::vector<Word>& args) { return args.size() == 1 ? "" : "expected probe step N"; }) &&
        script::RegisterExpectation("probe count", [](script::Context& ctx, const script::Command& cmd) {
            // Needs a path that names one object carrying a ScriptProbe, because the component
            // pointer is used without a check.
            const auto& p = *ctx.Object(cmd.args[0]).GetComponent<ScriptProbe>();
            std::string shown;
            // The three parts are whether it holds, what was expected and what was found. Matches
            // fills `shown` with the printed form of the expected value, which keeps braced
            // initialisation in this order important: it is evaluated left to right, so `shown` is
            // ready when the second part uses it.
            return script::Check{ctx.Matches(p.count, cmd.args[1], shown), "count " + shown,
                                 std::to_string(p.count)};
        });
    ASSERT_TRUE(registered);
    // The argument check given at registration refuses the command before any driver exists.
    EXPECT_THROW(ParseScript("probe step\n", "x"), script::ParseError);
    DriverWorld w;
    // The registered expectation serves both under `expect` and as the condition of `until`. Add 3
    // is only queued when `until` starts, so the count reaches 3 in a frame that the wait itself
    // runs.
    const ScriptRun r = w.Run(R"(
probe step 2
invoke Probe ScriptProbe.Add 3
until probe count Probe 3 within 1
expect probe count Probe 2..4
focus lost
)");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(steps, 2);
    EXPECT_FALSE(w.engine.app().focused);
    // A second script on the same world: it starts with the focus lost by the first one and brings
    // it back.
    EXPECT_EQ(w.Run("focus gained\n").code, 0);
    EXPECT_TRUE(w.engine.app().focused);
}

// ---- options ------------------------------------------------------------------------------------

TEST(AppOptions, ParsesEveryOptionAndRefusesBadOnes) {
    // Values may follow as a separate word or after an equals sign, and both spellings are mixed
    // here. --pref and --ads-set appear twice and must collect their entries in the order given.
    const Options o = ParseOptions({"--script",
                                    "a.script",
                                    "--scene=MainMenu",
                                    "--seed",
                                    "7",
                                    "--fixed-dt",
                                    "0.02",
                                    "--pref",
                                    "Level=3",
                                    "--pref",
                                    "Coins=-5",
                                    "--asset",
                                    "GameData.RemoveAds=true",
                                    "--ads-set",
                                    "A:init=hold",
                                    "--ads-set",
                                    "A.rewarded.2:fill=0.5",
                                    "--field",
                                    "ScriptProbe.count=4",
                                    "--log",
                                    "l.txt",
                                    "--headless",
                                    "--seconds",
                                    "3",
                                    "--quality=low",
                                    "--post",
                                    "off",
                                    "--gallery",
                                    "shots",
                                    "--window-size",
                                    "720x1280"});
    EXPECT_EQ(*o.script, "a.script");
    EXPECT_EQ(*o.quality, "low");
    EXPECT_EQ(*o.post, "off");
    EXPECT_EQ(*o.gallery, "shots");
    ASSERT_TRUE(o.windowSize);
    EXPECT_EQ(o.windowSize->width, 720);
    EXPECT_EQ(o.windowSize->height, 1280);
    EXPECT_EQ(*o.scene, "MainMenu");
    EXPECT_EQ(o.seed, 7u);
    EXPECT_DOUBLE_EQ(o.fixedDt, 0.02);
    ASSERT_EQ(o.prefs.size(), 2u);
    EXPECT_EQ(o.prefs[1].value, -5);
    ASSERT_EQ(o.assets.size(), 1u);
    EXPECT_EQ(o.assets[0].asset, "GameData");
    // The text after the equals sign becomes a typed value: `true` arrives as a boolean and not as
    // a word. In the same way init=hold is kept as a text and fill=0.5 as a number.
    EXPECT_EQ(o.assets[0].value, true);
    ASSERT_EQ(o.adsSets.size(), 2u);
    EXPECT_EQ(o.adsSets[0].value, "hold");
    EXPECT_EQ(o.adsSets[1].value, 0.5);
    ASSERT_EQ(o.fields.size(), 1u);
    EXPECT_EQ(o.fields[0].value, 4);
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(*o.seconds, 3.0);

    // Some of these differ from a good option in one detail. Level=3.5 is not whole, and
    // 99999999999 does not fit 32 bits. A text for --field needs its own quotes. `init` is given
    // to a network (A:init=hold), not to a unit such as A.banner.0. --scene, --quality and --post
    // may be given once, unlike --pref.
    const std::vector<std::vector<std::string>> bad = {
        {"--nope"},
        {"stray"},
        {"--seed"},
        {"--seed", "-1"},
        {"--fixed-dt", "0"},
        {"--pref", "Level"},
        {"--pref", "Level=3.5"},
        {"--pref", "Level=99999999999"},
        {"--field", "NoSuchClass.x=1"},
        {"--field", "ScriptProbe.nothing=1"},
        {"--field", "ScriptProbe.label=unquoted"},
        {"--ads-set", "A.interstitial.6:fill=0.5"},
        {"--ads-set", "A.banner.0:fill=2"},
        {"--ads-set", "A.banner.0:init=ok"},
        {"--ads-set", "B:init=maybe"},
        {"--asset", "NoDot=1"},
        {"--scene", "A", "--scene", "B"},
        {"--quality", "medium"},
        {"--quality", "low", "--quality", "high"},
        {"--window-size", "720"},
        {"--window-size", "720x"},
        {"--window-size", "100x1280"},
        {"--window-size", "720x1280x3"},
        {"--post", "1"},
        {"--post", "on", "--post", "off"},
    };
    // Each list is parsed by itself, so one refusal cannot hide that another case was accepted.
    for (const auto& args : bad) {
        SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
        EXPECT_THROW(ParseOptions(args), OptionsError);
    }
}

// ---- the run set-up -----------------------------------------------------------------------------

TEST(AppSession, PersistentSceneComesFirstAndPrefsAreSetBeforeTheStart) {
    TempDir dir;
    // Keeper and Loose start in the same scene and differ only in the ScriptKeeper component, so
    // what happens to Loose shows that the survival comes from that component and not from the
    // scene's name.
    dir.Write(
        "content/scenes/Persistent.json",
        R"({"objects": [{"name": "Keeper", "components": [{"type": "ScriptKeeper"}]}, {"name": "Loose"}]})");
    dir.Write("content/scenes/Splash.json", R"({"objects": [{"name": "SplashThing"}]})");
    dir.Write("content/scenes/Other.json",
              R"({"objects": [{"name": "OtherThing", "components": [{"type": "ScriptProbe"}]}]})");
    Options o;
    o.contentDir = (dir.path() / "content").string();
    o.scene = "Other";
    o.prefs = {{"Level", 4}};
    // Replaces the value of the field on the probe in the loaded scene, where count would
    // otherwise be 0.
    o.fields = {{"ScriptProbe", "count", 9}};
    // Declared outside the block, so that the path can still be checked after the session has been
    // destroyed.
    std::string prefsFile;
    {
        Session s(o, RunKind::Script);
        // Read before Start on purpose: the preferences have to be in place by the time the first
        // scene's objects wake up.
        EXPECT_EQ(s.engine().prefs().GetInt("Level"), 4);
        s.Start();
        prefsFile = s.prefsPath();
        EXPECT_TRUE(fs::exists(prefsFile));
        Driver d(s.engine(), o,
                 ParseScript(R"(
expect scene Other
expect active Keeper
expect gone Loose
expect gone SplashThing
expect field OtherThing ScriptProbe.count 9
expect pref Level 4
)",
                             "s.script"),
                 [](const std::string&) {});
        EXPECT_EQ(d.Run(), 0);
    }
    // A script run's store is a temporary file that goes with the run.
    EXPECT_FALSE(fs::exists(prefsFile));

    // The same options apart from the scene name. The error has to come from the constructor,
    // before Start is called.
    Options missing = o;
    missing.scene = "Nowhere";
    EXPECT_THROW(Session(missing, RunKind::Script), SetupError);
    Options noContent;
    noContent.contentDir = (dir.path() / "absent").string();
    EXPECT_THROW(Session(noContent, RunKind::Script), SetupError);
}

// ---- the binary ---------------------------------------------------------------------------------

// A splash scene of engine widgets only, so the binary needs no game class to run it.
void WriteBinaryContent(const TempDir& dir) {
    // Two buttons give the scripts something to observe without game classes. Play starts the
    // Speaker, which `expect audio` can see. Broken has a null target, so a press leaves a log
    // line that names the button, and the tests use it as a log line they can produce at will.
    dir.Write("content/scenes/Splash.json", R"({"objects": [
      {"name": "Title", "components": [{"type": "Text", "fields": {"text": "Duskhouse"}}]},
      {"name": "Speaker", "components": [{"type": "AudioSource", "fields": {"clip": "beep", "loop": true}}]},
      {"name": "Play", "components": [{"type": "Button", "fields": {"onClick": [
        {"target": "Speaker", "component": "AudioSource", "op": "Play"}]}}]},
      {"name": "Broken", "components": [{"type": "Button", "fields": {"onClick": [
        {"target": null, "component": "AudioSource", "op": "Play"}]}}]}
    ]})");
}

TEST(ScriptBinary, ExitCodesAndMessages) {
    TempDir dir;
    WriteBinaryContent(dir);
    const std::string content = (dir.path() / "content").string();
    // The raw string needs the delimiter S because the script itself contains a parenthesis
    // followed by a quote, after "on Broken", which would end a plain raw string there.
    dir.Write("pass.script", R"S(expect scene Splash
expect text Title "Duskhouse"
expect audio stopped Speaker
button Play
frames 1
expect audio playing Speaker
button Broken
frames 1
expect log containing "(Button.onClick on Broken)"
expect pref Level 3
expect pref Coins absent
pref set Coins 150
expect pref Coins 150
)S");
    const BinaryRun pass = RunBinary(
        dir, {"--script", (dir.path() / "pass.script").string(), "--content", content, "--pref", "Level=3"});
    EXPECT_EQ(pass.code, 0) << pass.err;
    // The driver's own lines arrive on the error stream, so that is where the messages of scripted
    // runs are looked for throughout.
    EXPECT_NE(pass.err.find("script: "), std::string::npos);
    // The store was a fresh temporary one: Coins from the first run is not there in the second.
    EXPECT_EQ(RunBinary(dir, {"--script", (dir.path() / "pass.script").string(), "--content", content,
                              "--pref", "Level=3"})
                  .code,
              0);

    dir.Write("fail.script", "frames 2\n\nexpect text Title \"Dusk\"\nframes 1\n");
    const BinaryRun fail =
        RunBinary(dir, {"--script", (dir.path() / "fail.script").string(), "--content", content});
    EXPECT_EQ(fail.code, 1);
    EXPECT_NE(fail.err.find("fail.script:3: expected text of Title \"Dusk\", found \"Duskhouse\""),
              std::string::npos)
        << fail.err;

    // A malformed script stops before anything runs: no log file is even opened.
    dir.Write("bad.script", "frames 1\nfly away\n");
    const std::string log = (dir.path() / "bad.log").string();
    const BinaryRun bad = RunBinary(
        dir, {"--script", (dir.path() / "bad.script").string(), "--content", content, "--log", log});
    // The codes are told apart here: 0 when the script held, 1 when an expectation failed, and 2
    // when the run could not begin, whether through a malformed or absent script, a bad option or
    // a scene that does not load.
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.err.find("bad.script:2: unknown command \"fly\""), std::string::npos) << bad.err;
    EXPECT_FALSE(fs::exists(log));

    EXPECT_EQ(
        RunBinary(dir, {"--script", (dir.path() / "missing.script").string(), "--content", content}).code, 2);
    EXPECT_EQ(RunBinary(dir, {"--bogus"}).code, 2);
    // The misspelt key is deliberate: the loader refuses a key it does not know, which makes this
    // a scene that exists but cannot be loaded.
    dir.Write("content/scenes/Faulty.json", R"({"objects": [{"name": "X", "posiiton": [0, 0, 0]}]})");
    const BinaryRun faulty = RunBinary(
        dir, {"--script", (dir.path() / "pass.script").string(), "--content", content, "--scene", "Faulty"});
    EXPECT_EQ(faulty.code, 2);
    EXPECT_NE(faulty.err.find("duskhouse: the start scene Faulty could not be loaded"), std::string::npos)
        << faulty.err;
    EXPECT_EQ(RunBinary(dir, {"--script", (dir.path() / "pass.script").string(), "--content", content,
                              "--scene", "Nowhere"})
                  .code,
              2);
    // The script that failed above now passes with code 0, because --field sets the Title's text
    // to the "Dusk" it expects. The inner quotes belong to the value, as the option takes a text
    // in quoted form.
    const BinaryRun field = RunBinary(dir, {"--script", (dir.path() / "fail.script").string(), "--content",
                                            content, "--field", "Text.text=\"Dusk\""});
    EXPECT_EQ(field.code, 0) << field.err;
}

TEST(ScriptBinary, SameScriptTwiceGivesTheSameLogFile) {
    TempDir dir;
    WriteBinaryContent(dir);
    const std::string content = (dir.path() / "content").string();
    // Broken is pressed three times and logs one line each time, while Play logs nothing. That
    // gives the three lines counted below, spread over different frames so that timing differences
    // could show.
    dir.Write("run.script", R"(button Broken
frames 3
button Play
button Broken
wait 0.5
button Broken
frames 1
)");
    // Both runs share the seed, script and content and differ only in the name of the log file, so
    // any difference between the logs comes from the run itself.
    const auto run = [&](const std::string& log) {
        return RunBinary(dir, {"--script", (dir.path() / "run.script").string(), "--content", content,
                               "--seed", "5", "--log", (dir.path() / log).string()});
    };
    const BinaryRun a = run("a.log"), b = run("b.log");
    EXPECT_EQ(a.code, 0) << a.err;
    EXPECT_EQ(b.code, 0) << b.err;
    const std::string la = dir.Read("a.log"), lb = dir.Read("b.log");
    EXPECT_EQ(std::count(la.begin(), la.end(), '\n'), 3);
    // Compares the whole text, so the same lines in another order or with other numbers in them
    // would fail as well.
    EXPECT_EQ(la, lb);
    // The log file holds the engine log alone; the driver's and perf lines go to stderr only.
    EXPECT_EQ(la.find("script:"), std::string::npos);
    EXPECT_EQ(la.find("perf:"), std::string::npos);
}

TEST(ScriptBinary, HeadlessAutoplayRunsItsSecondsAndSaysWhereItEnded) {
    TempDir dir;
    WriteBinaryContent(dir);
    const BinaryRun r =
        RunBinary(dir, {"--headless", "--seconds", "0.5", "--content", (dir.path() / "content").string()});
    EXPECT_EQ(r.code, 0) << r.err;
    // Half a second at 60 frames per second is 30 frames. The autoplay's summary goes to the
    // standard output, unlike the driver's lines of a scripted run.
    EXPECT_NE(r.out.find("autoplay: ended in scene Splash after 30 frames"), std::string::npos) << r.out;
}

// Without --seconds the autoplay plays the walkthroughs: the way in, then level 1, 2, ... for as
// long as they follow one another; a walkthrough that does not hold ends it with its line and 1.
TEST(ScriptBinary, HeadlessAutoplayPlaysTheWalkthroughsInOrder) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;  // under content/walkthroughs
        int code;
        std::vector<std::string> out;     // lines the run prints, in order
        std::vector<std::string> absent;  // lines it must not print
    };
    // In the first case level03 expects a text that is not there, so playing it would turn the
    // code into 1 as well as print its name. The way in counts as passed with 2 commands and 2
    // frames. In the last case a level exists but autoplay.script does not, which ends with 2
    // because there is nothing to start from.
    const std::vector<Case> cases = {
        {"levels follow one another from 1; level 3 without a level 2 is never played",
         {{"autoplay.script", "expect scene Splash\nframes 2\n"},
          {"level01.script", "frames 1\nexpect text Title \"Duskhouse\"\n"},
          {"level03.script", "expect text Title \"never\"\n"}},
         0,
         {"autoplay.script: passed, 2 commands, 2 frames", "level01.script: passed",
          "autoplay: level 1 played through", "autoplay: played 1 level(s), ended in scene Splash"},
         {"level03"}},
        {"a walkthrough that does not hold stops the tour at its line",
         {{"autoplay.script", "frames 1\n"}, {"level01.script", "frames 1\nexpect text Title \"Other\"\n"}},
         1,
         {"level01.script:2: expected"},
         {"played through"}},
        {"no way in: nothing to play", {{"level01.script", "frames 1\n"}}, 2, {"autoplay: no walkthroughs in"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory for each case, so walkthroughs written for one case are not found by the
        // next.
        TempDir dir;
        WriteBinaryContent(dir);
        for (const auto& [file, text] : c.files) dir.Write("content/walkthroughs/" + file, text);
        const BinaryRun r = RunBinary(dir, {"--headless", "--content", (dir.path() / "content").string()});
        EXPECT_EQ(r.code, c.code) << r.out << r.err;
        std::size_t at = 0;
        for (const std::string& line : c.out) {
            const std::size_t hit = r.out.find(line, at);
            EXPECT_NE(hit, std::string::npos) << "missing, in order: " << line << "\n" << r.out;
            // The next search starts behind this hit, which is what enforces the order. After a
            // miss the position stays where it was, so the remaining lines are still checked and
            // reported.
            if (hit != std::string::npos) at = hit + line.size();
        }
        for (const std::string& line : c.absent)
            EXPECT_EQ(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    }
}

}  // namespace
}  // namespace dh
