/*
 * Resolves the paths and member names of scripts against the running world. FindObjects goes from
 * root objects, or from the carriers of a component class, down to the objects a path names;
 * ResolveField walks from a component to a field and gives a slot that ReadField and WriteField
 * work on. In a PathResult, `error` stands for a path that cannot be read, `note` for one that
 * finds nothing at present. Results hold raw pointers into the live world, so use them before it
 * changes.
 */
#include "app/script_paths.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <stdexcept>

namespace dh::script {

namespace {

// An empty input gives one empty segment, so callers may read element 0 unchecked. The views point
// into `p`, whose text must outlive them.
std::vector<std::string_view> SplitSlash(std::string_view p) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        const auto slash = p.find('/', start);
        out.push_back(
            p.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) return out;
        start = slash + 1;
    }
}

// An object marked for destruction already counts as gone; an inactive one is still live.
bool Live(const GameObject* o) {
    return o && !o->destroyPending() && o->life()->target;
}

void AddUnique(std::vector<GameObject*>& list, GameObject* o) {
    if (std::find(list.begin(), list.end(), o) == list.end()) list.push_back(o);
}

// The objects carrying `info`: the one active in the hierarchy, else the only inactive one. More
// than one candidate comes back as all of them, so the caller sees the ambiguity.
std::vector<GameObject*> Carriers(const Engine& engine, const ClassInfo& info) {
    // One active and three inactive carriers give just the active one; two inactive ones alone
    // give both. AddUnique keeps an object with two components of the class from looking like two
    // candidates.
    std::vector<GameObject*> active, inactive;
    for (Component* c : engine.ComponentsOf(info)) {
        GameObject* o = &c->gameObject();
        if (c->destroyed() || !Live(o)) continue;
        AddUnique(o->activeInHierarchy() ? active : inactive, o);
    }
    return active.empty() ? inactive : active;
}

// Follows a reference field (perhaps in plain objects) of the component of `info` on `holder`.
bool FollowReference(GameObject& holder, const ClassInfo& info, std::string_view steps,
                     const std::string& shown, std::vector<GameObject*>& out, std::string& error,
                     std::string& note) {
    FieldSlot slot;
    // ResolveField wants COMPONENT.FIELD, so the class name goes back in front. False means an
    // unreadable path, with `error` set; a reference that leads nowhere at the moment returns true
    // with `note` set and nothing added to `out`.
    if (!ResolveField(holder, info.name + "." + std::string(steps), slot, error)) return false;
    const FieldInfo& f = *slot.field;
    if (!f.isReference || !f.targets) {
        error = slot.label + " is not a reference to an object";
        return false;
    }
    if (f.isArray && slot.index < 0) {
        error = slot.label + " is an array of references: name one element, " + f.name + "[i]";
        return false;
    }
    if (!f.isArray && slot.index >= 0) {
        error = slot.label + " is not an array";
        return false;
    }
    const std::vector<GameObject*> targets = f.targets(slot.owner);
    // A single reference is read as element 0 of its targets. Index 4 in a list of 2 gives a note,
    // not an error, since the field itself is valid.
    const std::size_t i = slot.index < 0 ? 0 : static_cast<std::size_t>(slot.index);
    if (i >= targets.size()) {
        note = shown + ": " + f.name + " has " + std::to_string(targets.size()) + " element(s)";
        return true;
    }
    if (!Live(targets[i])) {
        note = shown + " is null";
        return true;
    }
    out.push_back(targets[i]);
    return true;
}

}  // namespace

// Reuses the carriers found earlier while the engine's change count is the same and the objects
// are still live. `found` marks an answer as taken, so that an empty list can be reused too. The
// result refers to the cache entry itself, which a later call for the same class may rewrite.
const std::vector<GameObject*>& CarrierCache::Of(const Engine& engine, const ClassInfo& info) {
    Entry& e = entries_[&info];
    bool stands = e.found && e.changes == engine.worldChanges();
    // The stored life record must be asked before Live, which dereferences an object pointer that
    // may be stale by now.
    for (std::size_t i = 0; stands && i < e.objects.size(); ++i) stands = e.lives[i]->target && Live(e.objects[i]);
    if (stands) return e.objects;
    e.found = true;
    e.changes = engine.worldChanges();
    e.objects = Carriers(engine, info);
    e.lives.clear();
    for (GameObject* o : e.objects) e.lives.push_back(o->life());
    return e.objects;
}

PathResult FindObjects(const Engine& engine, std::string_view path, CarrierCache* cache) {
    PathResult r;
    const std::vector<std::string_view> segments = SplitSlash(path);
    std::vector<GameObject*> current;
    const std::string_view head = segments[0];
    if (!head.empty() && head[0] == '@') {
        const auto dot = head.find('.');
        const std::string_view cls =
            head.substr(1, dot == std::string_view::npos ? std::string_view::npos : dot - 1);
        const ClassInfo* info = ClassRegistry::Get().Find(cls);
        if (!info) {
            r.error = "no component class " + std::string(cls) + " in this build";
            return r;
        }
        std::vector<GameObject*> found;
        const std::vector<GameObject*>& carriers =
            cache ? cache->Of(engine, *info) : (found = Carriers(engine, *info));
        if (carriers.empty()) {
            r.note = "no object carries " + std::string(cls);
            return r;
        }
        // With several carriers there is no single holder to read the field from, so the carriers
        // themselves go on to the next segment.
        if (carriers.size() > 1 || dot == std::string_view::npos) {
            current = carriers;
        } else if (!FollowReference(*carriers[0], *info, head.substr(dot + 1), std::string(head), current,
                                    r.error, r.note)) {
            return r;
        }
    } else {
        // Roots may share a name, and inactive ones count, so the walk can start from several
        // objects.
        for (GameObject* root : engine.Roots())
            if (root->name() == head && Live(root)) current.push_back(root);
        if (current.empty()) r.note = "no root object " + std::string(head);
    }
    for (std::size_t s = 1; s < segments.size() && !current.empty(); ++s) {
        const std::string_view seg = segments[s];
        std::vector<GameObject*> next;
        for (GameObject* o : current) {
            if (seg[0] == '#') {
                int i = 0;
                const auto digits = seg.substr(1);
                const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), i);
                // An index past the last child, or too large for an int, finds nothing and is no
                // error: with 3 children, "#3" matches none.
                if (ec == std::errc() && end == digits.data() + digits.size() && i < o->childCount() &&
                    Live(&o->child(i)))
                    next.push_back(&o->child(i));
            } else {
                for (const auto& c : o->children())
                    if (c->name() == seg && Live(c.get())) next.push_back(c.get());
            }
        }
        if (next.empty())
            r.note = current.size() == 1 ? current[0]->Path() + " has no child " + std::string(seg)
                                         : "no child " + std::string(seg);
        // Comes after the note, which is worded from the objects of the level above.
        current = std::move(next);
    }
    r.objects = std::move(current);
    return r;
}

// Relative paths are followed from `self`; others go to FindObjects and must name exactly one
// object. From Room/Door, "../Lamp" steps up to Room and asks it for Lamp.
GameObject* FindReference(const Engine& engine, std::string_view path, GameObject* self) {
    if (path == "." || path.substr(0, 2) == "./" || path.substr(0, 3) == "../" || path == "..") {
        if (!self) return nullptr;
        GameObject* at = self;
        bool atScene = false;  // above the roots
        for (std::string_view seg : SplitSlash(path)) {
            if (seg == ".") continue;
            if (seg == "..") {
                if (atScene) return nullptr;
                at = at->parent();
                // One step up from a root stands above the scene, with `at` null: the next name is
                // sought among the roots, and a further ".." fails. The flag keeps the null `at`
                // from being used.
                atScene = at == nullptr;
                continue;
            }
            GameObject* next = nullptr;
            if (atScene) {
                for (GameObject* root : engine.Roots())
                    if (root->name() == seg && Live(root) && !next) next = root;
            } else {
                next = at->FindChild(seg);
            }
            if (!next) return nullptr;
            at = next;
            atScene = false;
        }
        return atScene ? nullptr : at;
    }
    PathResult r = FindObjects(engine, path);
    return r.objects.size() == 1 ? r.objects[0] : nullptr;
}

// "parts[1].state" becomes parts with index 1, then state without one; ResolveField takes a
// negative index to mean that no element was named. Brackets must be well formed, as nothing is
// reported from here.
std::vector<Step> ParseSteps(std::string_view steps) {
    std::vector<Step> out;
    std::size_t start = 0;
    for (;;) {
        const auto dot = steps.find('.', start);
        std::string_view s =
            steps.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        Step step;
        if (const auto open = s.find('['); open != std::string_view::npos) {
            const std::string_view digits = s.substr(open + 1, s.size() - open - 2);
            const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), step.index);
            if (ec != std::errc() || end != digits.data() + digits.size())
                step.index = INT32_MAX;  // past any end
            s = s.substr(0, open);
        }
        step.name = std::string(s);
        out.push_back(std::move(step));
        if (dot == std::string_view::npos) return out;
        start = dot + 1;
    }
}

Component* FindComponentOn(GameObject& object, std::string_view cls, std::string& why) {
    const ClassInfo* info = ClassRegistry::Get().Find(cls);
    if (!info) {
        why = "no component class " + std::string(cls) + " in this build";
        return nullptr;
    }
    Component* c = object.GetComponent(*info);
    if (!c) why = object.Path() + " has no " + std::string(cls);
    return c;
}

// `owner` is the data reached so far and `table` describes its fields, so the two must move
// together. For "Door.parts[1].state" the first step enters element 1 of parts and the second
// fills `out` with state.
bool ResolveField(GameObject& object, std::string_view member, FieldSlot& out, std::string& why) {
    const auto dot = member.find('.');
    if (dot == std::string_view::npos) {
        why = std::string("\"").append(member).append("\" is not COMPONENT.FIELD");
        return false;
    }
    Component* c = FindComponentOn(object, member.substr(0, dot), why);
    if (!c) return false;
    const std::vector<Step> steps = ParseSteps(member.substr(dot + 1));
    const TypeTable* table = &c->classInfo();
    void* owner = c;
    std::string label = c->className();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        const FieldInfo* f = table->Find(step.name);
        if (!f) {
            why = label + " has no field " + step.name;
            return false;
        }
        const std::string here = label + "." + step.name;
        if (step.index >= 0 && !f->isArray) {
            why = here + " is not an array";
            return false;
        }
        // An array named without an index is accepted here and stands for the whole array. An
        // index on this last step is not held against the array's length; ReadField and WriteField
        // do that.
        if (i + 1 == steps.size()) {
            out = {c, f, owner, step.index,
                   here + (step.index >= 0 ? "[" + std::to_string(step.index) + "]" : "")};
            return true;
        }
        const TypeTable* inner = f->plain ? f->plain() : nullptr;
        if (!inner || !f->plainAt) {
            why = here + " holds no plain object to follow into";
            return false;
        }
        if (f->isArray && step.index < 0) {
            why = here + " is an array: name one element, " + step.name + "[i]";
            return false;
        }
        owner = f->plainAt(owner, step.index);
        if (!owner) {
            why =
                step.index >= 0 ? here + " has no element " + std::to_string(step.index) : here + " is null";
            return false;
        }
        table = inner;
        label = here;
        if (step.index >= 0) label.append("[").append(std::to_string(step.index)).append("]");
    }
    why = "no field named";
    return false;
}

// On failure `out` is left untouched and `why` says how many elements there are.
bool ReadField(const FieldSlot& slot, Json& out, std::string& why) {
    Json v = slot.field->get(slot.owner);
    if (slot.index >= 0) {
        if (!v.is_array() || static_cast<std::size_t>(slot.index) >= v.size()) {
            why = slot.label + ": " + slot.field->name + " has " +
                  std::to_string(v.is_array() ? v.size() : 0) + " element(s)";
            return false;
        }
        v = v[static_cast<std::size_t>(slot.index)];
    }
    out = std::move(v);
    return true;
}

void WriteField(const FieldSlot& slot, const Json& value, const ResolveContext& ctx) {
    if (slot.index < 0) {
        slot.field->set(slot.owner, value, ctx);
        return;
    }
    // An element is changed in a copy of the whole field, which is then set back: [1,2,3] with 9
    // for index 1 sets [1,9,3]. The length is checked before indexing, so a write cannot make the
    // array longer; unlike ReadField, this throws.
    Json all = slot.field->get(slot.owner);
    if (!all.is_array() || static_cast<std::size_t>(slot.index) >= all.size())
        throw std::out_of_range(slot.label + ": " + slot.field->name + " has " +
                                std::to_string(all.is_array() ? all.size() : 0) + " element(s)");
    all[static_cast<std::size_t>(slot.index)] = value;
    slot.field->set(slot.owner, all, ctx);
}

}  // namespace dh::script
