// Field tables, the class registry and the codecs that are not templates.

#include "platform/reflect.h"

#include <cmath>
#include <limits>

#include "platform/engine.h"

namespace dh {

// A linear scan that returns null for an unknown name. The pointer goes into `fields` itself, so
// it goes stale if entries are added or removed later.
const FieldInfo* TypeTable::Find(std::string_view field) const {
    for (const auto& f : fields)
        if (f.name == field) return &f;
    return nullptr;
}

const OpInfo* ClassInfo::FindOp(std::string_view op) const {
    for (const auto& o : ops)
        if (o.name == op) return &o;
    return nullptr;
}

const RoutineInfo* ClassInfo::FindRoutine(std::string_view routine) const {
    for (const auto& r : routines)
        if (r.name == routine) return &r;
    return nullptr;
}

// Runs the stamp function of each field that has one; a field without one is passed over and its
// member is left alone.
void ClassInfo::Stamp(Component& c) const {
    for (const auto& f : fields)
        if (f.stamp) f.stamp(&c);
}

ClassRegistry& ClassRegistry::Get() {
    // Built on the first call, so code that registers a class during static initialisation finds a
    // live registry whatever order the source files start in.
    static ClassRegistry registry;
    return registry;
}

ClassInfo& ClassRegistry::Add(std::unique_ptr<ClassInfo> info) {
    // The lookup creates an empty slot for a new name, so a filled slot means the name is taken.
    // The name is read here because the next step but one moves `info` away.
    auto& slot = classes_[info->name];
    if (slot) throw std::logic_error("component class " + info->name + " registered twice");
    slot = std::move(info);
    return *slot;
}

const ClassInfo* ClassRegistry::Find(std::string_view name) const {
    auto it = classes_.find(name);
    return it == classes_.end() ? nullptr : it->second.get();
}

std::vector<const ClassInfo*> ClassRegistry::All() const {
    std::vector<const ClassInfo*> out;
    for (const auto& [name, info] : classes_) out.push_back(info.get());
    return out;
}

// The first call for a name makes an empty table and later calls return that same one. Tables are
// held by pointer and never removed, so the reference stays good until the program's statics are
// torn down.
TypeTable& PlainTableStorage(const char* name) {
    static std::map<std::string, std::unique_ptr<TypeTable>, std::less<>> tables;
    auto& slot = tables[name];
    if (!slot) {
        slot = std::make_unique<TypeTable>();
        slot->name = name;
    }
    return *slot;
}

void Codec<int32_t>::Set(int32_t& v, const Json& j, const ResolveContext&) {
    if (!j.is_number_integer()) throw FieldError("expected an integer");
    // Large unsigned values are refused before the signed read below: 18446744073709551615 would
    // come back from it as -1 and pass the range test.
    if (j.is_number_unsigned() && j.get<unsigned long long>() > static_cast<unsigned long long>(INT32_MAX))
        throw FieldError("integer out of the 32-bit range");
    const long long x = j.get<long long>();
    if (x < INT32_MIN || x > INT32_MAX) throw FieldError("integer out of the 32-bit range");
    v = static_cast<int32_t>(x);
}

namespace {
// Where a refused number sits below its field: "/index" inside a vector, "" for the field itself.
std::string ElementPointer(int index) {
    if (index < 0) return "";
    std::string place = "/";
    return place.append(std::to_string(index));
}

// A number that a float holds: past its range the conversion would give infinity (or be undefined).
// `index` is the element of a vector being read, or -1; it names the place only when it is refused.
float AsFloat(const Json& j, int index = -1) {
    if (!j.is_number()) throw FieldError("expected a number", ElementPointer(index));
    const double d = j.get<double>();
    // 1e39 is a finite double but above the largest float, so it has to be refused before the
    // cast.
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
        throw FieldError("expected a number within the float range (about 3.4e38)", ElementPointer(index));
    return static_cast<float>(d);
}
}  // namespace

void Codec<float>::Set(float& v, const Json& j, const ResolveContext&) {
    v = AsFloat(j);
}

// Whole numbers are accepted too and converted; unlike the float codec there is no range check.
void Codec<double>::Set(double& v, const Json& j, const ResolveContext&) {
    if (!j.is_number()) throw FieldError("expected a number");
    v = j.get<double>();
}

namespace {
template <int N, class V>
void SetVector(V& v, const Json& j, const char* what) {
    if (!j.is_array() || j.size() != N) {
        std::string expected = "expected ";
        throw FieldError(expected.append(what));
    }
    // Elements are written as they are read, so [1, "a", 3] sets v[0] and then throws with "/1".
    // The scene loader appends that to the field's own pointer, giving for example "/position/1".
    for (int i = 0; i < N; ++i) v[i] = AsFloat(j[static_cast<std::size_t>(i)], i);
}
}  // namespace

void Codec<Vec3>::Set(Vec3& v, const Json& j, const ResolveContext&) { SetVector<3>(v, j, "[x, y, z]"); }
void Codec<Vec4>::Set(Vec4& v, const Json& j, const ResolveContext&) { SetVector<4>(v, j, "[r, g, b, a]"); }

// JSON null clears the reference, while a path that finds nothing is an error. Relative paths
// start from `ctx.self`, so the caller must set it to the object holding the field beforehand, as
// the stager does for each component.
GameObject* ResolveObjectPath(const Json& j, const ResolveContext& ctx) {
    if (j.is_null()) return nullptr;
    if (!j.is_string()) throw FieldError("expected an object path or null");
    const std::string path = j.get<std::string>();
    GameObject* o = ctx.FindObject(path, ctx.self);
    if (!o) throw FieldError("no object at path \"" + path + "\"");
    return o;
}

// The reverse of ResolveObjectPath: a null object is written as JSON null, which reads back as no
// object.
Json PathJson(const GameObject* o) { return o ? Json(o->Path()) : Json(nullptr); }

void ThrowMissingComponent(const GameObject& o, const std::string& cls) {
    throw FieldError("object \"" + o.Path() + "\" has no " + cls);
}

}  // namespace dh
