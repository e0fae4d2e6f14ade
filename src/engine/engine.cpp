// The frame loop, object lifecycle, routines and scene switching.

#include "platform/engine.h"

#include <algorithm>
#include <cmath>

#include "engine/engine_classes.h"
#include "engine/physics_bullet.h"
#include "engine/prefs_store.h"
#include "engine/sim/standin_ads.h"
#include "platform/ads.h"
#include "platform/assets.h"
#include "platform/navigation.h"

namespace dh {

namespace {
// Drives the game frame by frame and decides when hooks run. Frame advances the clock, then goes
// through starts, input, queued actions, fixed physics steps, updates, routines and finally
// EndOfFrame. Creation and activation deliver Awake and OnEnable at once, while Start waits in a
// queue, and Destroy and LoadScene only record a request for EndOfFrame, so the passes before it
// can work with raw pointers. The update lists and the component index are caches behind dirty
// flags, rebuilt on next use. Scenes are built aside and replace the old one only when the build
// succeeded.
thread_local RoutineClock g_clock;

bool ByOrder(const Component* a, const Component* b) {
    const int oa = a->classInfo().order, ob = b->classInfo().order;
    return oa != ob ? oa < ob : a->serial() < b->serial();
}

void CollectObjects(GameObject& o, std::vector<GameObject*>& out) {
    out.push_back(&o);
    for (const auto& c : o.children()) CollectObjects(*c, out);
}
}  // namespace

const RoutineClock& CurrentRoutineClock() { return g_clock; }

struct Engine::Routines {
    using Pending = Routine::promise_type::Pending;
    // What the frame checks for every waiting routine, kept apart and small so that thousands of
    // sleeping routines cost a scan of a flat array.
    struct Hot {
        double until = 0.0;
        uint64_t afterFrame = 0;
        Pending pending = Pending::Start;
        bool stopped = false;
    };
    // hot[i] and cold[i] describe the same routine; whatever adds, moves or removes one must do
    // the same to the other.
    struct Cold {
        Component* owner;
        std::shared_ptr<Life> ownerLife;
        std::string name;
        Routine::Handle handle;
        // True while the coroutine is on the call stack; its frame must not be destroyed or
        // resumed then.
        bool running = false;
    };
    struct Delayed {
        Component* owner;
        std::shared_ptr<Life> ownerLife;
        std::string op;
        double until;
        uint64_t afterFrame;
        bool cancelled = false;
    };
    std::vector<Hot> hot;
    std::vector<Cold> cold;
    std::vector<Delayed> delayed;
    bool needsSweep = false;

    ~Routines() {
        for (auto& c : cold)
            if (c.handle) c.handle.destroy();
    }
    // Copies the wait out of the promise into the flat array, and must follow each resume:
    // RunRoutines looks at the copy only.
    void Pull(std::size_t i) {
        const auto& p = cold[i].handle.promise();
        hot[i].pending = p.pending;
        hot[i].until = p.until;
        hot[i].afterFrame = p.afterFrame;
        if (cold[i].handle.done()) Stop(i);
    }
    // Only marks the entry. Removing it here would shift the indices that RunRoutines and
    // ResumeRoutine are using, and could destroy a routine that stops itself.
    void Stop(std::size_t i) {
        hot[i].stopped = true;
        needsSweep = true;
    }
    // Closes the gaps in both arrays in one pass, keeping the order. With entry 1 of 0, 1, 2
    // stopped, 0 stays, 1 is destroyed and 2 moves to slot 1.
    void Sweep() {
        if (!needsSweep) return;
        needsSweep = false;
        std::size_t out = 0;
        for (std::size_t i = 0; i < hot.size(); ++i) {
            if (hot[i].stopped && !cold[i].running) {
                if (cold[i].handle) cold[i].handle.destroy();
                continue;
            }
            if (hot[i].stopped) needsSweep = true;
            if (out != i) {
                hot[out] = hot[i];
                cold[out] = std::move(cold[i]);
            }
            ++out;
        }
        hot.resize(out);
        cold.resize(out);
        std::erase_if(delayed, [](const Delayed& d) { return d.cancelled; });
    }
};

Engine::Engine()
    : prefs_(MakeMemoryPrefStore()), debug_(std::make_unique<DebugDraw>()), routines_(std::make_unique<Routines>()) {
    RegisterEngineClasses();
    app_.SetLog(&log_);
    physics_ = MakeBulletPhysics(*this);
}

// The members go only after this body, so physics_ still exists while the trees are cleared, and a
// collider's destructor can take itself out of it.
Engine::~Engine() {
    // Objects go before the routines that may refer to them; no hook runs during teardown.
    sceneRoots_.clear();
    persistentRoots_.clear();
    routines_.reset();
}

// Null is allowed and leaves the engine without physics: Frame takes no fixed steps and
// SharedRaycast finds nothing.
void Engine::SetPhysics(std::unique_ptr<PhysicsSystem> physics) {
    physics_ = std::move(physics);
    if (physics_) physics_->OnSceneChanged();  // colliders already in the scene join the new one
}

Navigation& Engine::navigation() {
    if (!navigation_) navigation_ = std::make_unique<Navigation>(*this);
    return *navigation_;
}

// ---- objects ------------------------------------------------------------------------------------

GameObject& Engine::CreateObject(std::string name, GameObject* parent) {
    if (parent) return parent->CreateChild(std::move(name));
    auto o = std::make_unique<GameObject>(*this, std::move(name));
    GameObject& ref = *o;
    sceneRoots_.push_back(std::move(o));
    OnChildCreated(ref);
    return ref;
}

void Engine::OnChildCreated(GameObject& child) {
    child.inWorld_ = true;
    child.activeInHierarchy_ = child.activeSelf_ && (!child.parent_ || child.parent_->activeInHierarchy_);
    if (child.activeInHierarchy_) OnActivated({&child}, true);
}

std::unique_ptr<GameObject> Engine::TakeRoot(GameObject& root) {
    for (auto* list : {&sceneRoots_, &persistentRoots_}) {
        auto it = std::find_if(list->begin(), list->end(), [&](auto& r) { return r.get() == &root; });
        if (it != list->end()) {
            auto out = std::move(*it);
            list->erase(it);
            return out;
        }
    }
    throw std::logic_error("object " + root.name() + " is not a root of this engine");
}

void Engine::AdoptRoot(std::unique_ptr<GameObject> root, bool persistent) {
    (persistent ? persistentRoots_ : sceneRoots_).push_back(std::move(root));
    MarkUpdateListDirty();
}

void Engine::Destroy(GameObject& object) {
    if (object.destroyPending_) return;
    object.destroyPending_ = true;
    pendingDestroy_.push_back(&object);
}

void Engine::Destroy(Component& component) {
    if (component.destroyPending_) return;
    component.destroyPending_ = true;
    pendingComponentDestroy_.push_back(&component);
    // Updates() rejects a component that is waiting for destruction, so the rest of this frame's
    // pass must look again.
    MarkUpdateEligibilityChanged();
}

// Persistence belongs to whole trees: the call climbs to the root and flags everything under it,
// even when given a deep child.
void Engine::DontDestroyOnLoad(GameObject& object) {
    GameObject* root = &object;
    while (root->parent_) root = root->parent_;
    if (root->persistent_) return;
    std::vector<GameObject*> all;
    CollectObjects(*root, all);
    auto owned = TakeRoot(*root);
    for (GameObject* o : all) o->persistent_ = true;
    persistentRoots_.push_back(std::move(owned));
    MarkUpdateListDirty();
}

// Persistent roots come first, which sets the search order of FindWithTag and the scene order of
// the update candidates.
std::vector<GameObject*> Engine::Roots() const {
    std::vector<GameObject*> out;
    out.reserve(persistentRoots_.size() + sceneRoots_.size());
    for (const auto& r : persistentRoots_) out.push_back(r.get());
    for (const auto& r : sceneRoots_) out.push_back(r.get());
    return out;
}

GameObject* Engine::FindWithTag(std::string_view tag) const {
    std::vector<GameObject*> all;
    for (GameObject* r : Roots()) CollectObjects(*r, all);
    for (GameObject* o : all)
        if (o->tag() == tag) return o;
    return nullptr;
}

// For "A/B/C" the head "A" picks a root, then "B" and "C" are looked up child by child. Scene
// roots win over persistent ones of the same name, and the first root found is kept even if the
// rest of the path fails below it.
GameObject* Engine::FindPath(std::string_view path) const {
    if (path.empty()) return nullptr;
    const auto slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    GameObject* at = nullptr;
    for (const auto* list : {&sceneRoots_, &persistentRoots_}) {
        for (const auto& r : *list)
            if (r->name() == head && !at) at = r.get();
    }
    if (!at || slash == std::string_view::npos) return at;
    std::string_view rest = path.substr(slash + 1);
    while (at && !rest.empty()) {
        const auto s = rest.find('/');
        at = at->FindChild(rest.substr(0, s));
        rest = s == std::string_view::npos ? std::string_view{} : rest.substr(s + 1);
    }
    return at;
}

std::vector<Component*> Engine::FindComponents(const ClassInfo& info, bool includeInactive) const {
    std::vector<Component*> out;
    for (Component* c : ComponentsOf(info))
        if (!c->destroyed() && (includeInactive || c->gameObject().activeInHierarchy())) out.push_back(c);
    return out;
}

const std::vector<Component*>& Engine::ComponentsOf(const ClassInfo& info) const {
    if (indexDirty_) RebuildIndex();
    static const std::vector<Component*> kNone;
    const auto it = index_.find(&info);
    return it == index_.end() ? kNone : it->second;
}

void Engine::RebuildIndex() const {
    // Lists are emptied, not dropped, so that a steady scene refills them without allocating.
    for (auto& [info, list] : index_) list.clear();
    std::vector<const GameObject*> stack;
    for (const auto* roots : {&persistentRoots_, &sceneRoots_}) {
        for (const auto& r : *roots) {
            // Depth first, children in order: scene order without recursion.
            stack.push_back(r.get());
            while (!stack.empty()) {
                const GameObject* o = stack.back();
                stack.pop_back();
                for (const auto& c : o->components())
                    if (!c->destroyed()) index_[&c->classInfo()].push_back(c.get());
                // Pushed last to first so that the first child is popped next: for children A, B,
                // C the top of the stack is A, and A's subtree is finished before B.
                for (auto ch = o->children().rbegin(); ch != o->children().rend(); ++ch) stack.push_back(ch->get());
            }
        }
    }
    indexDirty_ = false;
}

const std::optional<RaycastHit>& Engine::SharedRaycast(const Vec3& origin, const Vec3& direction) {
    // One cached ray serves all callers that ask the same question in the same frame. Origin and
    // direction are compared exactly; a change of the trigger setting, the world count or the
    // engine's serial also forces a new cast.
    SharedRay& s = sharedRay_;
    const bool hitTriggers = physics_ && physics_->queriesHitTriggers;
    const bool same = s.frame == time_.frameCount && s.worldChanges == worldChanges_ && s.serial == serial_ &&
                      s.origin == origin && s.direction == direction && s.hitTriggers == hitTriggers;
    if (same) {
        // Tags are read when the ray is cast.
        if (s.hit && s.hit->object) s.hit->tag = s.hit->object->tag();
        return s.hit;
    }
    s.frame = time_.frameCount;
    s.worldChanges = worldChanges_;
    s.serial = serial_;
    s.origin = origin;
    s.direction = direction;
    s.hitTriggers = hitTriggers;
    if (physics_)
        s.hit = physics_->Raycast(origin, direction);
    else
        s.hit.reset();
    return s.hit;
}

// ---- lifecycle ----------------------------------------------------------------------------------

void Engine::OnComponentAdded(Component& c) {
    MarkUpdateListDirty();
    // Nothing runs on an inactive object; OnActivated delivers the same hooks once it becomes
    // active.
    if (!c.object_->activeInHierarchy_) return;
    if (!c.awoken_) {
        c.awoken_ = true;
        Guard(&c, "Awake", [&] { c.Awake(); });
    }
    // Everything is asked again because Awake may have disabled or destroyed the component or
    // switched its object off.
    if (c.enabled_ && !c.enabledNotified_ && c.object_->activeInHierarchy_ && !c.destroyPending_) {
        c.enabledNotified_ = true;
        Guard(&c, "OnEnable", [&] { c.OnEnable(); });
    }
    if (!c.started_ && !c.startQueued_) {
        c.startQueued_ = true;
        startQueue_.push_back(&c);
    }
}

void Engine::OnActivated(const std::vector<GameObject*>& changed, bool on) {
    // Objects hold their components by unique_ptr, and no deletion happens before the end of the
    // frame, so the pointers gathered here stay valid through every hook below.
    std::vector<Component*> comps;
    for (GameObject* o : changed)
        for (const auto& c : o->components()) comps.push_back(c.get());
    if (on) {
        // All Awakes come before the first OnEnable, so an OnEnable may count on the active
        // components of this batch having had theirs.
        for (Component* c : comps) {
            if (!c->object_->activeInHierarchy_ || c->destroyPending_) continue;
            if (!c->awoken_) {
                c->awoken_ = true;
                Guard(c, "Awake", [&] { c->Awake(); });
            }
        }
        for (Component* c : comps) {
            if (!c->object_->activeInHierarchy_ || c->destroyPending_) continue;
            if (c->enabled_ && !c->enabledNotified_) {
                c->enabledNotified_ = true;
                Guard(c, "OnEnable", [&] { c->OnEnable(); });
            }
            // Queued even while disabled; RunStarts drops it then and SetEnabled queues it again.
            if (!c->started_ && !c->startQueued_) {
                c->startQueued_ = true;
                startQueue_.push_back(c);
            }
        }
    } else {
        for (Component* c : comps) {
            // Only components that heard OnEnable hear OnDisable. Objects that were inactive all
            // along pass through without a hook, which DestroyNow relies on.
            if (c->enabledNotified_) {
                c->enabledNotified_ = false;
                Guard(c, "OnDisable", [&] { c->OnDisable(); });
            }
        }
    }
}

void Engine::RunStarts() {
    // Components activated by a Start start in the same pass, so everything active before the
    // first Update has had its second phase.
    while (!startQueue_.empty()) {
        std::vector<Component*> batch;
        // Swapped out first: a Start can activate objects, which appends to startQueue_ while this
        // batch is being walked.
        batch.swap(startQueue_);
        std::stable_sort(batch.begin(), batch.end(), ByOrder);
        for (Component* c : batch) {
            // Cleared before the check, so a component passed over here can be queued again later.
            c->startQueued_ = false;
            if (c->started_ || c->destroyPending_ || !c->isActiveAndEnabled()) continue;
            c->started_ = true;
            MarkUpdateEligibilityChanged();
            Guard(c, "Start", [&] { c->Start(); });
        }
    }
}

void Engine::RebuildUpdateCandidates() {
    updateList_.clear();
    std::vector<GameObject*> all;
    for (GameObject* r : Roots()) CollectObjects(*r, all);
    for (GameObject* o : all)
        for (const auto& c : o->components())
            if (c->classInfo().hasUpdate) updateList_.push_back(c.get());
    // Sorted by class order alone and stably, so components of equal order update in scene order,
    // unlike Start, where the serial decides.
    std::stable_sort(updateList_.begin(), updateList_.end(), [](const Component* a, const Component* b) {
        return a->classInfo().order < b->classInfo().order;
    });
    updateListDirty_ = false;
    eligibleDirty_ = true;
}

namespace {
bool Updates(const Component& c) {
    return c.started() && c.enabled() && !c.destroyPending() && c.gameObject().activeInHierarchy();
}
}  // namespace

// Keeps the order of updateList_ and notes each component's position there, so RunUpdates can
// carry on from the full list in mid-pass.
void Engine::RebuildEligible() {
    eligible_.clear();
    eligibleAt_.clear();
    for (std::size_t i = 0; i < updateList_.size(); ++i)
        if (Updates(*updateList_[i])) {
            eligible_.push_back(updateList_[i]);
            eligibleAt_.push_back(static_cast<uint32_t>(i));
        }
    eligibleDirty_ = false;
}

void Engine::RunUpdates() {
    if (updateListDirty_) RebuildUpdateCandidates();
    if (eligibleDirty_) RebuildEligible();
    // The dense list holds exactly the components that update, as long as no Update changes that.
    // Once one does, the rest of the pass checks each remaining candidate as it comes, so a
    // component switched off by an earlier one this frame is skipped and one switched on runs.
    const std::size_t n = eligible_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = eligible_[i];
        Guard(c, "Update", [c] { c->Update(); });
        if (eligibleDirty_) {
            // Take candidates 0 to 4 with 0, 2 and 4 eligible: if the Update of 2 enables 3, which
            // has already started, this loop goes on with 3 and 4. eligibleDirty_ stays set, so
            // the next frame rebuilds the dense list.
            for (std::size_t j = eligibleAt_[i] + 1; j < updateList_.size(); ++j) {
                Component* d = updateList_[j];
                if (!Updates(*d)) continue;
                Guard(d, "Update", [d] { d->Update(); });
            }
            return;
        }
    }
}

// ---- routines -----------------------------------------------------------------------------------

void Engine::StartRoutineFor(Component& c, std::string name, Routine routine) {
    // The handle is taken over from the Routine; from here on Sweep or the Routines destructor
    // frees it.
    Routine::Handle h = routine.Release();
    if (!h) return;
    auto& r = *routines_;
    const std::size_t i = r.hot.size();
    r.hot.push_back({});
    r.cold.push_back({&c, c.life(), std::move(name), h});
    // The first segment runs now, up to its first wait, as the caller expects.
    ResumeRoutine(i);
}

void Engine::ResumeRoutine(std::size_t i) {
    auto& r = *routines_;
    g_clock = {time_.time, time_.frameCount};
    Routine::Handle h = r.cold[i].handle;
    r.cold[i].running = true;
    h.resume();
    // The routine may have started others: the vectors may have moved, the index has not.
    r.cold[i].running = false;
    auto& p = h.promise();
    if (p.error) {
        auto err = p.error;
        p.error = nullptr;
        // Marked before the report, so it is not resumed again; rethrowing serves only to get at
        // the message.
        r.Stop(i);
        try {
            std::rethrow_exception(err);
        } catch (const std::exception& ex) {
            ReportFailure(r.cold[i].owner, r.cold[i].name.c_str(), ex);
        }
    }
    r.Pull(i);
}

// An empty name stands for all routines of the component. They are only marked, so a routine may
// stop itself and runs on to its next wait.
void Engine::StopRoutinesFor(const Component& c, std::string_view name) {
    auto& r = *routines_;
    for (std::size_t i = 0; i < r.cold.size(); ++i)
        if (r.cold[i].owner == &c && (name.empty() || r.cold[i].name == name)) r.Stop(i);
}

bool Engine::RoutineRunningFor(const Component& c, std::string_view name) const {
    const auto& r = *routines_;
    for (std::size_t i = 0; i < r.cold.size(); ++i)
        if (r.cold[i].owner == &c && !r.hot[i].stopped && r.cold[i].name == name) return true;
    return false;
}

// The current frame is stored with the due time: a call with 0 seconds made in frame 10 runs in
// frame 11 at the earliest.
void Engine::InvokeFor(Component& c, std::string op, double seconds) {
    routines_->delayed.push_back({&c, c.life(), std::move(op), time_.time + seconds, time_.frameCount});
}

void Engine::CancelInvokeFor(const Component& c, std::string_view op) {
    for (auto& d : routines_->delayed)
        if (d.owner == &c && (op.empty() || d.op == op)) {
            d.cancelled = true;
            routines_->needsSweep = true;
        }
}

bool Engine::InvokingFor(const Component& c, std::string_view op) const {
    for (const auto& d : routines_->delayed)
        if (d.owner == &c && !d.cancelled && d.op == op) return true;
    return false;
}

void Engine::KillRoutinesOf(const Component& c) {
    StopRoutinesFor(c, {});
    CancelInvokeFor(c, {});
}

void Engine::RunRoutines() {
    // Tolerance for rounding in summed frame times: a wait until 1.5 ends at 1.4999999999 instead
    // of one frame later.
    constexpr double kEpsilon = 1e-9;
    const double now = time_.time;
    const uint64_t frame = time_.frameCount;
    using P = Routine::promise_type::Pending;
    auto& r = *routines_;
    // The size is read anew each turn, since a resumed routine may add others at the end.
    for (std::size_t i = 0; i < r.hot.size(); ++i) {
        const Routines::Hot& h = r.hot[i];
        if (h.stopped || frame <= h.afterFrame) continue;
        // A timed wait needs its moment, a frame wait only the frame check above; other states are
        // not resumed from here.
        if (h.pending == P::Time ? now + kEpsilon < h.until : h.pending != P::Frame) continue;
        if (r.cold[i].running) continue;
        // The life is tested first, because a dead owner must not be asked anything.
        if (!r.cold[i].ownerLife->target || r.cold[i].owner->destroyed()) {
            r.Stop(i);
            continue;
        }
        ResumeRoutine(i);
    }
    auto& delayed = routines_->delayed;
    for (std::size_t i = 0; i < delayed.size(); ++i) {
        if (delayed[i].cancelled) continue;
        if (!delayed[i].ownerLife->target || delayed[i].owner->destroyPending_) {
            delayed[i].cancelled = true;
            routines_->needsSweep = true;
            continue;
        }
        if (frame <= delayed[i].afterFrame || now + kEpsilon < delayed[i].until) continue;
        // Marked done before the call, so the operation can invoke itself again and IsInvoking
        // does not count the call being made.
        delayed[i].cancelled = true;
        routines_->needsSweep = true;
        Component* owner = delayed[i].owner;
        const std::string op = delayed[i].op;  // the call may add to the list
        CallOperation(*owner, op);
    }
    // Only here, after both loops, can entries be removed without upsetting an index in use.
    routines_->Sweep();
}

bool Engine::CallOperation(Component& target, std::string_view op, const std::vector<Json>& args) {
    const OpInfo* info = target.classInfo().FindOp(op);
    if (!info) return false;
    Guard(&target, info->name.c_str(), [&] { info->call(target, args); });
    return true;
}

// For example "error: field target is not assigned (Door.Update on Level/Door)"; without a
// component the text ends after the message.
void Engine::ReportFailure(const Component* who, const char* hook, const std::exception& e) {
    std::string line = "error: ";
    line += e.what();
    if (who) {
        line += " (";
        line += who->className();
        line += ".";
        line += hook;
        line += " on ";
        line += who->gameObject().Path();
        line += ")";
    }
    log_.Write(line);
}

// ---- scenes -------------------------------------------------------------------------------------

void Engine::RegisterScene(std::string name, SceneBuilder builder) {
    for (auto& s : scenes_)
        if (s.name == name) {
            s.builder = std::move(builder);
            return;
        }
    scenes_.push_back({std::move(name), std::move(builder)});
}

bool Engine::HasScene(std::string_view name) const {
    return std::any_of(scenes_.begin(), scenes_.end(), [&](const SceneEntry& s) { return s.name == name; });
}

// Only notes the name; EndOfFrame does the switch. A later call replaces an earlier one, and an
// async load under way is marked failed so that whoever waits on it can tell.
void Engine::LoadScene(std::string_view name) {
    pendingLoad_ = std::string(name);
    if (pendingAsync_) {
        pendingAsync_->failed = true;
        pendingAsync_.reset();
    }
}

std::shared_ptr<AsyncLoad> Engine::LoadSceneAsync(std::string_view name) {
    if (pendingAsync_) pendingAsync_->failed = true;
    pendingAsync_ = std::make_shared<AsyncLoad>();
    pendingAsync_->scene = std::string(name);
    asyncStage_ = 0;
    return pendingAsync_;
}

// The builder fills a staging area outside the world. If it throws, the half-built roots are
// dropped and the false result keeps the caller from switching.
bool Engine::BuildScene(const std::string& name, StagedScene& out) {
    auto it = std::find_if(scenes_.begin(), scenes_.end(), [&](const SceneEntry& s) { return s.name == name; });
    if (it == scenes_.end()) {
        log_.Write("error: no scene named " + name);
        return false;
    }
    out.name = name;
    try {
        it->builder(*this, out);
    } catch (const std::exception& e) {
        log_.Write(std::string("error: scene ") + name + " was not loaded: " + e.what());
        out.roots.clear();
        return false;
    }
    return true;
}

void Engine::StartWith(std::string_view scene) {
    StagedScene staged;
    if (BuildScene(std::string(scene), staged)) SwitchTo(std::string(scene), std::move(staged));
}

bool Engine::LoadAdditive(std::string_view scene) {
    StagedScene staged;
    if (!BuildScene(std::string(scene), staged)) return false;
    PlaceRoots(std::move(staged.roots));
    if (physics_) physics_->OnSceneChanged();
    if (navigation_) navigation_->OnSceneChanged();
    return true;
}

void Engine::SwitchTo(const std::string& name, StagedScene staged) {
    // The old scene's objects hear OnDisable and OnDestroy before the new scene's first phase.
    std::vector<GameObject*> old;
    for (const auto& r : sceneRoots_) old.push_back(r.get());
    for (GameObject* r : old) {
        std::vector<GameObject*> all;
        CollectObjects(*r, all);
        // Flagged up front, so a Destroy called from a hook on one of these objects does not queue
        // what is leaving anyway.
        for (GameObject* o : all) o->destroyPending_ = true;
    }
    // These queued entries belong to trees that are about to be deleted; left in, EndOfFrame would
    // follow dead pointers.
    std::erase_if(pendingDestroy_, [](GameObject* o) { return !o->persistent_; });
    std::erase_if(pendingComponentDestroy_, [](Component* c) { return !c->gameObject().persistent_; });
    // Each old root hears its hooks, then all leave together: one pass over the roots, not one
    // per root. Roots that the hooks created stay.
    for (GameObject* r : old) DestroyNow(*r, false);
    // Sorted only now, because the hooks above had to run in scene order; binary_search needs the
    // sorting.
    std::sort(old.begin(), old.end());
    // Both lists, since a hook may have moved an old root to the persistent ones through
    // DontDestroyOnLoad.
    for (auto* list : {&sceneRoots_, &persistentRoots_})
        std::erase_if(*list, [&](const std::unique_ptr<GameObject>& r) {
            return std::binary_search(old.begin(), old.end(), r.get());
        });
    activeScene_ = name;
    PlaceRoots(std::move(staged.roots));
    if (physics_) physics_->OnSceneChanged();
    if (navigation_) navigation_->OnSceneChanged();
}

void Engine::PlaceRoots(std::vector<std::unique_ptr<GameObject>> roots) {
    std::vector<GameObject*> placed;
    for (auto& r : roots) {
        placed.push_back(r.get());
        sceneRoots_.push_back(std::move(r));
    }
    std::vector<GameObject*> changed;
    for (GameObject* r : placed) {
        std::vector<GameObject*> all;
        CollectObjects(*r, all);
        for (GameObject* o : all) o->inWorld_ = true;
        // Roots have no parent, hence true. Activity is gathered over all roots first, so the
        // whole scene gets its Awakes in one batch before any OnEnable.
        r->UpdateActiveInHierarchy(true, changed);
    }
    MarkUpdateListDirty();
    if (!changed.empty()) OnActivated(changed, true);
}

void Engine::AddFieldOverride(std::string cls, std::string field, Json value) {
    fieldOverrides_.push_back({std::move(cls), std::move(field), std::move(value)});
    // The class index holds pointers into fieldOverrides_, which the append may have moved.
    overridesIndexed_ = false;
}

void Engine::ApplyFieldOverrides(Component& c, const ResolveContext& ctx) const {
    // Every component of a scene load asks, and the presets hold a hundred overrides of a few
    // classes: one look-up by class instead of a pass over all of them.
    if (!overridesIndexed_) {
        overridesByClass_.clear();
        for (const auto& o : fieldOverrides_) overridesByClass_[o.cls].push_back(&o);
        overridesIndexed_ = true;
    }
    const auto mine = overridesByClass_.find(c.className());
    if (mine == overridesByClass_.end()) return;
    // Applied in the order they were added, so the later of two overrides for one field wins.
    for (const FieldOverride* o : mine->second) {
        const FieldInfo* f = c.classInfo().Find(o->field);
        if (!f) throw FieldError("class " + o->cls + " has no field " + o->field);
        f->set(&c, o->value, ctx);
    }
}

// ---- end of frame -------------------------------------------------------------------------------

void Engine::DestroyNow(GameObject& o, bool unlink) {
    std::vector<GameObject*> all;
    CollectObjects(o, all);
    if (o.activeInHierarchy_) {
        // Children are switched off along with the root before the first OnDisable, so hooks see
        // the tree inactive.
        for (GameObject* x : all) x->activeInHierarchy_ = false;
        OnActivated(all, false);
    }
    for (GameObject* x : all)
        for (const auto& c : x->components()) {
            if (c->awoken_) Guard(c.get(), "OnDestroy", [&] { c->OnDestroy(); });
            KillRoutinesOf(*c);
        }
    // The queue holds raw pointers, so components of this tree must leave it before they are
    // deleted.
    if (!startQueue_.empty()) {
        std::vector<GameObject*> going(all);
        std::sort(going.begin(), going.end());
        std::erase_if(startQueue_, [&](Component* c) {
            return c->destroyPending_ || std::binary_search(going.begin(), going.end(), &c->gameObject());
        });
    }
    MarkUpdateListDirty();
    if (!unlink) return;
    if (o.parent_) {
        auto& sib = o.parent_->children_;
        std::erase_if(sib, [&](const std::unique_ptr<GameObject>& c) { return c.get() == &o; });
    } else {
        for (auto* list : {&sceneRoots_, &persistentRoots_})
            std::erase_if(*list, [&](const std::unique_ptr<GameObject>& r) { return r.get() == &o; });
    }
}

void Engine::DestroyComponentNow(Component& c) {
    if (c.enabledNotified_) {
        c.enabledNotified_ = false;
        Guard(&c, "OnDisable", [&] { c.OnDisable(); });
    }
    if (c.awoken_) Guard(&c, "OnDestroy", [&] { c.OnDestroy(); });
    KillRoutinesOf(c);
    std::erase(startQueue_, &c);
    MarkUpdateListDirty();
    auto& list = c.object_->components_;
    // Deletes the component; the reference c must not be used after this.
    std::erase_if(list, [&](const std::unique_ptr<Component>& x) { return x.get() == &c; });
}

void Engine::EndOfFrame() {
    // Destroys first: a component's own removal, then whole objects (children with their parent).
    while (!pendingComponentDestroy_.empty() || !pendingDestroy_.empty()) {
        // Taken out first, because hooks may call Destroy and append to the live lists; the outer
        // loop then makes another round.
        auto comps = std::move(pendingComponentDestroy_);
        pendingComponentDestroy_.clear();
        for (Component* c : comps)
            if (c->life()->target) DestroyComponentNow(*c);
        auto objs = std::move(pendingDestroy_);
        pendingDestroy_.clear();
        // Skip objects whose ancestor is also going: the ancestor takes them along.
        std::vector<std::weak_ptr<Life>> lives;
        // Deleting one object can take others of the batch with it. The weak pointers tell which
        // are gone without touching the raw ones.
        for (GameObject* o : objs) lives.push_back(o->life());
        for (std::size_t i = 0; i < objs.size(); ++i) {
            auto l = lives[i].lock();
            if (!l || !l->target) continue;
            bool ancestorGoing = false;
            for (GameObject* p = objs[i]->parent_; p; p = p->parent_)
                if (std::find(objs.begin(), objs.end(), p) != objs.end()) ancestorGoing = true;
            if (!ancestorGoing) DestroyNow(*objs[i]);
        }
    }
    if (pendingAsync_) {
        if (asyncStage_ == 0) {
            // The frame of the request only reports progress; the build happens at the end of the
            // next one.
            pendingAsync_->progress = 0.5f;
            asyncStage_ = 1;
        } else {
            auto load = std::move(pendingAsync_);
            pendingAsync_.reset();
            StagedScene staged;
            load->progress = 0.9f;
            if (BuildScene(load->scene, staged)) {
                SwitchTo(load->scene, std::move(staged));
                load->progress = 1.0f;
                // Set once Awake and OnEnable have run; the new scene's Starts follow in the next
                // Frame.
                load->isDone = true;
            } else {
                load->failed = true;
            }
        }
    }
    if (!pendingLoad_.empty()) {
        // Emptied before the switch, so a LoadScene from one of its hooks stays pending for the
        // end of the next frame.
        const std::string name = std::move(pendingLoad_);
        pendingLoad_.clear();
        StagedScene staged;
        if (BuildScene(name, staged)) SwitchTo(name, std::move(staged));
    }
    debug_->EndFrame();
    for (auto& hook : endOfFrame_) hook();
    // Components write keys of their own ("Skip", character choices) without committing; a game
    // killed or closed after this frame still has them. The store commits only what changed.
    prefs_->Commit();
}

void Engine::Queue(std::function<void()> action) { queued_.push_back(std::move(action)); }

AssetStore& Engine::assets() {
    if (!assets_) assets_ = std::make_unique<AssetStore>(*this);
    return *assets_;
}

AdServices& Engine::ads() {
    if (!ads_) ads_ = MakeStandInAds(*this);
    return *ads_;
}

void Engine::SetAds(std::unique_ptr<AdServices> ads) { ads_ = std::move(ads); }

void Engine::Frame(double unscaledSeconds) {
    // At timeScale 0 deltaTime is 0 and time stands still, yet unscaledTime and frameCount go on,
    // so frame waits still end while timed ones hold.
    time_.unscaledDeltaTime = unscaledSeconds;
    time_.deltaTime = unscaledSeconds * time_.timeScale;
    time_.time += time_.deltaTime;
    time_.unscaledTime += unscaledSeconds;
    ++time_.frameCount;
    g_clock = {time_.time, time_.frameCount};

    RunStarts();
    input_.BeginFrame();
    auto actions = std::move(queued_);
    queued_.clear();
    for (auto& a : actions) Guard(nullptr, "queued action", a);
    // Ad notices reach the game here, after the frame's commands and before its starts.
    if (ads_) ads_->Pump(time_);
    RunStarts();

    if (physics_) {
        // Fixed steps in scaled time: none while the game is frozen.
        fixedAccumulator_ += time_.deltaTime;
        int steps = 0;
        // With steps of 0.02 and 0.05 saved up, two steps run and 0.01 carries over. The tiny
        // allowance keeps rounding from delaying a step that is due.
        while (fixedAccumulator_ + 1e-9 >= time_.fixedDeltaTime && steps < kMaxFixedSteps) {
            fixedAccumulator_ -= time_.fixedDeltaTime;
            physics_->Step(time_.fixedDeltaTime);
            ++steps;
        }
        // At the cap the backlog is dropped, so a slow frame does not leave later ones ever more
        // steps to catch up on.
        if (steps == kMaxFixedSteps) fixedAccumulator_ = 0.0;
    }

    RunUpdates();
    RunRoutines();
    // Last, since components may be deleted here and the passes above hold raw pointers to them.
    EndOfFrame();
}

}  // namespace dh
