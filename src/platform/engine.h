#pragma once
// The engine context every component reaches through `engine()`: the scene, its objects, the
// frame loop, scenes and the services. One Engine is one running game (tests make several).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "platform/reflect.h"
#include "platform/services.h"

namespace dh {

class PhysicsSystem;
class Navigation;
class DebugDraw;
class AdServices;
class AssetStore;

// A scene built but not placed: its roots exist and their fields are set, no hook has run.
struct StagedScene {
    std::string name;
    std::vector<std::unique_ptr<GameObject>> roots;
};

// Builds a scene; throws SceneError for a bad file before anything of it runs.
using SceneBuilder = std::function<void(Engine&, StagedScene&)>;

class SceneError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The handle of a background load: progress each frame, done once the scene has switched.
struct AsyncLoad {
    std::string scene;
    float progress = 0.0f;
    bool isDone = false;
    bool failed = false;
};

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // ---- services ----
    Log& log() { return log_; }
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Random& random() { return random_; }
    Input& input() { return input_; }
    Audio& audio() { return audio_; }
    Application& app() { return app_; }
    PrefStore& prefs() { return *prefs_; }
    void SetPrefs(std::unique_ptr<PrefStore> prefs) { prefs_ = std::move(prefs); }
    PhysicsSystem* physics() const { return physics_.get(); }
    void SetPhysics(std::unique_ptr<PhysicsSystem> physics);
    // The scene's navigation mesh and its queries (platform/navigation.h).
    Navigation& navigation();
    // Where the game's content lives (scenes, config, audio).
    const std::string& contentDir() const { return contentDir_; }
    void SetContentDir(std::string dir) { contentDir_ = std::move(dir); }
    // Configuration assets of <contentDir>/config (platform/assets.h).
    AssetStore& assets();
    // The ad networks and the remote settings service (platform/ads.h): the stand-ins of
    // engine/sim unless a runner sets others. Made on first use.
    AdServices& ads();
    void SetAds(std::unique_ptr<AdServices> ads);

    // ---- objects ----
    // A new active root object of the current scene (or a child of `parent`).
    GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
    // Takes effect at the end of the frame; until then the object stays usable.
    void Destroy(GameObject& object);
    void Destroy(Component& component);
    // Moves a root object (or the root of its hierarchy) out of the scene so it survives loads.
    void DontDestroyOnLoad(GameObject& object);
    // The first object in scene order carrying `tag`, active or not; null when none.
    GameObject* FindWithTag(std::string_view tag) const;
    // The object at an absolute path ("Canvas/pnPause"); persistent roots by their own name.
    GameObject* FindPath(std::string_view path) const;
    // Persistent roots first, then the scene's roots, in order.
    std::vector<GameObject*> Roots() const;
    // The first component in scene order that is a T (or derives from it); inactive objects count
    // only with `includeInactive`.
    template <class T>
    T* FindComponent(bool includeInactive = false) const {
        for (const auto* list : {&persistentRoots_, &sceneRoots_})
            for (const auto& r : *list)
                if (T* t = FirstInTree<T>(*r, includeInactive)) return t;
        return nullptr;
    }
    // The live components of exactly `info`, in scene order.
    std::vector<Component*> FindComponents(const ClassInfo& info, bool includeInactive) const;
    // Every component of exactly `info` in the scene and the persistent roots, active or not, in
    // scene order, without a copy: the engine keeps one list per class and refreshes it after
    // objects or components are created, destroyed or moved. Valid until the next such change;
    // a component asked to go at the end of the frame is still listed (check `destroyed()`).
    const std::vector<Component*>& ComponentsOf(const ClassInfo& info) const;

    // ---- shared queries ----
    // A physics ray cast that several components of one frame may ask for (the scanner and every
    // story zone look along the main camera): the same ray asked again in the same frame, with no
    // object, component or activation change in between, gets the first answer without a second
    // cast. The answer is the one `physics()->Raycast(origin, direction)` gives.
    const std::optional<RaycastHit>& SharedRaycast(const Vec3& origin, const Vec3& direction);

    // ---- operations by name ----
    // Calls a declared operation of `target` as a control or animation event would; failures are
    // handled by the failure rule. Returns false when the class has no such operation.
    bool CallOperation(Component& target, std::string_view op, const std::vector<Json>& args = {});

    // ---- scenes ----
    void RegisterScene(std::string name, SceneBuilder builder);
    bool HasScene(std::string_view name) const;
    // Replaces the scene at the end of this frame; the calling code runs on.
    void LoadScene(std::string_view name);
    // Builds the scene over the following frames and switches as soon as it is ready.
    std::shared_ptr<AsyncLoad> LoadSceneAsync(std::string_view name);
    const std::string& activeScene() const { return activeScene_; }
    // Loads the first scene now (before the first frame): its first phase runs in this call.
    void StartWith(std::string_view scene);
    // Builds a registered scene and places its roots beside the current ones now (their first
    // phase runs in this call), without replacing anything. The runner puts the "Persistent"
    // scene in before the start scene this way. False when the scene could not be built.
    bool LoadAdditive(std::string_view scene);
    // Field overrides applied to every component of a class as scene files load (--field).
    void AddFieldOverride(std::string cls, std::string field, Json value);
    void ApplyFieldOverrides(Component& c, const ResolveContext& ctx) const;
    bool HasFieldOverrides() const { return !fieldOverrides_.empty(); }

    // ---- the frame ----
    // One frame of `unscaledSeconds`: starts, queued actions, physics, updates, routines, end of
    // frame (destroys, scene switch, the runner's hooks, then a commit of the preference store, so
    // whatever the frame wrote is durable when it returns; a frame that wrote nothing commits nothing).
    void Frame(double unscaledSeconds);
    // Runs `action` at the start of the next frame (script commands, touches), in queue order.
    void Queue(std::function<void()> action);
    // Hooks the runner adds around a frame (render, devices).
    void OnEndOfFrame(std::function<void()> hook) { endOfFrame_.push_back(std::move(hook)); }

    // ---- the failure rule ----
    // Runs `body` for `who`; a GameError (or any exception) ends it with one error line.
    template <class F>
    void Guard(const Component* who, const char* hook, F&& body) {
        try {
            body();
        } catch (const std::exception& e) {
            ReportFailure(who, hook, e);
        }
    }
    void ReportFailure(const Component* who, const char* hook, const std::exception& e);

    // Internal to the engine (objects, components and routines call these).
    void OnComponentAdded(Component& c);
    void OnActivated(const std::vector<GameObject*>& changed, bool on);
    void StartRoutineFor(Component& c, std::string name, Routine routine);
    void StopRoutinesFor(const Component& c, std::string_view name);
    bool RoutineRunningFor(const Component& c, std::string_view name) const;
    void InvokeFor(Component& c, std::string op, double seconds);
    void CancelInvokeFor(const Component& c, std::string_view op);
    bool InvokingFor(const Component& c, std::string_view op) const;
    uint64_t NextSerial() { return ++serial_; }
    // Something that decides whether a component updates changed (enabled, started, going, the
    // object's activity): the Update pass's dense list is rebuilt before it is next walked.
    void MarkUpdateEligibilityChanged() {
        eligibleDirty_ = true;
        ++worldChanges_;
    }
    // An object changed place in the tree: the per-class lists are rebuilt on their next use.
    void MarkTreeChanged() {
        indexDirty_ = true;
        ++worldChanges_;
    }
    // Counts the changes to what the scene holds: objects and components created, destroyed or
    // moved, activity, enabling and starting. Equal counts mean none of these happened in between
    // (an object asked to go at the end of the frame is not counted until it goes).
    uint64_t worldChanges() const { return worldChanges_; }
    void MarkTagChanged() { ++worldChanges_; }
    // One component found by a rule over the scene (the main camera, see player.h), kept by its
    // finder with the worldChanges() it was found at.
    struct KeptComponent {
        bool found = false;
        uint64_t changes = 0;
        Component* component = nullptr;
    };
    KeptComponent& keptMainCamera() const { return keptMainCamera_; }
    // The serial of the newest object or component (navigation notices new colliders by it).
    uint64_t lastSerial() const { return serial_; }
    std::unique_ptr<GameObject> TakeRoot(GameObject& root);
    void AdoptRoot(std::unique_ptr<GameObject> root, bool persistent);
    void OnChildCreated(GameObject& child);
    void MarkUpdateListDirty() {
        updateListDirty_ = true;
        eligibleDirty_ = true;
        MarkTreeChanged();
    }
    DebugDraw& debug() { return *debug_; }

private:
    struct Routines;
    void RunStarts();
    void RunUpdates();
    void RunRoutines();
    void EndOfFrame();
    void SwitchTo(const std::string& name, StagedScene staged);
    void PlaceRoots(std::vector<std::unique_ptr<GameObject>> roots);
    // Runs the object's last hooks; with `unlink`, also takes it out of its parent or root list
    // (which deletes it).
    void DestroyNow(GameObject& o, bool unlink = true);
    void DestroyComponentNow(Component& c);
    void KillRoutinesOf(const Component& c);
    void ResumeRoutine(std::size_t index);
    void Activate(GameObject& root);
    bool BuildScene(const std::string& name, StagedScene& out);
    void RebuildUpdateCandidates();
    void RebuildEligible();
    void RebuildIndex() const;
    template <class T>
    static T* FirstInTree(const GameObject& o, bool includeInactive) {
        if (!includeInactive && !o.activeInHierarchy()) return nullptr;
        for (const auto& c : o.components())
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed()) return t;
        for (const auto& ch : o.children())
            if (T* t = FirstInTree<T>(*ch, includeInactive)) return t;
        return nullptr;
    }

    Log log_;
    Time time_;
    Random random_;
    Input input_;
    Audio audio_;
    Application app_;
    std::unique_ptr<PrefStore> prefs_;
    std::unique_ptr<PhysicsSystem> physics_;
    std::unique_ptr<Navigation> navigation_;
    std::unique_ptr<DebugDraw> debug_;
    std::string contentDir_;

    std::vector<std::unique_ptr<GameObject>> persistentRoots_;
    std::vector<std::unique_ptr<GameObject>> sceneRoots_;
    std::vector<GameObject*> pendingDestroy_;
    std::vector<Component*> pendingComponentDestroy_;
    std::vector<Component*> startQueue_;
    // The Update pass: every component whose class has an Update, in execution order (class
    // order, then scene order as of the last rebuild); and the dense list of those that update
    // now (started, enabled, not going, on an active object), with each one's place in the first.
    std::vector<Component*> updateList_;
    std::vector<Component*> eligible_;
    std::vector<uint32_t> eligibleAt_;
    bool updateListDirty_ = true;
    bool eligibleDirty_ = true;
    // Per-class lists of components in scene order (ComponentsOf).
    mutable std::unordered_map<const ClassInfo*, std::vector<Component*>> index_;
    mutable bool indexDirty_ = true;
    mutable KeptComponent keptMainCamera_;
    // Counts every change that can alter what a ray cast sees; SharedRaycast's answer is kept
    // while it and the frame stay the same.
    uint64_t worldChanges_ = 0;
    struct SharedRay {
        uint64_t frame = 0, worldChanges = 0, serial = 0;
        Vec3 origin{0.0f}, direction{0.0f};
        bool hitTriggers = true;
        std::optional<RaycastHit> hit;
    };
    SharedRay sharedRay_;
    std::vector<std::function<void()>> queued_;
    std::vector<std::function<void()>> endOfFrame_;
    std::unique_ptr<Routines> routines_;

    struct SceneEntry {
        std::string name;
        SceneBuilder builder;
    };
    std::vector<SceneEntry> scenes_;
    std::string activeScene_;
    std::string pendingLoad_;
    std::shared_ptr<AsyncLoad> pendingAsync_;
    int asyncStage_ = 0;
    struct FieldOverride {
        std::string cls, field;
        Json value;
    };
    std::vector<FieldOverride> fieldOverrides_;
    // The overrides of each class named, in the order they apply; made again after an addition.
    mutable std::unordered_map<std::string_view, std::vector<const FieldOverride*>> overridesByClass_;
    mutable bool overridesIndexed_ = false;
    uint64_t serial_ = 0;
    double fixedAccumulator_ = 0.0;
    static constexpr int kMaxFixedSteps = 8;
    std::unique_ptr<AssetStore> assets_;
    // Last, so it is the first member to go: its network threads stop and its summary reaches the log.
    std::unique_ptr<AdServices> ads_;
};

// One-frame debug lines: recorded each frame for tests, drawn by the window.
class DebugDraw {
public:
    struct Line {
        Vec3 from, to;
        Vec4 color;
    };
    void DrawLine(const Vec3& from, const Vec3& to, const Vec4& color = {1, 0, 0, 1}) {
        current_.push_back({from, to, color});
    }
    void DrawRay(const Vec3& from, const Vec3& dir, const Vec4& color = {1, 0, 0, 1}) {
        DrawLine(from, from + dir, color);
    }
    // Lines drawn during the last finished frame.
    const std::vector<Line>& lastFrame() const { return last_; }
    void EndFrame() {
        last_.swap(current_);
        current_.clear();
    }

private:
    std::vector<Line> current_;
    std::vector<Line> last_;
};

// Physics behind the platform: colliders on objects, ray casts, trigger notices.
class PhysicsSystem {
public:
    virtual ~PhysicsSystem() = default;
    // One fixed step of `seconds` (scaled); trigger notices are delivered inside.
    virtual void Step(double seconds) = 0;
    // The scene was replaced or objects appeared; colliders are picked up again.
    virtual void OnSceneChanged() = 0;

    // ---- queries (platform/physics.h has the colliders and the hit record) ----
    // The nearest collider that the ray from `origin` along `direction` (any length but zero)
    // enters within `maxDistance` metres (infinity for no limit), among the layers of
    // `layerMask`. A collider that holds the origin is not hit. Queries see the colliders (fields,
    // layer, placement) as they stood at the last physics step; colliders that entered the world
    // since are read first.
    virtual std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 direction,
                                              float maxDistance = kInfiniteDistance,
                                              uint32_t layerMask = kDefaultRaycastLayers) = 0;
    // Whether ray casts hit trigger volumes: one switch for the whole game.
    bool queriesHitTriggers = true;
    // Whether a capsule (the segment `a`-`b` swollen by `radius`) touches or overlaps a solid
    // (non-trigger) collider of `layerMask`; colliders of `ignore` do not count.
    virtual bool OverlapCapsule(Vec3 a, Vec3 b, float radius, uint32_t layerMask = kDefaultRaycastLayers,
                                const GameObject* ignore = nullptr) = 0;
    // The first solid collider that the capsule meets when moved along `direction` (any length
    // but zero) for up to `maxDistance` metres. One it already touches or presses into blocks at
    // distance 0 when the move leads into it, and not when the move leads away.
    virtual std::optional<RaycastHit> SweepCapsule(Vec3 a, Vec3 b, float radius, Vec3 direction,
                                                   float maxDistance,
                                                   uint32_t layerMask = kDefaultRaycastLayers,
                                                   const GameObject* ignore = nullptr) = 0;
    // Reads every collider's fields, layer and placement now instead of at the next step.
    virtual void SyncTransforms() = 0;

    // ---- physics-driven moves ----
    // The body's object is placed there at the start of the next physics step (the last request
    // before that step wins), before contacts are computed.
    virtual void MovePosition(Transform& body, Vec3 position) = 0;
    virtual void MoveRotation(Transform& body, Quat rotation) = 0;
    void MovePosition(Collider& body, Vec3 position) { MovePosition(body.transform(), position); }
    void MoveRotation(Collider& body, Quat rotation) { MoveRotation(body.transform(), rotation); }

    // ---- membership (the collider components call these) ----
    virtual void AddCollider(Collider& collider) = 0;
    // Silently ends the collider's trigger contacts: neither side hears an exit.
    virtual void RemoveCollider(Collider& collider) = 0;
};

}  // namespace dh
