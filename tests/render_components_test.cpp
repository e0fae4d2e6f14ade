// What every renderer reads the same way: which camera renders, which fog and ambient hold, how
// the reference canvas fits a window, and the order and press routing of the canvas's widgets.

#include <tuple>

#include "engine/frontend_api/ui_layout.h"
#include "fixture.h"
#include "platform/render.h"

namespace dh {
namespace {

// Builds small scenes and checks what the shared drawing helpers make of them. Camera and
// atmosphere lookups read the world directly and must follow each switch of an object or
// component. The canvas tests go through CollectWidgets, which turns the scene into a flat list in
// drawing order; PressAt, FocusOrder and KeepOnePrompt then work on that list alone. The tests
// therefore collect it again after changing the scene and before asking a new question.
Camera& AddCamera(GameObject& o, float depth) {
    auto& c = o.AddComponent<Camera>();
    c.depth = depth;
    return c;
}

TEST(ActiveCamera, HighestDepthOfTheActiveEnabledCamerasRenders) {
    test::World w;
    EXPECT_EQ(ActiveCamera(w.engine()), nullptr);
    GameObject& player = w.Object("Player");
    GameObject& main = w.Object("MainCamera", &player);
    Camera& mainCam = AddCamera(main, 0);
    GameObject& cut = w.Object("CutScene");
    Camera& cutCam = AddCamera(cut, 5);
    GameObject& attack = w.Object("AttackCamera");
    Camera& attackCam = AddCamera(attack, 5);
    // Equal depths: the first in scene order.
    EXPECT_EQ(ActiveCamera(w.engine()), &cutCam);
    cut.SetActive(false);
    EXPECT_EQ(ActiveCamera(w.engine()), &attackCam);
    attackCam.SetEnabled(false);
    EXPECT_EQ(ActiveCamera(w.engine()), &mainCam);
    // A hidden player (its parent switched off) hides its camera too.
    player.SetActive(false);
    EXPECT_EQ(ActiveCamera(w.engine()), nullptr);
    attackCam.SetEnabled(true);
    EXPECT_EQ(ActiveCamera(w.engine()), &attackCam);
}

TEST(ActiveAtmosphere, FirstActiveSettingsOrTheDefaults) {
    test::World w;
    const RenderSettings defaults;
    EXPECT_EQ(ActiveAtmosphere(w.engine()).fogDensity, defaults.fogDensity);
    GameObject& off = w.Object("Off");
    // This object comes first and has a density of its own, so a lookup that ignored the inactive
    // state would give 0.5 instead of 0.01.
    off.AddComponent<RenderSettings>().fogDensity = 0.5f;
    off.SetActive(false);
    GameObject& on = w.Object("On");
    auto& rs = on.AddComponent<RenderSettings>();
    rs.fogDensity = 0.01f;
    rs.ambient = {0.2f, 0.3f, 0.4f, 1.0f};
    const Atmosphere a = ActiveAtmosphere(w.engine());
    EXPECT_FLOAT_EQ(a.fogDensity, 0.01f);
    EXPECT_FLOAT_EQ(a.ambient.g, 0.3f);
    rs.SetEnabled(false);
    EXPECT_EQ(ActiveAtmosphere(w.engine()).fogDensity, defaults.fogDensity);
}

TEST(CanvasFit, KeepsTheAspectRatioWithBars) {
    // window w, h -> scale, offset x, offset y
    const std::vector<std::tuple<int, int, float, float, float>> cases = {
        {1280, 720, 1.0f, 0.0f, 0.0f},   {1920, 1080, 1.5f, 0.0f, 0.0f},
        {1920, 720, 1.0f, 320.0f, 0.0f}, {1280, 1024, 1.0f, 0.0f, 152.0f},
        {640, 640, 0.5f, 0.0f, 140.0f},  {0, 0, 1.0f / 1280.0f, 0.0f, 0.21875f},
    };
    // The scale is the smaller of w / 1280 and h / 720, and each offset is half of what is left
    // over: 1920 x 720 gives min(1.5, 1) = 1 and (1920 - 1280) / 2 = 320. An empty window counts
    // as 1 x 1, so its scale is 1 / 1280 and not zero, and its y offset is (1 - 720 / 1280) / 2 =
    // 0.21875.
    for (const auto& [w, h, scale, ox, oy] : cases) {
        const CanvasFit f = CanvasFit::For(w, h);
        EXPECT_FLOAT_EQ(f.scale, scale) << w << "x" << h;
        EXPECT_FLOAT_EQ(f.offsetX, ox) << w << "x" << h;
        EXPECT_FLOAT_EQ(f.offsetY, oy) << w << "x" << h;
        const Vec2 p = f.ToCanvas(f.ToWindow({100.0f, 650.0f}));
        EXPECT_NEAR(p.x, 100.0f, 1e-3f);
        EXPECT_NEAR(p.y, 650.0f, 1e-3f);
    }
}

TEST(ShapeFields, SceneTablesNameEveryDrawingField) {
    // Scene files and scripts reach these by name; "near" and "far" are the designer's words.
    const std::vector<std::pair<std::string, std::vector<std::string>>> tables = {
        {"Shape", {"kind", "size", "offset", "color", "emissive"}},
        {"Light", {"type", "color", "intensity", "range", "angle"}},
        {"Camera", {"fov", "near", "far", "depth"}},
        {"RenderSettings", {"fogColor", "fogDensity", "ambient"}},
        {"TouchKey", {"key", "rect", "label"}},
    };
    for (const auto& [cls, fields] : tables) {
        const ClassInfo* info = ClassRegistry::Get().Find(cls);
        ASSERT_NE(info, nullptr) << cls;
        EXPECT_FALSE(info->hasUpdate) << cls << " is data only and needs no frame";
        for (const auto& f : fields) EXPECT_NE(info->Find(f), nullptr) << cls << "." << f;
    }
    test::World w;
    auto& shape = w.Object("S").AddComponent<Shape>();
    const FieldInfo* kind = shape.classInfo().Find("kind");
    // A resolver that finds no object is enough here, since the text given to kind names a value
    // and not an object.
    struct None : ResolveContext {
        GameObject* FindObject(std::string_view, GameObject*) const override { return nullptr; }
    } none;
    kind->set(&shape, "Capsule", none);
    EXPECT_EQ(shape.kind, ShapeKind::Capsule);
    EXPECT_THROW(kind->set(&shape, "Cone", none), FieldError);
    std::vector<std::string> problems;
    auto& key = w.Object("K").AddComponent<TouchKey>();
    // Jump is not a key the component accepts: OnValidate must report it exactly once and quote
    // the name, so that the wrong entry can be found.
    key.key = "Jump";
    key.OnValidate(problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("Jump"), std::string::npos);
}

class CanvasWidgets : public ::testing::Test {
protected:
    // A panel is an Image on an object of its own. Made last and without a parent, it is last in
    // scene order and so lies in front of the widgets made before it.
    GameObject& Panel(const std::string& name, UiRect r, Vec4 color, GameObject* parent = nullptr) {
        GameObject& o = w.Object(name, parent);
        auto& img = o.AddComponent<Image>();
        img.rect = r;
        img.color = color;
        return o;
    }
    Button& AddButton(GameObject& o, UiRect r) {
        auto& b = o.AddComponent<Button>();
        b.rect = r;
        return b;
    }
    test::World w;
};

TEST_F(CanvasWidgets, DrawOrderIsSceneOrderThenImageButtonKeyText) {
    GameObject& a = w.Object("A");
    // The components are added in the reverse of the order expected below, so the result must come
    // from the widget's kind and not from the order of adding.
    a.AddComponent<Text>();
    a.AddComponent<Button>();
    a.AddComponent<Image>();
    GameObject& child = w.Object("Child", &a);
    child.AddComponent<TouchKey>();
    GameObject& hidden = w.Object("Hidden");
    hidden.AddComponent<Image>();
    hidden.SetActive(false);
    GameObject& b = w.Object("B");
    b.AddComponent<Text>().SetEnabled(false);
    b.AddComponent<Image>().fullScreen = true;
    const auto widgets = CollectWidgets(w.engine());
    using K = Widget::Kind;
    const std::vector<std::pair<const GameObject*, K>> expected = {
        {&a, K::Image}, {&a, K::Button}, {&a, K::Text}, {&child, K::TouchKey}, {&b, K::Image}};
    ASSERT_EQ(widgets.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(&widgets[i].component->gameObject(), expected[i].first) << i;
        EXPECT_EQ(widgets[i].kind, expected[i].second) << i;
    }
    EXPECT_FLOAT_EQ(widgets.back().rect.w, CanvasFit::kWidth);
    EXPECT_FLOAT_EQ(widgets.back().rect.h, CanvasFit::kHeight);
}

TEST_F(CanvasWidgets, PressGoesToTheFrontMostControlAndPanelsCoverWhatIsBehind) {
    GameObject& hudButton = w.Object("btn_pause");
    Button& pause = AddButton(hudButton, {1180, 16, 80, 60});
    GameObject& play = w.Object("btn_play");
    Button& playButton = AddButton(play, {500, 300, 280, 80});
    // The icon is a child of the button's object and is drawn over it, at x 520 to 560 and y 310
    // to 350. The press at (530, 320) meets the icon first and must still go to the button, not
    // count as covered.
    GameObject& icon = Panel("Icon", {520, 310, 40, 40}, {1, 1, 1, 1}, &play);
    GameObject& key = w.Object("Interact");
    auto& touch = key.AddComponent<TouchKey>();
    touch.rect = {1000, 500, 120, 120};
    auto widgets = CollectWidgets(w.engine());
    EXPECT_EQ(PressAt(widgets, {1200, 40}).button, &pause);
    EXPECT_EQ(PressAt(widgets, {600, 340}).button, &playButton);
    EXPECT_EQ(PressAt(widgets, {530, 320}).button, &playButton)
        << "a press on a button's icon is the button's";
    EXPECT_EQ(PressAt(widgets, {1050, 550}).touchKey, &touch);
    EXPECT_FALSE(PressAt(widgets, {100, 600}).any());
    (void)icon;

    // A pause panel over everything takes every press; faded out, it takes none.
    GameObject& panel = Panel("pnPause", {0, 0, 1280, 720}, {0, 0, 0, 0.6f});
    widgets = CollectWidgets(w.engine());
    // The panel is the last object, so it is in front at the pause button's place. It has no
    // control to give the press to, so the press ends there with covered set.
    PressTarget t = PressAt(widgets, {1200, 40});
    EXPECT_EQ(t.button, nullptr);
    EXPECT_TRUE(t.covered);
    // An image faded to nothing must not block presses, or an invisible panel would leave the
    // buttons behind it dead.
    panel.GetComponent<Image>()->SetRenderAlpha(0.0f);
    widgets = CollectWidgets(w.engine());
    EXPECT_EQ(PressAt(widgets, {1200, 40}).button, &pause);
    // Text takes no press: a label over a button leaves it pressable.
    GameObject& label = w.Object("Label");
    label.AddComponent<Text>().rect = {1180, 16, 80, 60};
    widgets = CollectWidgets(w.engine());
    EXPECT_EQ(PressAt(widgets, {1200, 40}).button, &pause);
}

TEST_F(CanvasWidgets, FocusOrderReadsRowsAndSkipsLockedAndCovered) {
    GameObject& l1 = w.Object("Level1");
    Button& b1 = AddButton(l1, {100, 200, 100, 100});
    GameObject& l3 = w.Object("Level3");
    Button& b3 = AddButton(l3, {500, 204, 100, 100});  // a few pixels lower: still the first row
    GameObject& l2 = w.Object("Level2");
    // The tops are at 200, 204 and 198, so sorting by y alone would give Level2, Level1, Level3.
    // Buttons a few pixels apart count as one row and are read left to right, by x = 100, 300,
    // 500.
    Button& b2 = AddButton(l2, {300, 198, 100, 100});
    GameObject& l4 = w.Object("Level4");
    AddButton(l4, {100, 400, 100, 100}).interactable = false;
    GameObject& back = w.Object("Back");
    Button& bBack = AddButton(back, {20, 620, 160, 80});
    auto order = FocusOrder(CollectWidgets(w.engine()));
    EXPECT_EQ(order, (std::vector<Button*>{&b1, &b2, &b3, &bBack}));
    // An exit panel over the top row leaves only what it does not cover.
    Panel("pnExit", {0, 150, 1280, 200}, {0, 0, 0, 0.8f});
    order = FocusOrder(CollectWidgets(w.engine()));
    EXPECT_EQ(order, (std::vector<Button*>{&bBack}));
}

// The interact key's prompts: the one the game marks as acting now; a marked one that acts on
// nothing (the ray met the sky) not at all, though its object is on; none while a panel is up.
TEST_F(CanvasWidgets, OnlyThePromptTheKeyActsOnShows) {
    GameObject& pickup = w.Object("PickupButton");
    auto& pickupKey = pickup.AddComponent<TouchKey>();
    pickup.AddComponent<Text>();
    GameObject& hand = w.Object("HandDoor");
    auto& handKey = hand.AddComponent<TouchKey>();
    GameObject& walk = w.Object("Walk");
    // The other two objects keep the default key, which counts as the interact key. This one has a
    // key of its own, so it must stay in every case, even with a panel up.
    walk.AddComponent<TouchKey>().key = "W";
    struct Case {
        const char* name;
        bool marked, pickupActs, handActs, panelUp;
        const GameObject* shown;  // the one prompt left, or null
    };
    const Case cases[] = {
        {"never marked: the first on show", false, false, false, false, &pickup},
        {"the hand acts", true, false, true, false, &hand},
        {"the pick-up acts", true, true, false, false, &pickup},
        {"marked, acting on nothing", true, false, false, false, nullptr},
        {"a panel is up", true, true, false, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Either both keys are marked or neither is. When marked, actsNow picks the prompt; when
        // not, the first one in the scene is kept, here the one on pickup.
        pickupKey.marked = handKey.marked = c.marked;
        pickupKey.actsNow = c.pickupActs;
        handKey.actsNow = c.handActs;
        auto widgets = CollectWidgets(w.engine());
        // Shortens the list in place, so the counts below are taken from what is left.
        KeepOnePrompt(widgets, c.panelUp);
        int pickupWidgets = 0, handWidgets = 0, walkWidgets = 0;
        for (const Widget& x : widgets) {
            const GameObject* o = &x.component->gameObject();
            pickupWidgets += o == &pickup;
            handWidgets += o == &hand;
            walkWidgets += o == &walk;
        }
        // This object has a TouchKey and a Text, so it counts 2 when shown. Its Text must go
        // together with the key, or a label would be left standing without its prompt.
        EXPECT_EQ(pickupWidgets, c.shown == &pickup ? 2 : 0) << "its label goes with it";
        EXPECT_EQ(handWidgets, c.shown == &hand ? 1 : 0);
        EXPECT_EQ(walkWidgets, 1) << "a key other than the interact key is no prompt";
    }
}

}  // namespace
}  // namespace dh
