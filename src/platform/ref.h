#pragma once
// Weak references from scene data to scene objects and components.
//
// Every object and component owns a small shared `Life` block whose pointer is cleared when it is
// destroyed, so a reference never dangles: using a reference that was never assigned, or whose
// target is gone, throws MissingReference. The engine catches it at the boundary of the hook,
// operation or routine step that used it, writes one error line and goes on (earlier effects stay).

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace dh {

class GameObject;
class Component;

// Base of every error that the failure rule handles: it ends the current handler or routine.
class GameError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class MissingReference : public GameError {
public:
    MissingReference(std::string field, bool destroyed);
    const std::string& field() const { return field_; }
    bool destroyed() const { return destroyed_; }

private:
    std::string field_;
    bool destroyed_;
};

class IndexOutOfRange : public GameError {
public:
    IndexOutOfRange(const std::string& what, long long index, std::size_t size);
};

// Shared between an object (or component) and every reference to it.
struct Life {
    void* target = nullptr;  // GameObject* or Component*; null once destroyed
};

namespace detail {
template <class T>
T* CastTarget(void* p);
}

template <class T>
class Ref {
public:
    Ref() = default;
    explicit Ref(const char* name) : name_(name) {}
    Ref(std::nullptr_t) {}
    Ref(T* target) { Reset(target); }  // NOLINT: references read like pointers
    Ref(const Ref& other) : life_(other.life_), name_(other.name_) {}
    // Assignment takes the target only: the field keeps its own name for error lines.
    Ref& operator=(const Ref& other) {
        life_ = other.life_;
        if (!name_) name_ = other.name_;
        return *this;
    }
    Ref& operator=(T* target) {
        Reset(target);
        return *this;
    }
    Ref& operator=(std::nullptr_t) {
        life_.reset();
        return *this;
    }

    // The target, or throws MissingReference.
    T& operator*() const { return *get(); }
    T* operator->() const { return get(); }
    T* get() const {
        if (!life_) throw MissingReference(name_ ? name_ : "reference", false);
        if (!life_->target) throw MissingReference(name_ ? name_ : "reference", true);
        return detail::CastTarget<T>(life_->target);
    }
    // The target or null, for code that checks first ("if the player is set").
    T* TryGet() const { return life_ && life_->target ? detail::CastTarget<T>(life_->target) : nullptr; }
    bool IsSet() const { return TryGet() != nullptr; }
    explicit operator bool() const { return IsSet(); }
    bool WasAssigned() const { return life_ != nullptr; }

    const char* name() const { return name_; }
    void SetName(const char* name) { name_ = name; }
    bool operator==(const Ref& o) const { return TryGet() == o.TryGet(); }

private:
    void Reset(T* target);
    std::shared_ptr<Life> life_;
    const char* name_ = nullptr;
};

// A designer-filled array whose every read is checked: an index outside it throws IndexOutOfRange
// through the failure rule instead of reading past its end.
template <class T>
class Array {
public:
    Array() = default;
    Array(std::initializer_list<T> items) : items_(items) {}
    explicit Array(std::vector<T> items) : items_(std::move(items)) {}

    const T& at(long long index) const {
        Check(index);
        return items_[static_cast<std::size_t>(index)];
    }
    T& at(long long index) {
        Check(index);
        return items_[static_cast<std::size_t>(index)];
    }
    // The element for a 1-based level number, without overflowing on INT_MIN.
    const T& level(long long number) const { return at(number - 1); }
    int size() const { return static_cast<int>(items_.size()); }
    bool empty() const { return items_.empty(); }
    std::vector<T>& items() { return items_; }
    const std::vector<T>& items() const { return items_; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    void SetName(const char* name) { name_ = name; }

private:
    void Check(long long index) const {
        if (index < 0 || index >= static_cast<long long>(items_.size()))
            throw IndexOutOfRange(name_ ? name_ : "array", index, items_.size());
    }
    std::vector<T> items_;
    const char* name_ = nullptr;
};

}  // namespace dh
