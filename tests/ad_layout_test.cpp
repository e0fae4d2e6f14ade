// The canvas's layout around the banners: in every scene, with any of its panels up and the
// banner and the big banner at any of their positions, no control lies under an ad, at the
// reference window and at a phone-like tall one.

#include "desktop/ad_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene_loader.h"
#include "engine/frontend_api/ui_layout.h"
#include "platform/engine.h"

namespace dh {
namespace {

const std::string kScenes = DH_CONTENT_DIR "/scenes/";

bool Overlaps(const UiRect& a, const UiRect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

bool HasControlBelow(const GameObject& o) {
    if (o.GetComponent<Button>() || o.GetComponent<TouchKey>()) return true;
    for (const auto& c : o.children())
        if (HasControlBelow(*c)) return true;
    return false;
}

// The panels of a scene: objects with an image and a control of their own or below them.
void FindPanels(GameObject& o, std::vector<GameObject*>& out) {
    if (o.GetComponent<Image>() && HasControlBelow(o)) out.push_back(&o);
    for (const auto& c : o.children()) FindPanels(*c, out);
}

void ShowOnly(GameObject* panel, const std::vector<GameObject*>& panels) {
    for (GameObject* p : panels) p->SetActive(false);
    if (!panel) return;
    for (GameObject* o = panel; o; o = o->parent()) o->SetActive(true);
}

struct Shape {
    const char* name;
    int width, height;
};

// Every way the game can show its ads: the 320 x 50 banner at each of its six places, the
// 300 x 250 big banner at each of its four corners, and each pair of them together.
std::vector<std::vector<AdBannerRect>> AdSets() {
    const AdPosition banner[] = {AdPosition::TopLeft,    AdPosition::Top,    AdPosition::TopRight,
                                 AdPosition::BottomLeft, AdPosition::Bottom, AdPosition::BottomRight};
    const AdPosition big[] = {AdPosition::TopLeft, AdPosition::TopRight, AdPosition::BottomLeft,
                              AdPosition::BottomRight};
    const auto view = [](AdSize size, AdPosition at) { return AdBannerRect{"unit", size, at, true, true}; };
    std::vector<std::vector<AdBannerRect>> sets;
    for (AdPosition b : banner) sets.push_back({view({320, 50}, b)});
    for (AdPosition g : big) sets.push_back({view({300, 250}, g)});
    for (AdPosition b : banner)
        for (AdPosition g : big) sets.push_back({view({320, 50}, b), view({300, 250}, g)});
    return sets;
}

TEST(AdLayout, NoControlOfAnyPanelLiesUnderABannerInAnySceneOrWindowShape) {
    const Shape shapes[] = {{"1280x720", 1280, 720}, {"720x1280", 720, 1280}};
    const auto sets = AdSets();
    for (const char* scene : {"Splash", "MainMenu", "LevelSelection", "LoadingScene", "GamePlay"}) {
        Engine e;
        StagedScene s;
        ASSERT_NO_THROW(BuildSceneFromFile(e, kScenes + scene + ".json", s)) << scene;
        std::vector<GameObject*> panels;
        for (const auto& r : s.roots) FindPanels(*r, panels);
        std::vector<GameObject*> views{nullptr};  // the scene as it opens, then each panel up
        views.insert(views.end(), panels.begin(), panels.end());
        int controlsChecked = 0;
        for (GameObject* panel : views) {
            ShowOnly(panel, panels);
            std::vector<Widget> shown;
            for (const auto& r : s.roots) CollectStagedWidgets(*r, shown);
            for (const Shape& shape : shapes) {
                const CanvasFit fit = CanvasFit::For(shape.width, shape.height);
                const Vec2 window{static_cast<float>(shape.width), static_cast<float>(shape.height)};
                for (const auto& ads : sets) {
                    const std::vector<UiRect> covered = ShownBannerRects(ads, fit, window);
                    std::vector<Widget> laid = shown;
                    ApplyInset(laid, InsetAround(covered));
                    for (const Widget& w : laid) {
                        if (w.kind != Widget::Kind::Button && w.kind != Widget::Kind::TouchKey) continue;
                        ++controlsChecked;
                        const std::string at = std::string(scene) + " " + shape.name + " " +
                                               w.component->gameObject().Path() +
                                               (panel ? " (panel " + panel->Path() + ")" : "");
                        const UiRect& r = w.rect;
                        EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= 1280.5f && r.y + r.h <= 720.5f)
                            << at << " is off the canvas";
                        for (const UiRect& ad : covered) {
                            EXPECT_FALSE(Overlaps(r, ad)) << at << " lies under the ad at " << ad.x << ","
                                                          << ad.y << " " << ad.w << "x" << ad.h;
                        }
                    }
                    if (HasFailure()) return;
                }
            }
        }
        if (std::string(scene) != "Splash" && std::string(scene) != "LoadingScene") {
            EXPECT_GT(controlsChecked, 0) << scene;
        }
    }
}

// The fit keeps the canvas's shape and uses the largest part the ads leave: a bottom banner
// leaves the band above it; a big banner in a corner the side beside it.
TEST(AdLayout, TheCanvasFitsTheLargestFreePartAndStaysWholeWithoutAds) {
    EXPECT_TRUE(InsetAround({}).identity());
    // Entirely below the canvas (a tall window's bar): nothing moves.
    EXPECT_TRUE(InsetAround({{320, 800, 640, 100}}).identity());
    const UiInset below = InsetAround({{320, 620, 640, 100}});
    EXPECT_NEAR(below.scale, 620.0f / 720.0f, 1e-4);
    EXPECT_NEAR(below.offset.y, 0.0f, 1e-3);
    EXPECT_NEAR(below.offset.x, (1280.0f - 1280.0f * below.scale) * 0.5f, 1e-3);
    const UiInset beside = InsetAround({{0, 0, 600, 500}});
    EXPECT_NEAR(beside.scale, 680.0f / 1280.0f, 1e-4);
    EXPECT_GE(beside.offset.x, 600.0f);
    // A full-screen image keeps covering the canvas; other widgets move and shrink.
    Engine e;
    GameObject root(e, "Root");
    auto& backdrop = root.AddComponent<Image>();
    backdrop.fullScreen = true;
    GameObject& b = root.CreateChild("Button");
    auto& button = b.AddComponent<Button>();
    button.rect = {100, 600, 200, 100};
    std::vector<Widget> w;
    CollectStagedWidgets(root, w);
    ApplyInset(w, below);
    ASSERT_EQ(w.size(), 2u);
    EXPECT_FLOAT_EQ(w[0].rect.w, 1280.0f);
    EXPECT_LE(w[1].rect.y + w[1].rect.h, 620.0f);
    EXPECT_NEAR(w[1].scale, below.scale, 1e-5);
}

}  // namespace
}  // namespace dh
