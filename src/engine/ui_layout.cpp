// Widget order and press routing on the reference canvas.

#include "engine/frontend_api/ui_layout.h"

#include <algorithm>
#include <cmath>

namespace dh {

namespace {

UiRect FullCanvas() {
    return {0.0f, 0.0f, CanvasFit::kWidth, CanvasFit::kHeight};
}

template <class T>
T* Enabled(const GameObject& o) {
    for (const auto& c : o.components())
        if (&c->classInfo() == &ClassOf<T>() && c->enabled() && !c->destroyed())
            return static_cast<T*>(c.get());
    return nullptr;
}

void Collect(const GameObject& o, std::vector<Widget>& out, bool staged = false) {
    if (staged ? !o.activeSelf() : !o.activeInHierarchy()) return;
    if (auto* img = Enabled<Image>(o))
        out.push_back({Widget::Kind::Image, img, img->fullScreen ? FullCanvas() : img->rect, img->life()});
    if (auto* b = Enabled<Button>(o)) out.push_back({Widget::Kind::Button, b, b->rect, b->life()});
    if (auto* k = Enabled<TouchKey>(o)) out.push_back({Widget::Kind::TouchKey, k, k->rect, k->life()});
    if (auto* t = Enabled<Text>(o)) out.push_back({Widget::Kind::Text, t, t->rect, t->life()});
    for (const auto& child : o.children()) Collect(*child, out, staged);
}

PressTarget ControlOf(const GameObject* o) {
    for (; o; o = o->parent()) {
        if (auto* b = Enabled<Button>(*o)) return {b, nullptr, false};
        if (auto* k = Enabled<TouchKey>(*o)) return {nullptr, k, false};
    }
    return {nullptr, nullptr, true};
}

}  // namespace

bool Contains(const UiRect& r, Vec2 p) {
    return p.x >= r.x && p.y >= r.y && p.x < r.x + r.w && p.y < r.y + r.h;
}

std::vector<Widget> CollectWidgets(const Engine& engine) {
    std::vector<Widget> out;
    for (const GameObject* root : engine.Roots()) Collect(*root, out);
    return out;
}

void CollectStagedWidgets(const GameObject& root, std::vector<Widget>& out) {
    Collect(root, out, true);
}

std::vector<Widget> LiveWidgets(std::vector<Widget> widgets) {
    std::erase_if(widgets, [](const Widget& w) { return !w.alive(); });
    return widgets;
}

PressTarget PressAt(const std::vector<Widget>& widgets, Vec2 point) {
    for (auto it = widgets.rbegin(); it != widgets.rend(); ++it) {
        if (it->kind == Widget::Kind::Text || !Contains(it->rect, point)) continue;
        if (it->kind == Widget::Kind::Image && it->as<Image>().shownAlpha() < kInvisibleAlpha) continue;
        return ControlOf(&it->component->gameObject());
    }
    return {};
}

namespace {

bool Overlaps(const UiRect& a, const UiRect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// The maximal free rectangles of `area` once `cut` is taken out: the parts left, right, above
// and below it.
void Subtract(const UiRect& area, const UiRect& cut, std::vector<UiRect>& out) {
    if (!Overlaps(area, cut)) {
        out.push_back(area);
        return;
    }
    const float right = area.x + area.w, bottom = area.y + area.h;
    if (cut.x > area.x) out.push_back({area.x, area.y, cut.x - area.x, area.h});
    if (cut.x + cut.w < right) out.push_back({cut.x + cut.w, area.y, right - (cut.x + cut.w), area.h});
    if (cut.y > area.y) out.push_back({area.x, area.y, area.w, cut.y - area.y});
    if (cut.y + cut.h < bottom) out.push_back({area.x, cut.y + cut.h, area.w, bottom - (cut.y + cut.h)});
}

}  // namespace

UiInset InsetAround(const std::vector<UiRect>& covered) {
    std::vector<UiRect> free{FullCanvas()};
    bool any = false;
    for (const UiRect& c : covered) {
        if (!Overlaps(c, FullCanvas())) continue;
        any = true;
        std::vector<UiRect> next;
        for (const UiRect& f : free) Subtract(f, c, next);
        free = std::move(next);
    }
    if (!any) return {};
    UiInset best{0.0f, {CanvasFit::kWidth * 0.5f, CanvasFit::kHeight * 0.5f}};
    for (const UiRect& f : free) {
        const float scale = std::min(f.w / CanvasFit::kWidth, f.h / CanvasFit::kHeight);
        if (scale <= best.scale) continue;
        best.scale = scale;
        best.offset = {f.x + (f.w - CanvasFit::kWidth * scale) * 0.5f,
                       f.y + (f.h - CanvasFit::kHeight * scale) * 0.5f};
    }
    return best;
}

void ApplyInset(std::vector<Widget>& widgets, const UiInset& inset) {
    if (inset.identity()) return;
    for (Widget& w : widgets) {
        if (w.kind == Widget::Kind::Image && w.as<Image>().fullScreen) continue;
        w.rect = inset.Apply(w.rect);
        w.scale *= inset.scale;
    }
}

bool PanelUp(const std::vector<Widget>& widgets) {
    for (const Widget& img : widgets) {
        if (img.kind != Widget::Kind::Image || img.as<Image>().shownAlpha() < kInvisibleAlpha) continue;
        const GameObject* panel = &img.component->gameObject();
        for (const Widget& b : widgets) {
            if (b.kind != Widget::Kind::Button) continue;
            for (const GameObject* o = &b.component->gameObject(); o; o = o->parent())
                if (o == panel) return true;
        }
    }
    return false;
}

std::vector<Button*> FocusOrder(const std::vector<Widget>& widgets) {
    struct Entry {
        Button* button;
        float y, x;
    };
    std::vector<Entry> entries;
    for (const Widget& w : widgets) {
        if (w.kind != Widget::Kind::Button) continue;
        auto& b = w.as<Button>();
        const Vec2 centre{w.rect.x + w.rect.w * 0.5f, w.rect.y + w.rect.h * 0.5f};
        if (!b.interactable || PressAt(widgets, centre).button != &b) continue;
        entries.push_back({&b, centre.y, centre.x});
    }
    // Buttons whose centres lie within a few pixels of the row's first one share its row.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.y < b.y; });
    for (std::size_t row = 0; row < entries.size();) {
        std::size_t end = row + 1;
        while (end < entries.size() && entries[end].y - entries[row].y <= 8.0f) ++end;
        std::stable_sort(entries.begin() + static_cast<std::ptrdiff_t>(row),
                         entries.begin() + static_cast<std::ptrdiff_t>(end),
                         [](const Entry& a, const Entry& b) { return a.x < b.x; });
        row = end;
    }
    std::vector<Button*> out;
    for (const Entry& e : entries) out.push_back(e.button);
    return out;
}

}  // namespace dh
