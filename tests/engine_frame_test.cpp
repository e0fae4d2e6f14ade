// The frame's bookkeeping: the Update pass's dense list against changes made during the pass, the
// per-class component lists, and the ray cast shared within a frame.

#include <string>
#include <vector>

#include "fixture.h"
#include "platform/physics.h"
#include "platform/reflect.h"

namespace dh {

// Logs "<label>" on each Update; on its first Update it runs what the test gave it.
class Ticker : public Component {
public:
    std::string label;
    std::function<void()> onFirst;
    void Update() override {
        engine().log().Write(label);
        if (onFirst) std::exchange(onFirst, nullptr)();
    }
};

class LateTicker : public Ticker {};

DH_SELF_REGISTERED_COMPONENT(Ticker) { c.Field("label", &Ticker::label); }
DH_SELF_REGISTERED_COMPONENT(LateTicker) {
    c.Order(10);
    c.Field("label", &Ticker::label);
}

namespace {

using test::World;

template <class T = Ticker>
T& AddTicker(GameObject& o, const std::string& label) {
    auto& t = o.AddComponent<T>();
    t.label = label;
    return t;
}

std::vector<std::string> LastFrame(World& w, std::size_t from) {
    return {w.log().begin() + static_cast<std::ptrdiff_t>(from), w.log().end()};
}

// What the first ticker does to the others during its Update, and who updates in that frame.
TEST(EngineFrame, ChangesDuringTheUpdatePassTakeEffectInTheSamePass) {
    using Change = std::function<void(Ticker& b, Ticker& c, GameObject& cObject)>;
    const Change none = [](Ticker&, Ticker&, GameObject&) {};
    struct Case {
        const char* what;
        Change before;  // a frame ahead
        Change change;
        std::vector<std::string> updated;  // in the frame of the change
        std::vector<std::string> next;     // in the frame after
    };
    const std::vector<Case> cases = {
        {"nothing", none, none, {"a", "b", "c"}, {"a", "b", "c"}},
        {"disables a later one", none, [](Ticker& b, Ticker&, GameObject&) { b.SetEnabled(false); }, {"a", "c"},
         {"a", "c"}},
        {"deactivates a later one's object", none, [](Ticker&, Ticker&, GameObject& o) { o.SetActive(false); },
         {"a", "b"}, {"a", "b"}},
        {"destroys a later one", none, [](Ticker& b, Ticker&, GameObject&) { b.engine().Destroy(b); }, {"a", "c"},
         {"a", "c"}},
        {"enables a later started one", [](Ticker&, Ticker& c, GameObject&) { c.SetEnabled(false); },
         [](Ticker& b, Ticker& c, GameObject&) {
             b.SetEnabled(false);
             c.SetEnabled(true);
         },
         {"a", "c"}, {"a", "c"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        World w;
        auto& a = AddTicker(w.Object("A"), "a");
        auto& b = AddTicker(w.Object("B"), "b");
        GameObject& cObject = w.Object("C");
        auto& c = AddTicker<LateTicker>(cObject, "c");
        w.Frames(2);  // all started and updating
        k.before(b, c, cObject);
        w.Frames(1);
        a.onFirst = [&] { k.change(b, c, cObject); };
        std::size_t from = w.log().size();
        w.Frames(1);
        EXPECT_EQ(LastFrame(w, from), k.updated);
        from = w.log().size();
        w.Frames(1);
        EXPECT_EQ(LastFrame(w, from), k.next);
    }
}

TEST(EngineFrame, UpdatesRunByClassOrderThenSceneOrder) {
    World w;
    GameObject& first = w.Object("first");
    AddTicker<LateTicker>(first, "late-1");
    AddTicker(w.Object("second"), "early-2");
    AddTicker(first, "early-1");
    // A child created later under the first root comes before the second root in scene order.
    AddTicker(first.CreateChild("child"), "early-1-child");
    w.Frames(1);
    const std::size_t from = w.log().size();
    w.Frames(1);
    EXPECT_EQ(LastFrame(w, from), (std::vector<std::string>{"early-1", "early-1-child", "early-2", "late-1"}));
}

std::vector<std::string> PathsOf(const std::vector<Component*>& list) {
    std::vector<std::string> out;
    for (const Component* c : list) out.push_back(c->gameObject().Path());
    return out;
}

TEST(EngineFrame, ComponentListsFollowSceneOrderThroughChanges) {
    World w;
    GameObject& a = w.Object("a");
    GameObject& b = w.Object("b");
    AddTicker(b, "b");
    AddTicker(a, "a");
    b.SetActive(false);  // inactive objects are listed too
    EXPECT_EQ(PathsOf(w->ComponentsOf(ClassOf<Ticker>())), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(w->ComponentsOf(ClassOf<LateTicker>()).empty());  // exact class only

    AddTicker(a.CreateChild("child"), "child");
    EXPECT_EQ(PathsOf(w->ComponentsOf(ClassOf<Ticker>())), (std::vector<std::string>{"a", "a/child", "b"}));

    a.FindChild("child")->SetParent(&b);
    EXPECT_EQ(PathsOf(w->ComponentsOf(ClassOf<Ticker>())), (std::vector<std::string>{"a", "b", "b/child"}));

    w->DontDestroyOnLoad(b);  // persistent roots come first
    EXPECT_EQ(PathsOf(w->ComponentsOf(ClassOf<Ticker>())), (std::vector<std::string>{"b", "b/child", "a"}));
    EXPECT_EQ(PathsOf(w->FindComponents(ClassOf<Ticker>(), false)), (std::vector<std::string>{"a"}));

    w->Destroy(a);
    w.Frames(1);
    EXPECT_EQ(PathsOf(w->ComponentsOf(ClassOf<Ticker>())), (std::vector<std::string>{"b", "b/child"}));
}

TEST(EngineFrame, SharedRayAnswersAsACastWouldAfterChangesInTheFrame) {
    World w;
    GameObject& wall = w.Object("wall");
    wall.SetTag("Wall");
    wall.transform().SetPosition({0, 0, 5});
    wall.AddComponent<BoxCollider>().size = {4, 4, 1};
    w.Frames(1);
    const Vec3 eye{0, 0, 0}, ahead{0, 0, 1};

    const auto& first = w->SharedRaycast(eye, ahead);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->object, &wall);
    EXPECT_NEAR(first->distance, 4.5f, 1e-3f);
    EXPECT_EQ(w->SharedRaycast(eye, ahead)->object, &wall);
    EXPECT_FALSE(w->SharedRaycast(eye, -ahead).has_value());  // another ray is cast anew

    wall.SetTag("Painted");  // tags are read when asked
    EXPECT_EQ(w->SharedRaycast(eye, ahead)->tag, "Painted");

    // A nearer wall made in the same frame is seen at once, as a cast would see it.
    GameObject& near = w.Object("near");
    near.transform().SetPosition({0, 0, 2});
    near.AddComponent<BoxCollider>().size = {4, 4, 1};
    ASSERT_TRUE(w->SharedRaycast(eye, ahead).has_value());
    EXPECT_EQ(w->SharedRaycast(eye, ahead)->object, &near);

    near.SetActive(false);
    wall.SetActive(false);
    EXPECT_EQ(w->SharedRaycast(eye, ahead).has_value(), w->physics()->Raycast(eye, ahead).has_value());
    EXPECT_FALSE(w->SharedRaycast(eye, ahead).has_value());
}

}  // namespace
}  // namespace dh
