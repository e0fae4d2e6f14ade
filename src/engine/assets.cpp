// Configuration assets and component presets of content/config.

#include "platform/assets.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/scene_loader.h"
#include "platform/engine.h"

namespace dh {

namespace fs = std::filesystem;

namespace {

// Asset names come from scene files and the command line: a plain file name, never a path.
bool PlainName(std::string_view name) {
    // Refusing a leading dot rules out "." and ".."; a dot further in passes, as in "a.b".
    if (name.empty() || name.front() == '.') return false;
    for (char ch : name) {
        const bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                        ch == '_' || ch == '-' || ch == '.';
        if (!ok) return false;
    }
    return true;
}

// Finds no object whatever the path, because configuration values are set outside any scene.
class NoPaths : public ResolveContext {
public:
    GameObject* FindObject(std::string_view, GameObject*) const override { return nullptr; }
};


// Sets FIELD, or FIELD.SUB... through plain objects, of `data` (a `type`).
void SetPath(const TypeTable& type, void* data, std::string_view path, const Json& value) {
    // For "a.b.c" the head is "a" and the call recurses with "b.c". Without a dot, find gives npos
    // and the head is the whole path.
    const std::size_t dot = path.find('.');
    const std::string head(path.substr(0, dot));
    const FieldInfo* f = type.Find(head);
    if (!f) throw FieldError(type.name + " has no field " + head);
    NoPaths none;
    if (dot == std::string_view::npos) {
        f->set(data, value, none);
        return;
    }
    if (!f->plain || !f->plainAt) throw FieldError(type.name + "." + head + " holds no fields of its own");
    void* inner = f->plainAt(data, -1);
    if (!inner) throw FieldError(type.name + "." + head + " is empty");
    SetPath(*f->plain(), inner, path.substr(dot + 1), value);
}

// A function-local static is built on first use, so registrations made during static
// initialisation work in whatever order the source files are initialised.
std::map<std::string, AssetLoader, std::less<>>& AssetTypes() {
    static std::map<std::string, AssetLoader, std::less<>> types;
    return types;
}

}  // namespace

AssetStore& AssetsOf(GameObject& object) {
    return object.engine().assets();
}

// Returns true so that a constant's initialiser can make the call. Registering the same name again
// replaces the loader.
bool RegisterAssetType(const char* typeName, AssetLoader loader) {
    AssetTypes()[typeName] = loader;
    return true;
}

AssetLoader FindAssetType(std::string_view typeName) {
    auto it = AssetTypes().find(typeName);
    return it == AssetTypes().end() ? nullptr : it->second;
}

// The override is kept whether or not the asset is loaded. An asset already loaded is changed in
// place here; for the others ApplyOverrides goes through the kept list.
void AssetStore::AddOverride(std::string asset, std::string field, Json value) {
    overrides_.push_back({asset, field, value});
    auto it = loaded_.find(asset);
    if (it == loaded_.end()) return;
    const Override& o = overrides_.back();
    try {
        SetPath(*it->second.type, it->second.data.get(), o.field, o.value);
    } catch (const FieldError& e) {
        throw FieldError("--asset " + o.asset + "." + o.field + ": " + e.what());
    }
}

std::string AssetStore::FileOf(const std::string& name) const {
    if (!PlainName(name))
        throw FieldError("\"" + name + "\" is not an asset name (letters, digits, _ - . only)");
    return (fs::path(engine_.contentDir()) / "config" / (name + ".json")).string();
}

Json AssetStore::Read(const std::string& file) const {
    try {
        return ReadJsonFile(file);
    } catch (const SceneError& e) {
        // Rethrown as FieldError, so callers have one error type to handle for unreadable files
        // and bad values alike.
        throw FieldError(e.what());
    }
}

// Null means only that nothing is kept under this name; no file is looked for.
const AssetStore::Entry* AssetStore::Find(const std::string& name) const {
    auto it = loaded_.find(name);
    return it == loaded_.end() ? nullptr : &it->second;
}

// `type` must describe what `data` points to, since AddOverride later writes fields through this
// pair. An entry already kept under the name is replaced.
void AssetStore::Keep(const std::string& name, const TypeTable* type, std::shared_ptr<void> data) {
    loaded_[name] = Entry{type, std::move(data)};
}

// Always throws. With a pointer the text reads "file: pointer: message", without one "file:
// message".
void AssetStore::Refuse(const std::string& file, const FieldError& e) {
    std::string line = file + ": ";
    if (!e.pointer().empty()) line += e.pointer() + ": ";
    throw FieldError(line + e.what());
}

void AssetStore::ApplyOverrides(const std::string& name, const TypeTable& type, void* data) const {
    // Applied in the order they were added, so the later of two overrides for one field wins.
    for (const Override& o : overrides_) {
        if (o.asset != name) continue;
        try {
            SetPath(type, data, o.field, o.value);
        } catch (const FieldError& e) {
            throw FieldError("--asset " + o.asset + "." + o.field + ": " + e.what());
        }
    }
}

// Presets go first, then each asset file that has a loader registered under its name, and last the
// check that every override names something. The first problem found is thrown and ends the run.
void AssetStore::CheckConfig() {
    RegisterPresets();
    const fs::path dir = fs::path(engine_.contentDir()) / "config";
    std::error_code ec;
    if (fs::is_directory(dir, ec)) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir, ec))
            if (entry.is_regular_file() && entry.path().extension() == ".json")
                names.push_back(entry.path().stem().string());
        // Directory order is unspecified; sorting makes loading, and the first error reported, the
        // same on each run.
        std::sort(names.begin(), names.end());
        for (const std::string& name : names)
            if (AssetLoader load = FindAssetType(name)) load(*this, name);
    }
    for (const Override& o : overrides_) {
        // A loaded asset or a registered class is enough. A file with no loader under its own name
        // was not read above, so for any other name it is enough that the file exists.
        if (loaded_.count(o.asset) || ClassRegistry::Get().Find(o.asset)) continue;
        if (!PlainName(o.asset) || !fs::exists(dir / (o.asset + ".json"), ec))
            throw FieldError("--asset " + o.asset + "." + o.field +
                             ": no configuration asset content/config/" + o.asset + ".json");
    }
}

void AssetStore::RegisterPresets() {
    const fs::path dir = fs::path(engine_.contentDir()) / "config";
    std::error_code ec;
    // Having no config directory is not an error: there are simply no presets.
    if (!fs::is_directory(dir, ec)) return;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
    std::sort(files.begin(), files.end());  // the order overrides register in is the order they apply
    NoPaths none;
    for (const fs::path& path : files) {
        const std::string cls = path.stem().string();
        const ClassInfo* info = ClassRegistry::Get().Find(cls);
        if (!info) continue;  // an asset, read when something names it
        const std::string file = path.string();
        Json values = Read(file);
        if (!values.is_object()) throw FieldError(file + ": expected an object with fields of " + cls);
        // Overrides go over the file's values before the checks below, so both are validated alike
        // and the override wins.
        for (const Override& o : overrides_)
            if (o.asset == cls) values[o.field] = o.value;
        // The scratch instance exists so that the real setters can reject bad values; it is
        // dropped afterwards, and the engine receives the JSON values instead.
        auto scratch = info->factory();
        for (auto it = values.begin(); it != values.end(); ++it) {
            const std::string at = file + ": /" + JsonPointerToken(it.key()) + ": ";
            const FieldInfo* f = info->Find(it.key());
            if (!f) throw FieldError(at + "unknown field \"" + it.key() + "\" of " + cls);
            if (f->isReference) throw FieldError(at + "a preset holds values, not references to objects");
            try {
                f->set(scratch.get(), it.value(), none);
            } catch (const FieldError& e) {
                std::string line = at;
                // The setter's pointer is relative to the field, so it is joined to the key: key
                // "size" with pointer "/x" gives "/size/x".
                if (!e.pointer().empty()) line = file + ": /" + JsonPointerToken(it.key()) + e.pointer() + ": ";
                throw FieldError(line + e.what());
            }
        }
        // A second pass, so that a file with one bad field registers none of its values.
        for (auto it = values.begin(); it != values.end(); ++it)
            engine_.AddFieldOverride(cls, it.key(), it.value());
    }
}

}  // namespace dh
