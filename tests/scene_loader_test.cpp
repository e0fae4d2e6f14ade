// Scene files: what a good file builds, and that a bad one is refused with file, pointer and reason
// before any hook runs.

#include "engine/scene_loader.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixture.h"
#include "platform/reflect.h"

namespace dh {

// Logs its Awake, so a test can tell whether anything of a scene ran.
class SceneProbe : public Component {
public:
    // One member for each kind of value the loader has to convert: number, text, object reference,
    // component reference and array of references. The negative values that OnValidate refuses are
    // how the tests provoke a fault in a file that is otherwise well formed.
    int32_t count = 0;
    std::string label;
    Ref<GameObject> other;
    Ref<SceneProbe> peer;
    Array<Ref<GameObject>> targets;

    void Awake() override { engine().log().Write("Awake " + gameObject().Path()); }
    // Problems are added to a list instead of thrown, which lets the loader go on and gather those
    // of several components. The class name in front of the message is the loader's addition.
    void OnValidate(std::vector<std::string>& problems) const override {
        if (count < 0) problems.push_back("count must not be negative");
    }
};

// Has no fields. It serves as an object's other component, for instance where a reference asks for
// a SceneProbe and the object has just this one.
class SceneMarker : public Component {};

// The strings are the keys that a scene file may use under "fields". A key that is not bound here
// is refused, as the "cont" case below shows.
DH_SELF_REGISTERED_COMPONENT(SceneProbe) {
    c.Field("count", &SceneProbe::count);
    c.Field("label", &SceneProbe::label);
    c.Field("other", &SceneProbe::other);
    c.Field("peer", &SceneProbe::peer);
    c.Field("targets", &SceneProbe::targets);
}

// The body is empty because there are no fields, but the registration is what makes the class name
// known to the loader.
DH_SELF_REGISTERED_COMPONENT(SceneMarker) {}

namespace {

namespace fs = std::filesystem;
using test::World;
using ::testing::HasSubstr;

// Looks an object up by its path in a scene that is built but not started, and gives null when a
// part of the path is missing.
GameObject* Staged(const StagedScene& s, const std::string& path) {
    GameObject* at = nullptr;
    std::size_t start = 0;
    for (;;) {
        // find gives npos at the last part, and min turns that into the length. For
        // "Canvas/pnPause" the first round ends at 6 and the second at 14, the whole size, which
        // ends the walk.
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string name = path.substr(start, end - start);
        if (!at) {
            // The first part is looked for among the roots, which have no common parent to ask;
            // later parts go through FindChild.
            for (const auto& r : s.roots)
                if (r->name() == name) at = r.get();
        } else {
            at = at->FindChild(name);
        }
        if (!at || end == path.size()) return at;
        start = end + 1;
    }
}

// The refusal message of a build, or "accepted".
template <class F>
std::string Refusal(F&& build) {
    // Only SceneError counts as a refusal. Another exception passes through and fails the test, so
    // a wrong error type is not mistaken for a good message.
    try {
        build();
    } catch (const SceneError& e) {
        return e.what();
    }
    return "accepted";
}

// It returns a reference and so cannot say "none"; it throws with the path instead, and the test
// fails with a readable reason.
SceneProbe& ProbeAt(const StagedScene& s, const std::string& path) {
    GameObject* o = Staged(s, path);
    if (!o) throw std::runtime_error("no staged object " + path);
    auto* p = o->GetComponent<SceneProbe>();
    if (!p) throw std::runtime_error("no probe on " + path);
    return *p;
}

class SceneLoader : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder carries the test's name, so tests do not see one another's files. It is
        // emptied first in case an earlier run ended before TearDown.
        dir_ = fs::path(::testing::TempDir()) /
               ("dh_scenes_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "templates");
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Write(const std::string& relative, const std::string& text) const {
        const fs::path p = dir_ / relative;
        // The stream is a temporary and closes at the end of this statement, so the text is on
        // disk before the path is handed back. Parent folders are not created: files can go into
        // the test's folder or its templates, which SetUp makes.
        std::ofstream(p) << text;
        return p.string();
    }
    StagedScene FromJson(World& w, const std::string& text) const {
        StagedScene s;
        // "S.json" is just the name used in messages; no such file is written. Shared templates
        // still come from the test's folder.
        BuildSceneFromJson(w.engine(), Json::parse(text), "S.json", (dir_ / "templates").string(), s);
        return s;
    }
    bool AnyAwake(World& w) { return w.LoggedContaining("Awake"); }

    fs::path dir_;
    World w_;
};

// One refused file. The two expectations are separate fragments, so text that the loader puts
// between place and reason does not matter.
struct BadCase {
    const char* what;
    const char* json;
    const char* where;   // file and pointer
    const char* reason;  // a fragment of the reason
};

// The pointer names the exact key or element at fault, not just its object: "targets" with a 5 as
// its second element gives ".../targets/1". For malformed JSON there is no pointer yet, so line
// and column stand in: the stray brace is the 15th character. In the recursion case T1 uses T2 and
// T2 is made from T1, so the place is T2's use, where the circle closes.
const BadCase kBadCases[] = {
    {"malformed JSON", R"({"objects": [ })", "Bad.json: line 1, column 15: ", "syntax error"},
    {"top level not an object", R"([])", "Bad.json: the top level", "must be an object"},
    {"unknown top-level key", R"({"objects": [], "objcts": []})",
     "Bad.json: /objcts: ", "unknown key \"objcts\""},
    {"unknown object key", R"({"objects": [{"name": "A", "posiiton": [0, 0, 0]}]})",
     "Bad.json: /objects/0/posiiton: ", "unknown key \"posiiton\""},
    {"object without a name", R"({"objects": [{"tag": "T"}]})", "Bad.json: /objects/0: ", "missing \"name\""},
    {"name with a slash", R"({"objects": [{"name": "A/B"}]})", "Bad.json: /objects/0/name: ", "without '/'"},
    {"unknown component class", R"({"objects": [{"name": "A", "components": [{"type": "NoSuchClass"}]}]})",
     "Bad.json: /objects/0/components/0/type: ", "unknown component class \"NoSuchClass\""},
    {"unknown field",
     R"({"objects": [{"name": "A", "components": [{"type": "SceneProbe", "fields": {"cont": 1}}]}]})",
     "Bad.json: /objects/0/components/0/fields/cont: ", "SceneProbe has no field \"cont\""},
    {"wrong value type",
     R"({"objects": [{"name": "A", "components": [{"type": "SceneProbe", "fields": {"count": "three"}}]}]})",
     "Bad.json: /objects/0/components/0/fields/count: ", "expected an integer"},
    {"wrong type inside an array",
     R"({"objects": [{"name": "A", "components": [{"type": "SceneProbe", "fields": {"targets": ["A", 5]}}]}]})",
     "Bad.json: /objects/0/components/0/fields/targets/1: ", "expected an object path or null"},
    {"bad position", R"({"objects": [{"name": "A", "position": [0, "x", 0]}]})",
     "Bad.json: /objects/0/position/1: ", "expected a number"},
    {"dangling reference",
     R"({"objects": [{"name": "Canvas", "children": [{"name": "pnPause"}],
                      "components": [{"type": "SceneProbe", "fields": {"other": "Canvas/pnPaus"}}]}]})",
     "Bad.json: /objects/0/components/0/fields/other: ", "no object at path \"Canvas/pnPaus\""},
    {"reference to a component that is not there",
     R"({"objects": [{"name": "A", "components": [{"type": "SceneProbe", "fields": {"peer": "B"}}]},
                     {"name": "B", "components": [{"type": "SceneMarker"}]}]})",
     "Bad.json: /objects/0/components/0/fields/peer: ", "object \"B\" has no SceneProbe"},
    {"duplicate siblings", R"({"objects": [{"name": "A", "children": [{"name": "C"}, {"name": "C"}]}]})",
     "Bad.json: /objects/0/children/1: ", "duplicate object path \"A/C\""},
    {"duplicate roots", R"({"objects": [{"name": "A"}, {"name": "A"}]})",
     "Bad.json: /objects/1: ", "duplicate object path \"A\""},
    {"unknown template", R"({"objects": [{"template": "Nope", "name": "A"}]})",
     "Bad.json: /objects/0/template: ", "unknown template \"Nope\""},
    {"template recursion",
     R"({"templates": {"T1": {"children": [{"template": "T2"}]}, "T2": {"template": "T1"}},
         "objects": [{"template": "T1"}]})",
     "Bad.json: /templates/T2/template: ", "template recursion: T1 -> T2 -> T1"},
    {"fault inside a template names its use",
     R"({"templates": {"T": {"components": [{"type": "SceneProbe", "fields": {"other": "./Missing"}}]}},
         "objects": [{"name": "Z"}, {"template": "T", "name": "X"}]})",
     "Bad.json: /templates/T/components/0/fields/other: ",
     "no object at path \"./Missing\" (template T used at "},
    {"override of a class the template lacks",
     R"({"templates": {"T": {}}, "objects": [{"template": "T", "fields": {"Nope.x": 1}}]})",
     "Bad.json: /objects/0/fields/Nope.x: ", "template T has no Nope component"},
    {"layer outside 0..31", R"({"objects": [{"name": "A", "layer": 32}]})",
     "Bad.json: /objects/0/layer: ", "expected a layer from 0 to 31"},
    {"OnValidate problem",
     R"({"objects": [{"name": "A", "components": [{"type": "SceneProbe", "fields": {"count": -1}}]}]})",
     "Bad.json: /objects/0/components/0: ", "SceneProbe: count must not be negative"},
};

TEST_F(SceneLoader, RefusesEachKindOfBadFileWithPointerAndReason) {
    for (const BadCase& c : kBadCases) {
        SCOPED_TRACE(c.what);
        // Every case overwrites the same file, so the expected places can all start with
        // "Bad.json".
        const std::string path = Write("Bad.json", c.json);
        StagedScene out;
        const std::string what = Refusal([&] { BuildSceneFromFile(w_.engine(), path, out); });
        EXPECT_THAT(what, HasSubstr(c.where));
        EXPECT_THAT(what, HasSubstr(c.reason));
        // A refused build must hand over nothing, not even the roots that were fine before the
        // fault.
        EXPECT_TRUE(out.roots.empty());
    }
    // Asked once after the loop, since the log of this world collects whatever any of the builds
    // might have run.
    EXPECT_FALSE(AnyAwake(w_));
}

TEST_F(SceneLoader, BuildsNestedObjectsInFileOrderWithNothingRun) {
    const StagedScene s = FromJson(w_, R"({"objects": [
        {"name": "Canvas", "tag": "UI", "layer": 5, "children": [
            {"name": "pnPause", "active": false, "position": [1, 2, 3], "rotation": [10, 90, 0],
             "children": [{"name": "btn_resume"}]},
            {"name": "pnGamePlay"}]},
        {"name": "World", "components": [
            {"type": "SceneProbe", "enabled": false, "fields": {"count": 4, "label": "w"}},
            {"type": "SceneMarker"}]}]})");

    ASSERT_EQ(s.roots.size(), 2u);
    EXPECT_EQ(s.roots[0]->name(), "Canvas");
    EXPECT_EQ(s.roots[1]->name(), "World");
    const GameObject& canvas = *s.roots[0];
    EXPECT_EQ(canvas.tag(), "UI");
    EXPECT_EQ(canvas.layer(), 5);
    ASSERT_EQ(canvas.childCount(), 2);
    EXPECT_EQ(canvas.child(0).name(), "pnPause");
    EXPECT_EQ(canvas.child(1).name(), "pnGamePlay");
    const GameObject& pause = canvas.child(0);
    // Being inactive belongs to pnPause itself; its sibling, which says nothing, is active by
    // default.
    EXPECT_FALSE(pause.activeSelf());
    EXPECT_TRUE(canvas.child(1).activeSelf());
    EXPECT_EQ(pause.tag(), "Untagged");
    EXPECT_EQ(pause.transform().localPosition(), Vec3(1, 2, 3));
    const Quat want = QuatFromEulerDegrees({10, 90, 0});
    // A rotation can be written as q or as -q, so the components are not compared. The absolute
    // dot product of two unit quaternions is 1 for the same rotation under either sign.
    EXPECT_NEAR(std::abs(glm::dot(pause.transform().localRotation(), want)), 1.0f, 1e-6f);
    EXPECT_EQ(Staged(s, "Canvas/pnPause/btn_resume")->Path(), "Canvas/pnPause/btn_resume");

    const SceneProbe& p = ProbeAt(s, "World");
    EXPECT_EQ(p.count, 4);
    EXPECT_EQ(p.label, "w");
    // "enabled" stands beside "type" and not under "fields": it belongs to every component, not to
    // the bound members of this class.
    EXPECT_FALSE(p.enabled());
    EXPECT_NE(s.roots[1]->GetComponent<SceneMarker>(), nullptr);
    // World is not marked inactive in the file. It counts as inactive in the hierarchy because the
    // staged scene has not been started, which is also why no Awake has run.
    EXPECT_FALSE(s.roots[1]->activeInHierarchy());
    EXPECT_FALSE(AnyAwake(w_));
}

TEST_F(SceneLoader, SharedTemplateUsedTwiceKeepsItsReferencesToItsOwnCopy) {
    // Paths beginning with "./" or "../" start from the object that holds the component. "./Hinge"
    // can therefore mean a different object in each use, and "../Switch" needs a Switch beside the
    // door.
    Write("templates/Door.json", R"({"name": "Door", "tag": "Door", "children": [{"name": "Hinge"}],
        "components": [{"type": "SceneProbe",
                        "fields": {"count": 1, "label": "door", "other": "./Hinge", "peer": "../Switch"}}]})");
    // An override key is the class, a dot and the field. DoorB replaces three of the template's
    // four values and adds a child of its own.
    const std::string path = Write("Level.json", R"({"objects": [
        {"name": "Switch", "components": [{"type": "SceneProbe"}]},
        {"template": "Door", "name": "DoorA"},
        {"name": "Cellar", "children": [
            {"template": "Door", "name": "DoorB", "position": [5, 0, 0],
             "fields": {"SceneProbe.count": 5, "SceneProbe.other": ".", "SceneProbe.peer": "Switch"},
             "children": [{"name": "Sign"}]}]}]})");
    StagedScene s;
    // No template folder is passed here: Door is found in the "templates" folder next to the scene
    // file.
    BuildSceneFromFile(w_.engine(), path, s);

    ASSERT_EQ(s.roots.size(), 3u);
    const SceneProbe& a = ProbeAt(s, "DoorA");
    const SceneProbe& b = ProbeAt(s, "Cellar/DoorB");
    const SceneProbe& sw = ProbeAt(s, "Switch");
    GameObject* doorB = Staged(s, "Cellar/DoorB");
    // Each use has its own copy: DoorA's reference leads to the Hinge under DoorA, not to the one
    // under DoorB.
    EXPECT_EQ(a.other.TryGet(), Staged(s, "DoorA/Hinge"));
    EXPECT_EQ(b.other.TryGet(), doorB);  // overridden with the use's own object
    // DoorA is a root, so "../Switch" finds the root named Switch.
    EXPECT_EQ(a.peer.TryGet(), &sw);
    // The template's "../Switch" leads nowhere from inside Cellar: the override replaces it.
    EXPECT_EQ(b.peer.TryGet(), &sw);
    EXPECT_EQ(a.count, 1);
    EXPECT_EQ(b.count, 5);
    EXPECT_EQ(b.label, "door");  // what is not overridden comes from the template
    EXPECT_EQ(doorB->tag(), "Door");
    EXPECT_EQ(doorB->transform().localPosition(), Vec3(5, 0, 0));
    ASSERT_EQ(doorB->childCount(), 2);
    // Children added by the use come after those of the template.
    EXPECT_EQ(doorB->child(0).name(), "Hinge");
    EXPECT_EQ(doorB->child(1).name(), "Sign");
    // DoorA still has one child, so the Sign given to DoorB did not get into the shared template.
    EXPECT_EQ(Staged(s, "DoorA")->childCount(), 1);
}

TEST_F(SceneLoader, ResolvesForwardReferencesComponentsAndArrays) {
    // A refers to C, D and Lamp, which come later in the file. That works only if references are
    // resolved after the objects are built, so the two steps must not be merged.
    const StagedScene s =
        FromJson(w_, R"({"templates": {"Lamp": {"children": [{"name": "Bulb"}]}}, "objects": [
        {"name": "A", "components": [{"type": "SceneProbe", "fields": {
            "other": "C/D", "peer": "C",
            "targets": ["C", ".", null, "../B", "C/D/../../A", "Lamp/Bulb"]}}]},
        {"name": "B"},
        {"name": "C", "components": [{"type": "SceneProbe"}], "children": [{"name": "D"}]},
        {"template": "Lamp"}]})");

    const SceneProbe& a = ProbeAt(s, "A");
    EXPECT_EQ(a.other.TryGet(), Staged(s, "C/D"));
    EXPECT_EQ(a.peer.TryGet(), &ProbeAt(s, "C"));
    // In the order of the file: "C" is the root, "." is A itself, null stays empty, "../B" is a
    // sibling, "C/D/../../A" goes down two levels and back up to A, and "Lamp/Bulb" lies inside a
    // template's copy. The Lamp has no "name" and is called after its template.
    const std::vector<GameObject*> want{Staged(s, "C"), Staged(s, "A"), nullptr,
                                        Staged(s, "B"), Staged(s, "A"), Staged(s, "Lamp/Bulb")};
    // Must stop the test on a mismatch, because the loop below uses the index of one list for the
    // other.
    ASSERT_EQ(a.targets.size(), static_cast<int>(want.size()));
    for (int i = 0; i < a.targets.size(); ++i)
        EXPECT_EQ(a.targets.at(i).TryGet(), want[i]) << "element " << i;
    // Staged gives null for a path it cannot find, and two nulls would compare equal above. This
    // makes sure that the Bulb was really there.
    EXPECT_NE(want.back(), nullptr);
}

TEST_F(SceneLoader, FieldOverridesApplyAfterTheFileAndBeforeValidation) {
    const char* scene = R"({"objects": [
        {"name": "A", "components": [{"type": "SceneProbe", "fields": {"count": 3, "label": "a"}}]},
        {"name": "B"}]})";
    {
        // Each block has its own world, because an override stays with the engine and would reach
        // the next build.
        World w;
        // The file says 3 and the override 7, so 7 shows that the override is applied last. The
        // label, which no override names, keeps the file's value.
        w->AddFieldOverride("SceneProbe", "count", 7);
        // An override can hold an object path too, and it is resolved like one written in the
        // file.
        w->AddFieldOverride("SceneProbe", "other", "B");
        const StagedScene s = FromJson(w, scene);
        EXPECT_EQ(ProbeAt(s, "A").count, 7);
        EXPECT_EQ(ProbeAt(s, "A").label, "a");
        EXPECT_EQ(ProbeAt(s, "A").other.TryGet(), Staged(s, "B"));
    }
    {
        World w;
        // The file's own count of 3 is valid. The refusal therefore shows that validation looks at
        // the value after the override.
        w->AddFieldOverride("SceneProbe", "count", -2);
        EXPECT_THAT(Refusal([&] { FromJson(w, scene); }),
                    HasSubstr("S.json: /objects/0/components/0: SceneProbe: count must not be negative"));
    }
    {
        World w;
        // A field that the class does not have is found when a component of that class is built,
        // so the message carries that component's place.
        w->AddFieldOverride("SceneProbe", "nope", 1);
        EXPECT_THAT(Refusal([&] { FromJson(w, scene); }),
                    HasSubstr("S.json: /objects/0/components/0: field override for SceneProbe"));
    }
}

TEST_F(SceneLoader, RegisteredSceneRefusedRunsNoHookAndAFixedFileLoadsNextTime) {
    const char* bad = R"({"objects": [
        {"name": "First", "components": [{"type": "SceneProbe"}]},
        {"name": "Second", "components": [{"type": "SceneProbe", "fields": {"other": "Thrid"}}]},
        {"name": "Third"}]})";
    // The first object is sound and the fault is in the second, so a loader that started objects
    // as it went would already have run First's Awake.
    const std::string path = Write("Level.json", bad);
    Write("Menu.json", R"({"objects": []})");
    RegisterContentScenes(w_.engine(), dir_.string());
    EXPECT_TRUE(w_->HasScene("Level"));
    EXPECT_TRUE(w_->HasScene("Menu"));
    // Scenes are called after their files, without the extension. The templates folder lies beside
    // them but is no scene.
    EXPECT_FALSE(w_->HasScene("templates"));

    w_->StartWith("Level");
    EXPECT_FALSE(AnyAwake(w_));
    EXPECT_NE(w_->activeScene(), "Level");
    EXPECT_TRUE(w_.Logged("error: scene Level was not loaded: " + path +
                          ": /objects/1/components/0/fields/other: no object at path \"Thrid\""));

    std::string fixed = bad;
    // Five letters replace five, so the file keeps its size. A reload that went by size alone
    // would still see the refused version.
    fixed.replace(fixed.find("Thrid"), 5, "Third");
    Write("Level.json", fixed);
    w_->LoadScene("Level");
    // LoadScene only asks for the scene; the change takes place when a frame runs.
    w_.Frames(1);
    EXPECT_EQ(w_->activeScene(), "Level");
    const auto& log = w_.log();
    const auto first = std::find(log.begin(), log.end(), "Awake First");
    const auto second = std::find(log.begin(), log.end(), "Awake Second");
    ASSERT_NE(first, log.end());
    ASSERT_NE(second, log.end());
    // Iterators into the same log: Awake runs in the order in which the objects stand in the file.
    EXPECT_LT(first, second);
}

// `depth` objects inside one another, the innermost first written as `innermost`.
std::string Nested(int depth, const std::string& innermost = R"({"name": "o"})") {
    // The innermost text counts as one level, so the loop wraps it depth - 1 times: Nested(3) is
    // an object in an object in an object.
    std::string text = innermost;
    for (int i = 1; i < depth; ++i) text = R"({"name": "o", "children": [)" + text + "]}";
    return text;
}

TEST_F(SceneLoader, NestingIsAllowedUpToTheLimitAndRefusedPastItWithThePlace) {
    World w;
    // Exactly at the limit, which still has to load; one level more is tried below.
    const StagedScene deepest = FromJson(w, R"({"objects": [)" + Nested(kMaxSceneNesting) + "]}");
    const GameObject* o = deepest.roots.at(0).get();
    int depth = 1;
    // Starts from 1 for the root and follows the single child down, so it counts objects and not
    // steps.
    for (; o->childCount() > 0; o = &o->child(0)) ++depth;
    EXPECT_EQ(depth, kMaxSceneNesting);

    std::string pointer = "/objects/0";
    // The outermost object is level 1 and adds no "/children/0", so the first one past the limit,
    // at level 257, has 256 of them.
    for (int i = 1; i < kMaxSceneNesting + 1; ++i) pointer += "/children/0";
    const std::string past = R"({"objects": [)" + Nested(kMaxSceneNesting + 1) + "]}";
    EXPECT_EQ(Refusal([&] { FromJson(w, past); }),
              "S.json: " + pointer + ": objects nest deeper than 256 levels (children and template uses)");
    // Far past the limit: refused the same way, no stack overflow.
    EXPECT_THAT(Refusal([&] { FromJson(w, R"({"objects": [)" + Nested(50000) + "]}"); }),
                HasSubstr("objects nest deeper than 256 levels"));

    // Templates that use one another count as well, and the message names the use.
    Json templates = Json::object();
    const auto name = [](int i) {
        std::string n = "T";
        return n.append(std::to_string(i));
    };
    // T0 uses T1, T1 uses T2, and so on up to T300: 301 different templates with no circle, so the
    // depth limit has to stop it and not the recursion check.
    for (int i = 0; i < 300; ++i) templates[name(i)] = {{"template", name(i + 1)}};
    // The last one is empty and ends the chain; without it T299 would name an unknown template.
    templates["T300"] = Json::object();
    // Braced pairs of key and value become an object, so the list of objects is made an array
    // explicitly.
    const Json chain = {{"templates", templates}, {"objects", Json::array({{{"template", "T0"}, {"name", "x"}}})}};
    EXPECT_THAT(Refusal([&] { FromJson(w, chain.dump()); }),
                ::testing::AllOf(HasSubstr("objects nest deeper than 256 levels"), HasSubstr("template T0 used at")));
    EXPECT_FALSE(AnyAwake(w));
}

TEST_F(SceneLoader, RegisteredSceneSeesAChangedSharedTemplateAtTheNextLoad) {
    Write("Level.json", R"({"objects": [{"template": "Crate"}]})");
    Write("templates/Crate.json", R"({"name": "Crate"})");
    RegisterContentScenes(w_.engine(), dir_.string());
    w_->StartWith("Level");
    ASSERT_NE(w_->FindPath("Crate"), nullptr);

    // Only the template changes; the scene file that uses it stays untouched. The next load has to
    // notice that, although Level.json itself gives no sign of it.
    Write("templates/Crate.json", R"({"name": "Barrel"})");
    w_->LoadScene("Level");
    w_.Frames(1);
    EXPECT_EQ(w_->FindPath("Crate"), nullptr);
    EXPECT_NE(w_->FindPath("Barrel"), nullptr);

    // Loading the unchanged files again builds the same objects anew.
    const uint64_t before = w_->FindPath("Barrel")->serial();
    w_->LoadScene("Level");
    w_.Frames(1);
    ASSERT_NE(w_->FindPath("Barrel"), nullptr);
    EXPECT_GT(w_->FindPath("Barrel")->serial(), before);
}

TEST_F(SceneLoader, AnOldFileRewrittenToTheSameSizeIsSeenAtTheNextLoad) {
    // Files last written an hour ago are known by size and write time; a rewrite moves the time.
    const auto age = [&](const std::string& relative) {
        // Moves the write time back, since a file written a moment ago would not be taken as old.
        // It has to follow each Write, which sets the time to now again.
        fs::last_write_time(dir_ / relative, fs::file_time_type::clock::now() - std::chrono::hours(1));
    };
    Write("Level.json", R"({"objects": [{"template": "Crate"}]})");
    Write("templates/Crate.json", R"({"name": "Crate"})");
    age("Level.json");
    age("templates/Crate.json");
    RegisterContentScenes(w_.engine(), dir_.string());
    w_->StartWith("Level");
    ASSERT_NE(w_->FindPath("Crate"), nullptr);

    // Loads once more with nothing changed, so that the rewrite below comes after a load of files
    // already known.
    w_->LoadScene("Level");
    w_.Frames(1);
    ASSERT_NE(w_->FindPath("Crate"), nullptr);

    // "Chest" is as long as "Crate", so the size stays the same and the new write time is the one
    // sign of the change.
    Write("templates/Crate.json", R"({"name": "Chest"})");
    w_->LoadScene("Level");
    w_.Frames(1);
    EXPECT_EQ(w_->FindPath("Crate"), nullptr);
    EXPECT_NE(w_->FindPath("Chest"), nullptr);

    // The same trick for the scene file itself. The template is now taken from Chest.json, and the
    // object it builds is called Box: the file name selects the template, while "name" inside
    // names the object.
    Write("Level.json", R"({"objects": [{"template": "Chest"}]})");
    Write("templates/Chest.json", R"({"name": "Box"})");
    // An hour before a later moment than the first time, so the stamp is old and still differs
    // from the one seen before.
    age("Level.json");
    w_->LoadScene("Level");
    w_.Frames(1);
    EXPECT_NE(w_->FindPath("Box"), nullptr);
}

TEST_F(SceneLoader, ContentCheckListsEveryProblemAndRunsNothing) {
    Write("Good.json", R"({"objects": [{"template": "Door"}]})");
    Write("templates/Door.json", R"({"components": [{"type": "SceneProbe", "fields": {"count": 1}}]})");
    // No scene uses this template, so it is found only because the check reads the templates on
    // their own as well.
    Write("templates/Broken.json", R"({"name": "X", "colour": "red"})");
    Write("Bad.json", R"({"objects": [{"name": "A", "components": [{"type": "NoSuchClass"}]}]})");
    const std::string twice = Write("Twice.json", R"({"objects": [
        {"name": "A", "components": [{"type": "SceneProbe", "fields": {"count": -1}}]},
        {"name": "B", "components": [{"type": "SceneProbe", "fields": {"count": -1}}]}]})");

    const std::vector<std::string> problems = CheckContentScenes(w_.engine(), dir_.string());
    // One from Bad, two from Twice and one from Broken; Good and its Door add none. It must stop
    // here on another count, since the entries are read by index below.
    ASSERT_EQ(problems.size(), 4u) << ::testing::PrintToString(problems);
    // Scenes come first, in the order of their names, and templates after them, which keeps the
    // list the same from run to run.
    EXPECT_THAT(problems[0], HasSubstr("Bad.json: /objects/0/components/0/type: unknown component class"));
    EXPECT_THAT(problems[1],
                HasSubstr("Twice.json: /objects/0/components/0: SceneProbe: count must not be negative"));
    EXPECT_THAT(problems[2],
                HasSubstr("Twice.json: /objects/1/components/0: SceneProbe: count must not be negative"));
    EXPECT_THAT(problems[3], HasSubstr("Broken.json: /colour: unknown key \"colour\""));
    EXPECT_FALSE(AnyAwake(w_));

    // A single build says the first problem and how many more there are.
    StagedScene s;
    // An exception carries one message, so the build reports the first of the two faults in
    // Twice.json and counts the other.
    EXPECT_THAT(Refusal([&] { BuildSceneFromFile(w_.engine(), twice, s); }),
                HasSubstr("/objects/0/components/0: SceneProbe: count must not be negative (and 1 more)"));

    // A missing folder is reported as one more problem in the list and does not pass as a folder
    // without faults.
    EXPECT_THAT(CheckContentScenes(w_.engine(), (dir_ / "missing").string()),
                ::testing::ElementsAre(HasSubstr("no such folder")));
}

}  // namespace
}  // namespace dh
