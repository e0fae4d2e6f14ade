// The content checker of the gameplay scene, on the shipped "GamePlay" (or a designer's copy under
// $DUSKHOUSE_CONTENT) and on the reference scene of tests/data/content with broken variants of it.
//
// A broken fixture (tests/data/content/broken/*.json) is a few edits of the reference scene, the
// pass that must catch them and the problem lines it must report:
//   { "about": "...", "pass": "static" | "numbers" | "navigation" | "look",
//     "edits": [ { "object": PATH, "component": CLASS, "field": NAME, "value": V },
//                { "object": PATH, "set": { "position": [...], "active": false, ... } },
//                { "add": PATH, "child": { an object } },
//                { "remove": PATH } ],
//     "expect": [ "a part of a problem line", ... ] }
// PATH names objects from the scene's top level ("Levels/Level2/RevivePanel/btnRevive"); a
// field of a template's component is written into the use's "fields".

#include "gameplay_content.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/scene_loader.h"

namespace dh::content {
namespace {

// The macro is joined to the path at compile time, so the fixtures and the templates below stay
// put even when $DUSKHOUSE_CONTENT moves ContentDir() to another folder.
const std::string kTestContent = DH_CONTENT_DIR "/../tests/data/content";
const std::string kTemplates = DH_CONTENT_DIR "/scenes/templates";

// Puts the count first, so a failure that expected exactly one problem still reads clearly when
// the list is empty: "0 problem(s):" and nothing below it.
std::string Listing(const std::vector<std::string>& problems) {
    std::string out = std::to_string(problems.size()) + " problem(s):\n";
    for (const auto& p : problems) out += "  " + p + "\n";
    return out;
}

std::string ShippedScene() {
    return ContentDir() + "/scenes/GamePlay.json";
}

// ---- the shipped scene --------------------------------------------------------------------------

TEST(ShippedGameplay, EveryShapeSaysWhatItIsMadeOfAndTheVillainIsAFigure) {
    const GameplayScene scene(ShippedScene());
    const auto problems = LookProblems(scene);
    EXPECT_TRUE(problems.empty()) << ShippedScene() << ": " << Listing(problems);
}

TEST(ShippedGameplay, StaticPassFindsNothingWrong) {
    const GameplayScene scene(ShippedScene());
    const auto problems = StaticProblems(scene);
    EXPECT_TRUE(problems.empty()) << ShippedScene() << ": " << Listing(problems);
}

TEST(ShippedGameplay, CutScenesAndOpeningsAreLongAndFarEnough) {
    const GameplayScene scene(ShippedScene());
    const auto problems = NumberProblems(scene);
    EXPECT_TRUE(problems.empty()) << ShippedScene() << ": " << Listing(problems);
}

TEST(ShippedGameplay, NoWayPastABarrierOrShutDoor) {
    // Not const like the scenes of the tests above, because the navigation pass moves door leaves
    // while it checks.
    GameplayScene scene(ShippedScene());
    const auto problems = NavigationProblems(scene);
    EXPECT_TRUE(problems.empty()) << ShippedScene() << ": " << Listing(problems);
}

// ---- the checker itself -------------------------------------------------------------------------

Json LoadReference() {
    return ReadJsonFile(kTestContent + "/reference.json");
}

// An object's own name wins over its template's, so a template use without a name is addressed in
// a PATH by the template it uses. An object with neither yields an empty string.
std::string NameOf(const Json& o) {
    if (o.contains("name")) return o["name"].get<std::string>();
    return o.value("template", std::string());
}

// The list holding the object at `path` and its index there.
std::pair<Json*, std::size_t> Locate(Json& scene, const std::string& path) {
    Json* list = &scene["objects"];
    std::size_t start = 0;
    // Each round resolves one name and goes down one level. For "Canvas/ExitPanel" the first round
    // finds Canvas among the top-level objects and moves to its children; the second finds no
    // further slash and returns that child list with the index of ExitPanel.
    while (true) {
        const std::size_t slash = path.find('/', start);
        const std::string name =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // Siblings may share a name; the first in list order is taken, so a later twin can't be
        // reached by path.
        std::size_t i = 0;
        while (i < list->size() && NameOf((*list)[i]) != name) ++i;
        // Throwing makes a fixture whose path no longer matches the scene fail loudly, instead of
        // running its pass on a scene that was never edited.
        if (i == list->size()) throw std::runtime_error("fixture: no object at " + path);
        if (slash == std::string::npos) return {list, i};
        list = &(*list)[i]["children"];
        start = slash + 1;
    }
}

// The reference points into `scene` itself, so writes through it change the scene. Don't keep it
// across an edit that adds to or erases from a list on its path.
Json& ObjectAt(Json& scene, const std::string& path) {
    auto [list, i] = Locate(scene, path);
    return (*list)[i];
}

// The kind of edit is told by which key is present, tested in the order remove, add, set; an edit
// with none of these is taken as a component field and must have "object", "component", "field"
// and "value".
void Apply(Json& scene, const Json& edit) {
    if (edit.contains("remove")) {
        auto [list, i] = Locate(scene, edit["remove"].get<std::string>());
        // The object goes with its whole subtree, which is why the list and index are needed here
        // and not just the object.
        list->erase(i);
    } else if (edit.contains("add")) {
        ObjectAt(scene, edit["add"].get<std::string>())["children"].push_back(edit["child"]);
    } else if (edit.contains("set")) {
        Json& o = ObjectAt(scene, edit["object"].get<std::string>());
        // Each key is replaced whole, not merged: a "position" given here must list all its
        // coordinates.
        for (const auto& [key, value] : edit["set"].items()) o[key] = value;
    } else {
        Json& o = ObjectAt(scene, edit["object"].get<std::string>());
        const std::string cls = edit["component"].get<std::string>();
        const std::string field = edit["field"].get<std::string>();
        // Components written on the object itself come first, and only the first one of the class
        // is changed. The template route below is reached when none matches.
        if (o.contains("components"))
            for (auto& comp : o["components"])
                if (comp["type"] == cls) {
                    comp["fields"][field] = edit["value"];
                    return;
                }
        if (!o.contains("template")) throw std::runtime_error("fixture: no " + cls + " on " + NameOf(o));
        // The class and field are joined into one key, so "Shape" and "material" become
        // "Shape.material". Whether the template has such a component isn't checked here.
        o["fields"][cls + "." + field] = edit["value"];
    }
}

// Takes a mutable scene for the navigation pass's sake. An unknown name throws, since returning an
// empty list would look like a pass that found nothing.
std::vector<std::string> RunPass(const std::string& pass, GameplayScene& scene) {
    if (pass == "static") return StaticProblems(scene);
    if (pass == "numbers") return NumberProblems(scene);
    if (pass == "navigation") return NavigationProblems(scene);
    if (pass == "look") return LookProblems(scene);
    throw std::runtime_error("fixture: unknown pass \"" + pass + "\"");
}

TEST(ShippedMenus, PanelsThatPlaceAdsCarryTheirHandlers) {
    for (const char* name : {"MainMenu", "LevelSelection"}) {
        const std::string file = ContentDir() + "/scenes/" + name + ".json";
        const GameplayScene scene(file);
        const auto problems = MenuPanelProblems(scene);
        EXPECT_TRUE(problems.empty()) << file << ": " << Listing(problems);
    }
    // Without its handler the exit panel is refused.
    Json menu = ReadJsonFile(ContentDir() + "/scenes/MainMenu.json");
    Json& exit = ObjectAt(menu, "Canvas/ExitPanel");
    auto& comps = exit["components"];
    // `comps` refers into `menu`, so this erasure changes the document that the scene below is
    // built from.
    comps.erase(std::remove_if(comps.begin(), comps.end(),
                               [](const Json& c) { return c["type"] == "ExitPanelUIHandler"; }),
                comps.end());
    const GameplayScene broken(menu, "MainMenu.json", kTemplates);
    const auto problems = MenuPanelProblems(broken);
    // ASSERT rather than EXPECT: the next check reads problems[0], which must exist.
    ASSERT_EQ(problems.size(), 1u) << Listing(problems);
    EXPECT_NE(problems[0].find("Canvas/ExitPanel) carries no ExitPanelUIHandler"), std::string::npos)
        << problems[0];
}

TEST(GameplayChecker, FindsNothingWrongInTheReferenceScene) {
    GameplayScene scene(LoadReference(), "reference.json", kTemplates);
    for (const char* pass : {"static", "numbers", "navigation"}) {
        const auto problems = RunPass(pass, scene);
        EXPECT_TRUE(problems.empty()) << pass << ": " << Listing(problems);
    }
    // The navigation pass puts every door back where it found it.
    EXPECT_TRUE(NavigationProblems(scene).empty());
}

TEST(GameplayChecker, LookPassReportsAShapeWithoutMaterialAndAVillainWithoutHisFigure) {
    Json scene = ReadJsonFile(ShippedScene());
    for (const char* edit : {
             R"({"object": "Levels/Level1/HouseSouth", "component": "Shape", "field": "material", "value": ""})",
             R"({"remove": "Levels/Level4/Villain/Body/Figure"})",
             R"({"add": "Levels/Level4/Villain/Body", "child": {"name": "OldHead", "components": [
                 {"type": "Shape", "fields": {"kind": "Sphere", "material": "skin"}}]}})"})
        Apply(scene, Json::parse(edit));
    // Built only after all three edits, so a single run of the pass has to report them together.
    GameplayScene built(scene, "edited GamePlay", kTemplates);
    const auto problems = LookProblems(built);
    for (const char* want : {"level 1: the shape of Levels/Level1/HouseSouth names no material",
                             "level 4: the villain Levels/Level4/Villain has no Villain figure",
                             "still shows a plain sphere at Levels/Level4/Villain/Body/OldHead"}) {
        const bool found = std::any_of(problems.begin(), problems.end(),
                                       [&](const std::string& p) { return p.find(want) != std::string::npos; });
        EXPECT_TRUE(found) << want << "; " << Listing(problems);
    }
    // The exact count shows that the edits cause no further reports, such as one about the added
    // sphere's material. It also relies on the unedited scene having no look problems of its own.
    EXPECT_EQ(problems.size(), 3u) << Listing(problems);
}

TEST(GameplayChecker, ReportsTheFaultOfEveryBrokenFixture) {
    std::vector<std::filesystem::path> fixtures;
    for (const auto& e : std::filesystem::directory_iterator(kTestContent + "/broken"))
        if (e.path().extension() == ".json") fixtures.push_back(e.path());
    // Directory iteration has no specified order; sorting keeps the order of the fixtures the same
    // from run to run.
    std::sort(fixtures.begin(), fixtures.end());
    // Without this, a folder holding no fixtures would let the test pass having checked nothing.
    ASSERT_FALSE(fixtures.empty());
    for (const auto& file : fixtures) {
        SCOPED_TRACE(file.filename().string());
        const Json fixture = ReadJsonFile(file.string());
        // Loaded afresh for each fixture, so one fixture's edits never reach the next. Within a
        // fixture the edits apply in order, and a later path sees what the earlier ones changed.
        Json scene = LoadReference();
        for (const auto& edit : fixture["edits"]) Apply(scene, edit);
        GameplayScene built(scene, file.filename().string(), kTemplates);
        const auto problems = RunPass(fixture["pass"].get<std::string>(), built);
        // An empty "expect" would skip the loop below and pass unnoticed.
        ASSERT_FALSE(fixture["expect"].empty());
        for (const auto& want : fixture["expect"]) {
            const std::string part = want.get<std::string>();
            // A matching part of any line is enough, and extra problems are tolerated, because one
            // edit may upset several checks of the same pass.
            const bool found = std::any_of(problems.begin(), problems.end(), [&](const std::string& p) {
                return p.find(part) != std::string::npos;
            });
            EXPECT_TRUE(found) << "expected a problem containing \"" << part << "\"; " << Listing(problems);
        }
    }
}

}  // namespace
}  // namespace dh::content
