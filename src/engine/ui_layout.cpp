// Widget order and press routing on the reference canvas.

#include "engine/frontend_api/ui_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace dh {

namespace {

UiRect FullCanvas() {
    return {0.0f, 0.0f, CanvasFit::kWidth, CanvasFit::kHeight};
}

template <class T>
T* Enabled(const GameObject& o) {
    // Compares the exact class, so a derived component does not match; that is also what makes the
    // static_cast valid. The first enabled match wins.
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

bool Within(const GameObject& o, const GameObject& root) {
    for (const GameObject* at = &o; at; at = at->parent())
        if (at == &root) return true;
    return false;
}

PressTarget ControlOf(const GameObject* o) {
    // Climbs from the widget that was hit, so a picture inside a button presses that button.
    // Disabled controls are passed over, but a button that is not interactable is still returned.
    // The final true marks a hit that belongs to no control.
    for (; o; o = o->parent()) {
        if (auto* b = Enabled<Button>(*o)) return {b, nullptr, false};
        if (auto* k = Enabled<TouchKey>(*o)) return {nullptr, k, false};
    }
    return {nullptr, nullptr, true};
}

}  // namespace

bool Contains(const UiRect& r, Vec2 p) {
    // Left and top edges are inside, right and bottom are not: x 10 with w 20 covers 10 up to but
    // not including 30. Adjoining rectangles therefore never share a point.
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
    // Widgets hold plain component pointers, so a list kept for a while should pass through here
    // before they are used.
    std::erase_if(widgets, [](const Widget& w) { return !w.alive(); });
    return widgets;
}

PressTarget PressAt(const std::vector<Widget>& widgets, Vec2 point) {
    for (auto it = widgets.rbegin(); it != widgets.rend(); ++it) {
        // Text never takes a press, so a label lets it through to whatever lies beneath.
        if (it->kind == Widget::Kind::Text || !Contains(it->rect, point)) continue;
        if (it->kind == Widget::Kind::Image && it->as<Image>().shownAlpha() < kInvisibleAlpha) continue;
        // The topmost hit decides, even without a control: a visible image covers the buttons
        // under it.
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

// `v` brought within [lo, hi]; the middle when rounding has left hi a hair below lo.
float Between(float v, float lo, float hi) {
    return lo <= hi ? std::clamp(v, lo, hi) : (lo + hi) * 0.5f;
}

bool InsideOf(const UiRect& a, const UiRect& b) {
    return a.x >= b.x && a.y >= b.y && a.x + a.w <= b.x + b.w && a.y + a.h <= b.y + b.h;
}

UiRect Union(const UiRect& a, const UiRect& b) {
    const float x = std::min(a.x, b.x), y = std::min(a.y, b.y);
    return {x, y, std::max(a.x + a.w, b.x + b.w) - x, std::max(a.y + a.h, b.y + b.h) - y};
}

bool Movable(const Widget& w) {
    return !(w.kind == Widget::Kind::Image && w.as<Image>().fullScreen);
}

bool IsControl(const Widget& w) {
    return w.kind == Widget::Kind::Button || w.kind == Widget::Kind::TouchKey;
}

// What the `covered` rectangles leave of the canvas, as the largest rectangles that fit there
// (they overlap one another); the whole canvas when none of them reaches it.
std::vector<UiRect> FreeAreas(const std::vector<UiRect>& covered) {
    std::vector<UiRect> free{FullCanvas()};
    for (const UiRect& c : covered) {
        if (!Overlaps(c, FullCanvas())) continue;
        std::vector<UiRect> next;
        for (const UiRect& f : free) Subtract(f, c, next);
        // Slivers hold nothing, and a part inside another adds nothing to it.
        std::erase_if(next, [](const UiRect& f) { return f.w < 1.0f || f.h < 1.0f; });
        std::vector<UiRect> kept;
        for (std::size_t i = 0; i < next.size(); ++i) {
            bool inside = false;
            for (std::size_t j = 0; j < next.size() && !inside; ++j)
                inside = j != i && InsideOf(next[i], next[j]) && (!InsideOf(next[j], next[i]) || j < i);
            if (!inside) kept.push_back(next[i]);
        }
        free = std::move(kept);
    }
    return free;
}

// Where the front-most modal panel begins in draw order: a visible full-screen image with a
// control of its own or below it (the pause, end and exit panels dim all behind them). What it
// and everything after it draw is the front layer; 0 when there is no such panel.
std::size_t FrontLayer(const std::vector<Widget>& widgets) {
    for (std::size_t i = widgets.size(); i-- > 0;) {
        const Widget& w = widgets[i];
        if (w.kind != Widget::Kind::Image || !w.as<Image>().fullScreen ||
            w.as<Image>().shownAlpha() < kInvisibleAlpha)
            continue;
        const GameObject& panel = w.component->gameObject();
        for (std::size_t j = i; j < widgets.size(); ++j)
            if (IsControl(widgets[j]) && Within(widgets[j].component->gameObject(), panel)) return i;
    }
    return 0;
}

}  // namespace

UiInset FitClear(const UiRect& box, const std::vector<UiRect>& covered) {
    // A layer that has to move keeps a little air between itself and the ad.
    std::vector<UiRect> kept;
    for (const UiRect& c : covered)
        kept.push_back({c.x - kAdMargin, c.y - kAdMargin, c.w + 2.0f * kAdMargin, c.h + 2.0f * kAdMargin});
    const std::vector<UiRect> free = FreeAreas(kept);
    const Vec2 centre{box.x + box.w * 0.5f, box.y + box.h * 0.5f};
    UiInset best{0.0f, centre};
    float bestShift = 0.0f;
    for (const UiRect& f : free) {
        float scale = 1.0f;
        if (box.w > 0.0f) scale = std::min(scale, f.w / box.w);
        if (box.h > 0.0f) scale = std::min(scale, f.h / box.h);
        const float w = box.w * scale, h = box.h * scale;
        // As near its own place as the free part allows.
        const Vec2 at{Between(centre.x, f.x + w * 0.5f, f.x + f.w - w * 0.5f),
                      Between(centre.y, f.y + h * 0.5f, f.y + f.h - h * 0.5f)};
        const float shift = std::hypot(at.x - centre.x, at.y - centre.y);
        const bool larger = scale > best.scale + 1e-4f;
        const bool asLargeNearer = scale > best.scale - 1e-4f && shift < bestShift;
        if (!larger && !asLargeNearer) continue;
        best = {scale, {at.x - w * 0.5f - box.x * scale, at.y - h * 0.5f - box.y * scale}};
        bestShift = shift;
    }
    return best;
}

UiRect KeptClear(const UiRect& box, const std::vector<UiRect>& covered) {
    if (std::none_of(covered.begin(), covered.end(), [&](const UiRect& c) { return Overlaps(box, c); }))
        return box;
    const UiInset move = FitClear(box, covered);
    return move.scale < 1.0f ? box : move.Apply(box);
}

void ApplyInset(std::vector<Widget>& widgets, const UiInset& inset) {
    ApplyInset(widgets.data(), widgets.data() + widgets.size(), inset);
}

void ApplyInset(Widget* begin, Widget* end, const UiInset& inset) {
    if (inset.identity()) return;
    for (Widget* w = begin; w != end; ++w) {
        if (!Movable(*w)) continue;
        w->rect = inset.Apply(w->rect);
        w->scale *= inset.scale;
    }
}

namespace {

// Widgets this close (canvas pixels, either way) belong to one group: a panel's title and its
// buttons, a row of buttons, a figure and its icon.
constexpr float kGroupGap = 48.0f;

bool Near(const UiRect& a, const UiRect& b) {
    const float dx = std::max({0.0f, a.x - (b.x + b.w), b.x - (a.x + a.w)});
    const float dy = std::max({0.0f, a.y - (b.y + b.h), b.y - (a.y + a.h)});
    return dx <= kGroupGap && dy <= kGroupGap;
}

struct Group {
    std::vector<Widget*> members;
    UiRect box{};
    bool under = false;  // a widget of it lies under an ad
};

// The movable widgets of [begin, end) in groups of near neighbours, in draw order of their first
// widget.
std::vector<Group> GroupsOf(Widget* begin, Widget* end, const std::vector<UiRect>& covered) {
    std::vector<Widget*> movable;
    for (Widget* w = begin; w != end; ++w)
        if (Movable(*w)) movable.push_back(w);
    std::vector<std::size_t> group(movable.size());
    for (std::size_t i = 0; i < movable.size(); ++i) group[i] = i;
    const auto root = [&](std::size_t i) {
        while (group[i] != i) i = group[i] = group[group[i]];
        return i;
    };
    for (std::size_t i = 0; i < movable.size(); ++i)
        for (std::size_t j = i + 1; j < movable.size(); ++j)
            if (Near(movable[i]->rect, movable[j]->rect)) group[std::max(root(i), root(j))] = std::min(root(i), root(j));
    std::vector<Group> out;
    std::vector<std::size_t> slot(movable.size(), SIZE_MAX);
    for (std::size_t i = 0; i < movable.size(); ++i) {
        const std::size_t r = root(i);
        if (slot[r] == SIZE_MAX) {
            slot[r] = out.size();
            out.push_back({{}, movable[i]->rect, false});
        }
        Group& g = out[slot[r]];
        g.members.push_back(movable[i]);
        g.box = Union(g.box, movable[i]->rect);
        for (const UiRect& c : covered) g.under = g.under || Overlaps(movable[i]->rect, c);
    }
    return out;
}

// One layer: each group under an ad moves clear of the ads and of the other groups (those that
// stay, and those moved before it). When that costs a group more size than fitting the whole
// layer as one would, the whole layer is fitted as one instead.
void LayOutLayer(Widget* begin, Widget* end, const std::vector<UiRect>& covered) {
    const auto underAnAd = [&](const Widget& w) {
        return Movable(w) && std::any_of(covered.begin(), covered.end(),
                                         [&](const UiRect& c) { return Overlaps(w.rect, c); });
    };
    if (std::none_of(begin, end, underAnAd)) return;
    std::vector<Group> groups = GroupsOf(begin, end, covered);
    UiRect all = groups.front().box;
    for (const Group& g : groups) all = Union(all, g.box);
    const UiInset whole = FitClear(all, covered);
    std::vector<UiRect> keepOff = covered;
    for (const Group& g : groups)
        if (!g.under) keepOff.push_back(g.box);
    std::vector<UiInset> moves;
    for (const Group& g : groups) {
        if (!g.under) continue;
        const UiInset move = FitClear(g.box, keepOff);
        if (move.scale < whole.scale - 1e-4f) {
            ApplyInset(begin, end, whole);
            return;
        }
        moves.push_back(move);
        keepOff.push_back(move.Apply(g.box));
    }
    std::size_t next = 0;
    for (const Group& g : groups) {
        if (!g.under) continue;
        const UiInset& move = moves[next++];
        for (Widget* w : g.members) {
            w->rect = move.Apply(w->rect);
            w->scale *= move.scale;
        }
    }
}

}  // namespace

void LayOutClearOf(std::vector<Widget>& widgets, const std::vector<UiRect>& covered) {
    const auto front = static_cast<std::ptrdiff_t>(FrontLayer(widgets));
    Widget* all = widgets.data();
    LayOutLayer(all, all + front, covered);
    LayOutLayer(all + front, all + widgets.size(), covered);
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

void KeepOnePrompt(std::vector<Widget>& widgets, bool panelUp) {
    const auto isPrompt = [](const Widget& w) {
        return w.kind == Widget::Kind::TouchKey && w.as<TouchKey>().virtualKey() == Key::F;
    };
    const GameObject* shown = nullptr;
    if (!panelUp) {
        for (const Widget& w : widgets) {
            if (!isPrompt(w)) continue;
            const auto& key = w.as<TouchKey>();
            if (key.actsNow) {
                shown = &w.component->gameObject();
                break;
            }
            if (!shown && !key.marked) shown = &w.component->gameObject();
        }
    }
    std::vector<const GameObject*> hidden;
    for (const Widget& w : widgets)
        if (isPrompt(w) && &w.component->gameObject() != shown) hidden.push_back(&w.component->gameObject());
    std::erase_if(widgets, [&](const Widget& w) {
        for (const GameObject* p : hidden)
            if (Within(w.component->gameObject(), *p)) return true;
        return false;
    });
}

Vec2 Centre(const UiRect& r) {
    return {r.x + r.w * 0.5f, r.y + r.h * 0.5f};
}

namespace {
// A button the keyboard can reach: interactable, and what a press at its centre meets.
bool Reachable(const std::vector<Widget>& widgets, const Widget& w) {
    return w.kind == Widget::Kind::Button && w.as<Button>().interactable &&
           PressAt(widgets, Centre(w.rect)).button == &w.as<Button>();
}
}  // namespace

std::vector<Button*> FocusOrder(const std::vector<Widget>& widgets) {
    struct Entry {
        Button* button;
        float y, x;
    };
    std::vector<Entry> entries;
    for (const Widget& w : widgets) {
        if (!Reachable(widgets, w)) continue;
        const Vec2 centre = Centre(w.rect);
        entries.push_back({&w.as<Button>(), centre.y, centre.x});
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

Button* CancelButton(const std::vector<Widget>& widgets) {
    for (auto w = widgets.rbegin(); w != widgets.rend(); ++w)
        if (Reachable(widgets, *w) && w->as<Button>().cancel) return &w->as<Button>();
    return nullptr;
}

Button* DefaultButton(const std::vector<Widget>& widgets) {
    const std::vector<Button*> order = FocusOrder(widgets);
    for (auto img = widgets.rbegin(); img != widgets.rend(); ++img) {
        if (img->kind != Widget::Kind::Image || img->as<Image>().shownAlpha() < kInvisibleAlpha) continue;
        const GameObject& panel = img->component->gameObject();
        for (Button* b : order)
            if (Within(b->gameObject(), panel)) return b;
    }
    return nullptr;
}

}  // namespace dh
