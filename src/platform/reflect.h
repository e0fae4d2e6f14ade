/*
 * Reads and writes fields of components and plain objects as JSON, and calls operations and
 * routines, by name. A describe function hands member pointers to a builder; MakeField wraps each
 * in closures that take an untyped owner and pass the value to the field type's Codec. Codecs
 * nest: an array of plain objects passes through the element codec into that type's field table. A
 * value that does not fit throws FieldError, and enclosing containers add their step to its
 * pointer. Registration must come first: the slots leading from a C++ type to its table are null
 * until then.
 */
#pragma once
// Field and operation tables. Each component class declares its designer fields, its named
// operations and its routines once, in its .cpp:
//
//   DH_COMPONENT(GameManager) {
//       c.Order(-100);
//       c.Field("pnPause", &GameManager::pnPause);
//       c.Op("btn_pause", &GameManager::btn_pause);
//       c.Routine("lateMenuGo", &GameManager::lateMenuGo);
//   }
//
// The scene loader, button bindings, animation events, Invoke and the script driver all go
// through these tables, so a name in a scene file means the same thing everywhere.

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core.h"

namespace dh {

using Json = nlohmann::json;

// A value that does not fit its field. `pointer` is the JSON pointer below the field's own value
// ("" for the value itself, "/2" for element 2 of an array).
class FieldError : public std::runtime_error {
public:
    // The pointer defaults to empty, so a codec that refuses its own value need not know where
    // that value sits. This is not a GameError, so a handler for GameError does not catch it.
    explicit FieldError(const std::string& reason, std::string pointer = "")
        : std::runtime_error(reason), pointer_(std::move(pointer)) {}
    const std::string& pointer() const { return pointer_; }
    // Returns a copy with `step` put in front, so the path grows from the inside out: a bad
    // element 2 in a field "items" starts as "", becomes "/2" in the array codec and "/items/2" in
    // the plain object's.
    FieldError Within(const std::string& step) const { return FieldError(what(), step + pointer_); }

private:
    std::string pointer_;
};

// Turns reference paths into objects while fields are set (scene load, script `set`).
class ResolveContext {
public:
    virtual ~ResolveContext() = default;
    // The object at `path` (absolute from the scene root, or "./child", "../sibling" relative to
    // `self`), or null.
    virtual GameObject* FindObject(std::string_view path, GameObject* self) const = 0;
    // Codecs receive the context but not the component being filled, so the object that relative
    // paths start from travels here. Null unless whoever makes the context sets it.
    GameObject* self = nullptr;
};

struct TypeTable;

// The closures cast `owner` from void* without a check, so it must be the address of the very
// class part that declares the member.
struct FieldInfo {
    std::string name;
    // A function and not a stored string, because the name of a reference's class is known only
    // once that class is registered; asked too early, it reads "Component".
    std::string (*type)() = nullptr;  // as a designer reads it: "int", "GameObject", "array of Text"
    bool isReference = false;
    bool isArray = false;
    // Set when the field holds a plain object (looked up late: registration order is free).
    const TypeTable* (*plain)() = nullptr;
    std::function<Json(const void* owner)> get;
    std::function<void(void* owner, const Json&, const ResolveContext&)> set;
    // Reference fields: the target of each element (null where unset or destroyed).
    std::function<std::vector<GameObject*>(const void* owner)> targets;
    // Plain-object fields: the object held (element `index` of an array, or -1), or null.
    std::function<void*(void* owner, int index)> plainAt;
    // Empty unless the field is itself a Ref or an Array, so test it before calling.
    std::function<void(void* owner)> stamp;  // gives references their field name for error lines
    // Enumeration fields (or arrays of them): the value names in declaration order, else null.
    const std::vector<std::string>* enumNames = nullptr;
};

struct TypeTable {
    std::string name;
    // Adding a field may move the others, so take pointers to entries only after the describe
    // function has finished.
    std::vector<FieldInfo> fields;
    const FieldInfo* Find(std::string_view field) const;
};

struct OpInfo {
    std::string name;
    // In parameter order. Unlike FieldInfo::type, these are worked out once, when the operation is
    // added.
    std::vector<std::string> argTypes;
    std::function<void(Component&, const std::vector<Json>&)> call;  // throws FieldError on bad args
};

struct RoutineInfo {
    std::string name;
    std::function<Routine(Component&)> make;
};

struct ClassInfo : TypeTable {
    int order = 0;  // execution order: lower starts and updates first
    // Registration works this out from the type of &T::Update, which names the class that declares
    // it. `void (Component::*)()` means nobody below Component declared one; an Update inherited
    // from a class in between still counts.
    bool hasUpdate = true;
    // Gives the caller a bare new instance. It does not call Stamp, and a Ref without a name
    // reports itself just as "reference".
    std::function<std::unique_ptr<Component>()> factory;
    std::vector<OpInfo> ops;
    std::vector<RoutineInfo> routines;
    const OpInfo* FindOp(std::string_view op) const;
    const RoutineInfo* FindRoutine(std::string_view routine) const;
    // Every reference field of a new instance learns its name.
    void Stamp(Component& c) const;
};

class ClassRegistry {
public:
    static ClassRegistry& Get();
    ClassInfo& Add(std::unique_ptr<ClassInfo> info);
    const ClassInfo* Find(std::string_view name) const;
    std::vector<const ClassInfo*> All() const;

private:
    // Each ClassInfo lives in its own allocation, so the pointers kept in ClassSlot stay good
    // while the map grows. The transparent comparison allows lookup by string_view without
    // building a string.
    std::map<std::string, std::unique_ptr<ClassInfo>, std::less<>> classes_;
};

template <class T>
struct ClassSlot {
    // Set by RegisterComponentClass. The null is a constant initialiser, in place before any
    // start-up code runs, so it cannot wipe out what a self-registering class stored.
    static inline const ClassInfo* info = nullptr;
};

template <class T>
const ClassInfo& ClassOf() {
    // A std::logic_error rather than a GameError: using a class too early is a mistake in start-up
    // order, not a failure of one handler.
    if (!ClassSlot<T>::info) throw std::logic_error("component class used before it was registered");
    return *ClassSlot<T>::info;
}

// ---- enumerations -------------------------------------------------------------------------------

template <class E>
struct EnumNames;  // specialise with `static inline const std::vector<std::string> names{...};`

// The names must follow the enumerators, which must count up from 0 without gaps, because codecs
// use the value as an index: with names "Off", "On", the value 1 is "On". Use it at global scope
// or in namespace dh, before the enumeration's codec is first needed, and end it with a semicolon.
#define DH_ENUM_NAMES(E, ...)                                          \
    template <>                                                        \
    struct dh::EnumNames<E> {                                          \
        static inline const std::vector<std::string> names{__VA_ARGS__}; \
    }

// ---- plain objects (data assets, adapters) ------------------------------------------------------

template <class T>
struct PlainSlot {
    // The codec of a plain type follows this pointer without a check, so RegisterPlainType must
    // have run before such a value is read or written.
    static inline TypeTable* table = nullptr;
};

// A class opts in by having a static kPlainName; that alone selects the plain-object codecs and
// makes PlainOf report it.
template <class T>
concept PlainObject = std::is_class_v<T> && requires {
    { T::kPlainName } -> std::convertible_to<const char*>;
};

// ---- codecs: one per field type -----------------------------------------------------------------

struct AudioClip {
    std::string name;  // a clip of content/audio, or "" for none
    bool operator==(const AudioClip&) const = default;
};

// Declared but not defined, so a field of an unsupported type fails to compile. A specialisation
// supplies Type, Get and Set; Set throws FieldError for a value it refuses. The second parameter
// exists only for the enable_if specialisations.
template <class T, class = void>
struct Codec;

template <>
struct Codec<bool> {
    static std::string Type() { return "bool"; }
    static Json Get(const bool& v) { return v; }
    static void Set(bool& v, const Json& j, const ResolveContext&) {
        // Tested before the conversion so that the failure is a FieldError and not the JSON
        // library's own exception. The numbers 0 and 1 are refused too.
        if (!j.is_boolean()) throw FieldError("expected true or false");
        v = j.get<bool>();
    }
};

template <>
struct Codec<int32_t> {
    static std::string Type() { return "int"; }
    static Json Get(const int32_t& v) { return v; }
    static void Set(int32_t& v, const Json& j, const ResolveContext&);
};

template <>
struct Codec<float> {
    static std::string Type() { return "float"; }
    static Json Get(const float& v) { return v; }
    static void Set(float& v, const Json& j, const ResolveContext&);
};

template <>
struct Codec<double> {
    // The same name as the single-precision codec's, so the type name does not tell the two apart.
    static std::string Type() { return "float"; }
    static Json Get(const double& v) { return v; }
    static void Set(double& v, const Json& j, const ResolveContext&);
};

template <>
struct Codec<std::string> {
    static std::string Type() { return "string"; }
    static Json Get(const std::string& v) { return v; }
    static void Set(std::string& v, const Json& j, const ResolveContext&) {
        if (!j.is_string()) throw FieldError("expected a string");
        v = j.get<std::string>();
    }
};

template <>
struct Codec<AudioClip> {
    static std::string Type() { return "AudioClip"; }
    // No clip is written as null, and Set turns null back into an empty name. Set also takes "",
    // which then reads back as null.
    static Json Get(const AudioClip& v) { return v.name.empty() ? Json(nullptr) : Json(v.name); }
    static void Set(AudioClip& v, const Json& j, const ResolveContext&) {
        if (j.is_null()) {
            v.name.clear();
            return;
        }
        if (!j.is_string()) throw FieldError("expected an audio clip name or null");
        v.name = j.get<std::string>();
    }
};

template <>
struct Codec<Vec3> {
    static std::string Type() { return "vec3"; }
    static Json Get(const Vec3& v) { return Json::array({v.x, v.y, v.z}); }
    static void Set(Vec3& v, const Json& j, const ResolveContext&);
};

template <>
struct Codec<Vec4> {
    static std::string Type() { return "color"; }
    static Json Get(const Vec4& v) { return Json::array({v.x, v.y, v.z, v.w}); }
    static void Set(Vec4& v, const Json& j, const ResolveContext&);
};

template <class E>
struct Codec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static std::string Type() { return "enum"; }
    static Json Get(const E& v) {
        const auto& n = EnumNames<E>::names;
        const auto i = static_cast<std::size_t>(v);
        // A value outside the list is written as its number instead of reading past the names. A
        // negative one becomes a huge index in the cast and so takes the same way.
        return i < n.size() ? Json(n[i]) : Json(static_cast<int>(v));
    }
    static void Set(E& v, const Json& j, const ResolveContext&) {
        const auto& n = EnumNames<E>::names;
        if (j.is_string()) {
            // The match is exact and case-sensitive, and the first of two equal names wins.
            for (std::size_t i = 0; i < n.size(); ++i)
                if (n[i] == j.get<std::string>()) {
                    v = static_cast<E>(i);
                    return;
                }
            throw FieldError("unknown value \"" + j.get<std::string>() + "\"");
        }
        // Only whole JSON numbers come in here; 1.0 is stored as floating point and falls through
        // to the error below.
        if (j.is_number_integer()) {
            const auto i = j.get<long long>();
            // With three names, 0 to 2 pass and 3 is refused. Comparing as long long keeps a large
            // number from being cut down to a valid index first.
            if (i < 0 || i >= static_cast<long long>(n.size())) throw FieldError("enumeration value out of range");
            v = static_cast<E>(i);
            return;
        }
        throw FieldError("expected an enumeration name or number");
    }
};

GameObject* ResolveObjectPath(const Json& j, const ResolveContext& ctx);
Json PathJson(const GameObject* o);
[[noreturn]] void ThrowMissingComponent(const GameObject& o, const std::string& cls);

template <>
struct Codec<Ref<GameObject>> {
    static std::string Type() { return "GameObject"; }
    static Json Get(const Ref<GameObject>& v) { return PathJson(v.TryGet()); }
    static void Set(Ref<GameObject>& v, const Json& j, const ResolveContext& ctx) { v = ResolveObjectPath(j, ctx); }
    static GameObject* Target(const Ref<GameObject>& v) { return v.TryGet(); }
};

template <class C>
struct Codec<Ref<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
    static std::string Type() { return ClassSlot<C>::info ? ClassSlot<C>::info->name : "Component"; }
    static Json Get(const Ref<C>& v) {
        C* c = v.TryGet();
        return PathJson(c ? &c->gameObject() : nullptr);
    }
    // The JSON names an object, and the field's type decides which component is taken from it. No
    // object clears the reference; an object without such a component throws and leaves the old
    // target in place.
    static void Set(Ref<C>& v, const Json& j, const ResolveContext& ctx) {
        GameObject* o = ResolveObjectPath(j, ctx);
        if (!o) {
            v = nullptr;
            return;
        }
        C* c = o->GetComponent<C>();
        if (!c) ThrowMissingComponent(*o, ClassOf<C>().name);
        v = c;
    }
    static GameObject* Target(const Ref<C>& v) {
        C* c = v.TryGet();
        return c ? &c->gameObject() : nullptr;
    }
};

template <class T>
concept HasTarget = requires(const T& t) { Codec<T>::Target(t); };

template <PlainObject P>
struct Codec<P> {
    static std::string Type() { return P::kPlainName; }
    static Json Get(const P& v);
    static void Set(P& v, const Json& j, const ResolveContext& ctx);
};

// The pointer owns its object, and null in JSON stands for no object at all.
template <PlainObject P>
struct Codec<std::unique_ptr<P>> {
    static std::string Type() { return P::kPlainName; }
    static Json Get(const std::unique_ptr<P>& v) { return v ? Codec<P>::Get(*v) : Json(nullptr); }
    static void Set(std::unique_ptr<P>& v, const Json& j, const ResolveContext& ctx) {
        if (j.is_null()) {
            v.reset();
            return;
        }
        // An object already there is kept, so fields that the JSON does not mention hold their
        // values. A new one starts from its defaults, and stays, perhaps partly filled, if the
        // next line throws.
        if (!v) v = std::make_unique<P>();
        Codec<P>::Set(*v, j, ctx);
    }
};

template <class T>
struct Codec<std::vector<T>> {
    static std::string Type() { return "array of " + Codec<T>::Type(); }
    static Json Get(const std::vector<T>& v) {
        Json out = Json::array();
        for (const auto& e : v) out.push_back(Codec<T>::Get(e));
        return out;
    }
    static void Set(std::vector<T>& v, const Json& j, const ResolveContext& ctx) {
        if (!j.is_array()) throw FieldError("expected an array");
        // Filled apart from `v`, which changes only in the last line, so one bad element leaves
        // the old array whole. Elements start from their defaults: setting an array replaces it
        // and never merges with the old elements.
        std::vector<T> items(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            try {
                Codec<T>::Set(items[i], j[i], ctx);
            } catch (const FieldError& e) {
                throw e.Within("/" + std::to_string(i));
            }
        }
        v = std::move(items);
    }
};

template <class T>
struct Codec<Array<T>> {
    static std::string Type() { return Codec<std::vector<T>>::Type(); }
    static Json Get(const Array<T>& v) { return Codec<std::vector<T>>::Get(v.items()); }
    static void Set(Array<T>& v, const Json& j, const ResolveContext& ctx) {
        // Only the inner vector is replaced, so the array keeps the name it uses in index errors.
        Codec<std::vector<T>>::Set(v.items(), j, ctx);
    }
};

// Lets MakeField treat std::vector and Array alike. Element and Items exist only in the
// specialisations, so ask for `value` first.
template <class T>
struct IsSequence : std::false_type {};
template <class T>
struct IsSequence<std::vector<T>> : std::true_type {
    using Element = T;
    static std::vector<T>& Items(std::vector<T>& v) { return v; }
    static const std::vector<T>& Items(const std::vector<T>& v) { return v; }
};
template <class T>
struct IsSequence<Array<T>> : std::true_type {
    using Element = T;
    static std::vector<T>& Items(Array<T>& v) { return v.items(); }
    static const std::vector<T>& Items(const Array<T>& v) { return v.items(); }
};

template <class T>
struct IsRefType : std::false_type {};
template <class T>
struct IsRefType<Ref<T>> : std::true_type {};

// Type is void for anything but a plain object or a unique_ptr to one, and MakeField tests for
// that.
template <class T>
struct PlainOf {
    using Type = void;
};
template <PlainObject P>
struct PlainOf<P> {
    using Type = P;
    static P* Ptr(P& v) { return &v; }
};
template <PlainObject P>
struct PlainOf<std::unique_ptr<P>> {
    using Type = P;
    // A borrowed pointer, null when nothing is held; the unique_ptr stays the owner.
    static P* Ptr(std::unique_ptr<P>& v) { return v.get(); }
};

// Describes one field of `Owner` held in `member`.
template <class Owner, class F>
FieldInfo MakeField(const char* name, F Owner::*member) {
    // Which members get filled is settled at compile time from F. An Array<Ref<C>>, for example,
    // gets isArray, isReference, targets and stamp, while plain, plainAt and enumNames stay empty.
    FieldInfo f;
    f.name = name;
    f.type = &Codec<F>::Type;
    f.get = [member](const void* o) { return Codec<F>::Get(static_cast<const Owner*>(o)->*member); };
    f.set = [member](void* o, const Json& j, const ResolveContext& ctx) {
        Codec<F>::Set(static_cast<Owner*>(o)->*member, j, ctx);
    };
    // Only the address is taken, so it does not matter if the list is not yet built when a class
    // registers itself at start-up.
    if constexpr (std::is_enum_v<F>) f.enumNames = &EnumNames<F>::names;
    // Nested rather than joined with &&, because naming Element for a type that is not a sequence
    // would not compile.
    if constexpr (IsSequence<F>::value)
        if constexpr (std::is_enum_v<typename IsSequence<F>::Element>)
            f.enumNames = &EnumNames<typename IsSequence<F>::Element>::names;
    if constexpr (IsRefType<F>::value) {
        f.isReference = true;
        f.targets = [member](const void* o) {
            return std::vector<GameObject*>{Codec<F>::Target(static_cast<const Owner*>(o)->*member)};
        };
        // SetName stores the pointer and not a copy of the text, so `name` must outlive every
        // instance; a string literal does.
        f.stamp = [member, name](void* o) { (static_cast<Owner*>(o)->*member).SetName(name); };
    } else if constexpr (IsSequence<F>::value) {
        using E = typename IsSequence<F>::Element;
        f.isArray = true;
        // std::vector has no SetName, so only Array is stamped. The name goes to the array itself
        // and is not passed on to its elements.
        if constexpr (std::is_same_v<F, Array<E>>)
            f.stamp = [member, name](void* o) { (static_cast<Owner*>(o)->*member).SetName(name); };
        if constexpr (IsRefType<E>::value) {
            f.isReference = true;
            f.targets = [member](const void* o) {
                std::vector<GameObject*> out;
                // Unset elements add a null instead of being skipped, so positions match those in
                // the array.
                for (const auto& e : IsSequence<F>::Items(static_cast<const Owner*>(o)->*member))
                    out.push_back(Codec<E>::Target(e));
                return out;
            };
        }
        if constexpr (!std::is_void_v<typename PlainOf<E>::Type>) {
            // The cast is needed: a lambda converts only to a function pointer with exactly its
            // own return type, and without the cast that would lack the const.
            f.plain = [] { return static_cast<const TypeTable*>(PlainSlot<typename PlainOf<E>::Type>::table); };
            f.plainAt = [member](void* o, int index) -> void* {
                auto& items = IsSequence<F>::Items(static_cast<Owner*>(o)->*member);
                // An index outside the array, -1 included, gives null. A pointer that is returned
                // goes stale when the array is set again or resized.
                if (index < 0 || index >= static_cast<int>(items.size())) return nullptr;
                return PlainOf<E>::Ptr(items[static_cast<std::size_t>(index)]);
            };
        }
    } else if constexpr (!std::is_void_v<typename PlainOf<F>::Type>) {
        f.plain = [] { return static_cast<const TypeTable*>(PlainSlot<typename PlainOf<F>::Type>::table); };
        // The index is ignored, as there is just one object; an empty unique_ptr gives null.
        f.plainAt = [member](void* o, int) -> void* { return PlainOf<F>::Ptr(static_cast<Owner*>(o)->*member); };
    }
    return f;
}

template <class T>
struct ArgCodec {
    using Type = std::decay_t<T>;
};

template <class T>
class ClassBuilder {
public:
    explicit ClassBuilder(ClassInfo& info) : info_(info) {}

    template <class F, class B>
    ClassBuilder& Field(const char* name, F B::*member) {
        // B is the class that declares the member, which for an inherited field is a base of T.
        // The closures are built for B, so this check ties them to T's instances.
        static_assert(std::is_base_of_v<B, T>);
        info_.fields.push_back(MakeField<B, F>(name, member));
        return *this;
    }

    template <class B, class... Args>
    ClassBuilder& Op(const char* name, void (B::*fn)(Args...)) {
        // The signature accepts only non-const member functions that return void.
        static_assert(std::is_base_of_v<B, T>);
        OpInfo op;
        op.name = name;
        (op.argTypes.push_back(Codec<std::decay_t<Args>>::Type()), ...);
        op.call = [fn](Component& c, const std::vector<Json>& args) {
            // The count must match exactly; default arguments of the C++ function do not apply.
            if (args.size() != sizeof...(Args))
                throw FieldError("takes " + std::to_string(sizeof...(Args)) + " argument(s), given " +
                                 std::to_string(args.size()));
            // The cast to T is unchecked, so the component must be an instance of the class whose
            // table this is. The index sequence pairs each JSON argument with its parameter.
            CallWith(static_cast<T&>(c), fn, args, std::index_sequence_for<Args...>{});
        };
        info_.ops.push_back(std::move(op));
        return *this;
    }

    template <class B>
    ClassBuilder& Routine(const char* name, dh::Routine (B::*fn)()) {
        static_assert(std::is_base_of_v<B, T>);
        info_.routines.push_back({name, [fn](Component& c) { return (static_cast<T&>(c).*fn)(); }});
        return *this;
    }

    ClassBuilder& Order(int order) {
        info_.order = order;
        return *this;
    }

private:
    template <class B, class... Args, std::size_t... I>
    static void CallWith(T& self, void (B::*fn)(Args...), const std::vector<Json>& args,
                         std::index_sequence<I...>) {
        // Arguments are converted without a scene to search, so no path finds an object here.
        struct NoRefs : ResolveContext {
            GameObject* FindObject(std::string_view, GameObject*) const override { return nullptr; }
        } none;
        // Holds decayed copies, so a `const std::string&` parameter refers to a string that lives
        // until the call returns, and the operation must not keep that reference. All arguments
        // are converted, left to right, before the call, so a bad one throws before the operation
        // has any effect.
        std::tuple<std::decay_t<Args>...> values;
        (Codec<std::decay_t<Args>>::Set(std::get<I>(values), args[I], none), ...);
        (self.*fn)(std::get<I>(values)...);
    }
    ClassInfo& info_;
};

template <class T>
class PlainBuilder {
public:
    explicit PlainBuilder(TypeTable& table) : table_(table) {}
    template <class F, class B>
    PlainBuilder& Field(const char* name, F B::*member) {
        static_assert(std::is_base_of_v<B, T>);
        table_.fields.push_back(MakeField<B, F>(name, member));
        return *this;
    }

private:
    TypeTable& table_;
};

template <class T>
bool RegisterComponentClass(const char* name, void (*describe)(ClassBuilder<T>&)) {
    auto info = std::make_unique<ClassInfo>();
    info->name = name;
    info->factory = [] { return std::unique_ptr<Component>(new T()); };
    // A class that does not declare Update is left out of the per-frame pass.
    info->hasUpdate = !std::is_same_v<decltype(&T::Update), void (Component::*)()>;
    ClassBuilder<T> b(*info);
    describe(b);
    // Published only after describe has filled the table, so a describe that throws leaves neither
    // a registry entry nor a slot. Moving the unique_ptr does not move the ClassInfo itself.
    ClassSlot<T>::info = &ClassRegistry::Get().Add(std::move(info));
    return true;
}

TypeTable& PlainTableStorage(const char* name);

template <class T>
bool RegisterPlainType(void (*describe)(PlainBuilder<T>&)) {
    TypeTable& t = PlainTableStorage(T::kPlainName);
    // The slot keeps this address, so the storage behind the table must neither move nor go away
    // while plain values are in use.
    PlainSlot<T>::table = &t;
    PlainBuilder<T> b(t);
    describe(b);
    // The result is always true; it exists so that the self-registering macros can run this as the
    // initialiser of a static variable.
    return true;
}

template <PlainObject P>
Json Codec<P>::Get(const P& v) {
    Json out = Json::object();
    // Writes every field in the table, whether or not it still has its default.
    for (const auto& f : PlainSlot<P>::table->fields) out[f.name] = f.get(&v);
    return out;
}

template <PlainObject P>
void Codec<P>::Set(P& v, const Json& j, const ResolveContext& ctx) {
    if (!j.is_object()) throw FieldError("expected an object with the fields of " + std::string(P::kPlainName));
    // Only the fields named in the JSON are touched. They are set one at a time, straight into
    // `v`, so when one fails those before it keep their new values, unlike in the array codec.
    for (auto it = j.begin(); it != j.end(); ++it) {
        const FieldInfo* f = PlainSlot<P>::table->Find(it.key());
        // Thrown outside the try with its key already in the pointer, so the key is not added
        // twice.
        if (!f) throw FieldError("unknown field \"" + it.key() + "\" of " + P::kPlainName, "/" + it.key());
        try {
            f->set(&v, it.value(), ctx);
        } catch (const FieldError& e) {
            throw e.Within("/" + it.key());
        }
    }
}

}  // namespace dh

// Declares component class T's table (the body that follows) and `DhRegister_T()`, which adds the
// class to the registry. Nothing registers by itself: each library's init list (generated at build
// time from these macros, see tools/registry.py) calls the DhRegister_ functions of its classes,
// and whoever runs the game calls the init lists (the engine its own; the app the game's). Use it
// at namespace scope in a named namespace.
#define DH_COMPONENT(T)                                                                 \
    void DhDescribe_##T(::dh::ClassBuilder<T>& c);                                      \
    void DhRegister_##T() { ::dh::RegisterComponentClass<T>(#T, &DhDescribe_##T); }     \
    void DhDescribe_##T([[maybe_unused]] ::dh::ClassBuilder<T>& c)

// Inside a class body: lets the class's table name its private fields.
#define DH_TABLE_FRIEND(T) friend void DhDescribe_##T(::dh::ClassBuilder<T>&)

// A plain object type's (a data asset's, an adapter's) field table and `DhRegisterPlain_T()`,
// registered through the same init lists as DH_COMPONENT.
#define DH_PLAIN(T)                                                                           \
    void DhDescribePlain_##T(::dh::PlainBuilder<T>& c);                                       \
    void DhRegisterPlain_##T() { ::dh::RegisterPlainType<T>(&DhDescribePlain_##T); }          \
    void DhDescribePlain_##T([[maybe_unused]] ::dh::PlainBuilder<T>& c)

// For test and bench fixtures only: a class that registers itself when its program starts.
#define DH_SELF_REGISTERED_COMPONENT(T)                                                       \
    void DhDescribe_##T(::dh::ClassBuilder<T>& c);                                            \
    [[maybe_unused]] static const bool dh_registered_##T =                                    \
        ::dh::RegisterComponentClass<T>(#T, &DhDescribe_##T);                                 \
    void DhDescribe_##T([[maybe_unused]] ::dh::ClassBuilder<T>& c)
// The describe function is declared first because the static variable takes its address before the
// body appears. Registration runs while this source file's statics are initialised, so code in
// other files' static initialisers cannot count on it.
#define DH_SELF_REGISTERED_PLAIN(T)                                                           \
    void DhDescribePlain_##T(::dh::PlainBuilder<T>& c);                                       \
    [[maybe_unused]] static const bool dh_plain_registered_##T =                              \
        ::dh::RegisterPlainType<T>(&DhDescribePlain_##T);                                     \
    void DhDescribePlain_##T([[maybe_unused]] ::dh::PlainBuilder<T>& c)

// An unqualified friend function belongs to the namespace around the class, so DH_PLAIN must be
// used in that same namespace for the access to apply.
#define DH_PLAIN_FRIEND(T) friend void DhDescribePlain_##T(::dh::PlainBuilder<T>&)
