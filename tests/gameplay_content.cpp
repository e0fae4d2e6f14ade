// The gameplay scene's content checker (gameplay_content.h).

#include "gameplay_content.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <string_view>
#include <tuple>
#include <utility>

#include "antagonists/BearController.h"
#include "antagonists/ClownsChangeSpawns.h"
#include "antagonists/ClownsChangeSpawns1.h"
#include "antagonists/ClownsChangeSpawns2.h"
#include "antagonists/ClownsChangeSpawns3.h"
#include "antagonists/MoveTowards.h"
#include "engine/navigation_scene.h"
#include "engine/scene_loader.h"
#include "frontend/CarSelection.h"
#include "interaction/CheckPlayerInVan.h"
#include "interaction/InteractionObjects.h"
#include "interaction/triggerEnterning.h"
#include "levelflow/Dialouges.h"
#include "levelflow/GameManager.h"
#include "levelflow/LevelManager.h"
#include "levelflow/MissionUI.h"
#include "levelflow/Timers.h"
#include "levelflow/levelComp.h"
#include "platform/animator.h"
#include "platform/navigation.h"
#include "platform/particles.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace dh::content {

// The environment variable wins when it is set and not empty; an empty value counts as unset and
// falls back to the folder fixed at build time by DH_CONTENT_DIR.
std::string ContentDir() {
    if (const char* env = std::getenv("DUSKHOUSE_CONTENT"); env && *env) return env;
    return DH_CONTENT_DIR;
}

// ---- the scene ----------------------------------------------------------------------------------

namespace {

// Visits the object itself and then its children, depth first, whether or not they are switched
// on. Index relies on that order when it keeps the first rig it meets, and the tag checks rely on
// switched-off objects being visited too.
void Walk(const GameObject& o, const std::function<void(const GameObject&)>& f) {
    f(o);
    for (const auto& c : o.children()) Walk(*c, f);
}

// Level roots are expected to start off, so a search that skipped switched-off objects would find
// next to nothing in them; the true argument asks for those as well.
template <class T>
std::vector<T*> Below(const GameObject& o) {
    return o.GetComponentsInChildren<T>(true);
}

// Searches the roots in scene order and appends what each holds, so the front of the result comes
// from the earliest root that has one. Index takes that front as the instance to check, and
// CheckSingletons uses the size to report extras.
template <class T>
std::vector<T*> Everywhere(const GameplayScene& s) {
    std::vector<T*> out;
    for (const auto& r : s.roots()) {
        auto found = Below<T>(*r);
        out.insert(out.end(), found.begin(), found.end());
    }
    return out;
}

}  // namespace

// Index has to come after the build, since it searches the staged objects and keeps plain pointers
// to them. Those pointers are good as long as the staged objects live.
GameplayScene::GameplayScene(const std::string& file) {
    BuildSceneFromFile(engine_, file, staged_);
    Index();
}

GameplayScene::GameplayScene(const Json& scene, const std::string& label, const std::string& templatesDir) {
    BuildSceneFromJson(engine_, scene, label, templatesDir, staged_);
    Index();
}

// Looks up once what the checks keep asking for. When a class is there several times the first one
// is kept without complaint; CheckSingletons does the counting. When it is missing the pointer is
// left alone, and the checks test for null before using it.
void GameplayScene::Index() {
    if (auto all = Everywhere<GameManager>(*this); !all.empty()) gm_ = all.front();
    if (auto all = Everywhere<LevelManager>(*this); !all.empty()) lm_ = all.front();
    if (auto all = Everywhere<InteractionObjects>(*this); !all.empty()) io_ = all.front();
    if (auto all = Everywhere<MissionUI>(*this); !all.empty()) missions_ = all.front();
    for (const auto& r : roots())
        Walk(*r, [&](const GameObject& o) {
            // The first match in walk order stays the rig, and later objects with the same tag are
            // ignored. The cast is needed because Walk hands out const references, while callers
            // want an object they can compare and search as non-const.
            if (!rig_ && o.CompareTag("Player")) rig_ = const_cast<GameObject*>(&o);
        });
    // Without a LevelManager the map of roots stays empty, so LevelOf gives 0 for every object and
    // no object counts as part of a level.
    if (!lm_) return;
    const auto& levels = lm_->Levels.items();
    // Levels count from 1 and the array from 0, so Levels[0] becomes roots_[1]. Both limits
    // matter: a short array must not be read past its end, and a long one must not write past
    // kLevels.
    for (int l = 1; l <= kLevels && l <= static_cast<int>(levels.size()); ++l) {
        roots_[l] = levels[static_cast<std::size_t>(l - 1)].TryGet();
        // An object listed twice stays in roots_ for both levels but maps back to the first.
        // Listed for levels 3 and 7, root(7) still returns it while LevelOf says 3;
        // CheckLevelArrays uses roots_ to report the repeat.
        if (roots_[l] && !levelOfRoot_.count(roots_[l])) levelOfRoot_[roots_[l]] = l;
    }
}

GameObject* GameplayScene::root(int level) const {
    return level >= 1 && level <= kLevels ? roots_[level] : nullptr;
}

// Gives 0 for null and for an object under no level root, which the checks read as shared. The
// climb goes on to the top and overwrites what it found: an object in root 4 that itself lies in
// root 2 gives 4 first and then 2, and 2 is returned.
int GameplayScene::LevelOf(const GameObject* o) const {
    // The outermost root counts, so that a root wrongly nested in another still reads as its own.
    int level = 0;
    for (; o; o = o->parent())
        if (auto it = levelOfRoot_.find(o); it != levelOfRoot_.end()) level = it->second;
    return level;
}

// ---- reporting ----------------------------------------------------------------------------------

namespace {

// One decimal is for reading only; the comparisons use the full values. A length of 27.48 prints
// as 27.5, so a message may show two equal numbers although the test behind it was right to fail.
std::string Num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

std::string Point(const Vec3& p) {
    std::string s = "(";
    return s.append(Num(p.x)).append(", ").append(Num(p.y)).append(", ").append(Num(p.z)).append(")");
}

std::string Quote(std::string_view s) {
    return std::string("\"").append(s).append("\"");
}

// Lets a message name a level root that may be missing; Placed needs this when a target lies
// outside a level without a root.
std::string PathOf(const GameObject* o) {
    return o ? o->Path() : std::string("nothing");
}

// Brings a reference to an object, or to a component on it, down to the object, so that placing,
// start state and identity can be checked in one way for both. An empty reference comes out as
// null. The branch is chosen at compile time because a GameObject isn't handled through
// gameObject().
template <class T>
GameObject* Target(const Ref<T>& r) {
    if constexpr (std::is_same_v<T, GameObject>) {
        return r.TryGet();
    } else {
        T* c = r.TryGet();
        return c ? &c->gameObject() : nullptr;
    }
}

// An object counts as being under itself. CheckFinishGates depends on that: a finish that sits on
// the gate object itself is hidden with it and passes. A null object is under nothing.
bool IsUnder(const GameObject* o, const GameObject* ancestor) {
    for (; o; o = o->parent())
        if (o == ancestor) return true;
    return false;
}

// Compares class names as text and looks at the object's own components, not at its children. A
// handler placed on a child of a panel therefore doesn't count.
bool Carries(const GameObject& o, std::string_view component) {
    for (const auto& c : o.components())
        if (c->className() == component) return true;
    return false;
}

// Gathers the problems as text lines while the checks run. A failed check adds its line and the
// checking goes on, so one run can list many problems, in the order the checks met them. It keeps
// a reference to the scene, which must outlive it.
class Checker {
public:
    explicit Checker(const GameplayScene& s) : s_(s) {}

    // Level 0 stands for the shared objects: Add(3, "x") gives "level 3: x" and Add(0, "x") gives
    // "shared: x".
    void Add(int level, const std::string& text) {
        lines_.push_back((level > 0 ? "level " + std::to_string(level) : std::string("shared")) + ": " +
                         text);
    }
    // Moves the lines out instead of copying them, so it belongs at the very end, after the last
    // check.
    std::vector<std::string> Take() { return std::move(lines_); }
    const GameplayScene& scene() const { return s_; }

    // Any leaves the start state unchecked. On and Off look at the object's own switch and not at
    // its parents', since a level's parts sit under a root that itself starts off.
    enum class State { Any, On, Off };

    // A reference the level needs: set, and inside the level's own root (outside every root for
    // level 0). Returns the target, or null when it is not set.
    GameObject* Need(int level, const std::string& what, GameObject* target, State state = State::Any) {
        if (!target) {
            Add(level, what + " is not set");
            return nullptr;
        }
        // Place and start state are tested independently, so one reference can give two lines. The
        // target is returned even when either test fails, which lets the caller go on to check its
        // parts.
        Placed(level, what, target);
        Starts(level, what, target, state);
        return target;
    }
    // A reference that must be set, wherever its target lives.
    GameObject* NeedAnywhere(int level, const std::string& what, GameObject* target,
                             State state = State::Any) {
        if (!target) {
            Add(level, what + " is not set");
            return nullptr;
        }
        // The place is left open here for targets that are allowed in more than one spot, or whose
        // place another check covers; the start state still counts.
        Starts(level, what, target, state);
        return target;
    }
    void Placed(int level, const std::string& what, const GameObject* target) {
        // The target must not be null. For a level above 0 a shared object is as wrong as one from
        // another level: a level 5 reference to an object at level 0 or at level 7 is reported,
        // and just one at level 5 passes.
        const int at = s_.LevelOf(target);
        if (at == level) return;
        if (level == 0)
            Add(0, what + " is " + target->Path() + ", inside level " + std::to_string(at) +
                       "'s root: it must be shared by every level");
        else
            Add(level,
                what + " is " + target->Path() + ", outside this level's root " + PathOf(s_.root(level)));
    }
    void Starts(int level, const std::string& what, const GameObject* target, State state) {
        if (state == State::On && !target->activeSelf())
            Add(level, what + " (" + target->Path() + ") must start on");
        if (state == State::Off && target->activeSelf())
            Add(level, what + " (" + target->Path() + ") must start off");
    }
    // A panel whose showing and hiding place the ads: it carries the handler component of that name.
    void Handles(int level, const std::string& what, const GameObject* panel, std::string_view handler) {
        // A null panel is passed over, because the Need call that produced it has already reported
        // the missing reference.
        if (panel && !Carries(*panel, handler))
            Add(level, what + " (" + panel->Path() + ") carries no " + std::string(handler) +
                           ": showing and hiding it places no ads");
    }
    // `what` must name `expected` (the player rig, the input object, the fade, ...).
    void Same(int level, const std::string& what, const GameObject* target, const GameObject* expected,
              const std::string& expectedName) {
        // Says nothing when either side is null. That makes it usable on optional references: a
        // field left empty passes here, and where it is required a Need or NeedAnywhere call
        // reports it.
        if (target && expected && target != expected)
            Add(level, what + " is " + target->Path() + ", not " + expectedName + " " + expected->Path());
    }

private:
    const GameplayScene& s_;
    std::vector<std::string> lines_;
};

using State = Checker::State;

// ---- what the levels hold -----------------------------------------------------------------------

// The 24 tags the scanner acts on, and the water button.
const std::vector<std::string> kScannerTags = {
    "Window",          "OutofWindow", "Cage",         "key",         "key1",
    "VanDoor",         "Door",        "GarageDoor",   "RoomDoor",    "FridgeUpperDoor",
    "FridgeLowerDoor", "IceCream",    "IceCream1",    "Map",         "Cutter",
    "Drill",           "Rod",         "SmokeGrenade", "Horn",        "rod1",
    "paint",           "MusicHorn",   "Shutter",      "SwitchOnOff", "WaterButton"};

// The match is exact and minds upper and lower case, so "Rod" and "rod1" are two separate entries.
bool IsScannerTag(const std::string& tag) {
    return std::find(kScannerTags.begin(), kScannerTags.end(), tag) != kScannerTags.end();
}

// The parameter each openable's row sets on the animator of the object looked at.
const std::vector<std::pair<std::string, std::string>> kOpenParams = {
    {"Window", "WindowOpen"},
    {"Cage", "CageOpen"},
    {"Door", "DoorOpen"},
    {"GarageDoor", "DoorOpen"},
    {"RoomDoor", "DoorOpen"},
    {"Shutter", "DoorOpen"},
    {"FridgeUpperDoor", "FridgeUpperDoorOpen"},
    {"FridgeLowerDoor", "FridgeLowerDoorOpen"},
    {"SwitchOnOff", "SwitchOn"}};

// Gives null for a tag that no animator parameter opens. The loop binds by reference, so the
// returned address points into the table itself and stays good after the loop; binding a copy
// would leave it dangling.
const std::string* OpenParam(const std::string& tag) {
    for (const auto& [t, p] : kOpenParams)
        if (t == tag) return &p;
    return nullptr;
}

// The tags each root must hold (the level table's root content).
const std::vector<std::string> kRootTags[kLevels + 1] = {
    {},
    {"key", "Cage"},
    {"IceCream", "FridgeUpperDoor", "Door"},
    {"Map", "key1"},
    {"SwitchOnOff", "Window", "OutofWindow"},
    {"MusicHorn", "GarageDoor"},
    {"key", "RoomDoor"},
    {"Drill"},
    {"WaterButton"},
    {"Cutter"},
    {"Rod"},
    {"SmokeGrenade", "VanDoor"},
    {"Horn"},
    {"paint", "Shutter"},
    {"rod1"},
    {"IceCream1", "FridgeLowerDoor"},
};

// Rows that remove Level1Boundary: any of these in root 1 lets the player skip the rescue.
const std::vector<std::string> kLevel1Forbidden = {"Door", "RoomDoor",     "Cutter", "Drill",
                                                   "Rod",  "SmokeGrenade", "rod1",   "paint"};

// Indexed directly by level, which is why slot 0 is a null filler. The table ends at level 10, and
// CheckHint returns before indexing for anything above that.
Ref<GameObject> GameManager::*const kHints[11] = {
    nullptr,
    &GameManager::FootSteps_Level1,
    &GameManager::FootSteps_Level2,
    &GameManager::FootSteps_Level3,
    &GameManager::FootSteps_Level4,
    &GameManager::FootSteps_Level5,
    &GameManager::FootSteps_Level6,
    &GameManager::FootSteps_Level7,
    &GameManager::FootSteps_Level8,
    &GameManager::FootSteps_Level9,
    &GameManager::FootSteps_Level10,
};
// The number of child stages each hint must have, on the same index as kHints: two for most of
// levels 1 to 10, three for 7, 9 and 10. The two tables have to be changed together.
const int kHintStages[11] = {0, 2, 2, 2, 2, 2, 2, 3, 2, 3, 3};

// One row per field: the level whose root must hold the target, the field's name for messages and
// for the extra tests by name, a pointer to the member to read, and the state the target must
// start in.
struct ScannerField {
    int level;
    const char* name;
    Ref<GameObject> InteractionObjects::*member;
    State state;
};
// The level column is the root the object has to lie in, which need not match the number in the
// field's name: Level4Boundary belongs in root 3 and BoundaryLevel13 in root 14.
// CheckScannerFields reads this table, so a new field needs just a row here, unless it has to meet
// more than place and start state.
const ScannerField kScannerFields[] = {
    {1, "Level1Boundary", &InteractionObjects::Level1Boundary, State::On},
    {1, "Level1GirlinCage", &InteractionObjects::Level1GirlinCage, State::On},
    {1, "Level1GirlOutOfCage", &InteractionObjects::Level1GirlOutOfCage, State::Off},
    {1, "Level1CutSceneCamera1", &InteractionObjects::Level1CutSceneCamera1, State::Off},
    {2, "Level2Light", &InteractionObjects::Level2Light, State::Off},
    {3, "Level3Light", &InteractionObjects::Level3Light, State::Off},
    {3, "Level4Boundary", &InteractionObjects::Level4Boundary, State::On},
    {3, "Level4Light", &InteractionObjects::Level4Light, State::Off},
    {4, "Level5Light", &InteractionObjects::Level5Light, State::Off},
    {4, "DetectOutofWindowCollider", &InteractionObjects::DetectOutofWindowCollider, State::Off},
    {5, "ClownLevel5", &InteractionObjects::ClownLevel5, State::Any},
    {5, "DanceMusic", &InteractionObjects::DanceMusic, State::Off},
    {7, "BoundaryLevel8", &InteractionObjects::BoundaryLevel8, State::On},
    {9, "BoundaryLevel10", &InteractionObjects::BoundaryLevel10, State::On},
    {10, "BoundaryLevel11", &InteractionObjects::BoundaryLevel11, State::On},
    {11, "BoundaryLevel12", &InteractionObjects::BoundaryLevel12, State::On},
    {11, "VanDoor1", &InteractionObjects::VanDoor1, State::Any},
    {11, "VanDoor2", &InteractionObjects::VanDoor2, State::Any},
    {11, "VanDoor3", &InteractionObjects::VanDoor3, State::Any},
    {11, "VanDoor4", &InteractionObjects::VanDoor4, State::Any},
    {12, "HornMusic", &InteractionObjects::HornMusic, State::Off},
    {13, "BoundaryLevel14", &InteractionObjects::BoundaryLevel14, State::On},
    {14, "BoundaryLevel13", &InteractionObjects::BoundaryLevel13, State::On},
    {15, "Level15Light", &InteractionObjects::Level15Light, State::Off},
};

// True for 5, 7 and 9 to 14. Level 8 is left out although it has a cut scene, because its water
// button plays that one and its zone must have both flags false.
bool IsAfterLevel(int l) {
    return l == 5 || (l >= 7 && l <= 14 && l != 8);
}
// Levels whose story zone shows LevelCompleteSpecificPoint with the finish under it.
bool HasFinishPoint(int l) {
    // True for 7 to 11 and for 13. Levels 5 and 12 show their finish through the countdown
    // instead, and level 14 is allowed to have no finish.
    return (l >= 7 && l <= 11) || l == 13;
}

// Name and kind must both fit, so a Bool called "Attack" doesn't pass for a trigger. A null
// animator gives false, which lets callers pass the result of a component lookup straight in.
bool DeclaresParam(const Animator* a, std::string_view name, AnimParamKind kind) {
    if (!a) return false;
    for (const auto& p : a->parameters)
        if (p.name == name && p.kind == kind) return true;
    return false;
}

// Looks at the object's own components and returns the first collider marked as a trigger, of
// whatever shape. A trigger on a child, or a solid collider on the object, doesn't count.
const Collider* TriggerOf(const GameObject& o) {
    for (const auto& c : o.components())
        if (const auto* col = dynamic_cast<const Collider*>(c.get()); col && col->isTrigger) return col;
    return nullptr;
}

bool HasCollider(const GameObject& o) {
    return o.GetComponent<Collider>() != nullptr;
}

std::vector<Button*> ButtonsUnder(const GameObject* o) {
    return o ? Below<Button>(*o) : std::vector<Button*>{};
}

// One single binding has to match the object, the component and the operation together; a button
// that has the three spread over different bindings fails. The object is compared by identity, so
// the same operation on another level's component isn't accepted.
bool Calls(const Button& b, const GameObject* target, std::string_view component, std::string_view op) {
    for (const auto& bind : b.onClick)
        if (bind.target.TryGet() == target && bind.component == component && bind.op == op) return true;
    return false;
}

// Everything one level's checks look up once.
struct LevelParts {
    int level = 0;
    GameObject* root = nullptr;
    Dialouges* dlg = nullptr;
    BearController* bc = nullptr;
    std::vector<triggerEnterning*> zones;
    Timers* timer = nullptr;  // the countdown its story zone switches on (5, 12)
};

// Without a root just the level number is filled in, and StaticProblems skips the level then.
// Where a root holds several dialogues or villains the first is taken; CheckCounts reports that
// there are more.
LevelParts PartsOf(const GameplayScene& s, int level) {
    LevelParts p;
    p.level = level;
    p.root = s.root(level);
    if (!p.root) return p;
    if (auto d = Below<Dialouges>(*p.root); !d.empty()) p.dlg = d.front();
    if (auto b = Below<BearController>(*p.root); !b.empty()) p.bc = b.front();
    p.zones = Below<triggerEnterning>(*p.root);
    // The field's name says 12, but level 5's zone uses it for its countdown as well. The first
    // zone that names an object carrying Timers supplies the timer, and a zone without one is
    // passed over.
    for (auto* z : p.zones)
        if (GameObject* t = z->Level12Timer.TryGet(); t && !p.timer) p.timer = t->GetComponent<Timers>();
    return p;
}

// The finishes of a root: levelComp volumes, and zones that complete the level on entry.
std::vector<GameObject*> FinishesOf(const LevelParts& p) {
    // A zone that completes the level on entry counts as a finish just as a levelComp volume does,
    // so both the gate check and the navigation check have to look at the two kinds together.
    std::vector<GameObject*> out;
    if (!p.root) return out;
    for (auto* f : Below<levelComp>(*p.root)) out.push_back(&f->gameObject());
    for (auto* z : p.zones)
        if (z->IsBeforeCutSceneLevel) out.push_back(&z->gameObject());
    return out;
}

// ---- the static pass: shared objects ------------------------------------------------------------

void CheckSingletons(Checker& c) {
    const GameplayScene& s = c.scene();
    // The count comes from a fresh search and the object from what Index kept, so with two copies
    // the number is reported and the first copy's place is still checked.
    auto one = [&](const char* cls, std::size_t count, const GameObject* first) {
        if (count == 0) c.Add(0, std::string("no ") + cls + " in the scene");
        if (count > 1) c.Add(0, std::to_string(count) + " " + cls + " components (one expected)");
        if (first && s.LevelOf(first))
            c.Add(0, std::string(cls) + " sits inside level " + std::to_string(s.LevelOf(first)) + "'s root");
    };
    auto where = [](auto* comp) -> const GameObject* { return comp ? &comp->gameObject() : nullptr; };
    one("GameManager", Everywhere<GameManager>(s).size(), where(s.gm()));
    one("LevelManager", Everywhere<LevelManager>(s).size(), where(s.lm()));
    one("InteractionObjects", Everywhere<InteractionObjects>(s).size(), where(s.io()));
    one("MissionUI", Everywhere<MissionUI>(s).size(), where(s.missions()));
    if (!s.rig())
        c.Add(0, "no object tagged \"Player\" (the player rig)");
    else if (s.LevelOf(s.rig()))
        c.Add(0, "the player rig " + s.rig()->Path() + " sits inside level " +
                     std::to_string(s.LevelOf(s.rig())) + "'s root");
    // Level components outside the roots would be there in every level, beside the level's own.
    auto outside = [&](const char* cls, const std::vector<Component*>& all) {
        for (const Component* comp : all)
            if (!s.LevelOf(&comp->gameObject()))
                c.Add(0,
                      std::string("a ") + cls + " outside the level roots, on " + comp->gameObject().Path());
    };
    // Copies a list of one class into a list of plain Component pointers, so that the one lambda
    // above can serve all the different classes.
    auto asComponents = [](auto v) { return std::vector<Component*>(v.begin(), v.end()); };
    outside("Dialouges", asComponents(Everywhere<Dialouges>(s)));
    outside("BearController", asComponents(Everywhere<BearController>(s)));
    outside("triggerEnterning", asComponents(Everywhere<triggerEnterning>(s)));
    outside("levelComp finish", asComponents(Everywhere<levelComp>(s)));
    outside("CheckPlayerInVan", asComponents(Everywhere<CheckPlayerInVan>(s)));
    outside("ClownsChangeSpawns", asComponents(Everywhere<ClownsChangeSpawns>(s)));
    outside("ClownsChangeSpawns1", asComponents(Everywhere<ClownsChangeSpawns1>(s)));
    outside("ClownsChangeSpawns2", asComponents(Everywhere<ClownsChangeSpawns2>(s)));
    outside("ClownsChangeSpawns3", asComponents(Everywhere<ClownsChangeSpawns3>(s)));
}

void CheckLevelArrays(Checker& c) {
    const GameplayScene& s = c.scene();
    if (LevelManager* lm = s.lm()) {
        // A wrong size is reported once, here. The loops below then stop at the shorter of the two
        // lengths, so a missing tail doesn't add a line for each absent level.
        if (lm->Levels.size() != kLevels)
            c.Add(0, "LevelManager.Levels has " + std::to_string(lm->Levels.size()) + " elements, " +
                         std::to_string(kLevels) + " expected");
        if (lm->playerSpawns.size() != kLevels)
            c.Add(0, "LevelManager.playerSpawns has " + std::to_string(lm->playerSpawns.size()) +
                         " elements, " + std::to_string(kLevels) + " expected");
        if (!lm->respawnPlayer)
            c.Add(0, "LevelManager.respawnPlayer is false: no level moves the player to its spawn");
        if (lm->testLevel)
            c.Add(0, "LevelManager.testLevel is true: every run plays level " +
                         std::to_string(lm->testLevelNum));
        c.NeedAnywhere(0, "LevelManager.Player", Target(lm->Player));
        c.Same(0, "LevelManager.Player", Target(lm->Player), s.rig(), "the player rig");
        for (int l = 1; l <= kLevels; ++l) {
            if (l > lm->Levels.size()) break;
            GameObject* r = lm->Levels.items()[static_cast<std::size_t>(l - 1)].TryGet();
            if (!r) {
                c.Add(l, "LevelManager.Levels[" + std::to_string(l - 1) + "] is not set");
                continue;
            }
            if (r->activeSelf()) c.Add(l, "its root " + r->Path() + " must start off");
            // Compares with the earlier levels only, so a root shared by levels 3 and 7 is
            // reported on level 7 and not a second time on level 3.
            for (int m = 1; m < l; ++m)
                if (s.root(m) == r)
                    c.Add(l, "its root " + r->Path() + " is also level " + std::to_string(m) + "'s");
            // Asks about the parent, because the root itself would at least give its own level. A
            // root at the top of the scene has a null parent, which reads as 0 and passes.
            if (const int m = s.LevelOf(r->parent()); m && m != l)
                c.Add(l, "its root " + r->Path() + " lies inside level " + std::to_string(m) + "'s root");
        }
        for (int l = 1; l <= kLevels && l <= lm->playerSpawns.size(); ++l)
            c.Need(l, "LevelManager.playerSpawns[" + std::to_string(l - 1) + "]",
                   lm->playerSpawns.items()[static_cast<std::size_t>(l - 1)].TryGet());
    }
    if (MissionUI* m = s.missions()) {
        if (m->missions.size() != kLevels)
            c.Add(0, "MissionUI.missions has " + std::to_string(m->missions.size()) + " texts, " +
                         std::to_string(kLevels) + " expected");
        for (int l = 1; l <= kLevels && l <= m->missions.size(); ++l) {
            const std::string& t = m->missions.items()[static_cast<std::size_t>(l - 1)];
            // A text of nothing but spaces, tabs and line breaks is as good as empty to the player
            // and is reported the same way.
            if (t.find_first_not_of(" \t\n") == std::string::npos)
                c.Add(l, "MissionUI.missions[" + std::to_string(l - 1) + "] is empty");
        }
    }
    for (auto* mt : Everywhere<antagonists::MoveTowards>(s))
        if (mt->Spawns.empty())
            c.Add(s.LevelOf(&mt->gameObject()),
                  "MoveTowards on " + mt->gameObject().Path() + " has no Spawns");
}

// The objects every level shares: one rig, one input object, one fade, the prompts and panels.
void CheckShared(Checker& c) {
    const GameplayScene& s = c.scene();
    GameObject* rig = s.rig();
    GameManager* gm = s.gm();
    InteractionObjects* io = s.io();
    if (io) {
        if (rig && &io->gameObject() != rig)
            c.Add(0, "InteractionObjects is on " + io->gameObject().Path() + ", not on the player rig " +
                         rig->Path() + " (reach is measured from its object)");
        // Checked without regard to place: the next line already demands that it be the rig, and
        // CheckSingletons reports a rig that lies inside a level root.
        c.NeedAnywhere(0, "InteractionObjects.PlayerInputs", Target(io->PlayerInputs));
        c.Same(0, "InteractionObjects.PlayerInputs", Target(io->PlayerInputs), rig, "the player rig");
        c.Need(0, "InteractionObjects.PickupButton", Target(io->PickupButton));
        c.Need(0, "InteractionObjects.HandDoor", Target(io->HandDoor));
        c.Need(0, "InteractionObjects.FadeIn", Target(io->FadeIn));
        // Written as "not greater than zero" so that a value that is not a number fails as well; a
        // plain "<= 0" test would let it through. The length and distance tests further down use
        // the same form.
        if (!(io->DistanceBetweenObjects > 0.0f))
            c.Add(0, "InteractionObjects.DistanceBetweenObjects is " + Num(io->DistanceBetweenObjects) +
                         ": no item is ever in reach");
    }
    if (rig && !rig->activeSelf()) c.Add(0, "the player rig " + rig->Path() + " must start on");
    // Nothing more can be read without the game manager, and CheckSingletons has already reported
    // that it is missing.
    if (!gm) return;
    c.NeedAnywhere(0, "GameManager.PlayerObject", Target(gm->PlayerObject));
    c.Same(0, "GameManager.PlayerObject", Target(gm->PlayerObject), rig, "the player rig");
    if (GameObject* input =
            c.Need(0, "GameManager.PlayerController", Target(gm->PlayerController), State::On)) {
        if (input == rig)
            c.Add(
                0,
                "GameManager.PlayerController is the player rig; it must be the input object, which carries "
                "no camera");
    }
    if (GameObject* fade = c.Need(0, "GameManager.FadeIn", Target(gm->FadeIn), State::Off))
        if (io) c.Same(0, "InteractionObjects.FadeIn", Target(io->FadeIn), fade, "the fade");
    c.Need(0, "GameManager.Music", Target(gm->Music));
    c.Need(0, "GameManager.pnGamePlay", Target(gm->pnGamePlay), State::On);
    GameObject* complete = c.Need(0, "GameManager.pnLevelComplete", Target(gm->pnLevelComplete), State::Off);
    c.Handles(0, "GameManager.pnLevelComplete", complete, "LevelCompleteUIHandler");
    c.Handles(0, "GameManager.pnGameOver", c.Need(0, "GameManager.pnGameOver", Target(gm->pnGameOver), State::Off),
              "LevelFailUIHandler");
    c.Handles(0, "GameManager.pnPause", c.Need(0, "GameManager.pnPause", Target(gm->pnPause), State::Off),
              "PausePanelUIHandler");
    const std::pair<const char*, std::pair<Ref<GameObject>*, State>> parts[] = {
        {"GameManager.nextButton", {&gm->nextButton, State::On}},
        {"GameManager.levelComp", {&gm->levelComp, State::On}},
        {"GameManager.GameComp", {&gm->GameComp, State::Off}},
    };
    // The containment test needs both the part and the panel. If either is unset its own Need call
    // has reported it, and no second line follows from the same cause.
    for (const auto& [name, ref] : parts)
        if (GameObject* o = c.Need(0, name, ref.first->TryGet(), ref.second);
            o && complete && !IsUnder(o, complete))
            c.Add(0, std::string(name) + " (" + o->Path() + ") is not part of the level-complete panel " +
                         complete->Path());
    // The level-1 opening.
    GameObject* canvas = c.Need(0, "GameManager.GamePlayCanvas", Target(gm->GamePlayCanvas));
    if (GameObject* skip = c.Need(0, "GameManager.Skip", Target(gm->Skip), State::Off);
        skip && canvas && IsUnder(skip, canvas))
        c.Add(0, "GameManager.Skip (" + skip->Path() +
                     ") lies under GameManager.GamePlayCanvas, which the opening "
                     "hides while the skip shows [W7]");
    // These two may lie among the shared objects or in root 1, so Need, which accepts a single
    // place, doesn't fit. The place is tested by hand: level 0 or 1 passes, 2 and above is
    // reported.
    for (const auto& [name, ref] : {std::pair{"GameManager.CutSceneEnvi", &gm->CutSceneEnvi},
                                    std::pair{"GameManager.Particle", &gm->Particle}}) {
        GameObject* o = c.NeedAnywhere(0, name, ref->TryGet(), State::Off);
        if (o && s.LevelOf(o) > 1)
            c.Add(0, std::string(name) + " is " + o->Path() + ", inside level " +
                         std::to_string(s.LevelOf(o)) +
                         "'s root (only the shared objects or root 1 play the opening)");
    }
}

// Every control is bound within its own level: a binding to another root's component does nothing
// there (or to the wrong villain), and a shared control bound into a root works in one level only.
void CheckBindings(Checker& c) {
    const GameplayScene& s = c.scene();
    for (auto* b : Everywhere<Button>(s)) {
        // A control outside the roots gives 0 and its lines are filed as shared. One inside a root
        // is filed under that level, whichever level its target belongs to.
        const int at = s.LevelOf(&b->gameObject());
        for (std::size_t i = 0; i < b->onClick.size(); ++i) {
            const OpBinding& bind = b->onClick[i];
            const GameObject* t = bind.target.TryGet();
            const std::string call = bind.component + "." + bind.op;
            if (!t) {
                c.Add(at, "the control " + b->gameObject().Path() + " calls " + call + " on no object");
                continue;
            }
            // Shared targets (the game manager) serve every level.
            const int to = s.LevelOf(t);
            // Two cases pass: control and target in the same level, or a shared target. A button
            // in root 3 may call root 3 or the game manager. If it calls into root 5 it is
            // reported on level 3, and a shared button calling into root 5 is reported as shared.
            if (to == at || to == 0) continue;
            if (at == 0)
                c.Add(0, "the control " + b->gameObject().Path() + " calls " + call + " on " + t->Path() +
                             ", inside level " + std::to_string(to) + "'s root: it works in that level only");
            else
                c.Add(at, "the control " + b->gameObject().Path() + " calls " + call + " on " + t->Path() +
                              ", which belongs to level " + std::to_string(to) + " [W6, U11]");
        }
    }
}

void CheckTriggerLayers(Checker& c) {
    const GameplayScene& s = c.scene();
    for (auto* col : Everywhere<Collider>(s)) {
        // Tagged items are let through here because the ray has to hit them; CheckTags makes the
        // opposite demand and reports such an item when it is on layer 2. Solid colliders aren't
        // this check's business.
        const GameObject& o = col->gameObject();
        // An item the scanner must find may be a trigger; it cannot be on the layer the ray ignores.
        if (!col->isTrigger || IsScannerTag(o.tag()) || o.layer() == kIgnoreRaycastLayer) continue;
        c.Add(s.LevelOf(&o),
              "the trigger volume " + o.Path() + " is on layer " + std::to_string(o.layer()) +
                  "; trigger volumes go on layer 2 so that they never stop the scanner's ray [U15]");
    }
}

// ---- the static pass: one level -----------------------------------------------------------------

void CheckCounts(Checker& c, const LevelParts& p) {
    const int l = p.level;
    const GameObject& r = *p.root;
    // Each call passes its own verdict in ok and the wording of the rule in expected, so the two
    // must be kept in step when a rule changes.
    auto count = [&](const char* cls, std::size_t n, bool ok, const char* expected) {
        if (!ok) c.Add(l, std::to_string(n) + " " + cls + " in its root (" + expected + " expected)");
    };
    const std::size_t dlgs = Below<Dialouges>(r).size(), bcs = Below<BearController>(r).size();
    const std::size_t zones = p.zones.size(), vans = Below<CheckPlayerInVan>(r).size();
    count("Dialouges", dlgs, dlgs == 1, "one");
    count("BearController", bcs, bcs == 1, "one");
    // Three bands: no zone in level 1, exactly one in levels 5 to 14, and at most one in 2, 3, 4
    // and 15. Code that takes the first zone of a level relies on this having been checked.
    if (l == 1)
        count("triggerEnterning", zones, zones == 0, "none");
    else if (l >= 5 && l <= 14)
        count("triggerEnterning", zones, zones == 1, "one");
    else
        count("triggerEnterning", zones, zones <= 1, "at most one");
    if (l == 5 || l == 11 || l == 12) count("CheckPlayerInVan", vans, vans >= 1, "at least one");
    // Each class publishes one instance: with two zones only the last one created counts.
    const std::pair<const char*, std::size_t> switches[] = {
        {"ClownsChangeSpawns", Below<ClownsChangeSpawns>(r).size()},
        {"ClownsChangeSpawns1", Below<ClownsChangeSpawns1>(r).size()},
        {"ClownsChangeSpawns2", Below<ClownsChangeSpawns2>(r).size()},
        {"ClownsChangeSpawns3", Below<ClownsChangeSpawns3>(r).size()}};
    for (const auto& [cls, n] : switches) count(cls, n, n <= 1, "at most one");
}

void CheckDialogue(Checker& c, const LevelParts& p) {
    if (!p.dlg) return;
    const int l = p.level;
    GameObject* box = c.Need(l, "Dialouges.DialougeBox", Target(p.dlg->DialougeBox), State::Off);
    c.Need(l, "Dialouges.Dialouge1Text", Target(p.dlg->Dialouge1Text), State::Off);
    c.Need(l, "Dialouges.Dialouge2Text", Target(p.dlg->Dialouge2Text), State::Off);
    c.Need(l, "Dialouges.Dialouge3Text", Target(p.dlg->Dialouge3Text), State::Off);
    if (!box) return;
    std::vector<Button*> closers;
    // The button must call this very level's Dialouges object; one wired to another level's copy
    // would leave this box open and isn't counted as a closer.
    for (auto* b : ButtonsUnder(box))
        if (Calls(*b, &p.dlg->gameObject(), "Dialouges", "offDialouge")) closers.push_back(b);
    if (closers.empty())
        c.Add(l, "no control on the dialogue box " + box->Path() +
                     " calls this level's Dialouges.offDialouge (on " + p.dlg->gameObject().Path() +
                     ") [U11]");
    // Level 6's opening switches these off while its first dialogue shows.
    if (l != 6) return;
    // Each closer is held against both objects the opening switches off, so a button under both
    // gives two lines. Without closers nothing is added, as their absence has been reported above.
    for (auto* z : p.zones)
        for (const auto& [name, ref] : {std::pair{"triggerEnterning.PlayerInput", &z->PlayerInput},
                                        std::pair{"triggerEnterning.Level6Canvs", &z->Level6Canvs}})
            for (auto* b : closers)
                if (const GameObject* off = ref->TryGet(); off && IsUnder(&b->gameObject(), off))
                    c.Add(l, "the dialogue's close control " + b->gameObject().Path() + " lies under " +
                                 off->Path() + " (" + name +
                                 "), which the opening switches off while the dialogue shows [W7]");
}

void CheckVillain(Checker& c, const LevelParts& p) {
    if (!p.bc) return;
    const GameplayScene& s = c.scene();
    const int l = p.level;
    const BearController& bc = *p.bc;
    const GameObject& self = bc.gameObject();
    // The villain's references to the player point at the shared rig, so they are only required to
    // be set; Same then compares Player with the rig.
    GameObject* player = c.NeedAnywhere(l, "BearController.Player", Target(bc.Player));
    GameObject* controller =
        c.NeedAnywhere(l, "BearController.PlayerController", Target(bc.PlayerController));
    if (player && controller && player != controller)
        c.Add(l, "BearController.Player (" + player->Path() + ") and BearController.PlayerController (" +
                     controller->Path() + ") differ: the player stays hidden after the first revive [W5]");
    c.Same(l, "BearController.Player", player, s.rig(), "the player rig");
    c.Need(l, "BearController.AttackPoint", Target(bc.AttackPoint), State::Off);
    c.Need(l, "BearController.AttackCamera", Target(bc.AttackCamera), State::Off);
    c.Need(l, "BearController.ScarySound", Target(bc.ScarySound), State::Off);
    GameObject* panel =
        c.Need(l, "BearController.RevieThePlayerPanel", Target(bc.RevieThePlayerPanel), State::Off);
    c.Need(l, "BearController.CagePlayer", Target(bc.CagePlayer), State::Off);
    c.Need(l, "BearController.Fridge", Target(bc.Fridge), State::On);
    const GameObject& root = *p.root;
    // Which revive spawn the villain needs follows from the spawn-switch classes in the root:
    // ClownsChangeSpawns or ClownsChangeSpawns3 calls for ReviveSpawn, and ClownsChangeSpawns1 or
    // ClownsChangeSpawns2 for ReviveSpawn2. A root with classes from both pairs needs both.
    const bool first = !Below<ClownsChangeSpawns>(root).empty() || !Below<ClownsChangeSpawns3>(root).empty();
    const bool second =
        !Below<ClownsChangeSpawns1>(root).empty() || !Below<ClownsChangeSpawns2>(root).empty();
    // A spawn that no switch calls for may stay unset. Once it is set, though, it has to lie in
    // this level's root like the required ones.
    if (first || bc.ReviveSpawn.IsSet()) c.Need(l, "BearController.ReviveSpawn", Target(bc.ReviveSpawn));
    if (second || bc.ReviveSpawn2.IsSet()) c.Need(l, "BearController.ReviveSpawn2", Target(bc.ReviveSpawn2));
    if (l == 12)
        if (GameObject* horn = c.Need(l, "BearController.HornSound", Target(bc.HornSound), State::Off);
            horn && s.io())
            c.Same(l, "InteractionObjects.HornMusic", Target(s.io()->HornMusic), horn,
                   "the villain's HornSound");
    // The parts it reads from its own object, and the attack clip's events.
    if (!self.GetComponent<NavMeshAgent>()) c.Add(l, "the villain " + self.Path() + " has no NavMeshAgent");
    // A missing Animator gives one line and skips the parameter and event tests, which would
    // otherwise fail for the same reason.
    const Animator* anim = self.GetComponent<Animator>();
    if (!anim) {
        c.Add(l, "the villain " + self.Path() + " has no Animator");
    } else {
        if (!DeclaresParam(anim, "Attack", AnimParamKind::Trigger))
            c.Add(l, "the villain's Animator declares no trigger \"Attack\", which every strike sets");
        // Each event is looked for by itself, so one clip may hold both or two clips one each,
        // provided \"Attack\" plays them. An event with no target passes, and so does one aimed at
        // the villain himself; one aimed at another object doesn't.
        for (const char* op : {"TurnOnAttackPoint", "TurnOffAttackPoint"}) {
            bool found = false;
            for (const auto& clip : anim->clips)
                for (const auto& e : clip.events)
                    if (clip.param == "Attack" && e.component == "BearController" && e.operation == op &&
                        (!e.target.IsSet() || e.target.TryGet() == &self))
                        found = true;
            if (!found)
                c.Add(l, std::string("the villain's attack clip (played by \"Attack\") has no event ") + op +
                             " on its BearController");
        }
    }
    // Its own revive panel: revive through this villain, refuse through the game manager.
    if (!panel) return;
    const GameObject* gm = s.gm() ? &s.gm()->gameObject() : nullptr;
    // Reviving takes two calls from one and the same button, the villain's and the game manager's;
    // two buttons with one call each don't pass. Refusing takes a single call. Any button on the
    // panel may fulfil either, which is why the results are gathered over the whole loop.
    bool revive = false, refuse = false;
    for (auto* b : ButtonsUnder(panel)) {
        revive |= Calls(*b, &self, "BearController", "ReviveThePlayer1") &&
                  Calls(*b, gm, "GameManager", "revivePlayer");
        refuse |= Calls(*b, gm, "GameManager", "EscapeNow");
    }
    if (!revive)
        c.Add(l, "no control on the revive panel " + panel->Path() +
                     " calls both this level's BearController.ReviveThePlayer1 (on " + self.Path() +
                     ") and GameManager.revivePlayer [W6]");
    if (!refuse)
        c.Add(l, "no control on the revive panel " + panel->Path() + " calls GameManager.EscapeNow [W6]");
}

void CheckHint(Checker& c, const LevelParts& p) {
    const int l = p.level;
    // Levels 11 to 15 have no hint field, and this return also keeps the lookups in kHints and
    // kHintStages within their bounds.
    if (l > 10 || !c.scene().gm()) return;
    const std::string name = "GameManager.FootSteps_Level" + std::to_string(l);
    GameObject* hint = c.Need(l, name, (c.scene().gm()->*kHints[l]).TryGet());
    if (!hint) return;
    if (hint->childCount() != kHintStages[l])
        c.Add(l, name + " (" + hint->Path() + ") has " + std::to_string(hint->childCount()) + " stages, " +
                     std::to_string(kHintStages[l]) +
                     " expected (rules of other levels advance it too) [W1]");
    // Stage 0 must be on and the later ones off, so that the hint starts with its first stage.
    // Level 1's stage 0 may be either.
    for (int i = 0; i < hint->childCount(); ++i) {
        const GameObject& stage = hint->child(i);
        // Level 1's first stage is switched on by the level set-up; from level 2 on nothing does.
        if (i == 0 && l >= 2 && !stage.activeSelf())
            c.Add(l, "hint stage 0 (" + stage.Path() + ") must start on");
        if (i > 0 && stage.activeSelf())
            c.Add(l, "hint stage " + std::to_string(i) + " (" + stage.Path() + ") must start off");
    }
}

void CheckTags(Checker& c, const LevelParts& p) {
    const int l = p.level;
    std::set<std::string> present;
    // One walk does two jobs: it checks each tagged object where it stands, and it notes the tag
    // so that the required ones can be compared afterwards. A tag counts as present even if its
    // object was just reported for something else.
    Walk(*p.root, [&](const GameObject& o) {
        const std::string& tag = o.tag();
        if (!IsScannerTag(tag)) return;
        present.insert(tag);
        const std::string what = o.Path() + " (tagged " + Quote(tag) + ")";
        if (!HasCollider(o))
            c.Add(l, what + " has no collider of its own, so the scanner's ray never finds it");
        if (o.layer() == kIgnoreRaycastLayer)
            c.Add(l, what + " is on layer 2, which the scanner's ray ignores");
        // A missing Animator and an Animator without the parameter come out as the same line,
        // since DeclaresParam gives false for both. Tags without a row in kOpenParams skip this
        // test.
        if (const std::string* param = OpenParam(tag))
            if (!DeclaresParam(o.GetComponent<Animator>(), *param, AnimParamKind::Bool))
                c.Add(l, what + " has no Animator with the parameter " + Quote(*param));
        if (l == 1 &&
            std::find(kLevel1Forbidden.begin(), kLevel1Forbidden.end(), tag) != kLevel1Forbidden.end())
            c.Add(
                l,
                what +
                    " removes InteractionObjects.Level1Boundary, so the player could skip the rescue [U17]");
    });
    // Has to wait until the walk is over, when present holds the tags of the whole root. Objects
    // that are switched off count too.
    for (const auto& tag : kRootTags[l])
        if (!present.count(tag)) c.Add(l, "no object tagged " + Quote(tag) + " in its root");
}

void CheckScannerFields(Checker& c, int level) {
    InteractionObjects* io = c.scene().io();
    if (!io) return;
    for (const auto& f : kScannerFields) {
        if (f.level != level) continue;
        const std::string what = std::string("InteractionObjects.") + f.name;
        // Reads the field through the row's member pointer. Need reports an unset, misplaced or
        // wrongly switched target, and the tests below by name are for the few fields that must
        // meet more than that.
        GameObject* o = c.Need(level, what, (io->*f.member).TryGet(), f.state);
        if (!o) continue;
        const std::string_view name = f.name;
        if (name == "DetectOutofWindowCollider" && !o->CompareTag("OutofWindow"))
            c.Add(level, what + " (" + o->Path() + ") is not tagged \"OutofWindow\"");
        if (name == "ClownLevel5")
            for (const char* param : {"Dance", "run"})
                if (!DeclaresParam(o->GetComponent<Animator>(), param, AnimParamKind::Bool))
                    c.Add(level,
                          what + " (" + o->Path() + ") has no Animator with the parameter " + Quote(param));
        // Covers VanDoor1 to VanDoor4 by their first seven letters. Their parameter has to be
        // tested here because the tag \"VanDoor\" has no row in kOpenParams, so CheckTags doesn't
        // look for it.
        if (name.substr(0, 7) == "VanDoor" &&
            !DeclaresParam(o->GetComponent<Animator>(), "DoorOpen", AnimParamKind::Bool))
            c.Add(level, what + " (" + o->Path() + ") has no Animator with the parameter \"DoorOpen\"");
    }
}

void CheckCountdown(Checker& c, const LevelParts& p, const triggerEnterning& zone) {
    const GameplayScene& s = c.scene();
    const int l = p.level;
    // The countdown may be shared or lie in the level's own root, so its place is left open here
    // and a root of another level is turned down further on.
    GameObject* t = c.NeedAnywhere(l, "triggerEnterning.Level12Timer", Target(zone.Level12Timer), State::Off);
    if (!t) return;
    const Timers* tm = t->GetComponent<Timers>();
    if (!tm) {
        c.Add(l, "triggerEnterning.Level12Timer (" + t->Path() + ") carries no Timers [W3]");
        return;
    }
    if (int at = s.LevelOf(t); at != 0 && at != l)
        c.Add(l, "the countdown " + t->Path() + " lies in level " + std::to_string(at) + "'s root");
    c.NeedAnywhere(l, "Timers.Timess", Target(tm->Timess));
    if (tm->timess <= 0)
        c.Add(l, "Timers.timess is " + std::to_string(tm->timess) + ": the countdown ends at once");
    // Level 12 needs only its finish point from here on. What follows concerns level 5, whose
    // countdown also handles the clown and the music.
    if (l == 12) {
        c.Need(l, "Timers.Level12SpecificPoint", Target(tm->Level12SpecificPoint), State::Off);
        return;
    }
    c.Need(l, "Timers.Level5SpecificPoint", Target(tm->Level5SpecificPoint), State::Off);
    GameObject* clown = c.Need(l, "Timers.Clown", Target(tm->Clown));
    GameObject* music = c.Need(l, "Timers.DanceMusic", Target(tm->DanceMusic), State::Off);
    c.Need(l, "Timers.GameMusic", Target(tm->GameMusic), State::Off);
    // The scanner and the countdown must mean the same clown and the same music; two different
    // objects would each look right when checked alone.
    if (InteractionObjects* io = s.io()) {
        c.Same(l, "Timers.Clown", clown, Target(io->ClownLevel5), "InteractionObjects.ClownLevel5");
        c.Same(l, "Timers.DanceMusic", music, Target(io->DanceMusic), "InteractionObjects.DanceMusic");
    }
}

void CheckZone(Checker& c, const LevelParts& p, const triggerEnterning& z) {
    const GameplayScene& s = c.scene();
    const int l = p.level;
    const std::string at = " " + z.gameObject().Path();
    // These three may be null when the shared part is missing. Same then stays silent, so the
    // missing part isn't reported again for each zone.
    GameObject* input = s.gm() ? Target(s.gm()->PlayerController) : nullptr;
    GameObject* fade = s.gm() ? Target(s.gm()->FadeIn) : nullptr;
    GameObject* villain = p.bc ? &p.bc->gameObject() : nullptr;
    // Whatever it names must be the shared rig, input object, fade and prompt.
    c.Same(l, "triggerEnterning.Player", Target(z.Player), s.rig(), "the player rig");
    c.Same(l, "triggerEnterning.PlayerInput", Target(z.PlayerInput), input, "the input object");
    c.Same(l, "triggerEnterning.FadeIn", Target(z.FadeIn), fade, "the fade");
    if (s.io())
        c.Same(l, "triggerEnterning.PickupButton", Target(z.PickupButton), Target(s.io()->PickupButton),
               "the pick-up prompt");

    if (IsAfterLevel(l) && !z.IsAfterCutSceneLevel)
        c.Add(l, "the story zone" + at + " has IsAfterCutSceneLevel false: its cut scene never plays");
    if (l == 6 && (z.IsAfterCutSceneLevel || z.IsBeforeCutSceneLevel))
        c.Add(l, "the zone" + at +
                     " must have both flags false: its cut scene is the opening, which it plays at "
                     "creation [U13]");
    if (l == 8 && (z.IsAfterCutSceneLevel || z.IsBeforeCutSceneLevel))
        c.Add(l, "the zone" + at +
                     " must have both flags false: the water button already plays its cut scene [U18]");
    // Level 8 is named on its own because its zone must have both flags false and would otherwise
    // escape this check.
    if (z.IsBeforeCutSceneLevel || z.IsAfterCutSceneLevel || l == 8) {
        if (GameObject* light =
                c.Need(l, "triggerEnterning.SpecificLightLevel10", Target(z.SpecificLightLevel10), State::On);
            light && !light->GetComponent<ParticleEffect>())
            c.Add(l, "triggerEnterning.SpecificLightLevel10 (" + light->Path() +
                         ") has no ParticleEffect, which the zone stops on entry [W2]");
    }
    // Tells whether this zone has a cut scene to check. An after-level zone whose flag is wrongly
    // false has been reported above and is not asked for the parts of a scene it never plays;
    // level 8 counts in spite of its flags.
    const bool story = (IsAfterLevel(l) && z.IsAfterCutSceneLevel) || l == 8;
    if (story) {
        c.Need(l, "triggerEnterning.cutscene", Target(z.cutscene), State::Off);
        c.NeedAnywhere(l, "triggerEnterning.Player", Target(z.Player));
        c.NeedAnywhere(l, "triggerEnterning.PlayerInput", Target(z.PlayerInput));
        c.NeedAnywhere(l, "triggerEnterning.FadeIn", Target(z.FadeIn));
        c.NeedAnywhere(l, "triggerEnterning.Music", Target(z.Music));
        c.Need(l, "triggerEnterning.Van", Target(z.Van), State::On);
        if (GameObject* clown = c.Need(l, "triggerEnterning.Clown", Target(z.Clown));
            clown && villain && clown != villain)
            c.Add(l, "triggerEnterning.Clown is " + clown->Path() + ", not the level's villain " +
                         villain->Path() + ": the villain walks on while the player is hidden [U9]");
        if (!(z.waitforCompleteScene > 0.0f))
            c.Add(l, "the story zone" + at + " has no cut-scene length (waitforCompleteScene " +
                         Num(z.waitforCompleteScene) + ")");
        if (HasFinishPoint(l) || l == 8)
            c.Need(l, "triggerEnterning.LevelCompleteSpecificPoint", Target(z.LevelCompleteSpecificPoint),
                   State::Off);
    }
    // For a zone that plays no cut scene the rig may stay unset, but if one is named it must not
    // be showing at the start. Story zones and level 6 have their rig checked in full by a Need
    // call.
    if (GameObject* rig = Target(z.cutscene); rig && !story && l != 6)
        c.Starts(l, "triggerEnterning.cutscene", rig, State::Off);
    // What follows differs from level to level. Levels without a case, 1 to 4 and 15, have nothing
    // further to check.
    switch (l) {
        case 5:
            if (GameObject* van = c.Need(l, "triggerEnterning.Van1", Target(z.Van1), State::Off)) {
                if (GameObject* seat =
                        c.Need(l, "triggerEnterning.PlayerPositionInvan", Target(z.PlayerPositionInvan));
                    seat && !IsUnder(seat, van))
                    c.Add(l, "triggerEnterning.PlayerPositionInvan (" + seat->Path() +
                                 ") is not inside Van1 " + van->Path());
                bool horn = false;
                // The walk begins with the van itself, so the tag may sit on the van or on any
                // object below it, switched on or not.
                Walk(*van, [&](const GameObject& o) { horn |= o.CompareTag("MusicHorn"); });
                if (!horn) c.Add(l, "no object tagged \"MusicHorn\" inside Van1 " + van->Path());
                if (Below<CheckPlayerInVan>(*van).empty())
                    c.Add(l, "no CheckPlayerInVan volume inside Van1 " + van->Path());
            }
            CheckCountdown(c, p, z);
            break;
        case 6:
            c.Need(l, "triggerEnterning.cutscene", Target(z.cutscene), State::Off);
            c.NeedAnywhere(l, "triggerEnterning.PlayerInput", Target(z.PlayerInput));
            c.Need(l, "triggerEnterning.Level6Canvs", Target(z.Level6Canvs), State::On);
            c.NeedAnywhere(l, "triggerEnterning.Music", Target(z.Music));
            break;
        case 7:
        case 9:
            c.Need(l, "triggerEnterning.GirlCageLevel10", Target(z.GirlCageLevel10), State::On);
            // Levels 7 and 9 share the cage; level 9 also has an open cage, which must start off
            // while the closed one starts on, or both would show together.
            if (l == 9)
                c.Need(l, "triggerEnterning.Level9GirlCageOpen", Target(z.Level9GirlCageOpen), State::Off);
            break;
        case 8:
            c.NeedAnywhere(l, "triggerEnterning.PickupButton", Target(z.PickupButton));
            c.Need(l, "triggerEnterning.Level8WaterFalling", Target(z.Level8WaterFalling), State::Off);
            break;
        case 10: {
            c.Need(l, "triggerEnterning.Level10TyreLeakgeeffect", Target(z.Level10TyreLeakgeeffect),
                   State::Off);
            GameObject* rig = Target(z.cutscene);
            // The two actors change places during the scene, so they start in opposite states.
            // Both must lie inside the cut-scene rig; if the rig is unset that part is skipped,
            // since its absence is reported above.
            for (const auto& [name, ref, state] :
                 {std::tuple{"triggerEnterning.Level10CutSceneClown", &z.Level10CutSceneClown, State::Off},
                  std::tuple{"triggerEnterning.Level10CutSceneClown1", &z.Level10CutSceneClown1, State::On}})
                if (GameObject* actor = c.Need(l, name, ref->TryGet(), state);
                    actor && rig && !IsUnder(actor, rig))
                    c.Add(l, std::string(name) + " (" + actor->Path() + ") is not inside the cut-scene rig " +
                                 rig->Path());
            break;
        }
        case 11:
            c.Need(l, "triggerEnterning.Level11SmokeEffect", Target(z.Level11SmokeEffect), State::Off);
            c.Need(l, "triggerEnterning.Level11SmokeGrenadeOfff", Target(z.Level11SmokeGrenadeOfff),
                   State::On);
            break;
        case 12: {
            // The two front doors stand for each other: the first is there from the start and the
            // second is not, so their required states are opposite.
            c.Need(l, "triggerEnterning.Level12VanFrontDoor1", Target(z.Level12VanFrontDoor1), State::On);
            c.Need(l, "triggerEnterning.Level12VanFrontDoor2", Target(z.Level12VanFrontDoor2), State::Off);
            if (GameObject* horn = c.Need(l, "triggerEnterning.HornRod", Target(z.HornRod), State::Off)) {
                bool tagged = false;
                Walk(*horn, [&](const GameObject& o) { tagged |= o.CompareTag("Horn"); });
                if (!tagged)
                    c.Add(l,
                          "triggerEnterning.HornRod (" + horn->Path() + ") holds no object tagged \"Horn\"");
            }
            CheckCountdown(c, p, z);
            break;
        }
        case 13:
            c.Need(l, "triggerEnterning.Level13SprayEffect", Target(z.Level13SprayEffect), State::Off);
            c.Need(l, "triggerEnterning.Level13ClownSmokeEffect", Target(z.Level13ClownSmokeEffect),
                   State::Off);
            break;
        case 14:
            c.Need(l, "triggerEnterning.Level14ClownSmokeEffect", Target(z.Level14ClownSmokeEffect),
                   State::Off);
            break;
        default:
            break;
    }
}

// The volumes that act on the player need a trigger collider of their own.
void CheckZoneVolumes(Checker& c, const LevelParts& p) {
    const int l = p.level;
    // The collider has to be on the same object as the component; a trigger on a child doesn't
    // satisfy this.
    auto need = [&](const GameObject& o, const char* what) {
        if (!TriggerOf(o)) c.Add(l, std::string("the ") + what + " " + o.Path() + " has no trigger collider");
    };
    for (auto* f : Below<levelComp>(*p.root)) need(f->gameObject(), "finish");
    // A zone with both flags false isn't asked for a trigger. That is the required setting in
    // levels 6 and 8, where entering the zone doesn't set off the cut scene.
    for (auto* z : p.zones)
        if (z->IsAfterCutSceneLevel || z->IsBeforeCutSceneLevel) need(z->gameObject(), "story zone");
    for (auto* v : Below<CheckPlayerInVan>(*p.root)) need(v->gameObject(), "van hideout");
    for (auto* z : Below<ClownsChangeSpawns>(*p.root)) need(z->gameObject(), "spawn-switch zone");
    for (auto* z : Below<ClownsChangeSpawns1>(*p.root)) need(z->gameObject(), "spawn-switch zone");
    for (auto* z : Below<ClownsChangeSpawns2>(*p.root)) need(z->gameObject(), "spawn-switch zone");
    for (auto* z : Below<ClownsChangeSpawns3>(*p.root)) need(z->gameObject(), "spawn-switch zone");
}

// Finishes that an object switched on later hides: they must all be under it.
void CheckFinishGates(Checker& c, const LevelParts& p) {
    const GameplayScene& s = c.scene();
    const int l = p.level;
    const auto finishes = FinishesOf(p);
    if (l != 14 && finishes.empty()) c.Add(l, "no finish (levelComp) in its root");
    const GameObject* gate = nullptr;
    std::string gateName;
    const triggerEnterning* zone = p.zones.empty() ? nullptr : p.zones.front();
    // Picks the object whose appearance opens the finish: a light in levels 2 and 15, the
    // countdown's point in 5 and 12, the zone's point in 7 to 11 and 13. The name is set alongside
    // so that the message says which field to look at.
    if ((l == 2 || l == 15) && s.io()) {
        gate = Target(l == 2 ? s.io()->Level2Light : s.io()->Level15Light);
        gateName = l == 2 ? "InteractionObjects.Level2Light" : "InteractionObjects.Level15Light";
    } else if ((l == 5 || l == 12) && p.timer) {
        gate = Target(l == 5 ? p.timer->Level5SpecificPoint : p.timer->Level12SpecificPoint);
        gateName = l == 5 ? "Timers.Level5SpecificPoint" : "Timers.Level12SpecificPoint";
    } else if ((HasFinishPoint(l) || l == 8) && zone) {
        gate = Target(zone->LevelCompleteSpecificPoint);
        gateName = "triggerEnterning.LevelCompleteSpecificPoint";
    }
    // Null for levels 1, 3, 4, 6 and 14, which have no such gate, and also when the reference is
    // unset; that case is reported by the check of the field itself.
    if (!gate) return;
    for (const GameObject* f : finishes)
        if (!IsUnder(f, gate))
            c.Add(l, "the finish " + f->Path() + " is not under " + gate->Path() + " (" + gateName +
                         "), so it can be entered before that shows [U3, U4, U5]");
}

}  // namespace

// The shared checks come first and the levels follow in order, so the lines come out grouped that
// way. The later checks lean on the earlier ones: where a missing object has been reported once,
// they skip what depends on it.
std::vector<std::string> StaticProblems(const GameplayScene& s) {
    Checker c(s);
    CheckSingletons(c);
    CheckLevelArrays(c);
    CheckShared(c);
    CheckBindings(c);
    CheckTriggerLayers(c);
    for (int l = 1; l <= kLevels; ++l) {
        // Runs before the root test, so a level without a root still has its unset scanner fields
        // reported. The checks after it read the root and can't run without one.
        CheckScannerFields(c, l);
        const LevelParts p = PartsOf(s, l);
        if (!p.root) continue;
        CheckCounts(c, p);
        CheckDialogue(c, p);
        CheckVillain(c, p);
        CheckHint(c, p);
        CheckTags(c, p);
        for (auto* z : p.zones) CheckZone(c, p, *z);
        CheckZoneVolumes(c, p);
        CheckFinishGates(c, p);
    }
    return c.Take();
}

// ---- the menu panels -----------------------------------------------------------------------------

namespace {

// The menu panel (the object with MenuPanel that opens and closes it) holding `o`, or null.
const GameObject* MenuPanelOf(const GameObject& o) {
    // Starts at the object itself and climbs, so with nested panels the innermost one is returned.
    for (const GameObject* p = &o; p; p = p->parent())
        if (Carries(*p, "MenuPanel")) return p;
    return nullptr;
}

}  // namespace

std::vector<std::string> MenuPanelProblems(const GameplayScene& s) {
    Checker c(s);
    for (auto* b : Everywhere<Button>(s))
        for (const OpBinding& bind : b->onClick) {
            // A button may have several bindings, and each exit binding is looked at. The handler
            // has to sit on the panel object itself, the one that carries MenuPanel, and not on
            // the button.
            if (bind.component != "MainMenuUI" || bind.op != "Exit_Button") continue;
            const std::string what = "the exit panel of " + b->gameObject().Path();
            if (const GameObject* panel = MenuPanelOf(b->gameObject()))
                c.Handles(0, what, panel, "ExitPanelUIHandler");
            else
                c.Add(0, "the exit control " + b->gameObject().Path() + " lies on no menu panel");
        }
    for (auto* choice : Everywhere<CarSelection>(s))
        c.Handles(0, "the character selection", &choice->gameObject(), "GarageSelectionUIHandler");
    return c.Take();
}

// ---- numbers ------------------------------------------------------------------------------------

std::vector<std::string> NumberProblems(const GameplayScene& s) {
    Checker c(s);
    // The cut scene starts 5.2 s after the entry; each of these effects must fall inside it.
    struct Minimum {
        int level;
        float seconds;
        const char* why;
    };
    // Seconds count from the start of the cut scene, not from the entry 5.2 s before it. Smoke
    // that shows 15 s after the entry is therefore 15 - 5.2 = 9.8 s into the scene, and one at 22
    // s gives 16.8.
    const Minimum minimums[] = {
        {8, 5.0f, "the water falls 5 s into it"},
        {10, 27.5f, "its two actors swap 27.5 s into it"},
        {11, 9.8f, "the smoke shows 15 s after the entry, 9.8 s into it"},
        {13, 16.8f, "the clown smoke shows 22 s after the entry, 16.8 s into it"},
        {14, 24.8f, "the clown smoke shows 30 s after the entry, 24.8 s into it"},
    };
    for (const auto& m : minimums) {
        const LevelParts p = PartsOf(s, m.level);
        // The length must be strictly greater: in level 8 exactly 5.0 s is reported, because the
        // effect would fall on the very end of the scene. The negated form reports a value that is
        // not a number too.
        for (const auto* z : p.zones)
            if (!(z->waitforCompleteScene > m.seconds))
                c.Add(m.level, "the cut scene of " + z->gameObject().Path() + " lasts " +
                                   Num(z->waitforCompleteScene) +
                                   " s (waitforCompleteScene); it must last more than " + Num(m.seconds) +
                                   " s: " + m.why + " [D4]");
    }
    // The villain patrols through the openings while the player stands at the spawn.
    struct Opening {
        int level;
        float seconds;
    };
    for (const Opening o : {Opening{1, 73.5f}, Opening{6, 25.0f}}) {
        const LevelParts p = PartsOf(s, o.level);
        LevelManager* lm = s.lm();
        // Missing parts are passed over without a line, as the static pass reports them. The size
        // is compared with the level because level 6 reads element 5.
        if (!p.bc || !lm || lm->playerSpawns.size() < o.level) continue;
        const GameObject* spawn = lm->playerSpawns.items()[static_cast<std::size_t>(o.level - 1)].TryGet();
        if (!spawn) continue;
        const float d = Distance(p.bc->transform().position(), spawn->transform().position());
        // Takes the worst case, a villain walking straight at the spawn through the whole opening.
        // At a walkSpeed of 1 and a chase_Distance of 10, level 6's 25 s give 25 m walked, so he
        // must start more than 35 m away.
        const float walked = p.bc->walkSpeed * o.seconds;
        const float need = walked + p.bc->chase_Distance;
        if (!(d > need))
            c.Add(o.level, "the villain starts " + Num(d) + " m from the spawn; patrolling at " +
                               Num(p.bc->walkSpeed) + " m/s through the " + Num(o.seconds) +
                               "-s opening it comes up to " + Num(walked) + " m nearer and chases from " +
                               Num(p.bc->chase_Distance) + " m, so it must start more than " + Num(need) +
                               " m away [W12]");
    }
    return c.Take();
}

// ---- navigation ---------------------------------------------------------------------------------

namespace {

// The mesh of one level as it stands: the shared objects and that level's root switched on, the
// other roots off, and the objects of `gone` switched off.
class LevelMesh {
public:
    // Collects the colliders of all the scene's roots and builds the mesh at once, from the scene
    // as it stands at that moment. Doors must be posed before this runs; moving one later doesn't
    // change the mesh.
    LevelMesh(const GameplayScene& s, int level, const std::set<const GameObject*>& gone) {
        const NavMeshSettings* settings = nullptr;
        std::vector<NavSource> sources;
        for (const auto& r : s.roots()) Collect(s, level, gone, *r, true, false, sources, &settings);
        NavBuildSettings build;
        // The first NavMeshSettings found on an active object decides; without one the default
        // build settings are used.
        if (settings) build = settings->settings();
        ok_ = mesh_.Build(GeometryOf(sources), build, &error_);
    }
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    const NavMesh& mesh() const { return mesh_; }

private:
    static void Collect(const GameplayScene& s, int level, const std::set<const GameObject*>& gone,
                        const GameObject& o, bool parentOn, bool underAgent, std::vector<NavSource>& out,
                        const NavMeshSettings** settings) {
        // An object counts as on when its parents and its own switch are on and it isn't in gone.
        // When it is off the function returns, so the children of a removed barrier are left out
        // with it.
        bool on = parentOn && o.activeSelf() && !gone.count(&o);
        // Level roots ignore their own switch, since they start off in the scene. Building for
        // level 3, root 3 is treated as on and root 5 as off, whatever the file says. A root named
        // in gone stays out even for its own level.
        if (const int l = s.LevelOf(&o); l && &o == s.root(l)) on = parentOn && l == level && !gone.count(&o);
        if (!on) return;
        // Passed down to the children, so the colliders of a character who walks by agent, and of
        // everything attached to him, stay out of the mesh; otherwise he would block the floor
        // where he happens to stand.
        const bool agent = underAgent || o.GetComponent<NavMeshAgent>() != nullptr;
        for (const auto& comp : o.components()) {
            // As the engine finds it: the first on an active object, enabled or not.
            if (const auto* ns = dynamic_cast<const NavMeshSettings*>(comp.get()); ns && !*settings)
                *settings = ns;
            const auto* col = dynamic_cast<const Collider*>(comp.get());
            // Triggers can be walked through and kinematic colliders may move, so neither shapes
            // the floor. What is left is either floor, if marked walkable, or an obstacle.
            if (!col || !col->enabled() || agent || col->isTrigger || col->isKinematic) continue;
            NavSource src;
            src.collider = col;
            src.role = col->walkable ? NavRole::Walkable : NavRole::Obstacle;
            src.shape = col->shape();
            out.push_back(src);
        }
        for (const auto& child : o.children()) Collect(s, level, gone, *child, on, agent, out, settings);
    }

    NavMesh mesh_;
    bool ok_ = false;
    std::string error_;
};

// The box a trigger volume fills, in world space.
struct Volume {
    Vec3 center{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    // The half size that is used when an object has no collider at all: a small box around its
    // position, so the way to it can still be tested.
    Vec3 half{0.1f};
};

Volume VolumeOf(const GameObject& o) {
    Volume v;
    const Transform& t = o.transform();
    v.rotation = t.rotation();
    v.center = t.position();
    // The trigger is preferred because that is what the player sets off. Any other collider is the
    // second choice, and CheckZoneVolumes reports the missing trigger.
    const Collider* col = TriggerOf(o);
    if (!col) col = o.GetComponent<Collider>();
    if (!col) return v;
    const ColliderShape sh = col->shape();
    // The shape's centre is given in the object's own frame, so it is turned with the object
    // before it is added to the position.
    v.center = t.position() + v.rotation * sh.center;
    switch (sh.kind) {
        case ColliderShape::Kind::Box:
            v.half = sh.size * 0.5f;
            break;
        case ColliderShape::Kind::Sphere:
            // A sphere is replaced by the box around it, which reaches a little further at the
            // corners; a body near such a corner counts as touching.
            v.half = Vec3(sh.radius);
            break;
        case ColliderShape::Kind::Capsule:
            v.half = Vec3(sh.radius);
            // The long axis takes half the height but never less than the radius. With radius 0.5,
            // a height of 2 gives 1.0, and a height of 0.8 gives 0.5 and not 0.4.
            v.half[sh.direction] = std::max(sh.height * 0.5f, sh.radius);
            break;
    }
    return v;
}

// The size of the player's body, measured from the feet up. These values hold when the rig has no
// CapsuleCollider; otherwise NavigationProblems puts in the rig's own.
struct Body {
    float radius = 0.3f;
    float height = 1.8f;
};

// Whether a player standing with its feet at `feet` touches the volume.
bool Touches(const Volume& v, const Vec3& feet, const Body& body) {
    // Turns the feet into the box's own frame, where the test is a plain comparison along each
    // axis. The body's height is then counted along the box's up axis, which is exact for a volume
    // turned about the vertical.
    const Vec3 local = glm::inverse(v.rotation) * (feet - v.center);
    // Sideways the box is widened by the body's radius: with a half width of 1 and a radius of
    // 0.3, feet at 1.2 touch and feet at 1.4 don't. Vertically the span from feet to head must
    // overlap the box, so feet 2.5 below the centre of a box of half height 1 still touch at a
    // height of 1.8, the head being at -0.7.
    return std::abs(local.x) <= v.half.x + body.radius && std::abs(local.z) <= v.half.z + body.radius &&
           local.y <= v.half.y && local.y + body.height >= -v.half.y;
}

// Where a way from `from` first touches the volume, aiming at its floor's middle, corners and edges.
std::optional<Vec3> WayInto(const NavMesh& mesh, const Vec3& from, const Volume& v, const Body& body) {
    NavPath path;
    // Tries nine points on the bottom of the box: each axis takes -1, 0 and 1, giving the corners,
    // the edge middles and the centre. One point might fall inside a wall although the volume can
    // be entered elsewhere.
    for (int sx = -1; sx <= 1; ++sx)
        for (int sz = -1; sz <= 1; ++sz) {
            const Vec3 aim = v.center + v.rotation * Vec3(sx * v.half.x, -v.half.y, sz * v.half.z);
            if (!mesh.CalculatePath(from, aim, &path) || path.corners.empty()) continue;
            // Judges where the path really ends and not the point it aimed for. A path that stops
            // short counts only if a body standing there touches the volume.
            if (Touches(v, path.corners.back(), body)) return path.corners.back();
        }
    return std::nullopt;
}

// Door leaves put in the pose their opening clip ends in, and back again.
class OpenDoors {
public:
    // Puts the poses back last first. A leaf that was moved twice has two entries, the older
    // holding its original pose; going backwards, that one is applied last and wins.
    ~OpenDoors() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            it->t->SetLocalPosition(it->position);
            it->t->SetLocalRotation(it->rotation);
        }
    }
    // Jumps straight to the end of the opening movement without running the animator, because the
    // mesh is built from the colliders where they stand. An object without an Animator is left as
    // it is.
    void Open(GameObject& door, const std::string& param) {
        const Animator* a = door.GetComponent<Animator>();
        if (!a) return;
        for (const auto& clip : a->clips) {
            // Takes only clips played when the parameter turns true. The closing clip has the same
            // parameter with the value false, and applying it would shut the door again.
            if (clip.param != param || !clip.value) continue;
            for (const auto& track : clip.tracks) {
                GameObject* target = track.target.TryGet();
                if (!target) continue;
                Transform& t = target->transform();
                // The whole pose is saved before either part changes, so undoing restores position
                // and rotation together whichever the track moved.
                saved_.push_back({&t, t.localPosition(), t.localRotation()});
                // Any track that isn't a position is taken as a rotation in Euler degrees and
                // converted, since the transform stores a quaternion.
                if (track.property == AnimProperty::Position)
                    t.SetLocalPosition(track.to);
                else
                    t.SetLocalRotation(QuatFromEulerDegrees(track.to));
            }
        }
    }

private:
    struct Saved {
        Transform* t;
        Vec3 position;
        Quat rotation;
    };
    std::vector<Saved> saved_;
};

// One gate to test: the level, what blocks the way, and what lies behind it. Each row of the table
// sets either barrier or doorTag and leaves the other null; CheckNavCase looks at barrier first.
struct NavCase {
    int level;
    // A barrier (a scanner field) or, when null, the doors of `doorTag`.
    Ref<GameObject> InteractionObjects::*barrier;
    const char* barrierName;
    const char* doorTag;
    bool toFinish;      // else to the story zone
    bool checkOpenWay;  // whether the way must exist once the gate is gone
};

// Rows for levels 1, 3, 4 and 6 lead to the finish, the others to the story zone. The barrier is
// the one standing in that level's root, so the number in its name may differ from the level.
// Levels without a row have no gate tested on the mesh.
const NavCase kNavCases[] = {
    {1, &InteractionObjects::Level1Boundary, "InteractionObjects.Level1Boundary", nullptr, true, true},
    {3, &InteractionObjects::Level4Boundary, "InteractionObjects.Level4Boundary", nullptr, true, true},
    // The player leaves level 4 by a climb-out clip, not along the floor.
    {4, nullptr, nullptr, "Window", true, false},
    {6, nullptr, nullptr, "RoomDoor", true, true},
    {7, &InteractionObjects::BoundaryLevel8, "InteractionObjects.BoundaryLevel8", nullptr, false, true},
    {9, &InteractionObjects::BoundaryLevel10, "InteractionObjects.BoundaryLevel10", nullptr, false, true},
    {10, &InteractionObjects::BoundaryLevel11, "InteractionObjects.BoundaryLevel11", nullptr, false, true},
    {11, &InteractionObjects::BoundaryLevel12, "InteractionObjects.BoundaryLevel12", nullptr, false, true},
    {13, &InteractionObjects::BoundaryLevel14, "InteractionObjects.BoundaryLevel14", nullptr, false, true},
    {14, &InteractionObjects::BoundaryLevel13, "InteractionObjects.BoundaryLevel13", nullptr, false, true},
};

// Every openable of the root except those tagged `keepShut`, as the player may open them at any time.
void OpenAllBut(GameplayScene& s, const LevelParts& p, const char* keepShut, OpenDoors& doors) {
    std::vector<std::pair<GameObject*, std::string>> list;
    Walk(*p.root, [&](const GameObject& o) {
        // With keepShut null, as for the rows with a barrier, no door is held back and every
        // openable is opened.
        if (keepShut && o.tag() == keepShut) return;
        // SwitchOnOff has a parameter like the doors but is a switch, so it is left out: it
        // doesn't open a way.
        if (const std::string* param = OpenParam(o.tag()); param && o.tag() != "SwitchOnOff")
            list.emplace_back(const_cast<GameObject*>(&o), *param);
    });
    // Van doors are found through the scanner fields because their tag has no row in kOpenParams.
    // Those that lie in another level are left alone, as they aren't part of this mesh.
    if (InteractionObjects* io = s.io())
        for (auto* ref : {&io->VanDoor1, &io->VanDoor2, &io->VanDoor3, &io->VanDoor4})
            if (GameObject* d = ref->TryGet(); d && s.LevelOf(d) == p.level) list.emplace_back(d, "DoorOpen");
    for (auto& [o, param] : list) doors.Open(*o, param);
}

void CheckNavCase(Checker& c, GameplayScene& s, const NavCase& k, const Body& body) {
    const int l = k.level;
    const LevelParts p = PartsOf(s, l);
    LevelManager* lm = s.lm();
    // Ends without a line when something basic is missing, because StaticProblems reports these
    // parts. The size test guards the array access that follows.
    if (!p.root || !lm || lm->playerSpawns.size() < l || !s.io()) return;
    const GameObject* spawnMarker = lm->playerSpawns.items()[static_cast<std::size_t>(l - 1)].TryGet();
    if (!spawnMarker) return;
    const Vec3 spawn = spawnMarker->transform().position();

    std::vector<GameObject*> targets;
    // Levels with a story zone are tested up to that zone, since their finish stays hidden until
    // the zone has been used.
    if (k.toFinish) {
        targets = FinishesOf(p);
    } else {
        for (auto* z : p.zones)
            if (z->IsAfterCutSceneLevel) targets.push_back(&z->gameObject());
    }
    const std::string kind = k.toFinish ? "finish" : "story zone";
    if (targets.empty()) {
        c.Add(l, "no " + kind + " to check the way to");
        return;
    }

    // Used for the second mesh only. The first is built with an empty set, so the barrier still
    // stands in it.
    std::set<const GameObject*> gone;
    std::vector<GameObject*> gateDoors;
    std::string gate;
    if (k.barrier) {
        GameObject* b = (s.io()->*k.barrier).TryGet();
        if (!b) {
            c.Add(l, std::string("no barrier (") + k.barrierName + ") to check the way against");
            return;
        }
        gate = b->Path() + " (" + k.barrierName + ")";
        gone.insert(b);
    } else {
        // Gathers the gate's doors by tag so they can be opened later. All of them belong to the
        // gate: one left out would be opened together with the ordinary doors and give a false way
        // round.
        Walk(*p.root, [&](const GameObject& o) {
            if (o.tag() == k.doorTag) gateDoors.push_back(const_cast<GameObject*>(&o));
        });
        if (gateDoors.empty()) {
            c.Add(l, std::string("no object tagged ") + Quote(k.doorTag) + " to check the way against");
            return;
        }
        gate = "every object tagged " + Quote(k.doorTag);
    }

    // Has to live until the function ends, as its destructor shuts the doors again on every way
    // out. Without that, one case's open doors would stay open in the next case's mesh.
    OpenDoors doors;
    // Opens everything except the gate before the first mesh is built, so a way round the gate
    // through some other door is found as well.
    OpenAllBut(s, p, k.doorTag, doors);
    {
        const LevelMesh shut(s, l, {});
        if (!shut.ok()) {
            c.Add(l, "no navigation mesh: " + shut.error());
            return;
        }
        Vec3 onMesh;
        // The spawn must have the mesh within 1 m. Off the mesh no path would start there, and the
        // check after this would pass for the wrong reason.
        if (!shut.mesh().SamplePosition(spawn, 1.0f, &onMesh)) {
            c.Add(l, "the spawn " + Point(spawn) + " is not on the navigation mesh (is its floor walkable?)");
            return;
        }
        // With the gate in place a way into a target is the problem, so finding nothing is the
        // good result here and the opposite of the loop at the end.
        for (const GameObject* t : targets)
            if (auto end = WayInto(shut.mesh(), spawn, VolumeOf(*t), body))
                c.Add(l, "the " + kind + " " + t->Path() + " can be reached from the spawn before " + gate +
                             (k.barrier ? " is removed" : " is opened") + ": a way ends in it at " +
                             Point(*end) + " [W1, W4]");
    }
    // Level 4 stops here, as its way out isn't along the floor and a second mesh couldn't show it.
    if (!k.checkOpenWay) return;
    // For a door gate the doors are opened now; for a barrier this list is empty and the barrier
    // is left out through gone. Either way the second mesh differs from the first in the gate
    // alone.
    for (GameObject* d : gateDoors)
        if (const std::string* param = OpenParam(d->tag())) doors.Open(*d, *param);
    const LevelMesh open(s, l, gone);
    if (!open.ok()) return;
    // Guards against a first test that passed because the target can't be reached at all: once the
    // gate is gone, the same way has to exist.
    for (const GameObject* t : targets)
        if (!WayInto(open.mesh(), spawn, VolumeOf(*t), body))
            c.Add(l, "the " + kind + " " + t->Path() + " cannot be reached from the spawn even once " + gate +
                         (k.barrier ? " is removed" : " is opened") +
                         ", so the check before that proves nothing (is the way there walkable?)");
}

}  // namespace

// Takes the scene as non-const because doors are moved while a case runs. They are put back after
// each case, so the cases don't affect one another.
std::vector<std::string> NavigationProblems(GameplayScene& s) {
    Checker c(s);
    Body body;
    if (const GameObject* rig = s.rig())
        if (const auto* capsule = rig->GetComponent<CapsuleCollider>()) {
            body.radius = capsule->radius;
            // A capsule can't be lower than its two round ends together: radius 0.5 with height
            // 0.8 makes a body 1.0 high.
            body.height = std::max(capsule->height, 2.0f * capsule->radius);
        }
    for (const NavCase& k : kNavCases) CheckNavCase(c, s, k, body);
    return c.Take();
}

// ---- the look -----------------------------------------------------------------------------------

std::vector<std::string> LookProblems(const GameplayScene& s) {
    Checker c(s);
    // What a shape is made of: a plain one names its material, a prop model's parts name theirs.
    for (auto* shape : Everywhere<Shape>(s)) {
        // Models are passed over here, since their material comes from their parts; for the other
        // kinds an empty name is reported.
        if (shape->kind == ShapeKind::Model || !shape->material.empty()) continue;
        const GameObject& o = shape->gameObject();
        c.Add(s.LevelOf(&o), "the shape of " + o.Path() + " names no material");
    }
    // The villain of every root is drawn as his figure, not as plain shapes.
    for (int l = 1; l <= kLevels; ++l) {
        const LevelParts p = PartsOf(s, l);
        if (!p.bc) continue;
        // Searches below the villain as well as on him, so the figure may hang on a child object.
        const auto figures = Below<Figure>(p.bc->gameObject());
        const bool drawn = std::any_of(figures.begin(), figures.end(),
                                       [](const Figure* f) { return f->kind == FigureKind::Villain; });
        if (!drawn) c.Add(l, "the villain " + p.bc->gameObject().Path() + " has no Villain figure");
        // Looks for leftovers beside the figure: a plain capsule or sphere is reported even when
        // the Villain figure is there. Other shapes, such as something he carries, are accepted.
        for (auto* shape : Below<Shape>(p.bc->gameObject()))
            if (shape->kind == ShapeKind::Capsule || shape->kind == ShapeKind::Sphere)
                c.Add(l, "the villain " + p.bc->gameObject().Path() + " still shows a plain " +
                             std::string(shape->kind == ShapeKind::Capsule ? "capsule" : "sphere") + " at " +
                             shape->gameObject().Path());
    }
    return c.Take();
}

}  // namespace dh::content
