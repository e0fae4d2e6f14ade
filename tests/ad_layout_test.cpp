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
// 300 x 250 big banner at each of its four corners and bottom centre (codes past the corners),
// and each pair of them together.
std::vector<std::vector<AdBannerRect>> AdSets() {
    const AdPosition banner[] = {AdPosition::TopLeft,    AdPosition::Top,    AdPosition::TopRight,
                                 AdPosition::BottomLeft, AdPosition::Bottom, AdPosition::BottomRight};
    const AdPosition big[] = {AdPosition::TopLeft, AdPosition::TopRight, AdPosition::BottomLeft,
                              AdPosition::BottomRight, AdPosition::Bottom};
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
                    LayOutClearOf(laid, covered);
                    for (const Widget& w : laid) {
                        if (w.kind != Widget::Kind::Button && w.kind != Widget::Kind::TouchKey) continue;
                        ++controlsChecked;
                        const std::string at = std::string(scene) + " " + shape.name + " " +
                                               w.component->gameObject().Path() +
                                               (panel ? " (panel " + panel->Path() + ")" : "");
                        const UiRect& r = w.rect;
                        EXPECT_TRUE(r.x >= -0.5f && r.y >= -0.5f && r.x + r.w <= 1280.5f && r.y + r.h <= 720.5f)
                            << at << " is off the canvas at " << r.x << "," << r.y << " " << r.w << "x" << r.h
                            << " with " << covered.size() << " ads, the first at " << covered.front().x << ","
                            << covered.front().y;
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

// A layer's box moves whole beside the ads where it fits, nearest its own place, and shrinks
// only as much as the largest free part needs; a layer clear of the ads stays put, and in one
// that is not, the groups clear of the ads stay too.
TEST(AdLayout, ALayerMovesBesideTheAdsAndShrinksOnlyWhereItMust) {
    const UiRect exitBox{390, 200, 500, 300};
    const UiRect bigTopLeft{0, 0, 600, 500};
    // Beside a big banner in a corner the exit box keeps its size: right of the banner, moved
    // no farther than it must.
    const UiInset beside = FitClear(exitBox, {bigTopLeft});
    EXPECT_FLOAT_EQ(beside.scale, 1.0f);
    EXPECT_NEAR(beside.Apply(exitBox).x, 600.0f + kAdMargin, 1e-3);
    EXPECT_NEAR(beside.Apply(exitBox).y, 200.0f, 1e-3);
    // A box wider than the free side shrinks to it, and no further.
    const UiRect menu{250, 24, 1006, 620};
    const UiInset shrunk = FitClear(menu, {bigTopLeft});
    EXPECT_NEAR(shrunk.scale, (680.0f - kAdMargin) / 1006.0f, 1e-4);
    const UiRect laid = shrunk.Apply(menu);
    EXPECT_GE(laid.x, 600.0f + kAdMargin - 1e-3);
    EXPECT_LE(laid.x + laid.w, 1280.0f + 1e-3);
    // A bottom banner: the menu rises into the band above it, shrinking only by what the band
    // lacks of its height.
    const UiInset above = FitClear(menu, {{320, 620, 640, 100}});
    EXPECT_NEAR(above.scale, (620.0f - kAdMargin) / menu.h, 1e-4);
    const UiRect risen = above.Apply(menu);
    EXPECT_NEAR(risen.y, 0.0f, 1e-3);
    EXPECT_NEAR(risen.y + risen.h, 620.0f - kAdMargin, 1e-3);

    Engine e;
    GameObject root(e, "Root");
    GameObject& b = root.CreateChild("Button");
    b.AddComponent<Button>().rect = {100, 100, 200, 100};
    GameObject& panel = root.CreateChild("Panel");
    panel.AddComponent<Image>().fullScreen = true;
    GameObject& yes = panel.CreateChild("Yes");
    yes.AddComponent<Button>().rect = {100, 300, 200, 100};
    std::vector<Widget> w;
    CollectStagedWidgets(root, w);
    ASSERT_EQ(w.size(), 3u);
    // Nothing under the ad: nothing moves.
    std::vector<Widget> clear = w;
    LayOutClearOf(clear, {{900, 0, 380, 80}});
    for (std::size_t i = 0; i < w.size(); ++i) EXPECT_EQ(clear[i].rect.x, w[i].rect.x) << i;
    // The ad over the modal panel's button: the panel's layer moves, the full-screen image and
    // the layer behind it stay.
    std::vector<Widget> moved = w;
    LayOutClearOf(moved, {{0, 250, 600, 200}});
    EXPECT_EQ(moved[0].rect.x, 100.0f);
    EXPECT_EQ(moved[1].rect.w, 1280.0f);
    EXPECT_FLOAT_EQ(moved[2].rect.y + moved[2].rect.h, 250.0f - kAdMargin) << "the nearest free place is above the ad";
    EXPECT_FLOAT_EQ(moved[2].rect.x, 100.0f);
    EXPECT_FLOAT_EQ(moved[2].scale, 1.0f);

    // A single control (the on-screen USE button) keeps its size and moves only when under an ad.
    const UiRect use{1088, 528, 124, 124};
    EXPECT_EQ(KeptClear(use, {{320, 620, 640, 100}}).y, use.y);
    const UiRect kept = KeptClear(use, {{640, 620, 640, 100}});
    EXPECT_FLOAT_EQ(kept.w, use.w);
    EXPECT_LE(kept.y + kept.h, 620.0f - kAdMargin + 1e-3f);

    // Groups of a layer move on their own: a bottom banner under a menu's lower row lifts that
    // row, at its full size, into the gap above the banner; the column above it stays.
    GameObject menuRoot(e, "Menu");
    const UiRect column{490, 430, 300, 76};
    menuRoot.CreateChild("Video").AddComponent<Button>().rect = column;
    for (const float x : {250.0f, 520.0f, 790.0f})
        menuRoot.CreateChild("Row").AddComponent<Button>().rect = {x, 580, 240, 64};
    std::vector<Widget> rows;
    CollectStagedWidgets(menuRoot, rows);
    LayOutClearOf(rows, {{320, 620, 640, 100}});
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].rect.y, column.y);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        EXPECT_FLOAT_EQ(rows[i].scale, 1.0f) << i;
        EXPECT_GE(rows[i].rect.y, column.y + column.h + kAdMargin - 1e-3f) << i;
        EXPECT_LE(rows[i].rect.y + rows[i].rect.h, 620.0f - kAdMargin + 1e-3f) << i;
    }
}

}  // namespace
}  // namespace dh
