// The canvas on ImGui's background draw list.

#include "desktop/ui_renderer.h"

#include <glad/gl.h>
#include <imgui.h>
#include <stb_image.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string_view>

#include "desktop/ad_layout.h"
#include "platform/services.h"

namespace dh {

namespace {

// Callers may pass a factor above 1 to strengthen a colour, so the product is clamped: kEdge at
// 1.6 gives 0.55 * 1.6 = 0.88, while an alpha of 0.95 at 1.1 stops at 1.
ImU32 Rgba(Vec4 c, float alpha = 1.0f) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, std::clamp(c.a * alpha, 0.0f, 1.0f)));
}

ImVec2 Im(Vec2 v) {
    return ImVec2(v.x, v.y);
}

// Colours of the game's own controls: dark glass with a warm edge, readable on black and on fog.
const Vec4 kPanel{0.07f, 0.07f, 0.09f, 0.86f};
const Vec4 kPanelHover{0.16f, 0.15f, 0.14f, 0.92f};
const Vec4 kPanelPressed{0.03f, 0.03f, 0.04f, 0.95f};
const Vec4 kEdge{0.86f, 0.78f, 0.58f, 0.55f};
const Vec4 kFocus{1.0f, 0.84f, 0.45f, 0.95f};
const Vec4 kLabel{0.93f, 0.91f, 0.86f, 1.0f};
const Vec4 kSelected{0.35f, 0.26f, 0.08f, 0.95f};
const Vec4 kBadgeGold{0.98f, 0.78f, 0.25f, 1.0f};
const Vec4 kKeyCap{0.93f, 0.9f, 0.82f, 0.95f};
const Vec4 kKeyCapText{0.08f, 0.08f, 0.1f, 1.0f};
// The ads: the stand-in networks' test creative and the full-screen cover.
const Vec4 kBannerFill{0.93f, 0.93f, 0.9f, 1.0f};
const Vec4 kBannerEdge{0.35f, 0.35f, 0.38f, 1.0f};
const Vec4 kBannerText{0.12f, 0.12f, 0.14f, 1.0f};
const Vec4 kBadge{0.98f, 0.75f, 0.2f, 1.0f};
const Vec4 kAdBackdrop{0.01f, 0.01f, 0.015f, 0.97f};
const Vec4 kAdNote{0.7f, 0.68f, 0.64f, 1.0f};

// Matches the exact class by the address of its ClassInfo, so a component of a class derived from
// T does not count. A disabled one does not count either: a button whose Image is switched off
// gets its glass panel back.
template <class T>
bool Has(const GameObject& o) {
    for (const auto& c : o.components())
        if (&c->classInfo() == &ClassOf<T>() && c->enabled()) return true;
    return false;
}

// Looks at the object and its direct children, no deeper. Draw leaves out a button's or touch
// key's label when this is true, so that the label and the Text are not drawn over each other.
bool HasOwnText(const GameObject& o) {
    if (Has<Text>(o)) return true;
    for (const auto& child : o.children())
        if (child->activeInHierarchy() && Has<Text>(*child)) return true;
    return false;
}

}  // namespace

struct UiRenderer::Impl {
    std::string contentDir;
    // FontFor takes back() when no size is large enough, so this must not be empty once drawing
    // starts; Init sees to that. The fonts belong to ImGui's atlas and are not freed here.
    std::vector<std::pair<float, ImFont*>> fonts;  // by baked size, smallest first
    struct Picture {
        // Stays 0 when the file could not be read; the Image case then fills a plain rectangle.
        GLuint texture = 0;
        // Means that loading was tried, not that it worked.
        bool loaded = false;
    };
    std::map<std::string, Picture, std::less<>> pictures;

    // Deletes GL textures, so the GL context must still be current when the renderer goes.
    ~Impl() {
        for (auto& [name, p] : pictures)
            if (p.texture) glDeleteTextures(1, &p.texture);
    }

    // The baked font nearest above the size wanted, so scaling only ever shrinks glyphs.
    ImFont* FontFor(float pixels) const {
        // With 18, 36 and 72 baked, a 28-pixel text uses the 36 font. Above 72 there is nothing
        // larger, so a 90-pixel text uses the 72 font enlarged.
        for (const auto& [size, font] : fonts)
            if (size >= pixels) return font;
        return fonts.back().second;
    }

    // Returns the texture for a sprite name, reading and uploading the file at the first request.
    // That happens inside Draw, so the first frame that shows a picture also pays for decoding it.
    GLuint PictureOf(const std::string& name) {
        auto it = pictures.find(name);
        if (it == pictures.end()) it = pictures.emplace(name, Picture{}).first;
        Picture& p = it->second;
        if (p.loaded) return p.texture;
        // Set before the attempt, so a missing file is tried and reported once and not on every
        // frame.
        p.loaded = true;
        const std::string path = contentDir + "/ui/" + name + ".png";
        int w = 0, h = 0, n = 0;
        // The final 4 asks for RGBA whatever the file holds, which the upload below depends on; n
        // receives the file's own channel count.
        stbi_uc* pixels = stbi_load(path.c_str(), &w, &h, &n, 4);
        if (!pixels) {
            std::fprintf(stderr, "window: no picture %s; drawn as its flat colour\n", path.c_str());
            return 0;
        }
        glGenTextures(1, &p.texture);
        glBindTexture(GL_TEXTURE_2D, p.texture);
        // Only level 0 is uploaded. GL's default minifying filter expects mipmaps and would leave
        // the texture incomplete, so a plain linear filter has to be set.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Without clamping, linear filtering would blend the opposite edge into the picture's
        // border.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // The decoded rows have no padding. An alignment of 8 left by other code would skew a
        // picture of odd width.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        glBindTexture(GL_TEXTURE_2D, 0);
        // glTexImage2D has taken its copy by now, so the decoded pixels can go.
        stbi_image_free(pixels);
        return p.texture;
    }

    using Lines = std::vector<std::pair<const char*, const char*>>;

    // `text` wrapped to `width` window pixels at `pixels` high.
    Lines Wrap(std::string_view text, float pixels, float width) const {
        // The lines are pointer pairs into `text`, not copies, so its characters must outlive the
        // result.
        ImFont* font = FontFor(pixels);
        // A box narrower than the text is high, or of negative width, wraps as if it were one text
        // height wide; its lines may then stick out of it.
        const float wrap = std::max(width, pixels);
        // ImGui measures wrapping against the baked size: 27 pixels from the 36 font is a scale of
        // 0.75.
        const float scale = pixels / font->FontSize;
        Lines lines;
        const char* s = text.data();
        const char* end = text.data() + text.size();
        while (s < end) {
            const char* nl = std::find(s, end, '\n');
            const char* cut = font->CalcWordWrapPositionA(scale, s, nl, wrap);
            // The position must move on or the loop would not end. On an empty line s is already
            // at nl, so cut stays there, an empty line is stored and the newline is stepped over
            // below.
            if (cut == s) cut = std::min(nl, s + 1);  // a word wider than the box: at least one glyph
            const char* lineEnd = cut;
            while (lineEnd > s && lineEnd[-1] == ' ') --lineEnd;
            // Trailing spaces are trimmed first, or they would count in the width and push centred
            // and right-aligned lines to the left.
            lines.push_back({s, lineEnd});
            s = cut;
            while (s < nl && *s == ' ') ++s;
            // Steps over the newline only when the whole paragraph has been used. "a\n\nb" gives
            // three lines, the middle one empty; "a\n" gives one.
            if (s == nl && nl < end) ++s;
        }
        return lines;
    }

    // Text shrinks with the canvas (a small window, a phone held upright, a panel fitted beside an
    // ad); below this it is hard to read, so it is drawn this high wherever it still fits its box.
    static constexpr float kLeastTextPixels = 12.0f;
    // Gives either the least legible size or the size asked for, nothing in between. The larger
    // size is taken only if the text, wrapped again at that size, fits both the height and the
    // width.
    float LegibleSize(std::string_view text, float pixels, ImVec2 min, ImVec2 max) const {
        if (text.empty() || pixels >= kLeastTextPixels || pixels <= 0.5f) return pixels;
        const float width = max.x - min.x;
        const Lines lines = Wrap(text, kLeastTextPixels, width);
        // A line takes 12 * 1.15 = 13.8 pixels. In a box 30 high two lines need 27.6 and fit;
        // three need 41.4, so the text keeps its smaller size.
        if (static_cast<float>(lines.size()) * kLeastTextPixels * 1.15f > max.y - min.y) return pixels;
        ImFont* font = FontFor(kLeastTextPixels);
        // Wrap can return a line wider than a very narrow box, so the height test alone is not
        // enough.
        for (const auto& [a, b] : lines)
            if (font->CalcTextSizeA(kLeastTextPixels, FLT_MAX, 0.0f, a, b).x > width) return pixels;
        return kLeastTextPixels;
    }

    // Text laid out in `box` (window pixels): wrapped to its width, each line aligned, the block
    // centred in the height, with a soft shadow so it reads over a dark or a bright scene.
    void DrawText(ImDrawList& dl, std::string_view text, float pixels, ImVec2 min, ImVec2 max,
                  std::string_view align, Vec4 color) {
        if (text.empty() || pixels <= 0.5f) return;
        // The size must be settled first: the font, the wrapping, the line height and the shadow
        // all follow from it.
        pixels = LegibleSize(text, pixels, min, max);
        ImFont* font = FontFor(pixels);
        const Lines lines = Wrap(text, pixels, max.x - min.x);
        const float lineHeight = pixels * 1.15f;
        // A block taller than its box sticks out equally above and below. Two lines at 20 pixels
        // are 46 high; in a box of 40 they start 3 pixels above its top.
        float y = min.y + ((max.y - min.y) - lineHeight * static_cast<float>(lines.size())) * 0.5f;
        // The shadow's alpha follows the text's, so fading text does not leave a dark ghost.
        const ImU32 shadow = Rgba({0, 0, 0, 0.75f}, color.a);
        const ImU32 fill = Rgba(color);
        // The offset grows with the text, 2 pixels at 36, but is at least one pixel.
        const float drop = std::max(1.0f, pixels / 18.0f);
        for (const auto& [a, b] : lines) {
            const float w = font->CalcTextSizeA(pixels, FLT_MAX, 0.0f, a, b).x;
            float x = min.x;
            // An alignment other than "center" or "right" leaves the line at the left edge.
            if (align == "center") x = min.x + ((max.x - min.x) - w) * 0.5f;
            if (align == "right") x = max.x - w;
            dl.AddText(font, pixels, ImVec2(x + drop, y + drop), shadow, a, b);
            dl.AddText(font, pixels, ImVec2(x, y), fill, a, b);
            y += lineHeight;
        }
    }
};

UiRenderer::UiRenderer() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete: unique_ptr needs the full type to delete it, and the
// header only declares it.
UiRenderer::~UiRenderer() = default;

void UiRenderer::Init(const std::string& contentDir) {
    impl_->contentDir = contentDir;
    ImGuiIO& io = ImGui::GetIO();
    // In order of preference: the content's own font, then a system font.
    const std::array<std::string, 2> candidates{contentDir + "/fonts/ui.ttf",
                                                "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
    for (const std::string& path : candidates) {
        // With an error code, exists() reports a failure as false and does not throw.
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) continue;
        // The sizes must rise, because FontFor takes the first one that is large enough.
        for (float size : {18.0f, 36.0f, 72.0f}) {
            ImFontConfig cfg;
            cfg.OversampleH = 2;
            cfg.OversampleV = 1;
            if (ImFont* f = io.Fonts->AddFontFromFileTTF(path.c_str(), size, &cfg))
                impl_->fonts.push_back({size, f});
        }
        // Stops at the first file that gave a font. Adding the second file's sizes would break the
        // rising order and mix two typefaces.
        if (!impl_->fonts.empty()) break;
    }
    if (impl_->fonts.empty()) {
        std::fprintf(stderr, "window: no TrueType font found; using the built-in bitmap font\n");
        // 13 is the pixel size of ImGui's built-in font. This entry also keeps the list from being
        // empty.
        impl_->fonts.push_back({13.0f, io.Fonts->AddFontDefault()});
    }
}

// Must run within an ImGui frame. Widgets are drawn in list order, later ones on top; the
// selection and focus frames, the crosshair and the phone controls follow in their own passes, so
// no widget covers them.
void UiRenderer::Draw(const std::vector<Widget>& widgets, const CanvasFit& fit, const InputDevices& devices,
                      const Frame& frame) {
    const Vec2* pointer = frame.pointer;
    Impl& m = *impl_;
    ImDrawList& dl = *ImGui::GetBackgroundDrawList();
    const ImVec2 canvasMin = Im(fit.ToWindow({0, 0}));
    const ImVec2 canvasMax = Im(fit.ToWindow({CanvasFit::kWidth, CanvasFit::kHeight}));
    // Keeps widgets that reach past the canvas out of the bars around it. The matching pop is the
    // last line, so an early return added between them would have to pop as well.
    dl.PushClipRect(canvasMin, canvasMax, true);
    const auto box = [&](const UiRect& r) {
        return std::pair{Im(fit.ToWindow({r.x, r.y})), Im(fit.ToWindow({r.x + r.w, r.y + r.h}))};
    };
    const PressTarget hover = pointer ? PressAt(widgets, *pointer) : PressTarget{};
    // These two are only compared by address with the buttons in the widget list.
    const Button* pressed = devices.pressedButton();
    const Button* focused = devices.focusedButton();
    // Lengths here are in canvas units times fit.scale. Line widths have a floor in pixels so that
    // they do not vanish in a small window.
    const float rounding = 8.0f * fit.scale;
    const float edge = std::max(1.0f, 1.5f * fit.scale);

    // How a button's look reacts: brighter under the pointer, darker while held, faded when off.
    const auto buttonTint = [&](const Button& b) {
        // The order decides: a button that is off ignores both press and hover, and a held one
        // ignores hover.
        if (!b.interactable) return Vec4{0.55f, 0.55f, 0.55f, 0.7f};
        if (&b == pressed) return Vec4{0.75f, 0.75f, 0.75f, 1.0f};
        if (&b == hover.button) return Vec4{1.18f, 1.15f, 1.1f, 1.0f};
        return Vec4{1.0f};
    };

    for (const Widget& w : widgets) {
        const auto [min, max] = box(w.rect);
        const GameObject& obj = w.component->gameObject();
        switch (w.kind) {
            case Widget::Kind::Image: {
                const auto& img = w.as<Image>();
                // Leaves before the picture is loaded. The object still counts as having an Image,
                // so an invisible image on a button gives a button without a panel, though its
                // label can still show.
                if (img.shownAlpha() < kInvisibleAlpha) break;
                Vec4 c{Vec3(img.color), img.shownAlpha()};
                // The hover tint exceeds 1, so the product is capped: 0.9 * 1.18 = 1.062 becomes
                // 1.
                if (const auto* b = obj.GetComponent<Button>()) c = glm::min(c * buttonTint(*b), Vec4{1.0f});
                const GLuint tex = img.sprite.empty() ? 0 : m.PictureOf(img.sprite);
                if (tex)
                    dl.AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(tex)), min, max,
                                ImVec2(0, 0), ImVec2(1, 1), Rgba(c));
                else
                    dl.AddRectFilled(min, max, Rgba(c));
                break;
            }
            case Widget::Kind::Button: {
                const auto& b = w.as<Button>();
                // With an Image on the same object, the Image case has drawn the body and its
                // tint, and a panel here would cover it.
                if (!Has<Image>(obj)) {
                    // The first match wins, so a selected button keeps its selected fill under the
                    // pointer and darkens only while held.
                    const Vec4 fill = !b.interactable      ? kPanel * Vec4{1, 1, 1, 0.55f}
                                      : &b == pressed      ? kPanelPressed
                                      : b.selected         ? kSelected
                                      : &b == hover.button ? kPanelHover
                                                           : kPanel;
                    dl.AddRectFilled(min, max, Rgba(fill), rounding);
                    dl.AddRect(min, max, Rgba(kEdge, b.interactable ? 1.0f : 0.4f), rounding, 0, edge);
                }
                // Labels are 28 canvas units high: at a fit of 0.5 and a widget scale of 1 that is
                // 14 pixels.
                if (!b.label.empty() && !HasOwnText(obj))
                    m.DrawText(dl, b.label, 28.0f * fit.scale * w.scale, min, max, "center",
                               kLabel * Vec4{1, 1, 1, b.interactable ? 1.0f : 0.5f});
                break;
            }
            case Widget::Kind::TouchKey: {
                const auto& k = w.as<TouchKey>();
                if (!Has<Image>(obj)) {
                    dl.AddRectFilled(min, max, Rgba(kPanel), rounding);
                    dl.AddRect(min, max, Rgba(kEdge), rounding, 0, edge);
                }
                ImVec2 labelMin = min;
                // An empty name, by choice of the frame or from KeyName, means no key cap, and the
                // label then has the full width.
                const std::string keyName = frame.keyNames ? KeyName(k.virtualKey()) : std::string();
                if (!keyName.empty()) {
                    // A key cap at the left ("F  Pick up key"): which key does it.
                    const float h = max.y - min.y, pad = h * 0.16f;
                    // The cap is a square inset by pad. A key 50 high has a pad of 8 and a cap of
                    // 34 by 34.
                    const ImVec2 a(min.x + pad, min.y + pad), b(min.x + h - pad, max.y - pad);
                    dl.AddRectFilled(a, b, Rgba(kKeyCap), rounding * 0.6f);
                    dl.AddRect(a, b, Rgba(kFocus), rounding * 0.6f, 0, edge);
                    m.DrawText(dl, keyName, (b.y - a.y) * 0.62f, a, b, "center", kKeyCapText);
                    // The label is centred in what remains to the right of the cap; in that
                    // example it starts 50 from the key's left edge.
                    labelMin.x = b.x + pad;
                }
                if (!k.label.empty() && !HasOwnText(obj))
                    m.DrawText(dl, k.label, 28.0f * fit.scale * w.scale, labelMin, max, "center", kLabel);
                break;
            }
            case Widget::Kind::Text: {
                const auto& t = w.as<Text>();
                m.DrawText(dl, t.text, static_cast<float>(t.fontSize) * fit.scale * w.scale, min, max,
                           t.align, t.color);
                break;
            }
        }
    }

    // The chosen button of a group: a gold frame that stays while the keyboard focus moves on.
    for (const Widget& w : widgets)
        if (w.kind == Widget::Kind::Button && w.as<Button>().selected) {
            const auto [min, max] = box(w.rect);
            dl.AddRect(min, max, Rgba(kBadgeGold), rounding, 0, std::max(2.0f, 3.5f * fit.scale));
        }

    // The focused button is looked up in the widget list, so one that is not on the canvas this
    // frame gets no frame.
    if (focused)
        for (const Widget& w : widgets)
            if (w.kind == Widget::Kind::Button && w.component == focused) {
                const auto [min, max] = box(w.rect);
                // The frame lies outside the button, clear of the gold one, and its corner radius
                // grows by the same pad so that the curves run parallel.
                const float pad = 4.0f * fit.scale;
                dl.AddRect(ImVec2(min.x - pad, min.y - pad), ImVec2(max.x + pad, max.y + pad), Rgba(kFocus),
                           rounding + pad, 0, std::max(2.0f, 3.0f * fit.scale));
            }

    if (frame.crosshair) {
        const ImVec2 c = Im(fit.ToWindow({CanvasFit::kWidth * 0.5f, CanvasFit::kHeight * 0.5f}));
        const float r = std::max(2.0f, 3.0f * fit.scale);
        // A slightly larger dark disc lies under the light one and leaves a rim that shows against
        // a bright scene.
        dl.AddCircleFilled(c, r + std::max(1.0f, fit.scale), Rgba({0.0f, 0.0f, 0.0f, 0.55f}), 16);
        dl.AddCircleFilled(c, r, Rgba({0.95f, 0.93f, 0.88f, 0.85f}), 16);
    }

    if (frame.showControls) {
        // The stick, faint until a thumb rests on it, and the interact button.
        const bool active = devices.stickActive();
        // The devices give these positions in canvas units, so the stick and the button scale and
        // move with the canvas.
        const ImVec2 base = Im(fit.ToWindow(devices.stickCentre()));
        const ImVec2 knob = Im(fit.ToWindow(devices.stickKnob()));
        const float radius = InputDevices::kStickRadius * fit.scale;
        dl.AddCircleFilled(base, radius, Rgba({0.0f, 0.0f, 0.0f, active ? 0.35f : 0.2f}), 48);
        dl.AddCircle(base, radius, Rgba({0.9f, 0.85f, 0.7f, active ? 0.6f : 0.3f}), 48, 2.0f * fit.scale);
        dl.AddCircleFilled(knob, radius * 0.42f, Rgba({0.9f, 0.85f, 0.7f, active ? 0.55f : 0.25f}), 32);
        const ImVec2 use = Im(fit.ToWindow(devices.interactCentre()));
        const float useRadius = InputDevices::kInteractRadius * fit.scale;
        const bool held = devices.interactHeld();
        dl.AddCircleFilled(use, useRadius, Rgba({0.05f, 0.05f, 0.06f, held ? 0.8f : 0.55f}), 48);
        dl.AddCircle(use, useRadius, Rgba(kEdge, held ? 1.6f : 1.0f), 48, 2.0f * fit.scale);
        m.DrawText(dl, "USE", 26.0f * fit.scale, ImVec2(use.x - useRadius, use.y - useRadius),
                   ImVec2(use.x + useRadius, use.y + useRadius), "center", kLabel);
    }
    dl.PopClipRect();
}

// Unlike Draw, this sets no clip to the canvas, so a banner may lie in the bars beside it. Banners
// come first and the full-screen ad after them, so it covers them.
void UiRenderer::DrawAds(const std::vector<AdBannerRect>& banners, const AdOverlay& overlay,
                         const CanvasFit& fit, Vec2 windowSize, bool closeHover, bool closeHeld) {
    Impl& m = *impl_;
    ImDrawList& dl = *ImGui::GetForegroundDrawList();
    const auto box = [&](const UiRect& r) {
        return std::pair{Im(fit.ToWindow({r.x, r.y})), Im(fit.ToWindow({r.x + r.w, r.y + r.h}))};
    };
    const float line = std::max(1.0f, 1.5f * fit.scale);

    // Banners: the test creative our stand-in networks serve, a light strip with the unit's name.
    for (const AdBannerRect& b : banners) {
        if (!b.visible || !b.loaded) continue;
        const UiRect r = BannerRect(b.size, b.position, fit, windowSize);
        if (r.w <= 0.0f || r.h <= 0.0f) continue;
        const auto [min, max] = box(r);
        dl.AddRectFilled(min, max, Rgba(kBannerFill));
        dl.AddRect(min, max, Rgba(kBannerEdge), 0.0f, 0, line);
        // The badge takes 45% of the banner's height, at most 22 canvas units: a banner 40 high
        // gets 18, one 50 high gets 22 and not 22.5.
        const float badge = std::min(r.h * 0.45f, 22.0f) * fit.scale;
        dl.AddRectFilled(min, ImVec2(min.x + badge * 1.6f, min.y + badge), Rgba(kBadge));
        m.DrawText(dl, "Ad", badge * 0.75f, min, ImVec2(min.x + badge * 1.6f, min.y + badge), "center",
                   kBannerText);
        const float text = std::min(r.h * 0.36f, 30.0f) * fit.scale;
        // The text starts at 1.8 badge heights; the badge ends at 1.6, which leaves a small gap.
        m.DrawText(dl, "Test ad: " + b.unit, text, ImVec2(min.x + badge * 1.8f, min.y), max, "center",
                   kBannerText);
    }

    if (!overlay.showing) return;
    // The full-screen ad covers the whole window, bars included, as it covers a phone's screen.
    dl.AddRectFilled(ImVec2(0, 0), Im(windowSize), Rgba(kAdBackdrop));
    const UiRect card = AdCard();
    const auto [cmin, cmax] = box(card);
    const float rounding = 14.0f * fit.scale;
    dl.AddRectFilled(cmin, cmax, Rgba(kPanel), rounding);
    dl.AddRect(cmin, cmax, Rgba(kEdge), rounding, 0, line);
    // Places a row by its distance from the card's top, with a margin of 30 canvas units on both
    // sides, hence the 60 off the width.
    const auto row = [&](float top, float height) {
        return box({card.x + 30.0f, card.y + top, card.w - 60.0f, height});
    };
    {
        const auto [a, b] = row(40.0f, 70.0f);
        m.DrawText(dl, AdTitle(overlay.kind), 48.0f * fit.scale, a, b, "center", kLabel);
    }
    {
        const auto [a, b] = row(120.0f, 40.0f);
        m.DrawText(dl, "Test ad: " + overlay.unit, 26.0f * fit.scale, a, b, "center", kAdNote);
    }
    {
        const int left = AdSecondsLeft(overlay);
        const std::string when = std::to_string(left) + (left == 1 ? " second" : " seconds");
        const std::string text =
            overlay.kind == "rewarded" ? "Reward in " + when : "Closes by itself in " + when;
        const auto [a, b] = row(200.0f, 50.0f);
        m.DrawText(dl, text, 34.0f * fit.scale, a, b, "center", kLabel);
    }
    {
        // How far the ad has run.
        const auto [a, b] = row(300.0f, 12.0f);
        // A length of 0 or less counts as finished, which avoids dividing by zero. The clamp keeps
        // the bar inside its track when elapsed runs past the length; 3 of 5 seconds fills 0.6 of
        // it.
        const float done = overlay.length > 0.0
                               ? static_cast<float>(std::clamp(overlay.elapsed / overlay.length, 0.0, 1.0))
                               : 1.0f;
        dl.AddRectFilled(a, b, Rgba({1.0f, 1.0f, 1.0f, 0.12f}), 6.0f * fit.scale);
        dl.AddRectFilled(a, ImVec2(a.x + (b.x - a.x) * done, b.y), Rgba(kFocus), 6.0f * fit.scale);
    }

    // The close button: a round button with a cross.
    const UiRect close = AdCloseButton();
    const ImVec2 centre = Im(fit.ToWindow({close.x + close.w * 0.5f, close.y + close.h * 0.5f}));
    // The width alone sets the radius.
    const float radius = close.w * 0.5f * fit.scale;
    // Held wins over hover, as it does for the canvas buttons.
    const Vec4 face = closeHeld ? kPanelPressed : closeHover ? kPanelHover : kPanel;
    dl.AddCircleFilled(centre, radius, Rgba(face * Vec4{1, 1, 1, 1.1f}), 40);
    dl.AddCircle(centre, radius, Rgba(kEdge, 1.6f), 40, 2.0f * fit.scale);
    const float arm = radius * 0.42f;
    // Window y grows downwards: -1 draws the stroke from lower left to upper right, 1 the one from
    // upper left to lower right.
    for (const float s : {-1.0f, 1.0f})
        dl.AddLine(ImVec2(centre.x - arm, centre.y - arm * s), ImVec2(centre.x + arm, centre.y + arm * s),
                   Rgba(kLabel), 4.0f * fit.scale);
}

}  // namespace dh
