#pragma once
// Scene objects, transforms and components: the model that every game class is written against.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/math.h"
#include "platform/ref.h"
#include "platform/routine.h"

namespace dh {

class Engine;
class GameObject;
class Collider;
struct ClassInfo;

// Position and rotation relative to the parent object. No scale: shapes carry their own sizes.
class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}

    Vec3 position() const;
    Quat rotation() const;
    void SetPosition(const Vec3& world);
    void SetRotation(const Quat& world);
    const Vec3& localPosition() const { return localPosition_; }
    const Quat& localRotation() const { return localRotation_; }
    void SetLocalPosition(const Vec3& p);
    void SetLocalRotation(const Quat& q);

    Vec3 forward() const { return rotation() * kForward; }
    Vec3 right() const { return rotation() * kRight; }
    Vec3 up() const { return rotation() * kUp; }
    // Turns so that forward points at `target` (world space).
    void LookAt(const Vec3& target, const Vec3& up = kUp);
    // Turns about the object's own axes, in degrees.
    void Rotate(const Vec3& eulerDegrees);
    void Translate(const Vec3& worldDelta) { SetPosition(position() + worldDelta); }
    Vec3 TransformPoint(const Vec3& local) const { return position() + rotation() * local; }
    Vec3 InverseTransformPoint(const Vec3& world) const;

    // Bumped on every change of this transform or an ancestor's (physics sync reads it).
    uint64_t version() const;

    GameObject& gameObject() const { return owner_; }

private:
    void Touch();
    GameObject& owner_;
    Vec3 localPosition_{0.0f};
    Quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    uint64_t version_ = 1;
    friend class GameObject;
};

class Component {
public:
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    GameObject& gameObject() const { return *object_; }
    Transform& transform() const;
    Engine& engine() const { return *engine_; }
    const ClassInfo& classInfo() const { return *info_; }
    const std::string& className() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    bool isActiveAndEnabled() const;

    // Routines and delayed operations, looked up by name in the class table.
    void StartRoutine(std::string_view name);
    void StartRoutine(std::string_view name, Routine routine);
    void StopRoutine(std::string_view name);
    void StopAllRoutines();
    bool IsRoutineRunning(std::string_view name) const;
    void Invoke(std::string_view operation, double seconds);
    void CancelInvoke(std::string_view operation);
    bool IsInvoking(std::string_view operation) const;

    const std::shared_ptr<Life>& life() const { return life_; }
    bool destroyed() const { return destroyPending_ || !life_->target; }
    // Asked to go at the end of this frame (Engine::Destroy).
    bool destroyPending() const { return destroyPending_; }
    // Its second phase (Start) has run.
    bool started() const { return started_; }
    uint64_t serial() const { return serial_; }

    // Hooks, in the order the engine calls them.
    // First phase: when the object is first active. Sibling components exist; their Awake may not
    // have run yet.
    virtual void Awake() {}
    // After Awake, and again each time the component becomes active and enabled.
    virtual void OnEnable() {}
    // Second phase: before the component's first frame; every component created with it has run
    // its first phase, and earlier execution orders have started.
    virtual void Start() {}
    // Every frame while active and enabled.
    virtual void Update() {}
    // Physics notices from the fixed steps; `other` is the other collider.
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerStay(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // After a scene file has set every field: report content faults; any problem refuses the file.
    virtual void OnValidate(std::vector<std::string>& /*problems*/) const {}
    // The loader numbers its validation passes (per thread): inside one the number is never 0 and
    // the staged tree does not change, so what the components of one file would each work out
    // from it, such as a search of it, can be worked out once and kept under this number. 0
    // outside a pass (an OnValidate called on its own works everything out).
    static uint64_t ValidationPass();

protected:
    Component();

private:
    friend class Engine;
    friend class GameObject;
    // The flags first, beside the table pointer that every virtual call reads anyway.
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool enabledNotified_ = false;  // OnEnable delivered and OnDisable not yet
    bool destroyPending_ = false;
    GameObject* object_ = nullptr;
    Engine* engine_ = nullptr;
    const ClassInfo* info_ = nullptr;
    std::shared_ptr<Life> life_;
    uint64_t serial_ = 0;
};

class GameObject {
public:
    GameObject(Engine& engine, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    // A retag counts as a change to the scene (Engine::worldChanges): lookups by tag kept
    // between changes see it.
    void SetTag(std::string tag);
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Notices (OnEnable/OnDisable, first phases) run inside this call.
    void SetActive(bool on);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    GameObject* parent() const { return parent_; }
    // Keeps the world position and rotation.
    void SetParent(GameObject* parent);
    // A new child, last in order (active; its first phase runs at once when it is in a scene).
    GameObject& CreateChild(std::string name);
    int childCount() const { return static_cast<int>(children_.size()); }
    // Throws IndexOutOfRange past the last child.
    GameObject& child(int index) const;
    GameObject* FindChild(std::string_view name) const;
    const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
    // Names from the root joined by '/'.
    std::string Path() const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInParent() const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T& AddComponent();
    Component* GetComponent(const ClassInfo& info) const;
    Component& AddComponent(const ClassInfo& info);
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    Engine& engine() const { return engine_; }
    const std::shared_ptr<Life>& life() const { return life_; }
    bool destroyPending() const { return destroyPending_; }
    bool persistent() const { return persistent_; }
    bool inWorld() const { return inWorld_; }
    uint64_t serial() const { return serial_; }

private:
    friend class Engine;
    friend class Transform;
    void UpdateActiveInHierarchy(bool parentActive, std::vector<GameObject*>& changed);
    void TouchTransforms();

    Engine& engine_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;  // true once placed in the scene and active
    bool destroyPending_ = false;
    bool persistent_ = false;
    bool inWorld_ = false;
    GameObject* parent_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Transform transform_;
    std::shared_ptr<Life> life_;
    uint64_t serial_ = 0;
};

template <class T>
const ClassInfo& ClassOf();

template <class T>
T* GameObject::GetComponent() const {
    for (const auto& c : components_)
        if (!c->destroyed())
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (auto* t = o->GetComponent<T>()) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInHierarchy_) return out;
    for (const auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed()) out.push_back(t);
    for (const auto& ch : children_) {
        auto sub = ch->GetComponentsInChildren<T>(includeInactive);
        out.insert(out.end(), sub.begin(), sub.end());
    }
    return out;
}

template <class T>
T& GameObject::AddComponent() {
    return static_cast<T&>(AddComponent(ClassOf<T>()));
}

namespace detail {
template <class T>
T* CastTarget(void* p) {
    if constexpr (std::is_same_v<T, GameObject>)
        return static_cast<GameObject*>(p);
    else
        return static_cast<T*>(static_cast<Component*>(p));
}
}  // namespace detail

template <class T>
void Ref<T>::Reset(T* target) {
    if (!target) {
        life_.reset();
        return;
    }
    life_ = target->life();
}

}  // namespace dh
