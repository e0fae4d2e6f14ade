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

void Collect(const GameObject& o, std::vector<Widget>& out) {
    if (!o.activeInHierarchy()) return;
    if (auto* img = Enabled<Image>(o))
        out.push_back({Widget::Kind::Image, img, img->fullScreen ? FullCanvas() : img->rect, img->life()});
    if (auto* b = Enabled<Button>(o)) out.push_back({Widget::Kind::Button, b, b->rect, b->life()});
    if (auto* k = Enabled<TouchKey>(o)) out.push_back({Widget::Kind::TouchKey, k, k->rect, k->life()});
    if (auto* t = Enabled<Text>(o)) out.push_back({Widget::Kind::Text, t, t->rect, t->life()});
    for (const auto& child : o.children()) Collect(*child, out);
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
