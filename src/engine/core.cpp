// Scene objects, transforms and components.

#include <algorithm>

#include "platform/engine.h"

namespace dh {

// Holds the scene tree and its components: objects own children and components through unique_ptr,
// and world placement is worked out on demand by climbing the parents. Local values are the stored
// ones; world setters convert into the parent's frame and end in the local setters, which raise a
// version count. Structure and activity changes happen here, but the hooks that follow from them
// are left to the engine, and only for objects already in its world. Routine and delayed-call
// requests pass through to the engine, with the component as their owner.
MissingReference::MissingReference(std::string field, bool destroyed)
    : GameError(destroyed ? "field " + field + " refers to a destroyed object"
                          : "field " + field + " is not assigned"),
      field_(std::move(field)),
      destroyed_(destroyed) {}

// With index 3 and size 3 the text reads "index 3 is outside the children of Level (3 elements)";
// a size of 1 drops the plural s.
IndexOutOfRange::IndexOutOfRange(const std::string& what, long long index, std::size_t size)
    : GameError("index " + std::to_string(index) + " is outside " + what + " (" + std::to_string(size) +
                " element" + (size == 1 ? "" : "s") + ")") {}

// ---- Transform ----------------------------------------------------------------------------------

Vec3 Transform::position() const {
    const GameObject* p = owner_.parent();
    if (!p) return localPosition_;
    // The offset is turned by the parent before it is added: parent at (10,0,0) turned 90 degrees
    // about y, local (0,0,2), gives (12,0,0).
    return p->transform().position() + p->transform().rotation() * localPosition_;
}

Quat Transform::rotation() const {
    const GameObject* p = owner_.parent();
    if (!p) return localRotation_;
    return glm::normalize(p->transform().rotation() * localRotation_);
}

void Transform::SetPosition(const Vec3& world) {
    const GameObject* p = owner_.parent();
    if (!p) {
        SetLocalPosition(world);
        return;
    }
    // Undoes position(): subtract the parent's place first, then turn back.
    SetLocalPosition(glm::inverse(p->transform().rotation()) * (world - p->transform().position()));
}

void Transform::SetRotation(const Quat& world) {
    const GameObject* p = owner_.parent();
    SetLocalRotation(p ? glm::normalize(glm::inverse(p->transform().rotation()) * world) : glm::normalize(world));
}

void Transform::SetLocalPosition(const Vec3& p) {
    localPosition_ = p;
    owner_.TouchTransforms();
}

void Transform::SetLocalRotation(const Quat& q) {
    localRotation_ = glm::normalize(q);
    owner_.TouchTransforms();
}

void Transform::LookAt(const Vec3& target, const Vec3& up) {
    const Vec3 d = target - position();
    // A target closer than 1e-6 gives no usable direction, so the rotation stays as it was.
    if (glm::length(d) < 1e-6f) return;
    SetRotation(LookRotation(d, up));
}

void Transform::Rotate(const Vec3& eulerDegrees) { SetLocalRotation(localRotation_ * QuatFromEulerDegrees(eulerDegrees)); }

Vec3 Transform::InverseTransformPoint(const Vec3& world) const {
    return glm::inverse(rotation()) * (world - position());
}

uint64_t Transform::version() const {
    uint64_t v = version_;
    // Adding the ancestors' counts makes a moved parent visible without touching its descendants:
    // own 3, parent 5, grandparent 2 give 10, and 11 once the grandparent moves.
    for (const GameObject* p = owner_.parent(); p; p = p->parent()) v += p->transform().version_;
    return v;
}

void Transform::Touch() { ++version_; }

// ---- Component ----------------------------------------------------------------------------------

Component::Component() : life_(std::make_shared<Life>()) { life_->target = this; }

// Holders of life() may outlive the component; a null target tells them it is gone.
Component::~Component() { life_->target = nullptr; }

Transform& Component::transform() const { return object_->transform(); }

const std::string& Component::className() const { return info_->name; }

bool Component::isActiveAndEnabled() const { return enabled_ && object_ && object_->activeInHierarchy(); }

void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (engine_) engine_->MarkUpdateEligibilityChanged();
    // Here only the flag changes; OnActivated reads it if the object becomes active later.
    if (!object_ || !object_->inWorld() || !object_->activeInHierarchy()) return;
    if (on) {
        // enabledNotified_ is true between an OnEnable and its OnDisable, so the hooks come in
        // pairs whichever path switches the component.
        if (!enabledNotified_) {
            enabledNotified_ = true;
            engine_->Guard(this, "OnEnable", [&] { OnEnable(); });
        }
        // RunStarts drops a component that was disabled when its turn came, so enabling it has to
        // queue its Start again.
        if (!started_ && !startQueued_) engine_->OnComponentAdded(*this);
    } else if (enabledNotified_) {
        enabledNotified_ = false;
        engine_->Guard(this, "OnDisable", [&] { OnDisable(); });
    }
}

void Component::StartRoutine(std::string_view name) {
    const RoutineInfo* r = info_->FindRoutine(name);
    if (!r) throw GameError(info_->name + " has no routine " + std::string(name));
    engine_->StartRoutineFor(*this, std::string(name), r->make(*this));
}

void Component::StartRoutine(std::string_view name, Routine routine) {
    engine_->StartRoutineFor(*this, std::string(name), std::move(routine));
}

void Component::StopRoutine(std::string_view name) { engine_->StopRoutinesFor(*this, name); }
void Component::StopAllRoutines() { engine_->StopRoutinesFor(*this, {}); }
bool Component::IsRoutineRunning(std::string_view name) const { return engine_->RoutineRunningFor(*this, name); }

void Component::Invoke(std::string_view operation, double seconds) {
    // Checked now, because CallOperation merely returns false for an unknown name when the delay
    // is over.
    if (!info_->FindOp(operation)) throw GameError(info_->name + " has no operation " + std::string(operation));
    engine_->InvokeFor(*this, std::string(operation), seconds);
}

void Component::CancelInvoke(std::string_view operation) { engine_->CancelInvokeFor(*this, operation); }
bool Component::IsInvoking(std::string_view operation) const { return engine_->InvokingFor(*this, operation); }

// ---- GameObject ---------------------------------------------------------------------------------

GameObject::GameObject(Engine& engine, std::string name)
    : engine_(engine), name_(std::move(name)), transform_(*this), life_(std::make_shared<Life>()) {
    life_->target = this;
    serial_ = engine_.NextSerial();
}

GameObject::~GameObject() {
    life_->target = nullptr;
    // Components go first, then children, so a component's destructor still sees its object.
    components_.clear();
    children_.clear();
}

void GameObject::TouchTransforms() { transform_.Touch(); }

void GameObject::SetActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    // Outside the world there is nobody to notify; PlaceRoots works out the hierarchy state from
    // activeSelf_ when the object enters.
    if (!inWorld_) return;
    const bool parentActive = !parent_ || parent_->activeInHierarchy_;
    std::vector<GameObject*> changed;
    UpdateActiveInHierarchy(parentActive, changed);
    if (!changed.empty()) engine_.OnActivated(changed, on);
}

void GameObject::UpdateActiveInHierarchy(bool parentActive, std::vector<GameObject*>& changed) {
    const bool now = parentActive && activeSelf_;
    if (now != activeInHierarchy_) {
        activeInHierarchy_ = now;
        changed.push_back(this);
        engine_.MarkUpdateEligibilityChanged();
    }
    for (auto& c : children_) c->UpdateActiveInHierarchy(now, changed);
}

void GameObject::SetTag(std::string tag) {
    if (tag == tag_) return;
    tag_ = std::move(tag);
    engine_.MarkTagChanged();
}

void GameObject::SetParent(GameObject* parent) {
    if (parent == parent_) return;
    // The walk begins at the new parent itself, so parenting an object to itself is refused too.
    for (const GameObject* p = parent; p; p = p->parent_)
        if (p == this) throw GameError("cannot parent " + name_ + " under its own child");
    // World placement is read under the old parent and written back under the new one, so the
    // object stays put while its local values change.
    const Vec3 pos = transform_.position();
    const Quat rot = transform_.rotation();
    std::unique_ptr<GameObject> self;
    if (parent_) {
        auto& sib = parent_->children_;
        auto it = std::find_if(sib.begin(), sib.end(), [&](auto& c) { return c.get() == this; });
        self = std::move(*it);
        sib.erase(it);
    } else {
        self = engine_.TakeRoot(*this);
    }
    parent_ = parent;
    engine_.MarkTreeChanged();
    if (parent) {
        parent->children_.push_back(std::move(self));
    } else {
        engine_.AdoptRoot(std::move(self), persistent_);
    }
    transform_.SetPosition(pos);
    transform_.SetRotation(rot);
    if (inWorld_) {
        std::vector<GameObject*> changed;
        UpdateActiveInHierarchy(!parent_ || parent_->activeInHierarchy_, changed);
        if (!changed.empty()) engine_.OnActivated(changed, activeInHierarchy_);
    }
}

GameObject& GameObject::CreateChild(std::string name) {
    auto child = std::make_unique<GameObject>(engine_, std::move(name));
    GameObject& ref = *child;
    // Set before the child joins the list and the world: OnChildCreated reads the parent's active
    // state, and persistence must match the rest of the tree.
    child->parent_ = this;
    child->persistent_ = persistent_;
    children_.push_back(std::move(child));
    if (inWorld_) engine_.OnChildCreated(ref);
    return ref;
}

GameObject& GameObject::child(int index) const {
    if (index < 0 || index >= childCount()) throw IndexOutOfRange("the children of " + Path(), index, children_.size());
    return *children_[static_cast<std::size_t>(index)];
}

// Looks at direct children only; of several with the same name the first wins.
GameObject* GameObject::FindChild(std::string_view name) const {
    for (const auto& c : children_)
        if (c->name_ == name) return c.get();
    return nullptr;
}

std::string GameObject::Path() const {
    return parent_ ? parent_->Path() + "/" + name_ : name_;
}

Component* GameObject::GetComponent(const ClassInfo& info) const {
    for (const auto& c : components_)
        if (c->info_ == &info && !c->destroyed()) return c.get();
    return nullptr;
}

Component& GameObject::AddComponent(const ClassInfo& info) {
    std::unique_ptr<Component> c = info.factory();
    // Object, engine, class and serial are in place before Stamp and before Awake, which
    // OnComponentAdded may run before this call returns.
    c->object_ = this;
    c->engine_ = &engine_;
    c->info_ = &info;
    c->serial_ = engine_.NextSerial();
    info.Stamp(*c);
    Component& ref = *c;
    components_.push_back(std::move(c));
    if (inWorld_) engine_.OnComponentAdded(ref);
    return ref;
}

}  // namespace dh
