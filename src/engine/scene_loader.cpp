// Scene files into staged scenes. See scene_loader.h for the passes and docs/scenes.md for the format.

#include "engine/scene_loader.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "engine/json_text.h"

namespace dh {
namespace {

namespace fs = std::filesystem;

// ---- where a piece of a scene came from ---------------------------------------------------------

// A place in a file, plus the chain of template uses that brought it into this scene: an error
// inside a shared template says which use of it was being built. Every piece of a scene keeps its
// origin, so the file name and the chain are the reader's, held here by pointer (`via` null for
// none), and only the pointer into the file is a string of each origin's own.
struct Origin {
    const std::string* file = nullptr;
    std::string pointer;
    const std::string* via = nullptr;

    Origin At(const std::string& key) const { return {file, pointer + "/" + JsonPointerToken(key), via}; }
    Origin At(std::size_t index) const { return {file, pointer + "/" + std::to_string(index), via}; }
    Origin Below(const std::string& fieldPointer) const { return {file, pointer + fieldPointer, via}; }
    std::string Say(const std::string& reason) const {
        std::string line = *file + ": ";
        if (!pointer.empty()) line += pointer + ": ";
        line += reason;
        if (via && !via->empty()) line += " (" + *via + ")";
        return line;
    }
    [[noreturn]] void Fail(const std::string& reason) const { throw SceneError(Say(reason)); }
};

std::string Quoted(const std::string& s) {
    return "\"" + s + "\"";
}

// ---- pass 1: descriptions -----------------------------------------------------------------------

struct FieldSpec {
    const FieldInfo* info = nullptr;
    // Borrowed from the parsed document, which has to outlive this description. The value is not
    // read until Stager::SetFields.
    const Json* value = nullptr;
    Origin at;
};

struct ComponentSpec {
    // Set by the time ReadComponent returns, since an unknown class fails there; later steps use
    // it without a null check.
    const ClassInfo* cls = nullptr;
    bool enabled = true;
    std::vector<FieldSpec> fields;  // set in this order
    Origin at;
};

struct ObjectSpec {
    std::string name;
    // These initial values are what an object gets for keys its JSON leaves out.
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    Vec3 position{0.0f};
    Vec3 rotation{0.0f};  // pitch, yaw, roll in degrees
    std::vector<ComponentSpec> components;
    std::vector<ObjectSpec> children;
    Origin at;
};

struct TemplateSource {
    // The body stays unread JSON. It is read anew for each use, so errors inside it can name that
    // use.
    const Json* body = nullptr;
    Origin at;
};

const std::set<std::string, std::less<>> kObjectKeys{"name",     "tag",      "layer",      "active",
                                                     "position", "rotation", "components", "children"};
const std::set<std::string, std::less<>> kUseKeys{"template", "name",     "tag",    "layer",      "active",
                                                  "position", "rotation", "fields", "components", "children"};
const std::set<std::string, std::less<>> kComponentKeys{"type", "enabled", "fields"};

// Serves ReadVector, whose Vec3 codec ignores the context but still needs one to be passed.
class NoPaths : public ResolveContext {
public:
    GameObject* FindObject(std::string_view, GameObject*) const override { return nullptr; }
};


// Maps file stems to paths, "hall.json" under "hall". Subfolders are not entered, so a "templates"
// folder beside the scenes does not show up as scenes. An empty name or a missing folder gives an
// empty map, not an error.
std::map<std::string, std::string> ListJsonFiles(const std::string& dir) {
    std::map<std::string, std::string> out;  // name -> path, sorted by name
    std::error_code ec;
    if (dir.empty() || !fs::is_directory(dir, ec)) return out;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
        out[entry.path().stem().string()] = (fs::path(dir) / entry.path().filename()).string();
    }
    return out;
}

// Reads the JSON of one scene into object descriptions, expanding every template use.
class SceneReader {
public:
    SceneReader(std::string fileLabel, std::string templatesDir)
        : label_(std::move(fileLabel)), templatesDir_(std::move(templatesDir)) {}
    // The origins it hands out point into it.
    SceneReader(const SceneReader&) = delete;
    SceneReader& operator=(const SceneReader&) = delete;

    std::vector<ObjectSpec> ReadScene(const Json& scene) {
        const Origin top{&label_, "", nullptr};
        if (!scene.is_object())
            top.Fail("the top level must be an object with \"objects\" (and \"templates\")");
        for (auto it = scene.begin(); it != scene.end(); ++it)
            if (it.key() != "objects" && it.key() != "templates")
                top.At(it.key()).Fail("unknown key " + Quoted(it.key()));
        if (const auto t = scene.find("templates"); t != scene.end()) {
            if (!t->is_object()) top.At("templates").Fail("expected an object of templates by name");
            for (auto it = t->begin(); it != t->end(); ++it)
                local_[it.key()] = {&it.value(), top.At("templates").At(it.key())};
        }
        const auto objects = scene.find("objects");
        if (objects == scene.end()) top.Fail("missing \"objects\"");
        if (!objects->is_array()) top.At("objects").Fail("expected an array of objects");
        std::vector<ObjectSpec> roots;
        for (std::size_t i = 0; i < objects->size(); ++i)
            roots.push_back(ReadObject((*objects)[i], top.At("objects").At(i), nullptr));
        // A template nobody uses yet is still checked, so it cannot hide a fault until its first use.
        for (const auto& [name, src] : local_)
            if (!used_.count(name)) Expand(name, src, src.at);
        return roots;
    }

    // Checks a shared template file on its own (for the content check).
    void ReadTemplateFile(const std::string& name) {
        const TemplateSource* src = FindTemplate(name);
        if (!src) Origin{&label_, "", nullptr}.Fail("unknown template " + Quoted(name));
        Expand(name, *src, src->at);
    }

private:
    // Counts the objects being read inside one another (children and template uses alike).
    struct Nesting {
        explicit Nesting(int& depth) : depth_(depth) { ++depth_; }
        ~Nesting() { --depth_; }
        int& depth_;
    };

    ObjectSpec ReadObject(const Json& j, const Origin& at, const std::string* defaultName) {
        const Nesting nesting(depth_);
        if (depth_ > kMaxSceneNesting)
            at.Fail("objects nest deeper than " + std::to_string(kMaxSceneNesting) +
                    " levels (children and template uses)");
        if (!j.is_object()) at.Fail("expected an object");
        if (j.contains("template")) return ReadTemplateUse(j, at, defaultName);
        for (auto it = j.begin(); it != j.end(); ++it)
            if (!kObjectKeys.count(it.key())) at.At(it.key()).Fail("unknown key " + Quoted(it.key()));
        ObjectSpec o;
        o.at = at;
        if (!j.contains("name")) {
            if (!defaultName) at.Fail("missing \"name\"");
            o.name = *defaultName;
        }
        ReadCommon(j, at, o);
        if (const auto c = j.find("components"); c != j.end()) ReadComponents(*c, at.At("components"), o);
        if (const auto c = j.find("children"); c != j.end()) ReadChildren(*c, at.At("children"), o);
        return o;
    }

    // `defaultName`: set when this use is itself the body of a template, whose name it then takes.
    ObjectSpec ReadTemplateUse(const Json& j, const Origin& at, const std::string* defaultName) {
        for (auto it = j.begin(); it != j.end(); ++it)
            if (!kUseKeys.count(it.key())) at.At(it.key()).Fail("unknown key " + Quoted(it.key()));
        const Json& t = j.at("template");
        if (!t.is_string()) at.At("template").Fail("expected a template name");
        const std::string name = t.get<std::string>();
        const TemplateSource* src = FindTemplate(name);
        if (!src) at.At("template").Fail("unknown template " + Quoted(name));
        if (std::find(expanding_.begin(), expanding_.end(), name) != expanding_.end()) {
            std::string chain;
            for (const auto& n : expanding_) chain += n + " -> ";
            at.At("template").Fail("template recursion: " + chain + name);
        }
        Origin body = src->at;
        body.via = &vias_.emplace_back("template " + name + " used at " + *at.file + ": " + at.pointer +
                                       (at.via && !at.via->empty() ? "; " + *at.via : ""));
        ObjectSpec o = Expand(name, *src, body);
        o.at = at;
        if (defaultName) o.name = *defaultName;
        ReadCommon(j, at, o);
        if (const auto f = j.find("fields"); f != j.end()) ReadFieldOverrides(*f, at.At("fields"), name, o);
        if (const auto c = j.find("components"); c != j.end()) ReadComponents(*c, at.At("components"), o);
        if (const auto c = j.find("children"); c != j.end()) ReadChildren(*c, at.At("children"), o);
        return o;
    }

    // Marks the template as used, so that ReadScene does not check it a second time, and keeps it
    // on expanding_ while its body is read. A SceneError skips the pop, so a reader must not be
    // used again after one.
    ObjectSpec Expand(const std::string& name, const TemplateSource& src, const Origin& body) {
        used_.insert(name);
        expanding_.push_back(name);
        ObjectSpec o = ReadObject(*src.body, body, &name);
        expanding_.pop_back();
        return o;
    }

    // Keys that a plain object and a template use share.
    static void ReadCommon(const Json& j, const Origin& at, ObjectSpec& o) {
        // An absent key leaves `o` as it is. For a template use this is how the template's tag,
        // layer, position and the rest carry through.
        if (const auto v = j.find("name"); v != j.end()) {
            if (!v->is_string()) at.At("name").Fail("expected a string");
            o.name = v->get<std::string>();
            // StagedPaths splits paths at '/' and gives "." and ".." their own meaning, so an
            // object with such a name could not be reached.
            if (o.name.empty() || o.name == "." || o.name == ".." || o.name.find('/') != std::string::npos)
                at.At("name").Fail("an object name must be non-empty, not \".\" or \"..\", and without '/'");
        }
        if (const auto v = j.find("tag"); v != j.end()) {
            if (!v->is_string()) at.At("tag").Fail("expected a string");
            o.tag = v->get<std::string>();
        }
        if (const auto v = j.find("layer"); v != j.end()) {
            // The integer test must come first: reading a non-number would throw the JSON
            // library's own exception, which carries no scene location.
            if (!v->is_number_integer() || v->get<long long>() < 0 || v->get<long long>() > 31 ||
                (v->is_number_unsigned() && v->get<unsigned long long>() > 31))
                at.At("layer").Fail("expected a layer from 0 to 31");
            o.layer = v->get<int>();
        }
        if (const auto v = j.find("active"); v != j.end()) {
            if (!v->is_boolean()) at.At("active").Fail("expected true or false");
            o.active = v->get<bool>();
        }
        ReadVector(j, "position", at, o.position);
        ReadVector(j, "rotation", at, o.rotation);
    }

    static void ReadVector(const Json& j, const char* key, const Origin& at, Vec3& out) {
        const auto v = j.find(key);
        if (v == j.end()) return;
        try {
            // A bad second element makes the codec throw with pointer "/1", reported as, say,
            // "/objects/0/position/1".
            Codec<Vec3>::Set(out, *v, NoPaths{});
        } catch (const FieldError& e) {
            at.At(key).Below(e.pointer()).Fail(e.what());
        }
    }

    // Appends to what is there, so for a template use the template's components come before the
    // added ones.
    static void ReadComponents(const Json& list, const Origin& at, ObjectSpec& o) {
        if (!list.is_array()) at.Fail("expected an array of components");
        for (std::size_t i = 0; i < list.size(); ++i)
            o.components.push_back(ReadComponent(list[i], at.At(i)));
    }

    static ComponentSpec ReadComponent(const Json& j, const Origin& at) {
        if (!j.is_object()) at.Fail("expected an object with \"type\" and \"fields\"");
        for (auto it = j.begin(); it != j.end(); ++it)
            if (!kComponentKeys.count(it.key())) at.At(it.key()).Fail("unknown key " + Quoted(it.key()));
        const auto type = j.find("type");
        if (type == j.end()) at.Fail("missing \"type\"");
        if (!type->is_string()) at.At("type").Fail("expected a component class name");
        ComponentSpec c;
        c.at = at;
        // Classes must already be registered when a scene is read; an unregistered one is an
        // unknown class here.
        c.cls = ClassRegistry::Get().Find(type->get<std::string>());
        if (!c.cls) at.At("type").Fail("unknown component class " + Quoted(type->get<std::string>()));
        if (const auto e = j.find("enabled"); e != j.end()) {
            if (!e->is_boolean()) at.At("enabled").Fail("expected true or false");
            c.enabled = e->get<bool>();
        }
        if (const auto f = j.find("fields"); f != j.end()) {
            if (!f->is_object()) at.At("fields").Fail("expected an object of field values by name");
            for (auto it = f->begin(); it != f->end(); ++it) {
                // Field names are checked now, but values wait for SetFields, because a value may
                // be a path to an object that does not exist yet.
                const FieldInfo* info = c.cls->Find(it.key());
                if (!info)
                    at.At("fields").At(it.key()).Fail(c.cls->name + " has no field " + Quoted(it.key()));
                c.fields.push_back({info, &it.value(), at.At("fields").At(it.key())});
            }
        }
        return c;
    }

    // Appends as ReadComponents does. The null default name means that each child needs a name,
    // its own or one from a template.
    void ReadChildren(const Json& list, const Origin& at, ObjectSpec& o) {
        if (!list.is_array()) at.Fail("expected an array of objects");
        for (std::size_t i = 0; i < list.size(); ++i)
            o.children.push_back(ReadObject(list[i], at.At(i), nullptr));
    }

    // "CLASS.FIELD": VALUE replaces the template's value of that field on the template's own object.
    static void ReadFieldOverrides(const Json& f, const Origin& at, const std::string& tpl, ObjectSpec& o) {
        if (!f.is_object()) at.Fail("expected an object of \"CLASS.FIELD\": value");
        for (auto it = f.begin(); it != f.end(); ++it) {
            const Origin here = at.At(it.key());
            // Splits at the first dot, so "Light.color" gives class "Light" and field "color", and
            // any further dot belongs to the field.
            const auto dot = it.key().find('.');
            if (dot == std::string::npos) here.Fail("expected a key of the form \"CLASS.FIELD\"");
            const std::string cls = it.key().substr(0, dot), field = it.key().substr(dot + 1);
            ComponentSpec* target = nullptr;
            // The loop goes on after a match to find a second component of that class, since the
            // key could not say which of the two it means.
            for (auto& c : o.components) {
                if (c.cls->name != cls) continue;
                if (target)
                    here.Fail("template " + tpl + " has more than one " + cls +
                              ": say which in the template");
                target = &c;
            }
            if (!target) here.Fail("template " + tpl + " has no " + cls + " component");
            const FieldInfo* info = target->cls->Find(field);
            if (!info) here.Fail(cls + " has no field " + Quoted(field));
            // The template's entry is dropped, not just followed by a new one, so its value is
            // never applied and cannot cause an error. The new entry goes last and is therefore
            // set after the fields that remain.
            std::erase_if(target->fields, [&](const FieldSpec& s) { return s.info == info; });
            target->fields.push_back({info, &it.value(), here});
        }
    }

public:
    // The shared template files read so far, for a reader kept between loads.
    std::vector<std::string> TemplateFilesRead() const {
        std::vector<std::string> out;
        for (const auto& [name, src] : shared_) out.push_back(*src.at.file);
        return out;
    }

private:
    const TemplateSource* FindTemplate(const std::string& name) {
        if (const auto it = local_.find(name); it != local_.end()) return &it->second;
        if (const auto it = shared_.find(name); it != shared_.end()) return &it->second;
        if (!listed_) {
            sharedFiles_ = ListJsonFiles(templatesDir_);
            listed_ = true;
        }
        const auto file = sharedFiles_.find(name);
        if (file == sharedFiles_.end()) return nullptr;
        sharedDocs_[name] = ReadJsonFile(file->second);
        return &(shared_[name] = {&sharedDocs_[name], Origin{&file->second, "", nullptr}});
    }

    std::string label_;
    std::string templatesDir_;
    std::map<std::string, TemplateSource> local_;
    std::map<std::string, TemplateSource> shared_;
    std::map<std::string, Json> sharedDocs_;
    std::map<std::string, std::string> sharedFiles_;
    bool listed_ = false;
    std::set<std::string> used_;
    std::vector<std::string> expanding_;
    std::deque<std::string> vias_;  // the chains of template uses that origins point to
    int depth_ = 0;
};

// ---- passes 2 and 3: staged objects -------------------------------------------------------------

using Roots = std::vector<std::unique_ptr<GameObject>>;

// Object paths inside the scene being staged: "A/B" from the scene root, "./B", "../B", "." from
// the object that holds the field. The scene stands above its roots, so "../Other" from a root
// names another root.
class StagedPaths : public ResolveContext {
public:
    explicit StagedPaths(const Roots& roots) : roots_(roots) {}

    // Walks the path step by step. From root "Hall", "../Lamp/Bulb" goes up to the scene, finds
    // root "Lamp" and then its child "Bulb". Null means not found, which ResolveObjectPath turns
    // into an error.
    GameObject* FindObject(std::string_view path, GameObject* from) const override {
        if (path.empty()) return nullptr;
        // The slash is part of the test, so a name such as "..x" still counts as an ordinary root
        // name.
        const bool relative =
            path == "." || path == ".." || path.starts_with("./") || path.starts_with("../");
        if (relative && !from) return nullptr;
        GameObject* at = relative ? from : nullptr;  // null: the scene itself
        std::size_t start = 0;
        for (;;) {
            // Without a further slash find gives npos, which min cuts to the path's length, so the
            // last step ends exactly there.
            const std::size_t end = std::min(path.find('/', start), path.size());
            const std::string_view step = path.substr(start, end - start);
            // Refuses a leading, doubled or trailing slash: "A/" leaves an empty step after "A".
            if (step.empty()) return nullptr;
            if (step == "..") {
                // Nothing stands above the scene.
                if (!at) return nullptr;
                at = at->parent();
            } else if (step != ".") {
                at = at ? at->FindChild(step) : FindRoot(step);
                if (!at) return nullptr;
            }
            // May still be null: ".." from a root ends at the scene itself, which is not an
            // object.
            if (end == path.size()) return at;
            start = end + 1;
        }
    }

private:
    GameObject* FindRoot(std::string_view name) const {
        if (byName_.empty())
            for (const auto& r : roots_) byName_.emplace(r->name(), r.get());  // names are unique here
        const auto it = byName_.find(name);
        return it == byName_.end() ? nullptr : it->second;
    }
    const Roots& roots_;
    mutable std::unordered_map<std::string_view, GameObject*> byName_;
};

struct StagedComponent {
    // Not owned; the object tree in the roots keeps it alive.
    Component* component;
    // Points into the descriptions passed to CreateAll, so those vectors must not change or go
    // away before Validate is done.
    const ComponentSpec* desc;
};

thread_local uint64_t validationPass = 0;
thread_local uint64_t lastValidationPass = 0;

// Numbers one validation pass for as long as it runs.
struct PassScope {
    PassScope() { validationPass = ++lastValidationPass; }
    ~PassScope() { validationPass = 0; }
    PassScope(const PassScope&) = delete;
    PassScope& operator=(const PassScope&) = delete;
};

class Stager {
public:
    // `checkNames`: refuse two objects of one path. Descriptions that have been staged once
    // already passed this check and cannot fail it again.
    Stager(Engine& engine, bool checkNames) : engine_(engine), checkNames_(checkNames) {}

    void CreateAll(const std::vector<ObjectSpec>& specs, Roots& roots) {
        std::unordered_set<std::string_view> names;
        if (checkNames_) names.reserve(specs.size());
        roots.reserve(roots.size() + specs.size());
        if (checkNames_)
            for (const auto& r : roots) names.insert(r->name());
        for (const ObjectSpec& s : specs) {
            if (checkNames_ && !names.insert(s.name).second) s.at.Fail("duplicate object path " + Quoted(s.name));
            roots.push_back(std::make_unique<GameObject>(engine_, s.name));
            Fill(*roots.back(), s);
        }
    }

    void SetFields(const Roots& roots) {
        StagedPaths paths(roots);
        const bool overrides = engine_.HasFieldOverrides();
        for (const StagedComponent& sc : staged_) {
            paths.self = &sc.component->gameObject();
            for (const FieldSpec& f : sc.desc->fields) {
                try {
                    f.info->set(sc.component, *f.value, paths);
                } catch (const FieldError& e) {
                    f.at.Below(e.pointer()).Fail(e.what());
                } catch (const std::exception& e) {
                    f.at.Fail(e.what());
                }
            }
            if (!overrides) continue;
            try {
                engine_.ApplyFieldOverrides(*sc.component, paths);
            } catch (const FieldError& e) {
                sc.desc->at.Fail("field override for " + sc.desc->cls->name + ": " + e.what());
            }
        }
    }

    std::vector<std::string> Validate() const {
        const PassScope pass;
        std::vector<std::string> out;
        for (const StagedComponent& sc : staged_) {
            std::vector<std::string> problems;
            try {
                sc.component->OnValidate(problems);
            } catch (const std::exception& e) {
                problems.push_back(std::string("validation failed: ") + e.what());
            }
            for (const auto& p : problems) out.push_back(sc.desc->at.Say(sc.desc->cls->name + ": " + p));
        }
        return out;
    }

private:
    void Fill(GameObject& o, const ObjectSpec& s) {
        o.SetTag(s.tag);
        o.SetLayer(s.layer);
        o.SetActive(s.active);
        o.transform().SetLocalPosition(s.position);
        o.transform().SetLocalRotation(QuatFromEulerDegrees(s.rotation));
        for (const ComponentSpec& c : s.components) {
            Component& added = o.AddComponent(*c.cls);
            added.SetEnabled(c.enabled);
            staged_.push_back({&added, &c});
        }
        const bool check = checkNames_ && s.children.size() > 1;
        std::unordered_set<std::string_view> names;
        if (check) names.reserve(s.children.size());
        for (const ObjectSpec& child : s.children) {
            if (check && !names.insert(child.name).second)
                child.at.Fail("duplicate object path " + Quoted(o.Path() + "/" + child.name));
            Fill(o.CreateChild(child.name), child);
        }
    }

    Engine& engine_;
    bool checkNames_;
    std::vector<StagedComponent> staged_;
};

// Every problem of staging described objects; `out` receives the roots only when there is none.
std::vector<std::string> StageSpecs(Engine& engine, const std::vector<ObjectSpec>& specs, StagedScene& out,
                                    bool checkNames = true) {
    Roots roots;  // outlives the stager, which points into it
    try {
        Stager stager(engine, checkNames);
        stager.CreateAll(specs, roots);
        stager.SetFields(roots);
        std::vector<std::string> problems = stager.Validate();
        if (!problems.empty()) return problems;
    } catch (const SceneError& e) {
        return {e.what()};
    }
    for (auto& r : roots) out.roots.push_back(std::move(r));
    return {};
}

// Every problem of one scene; `out` receives the roots only when there is none.
std::vector<std::string> Stage(Engine& engine, const Json& scene, const std::string& label,
                               const std::string& templatesDir, StagedScene& out) {
    try {
        SceneReader reader(label, templatesDir);
        const std::vector<ObjectSpec> specs = reader.ReadScene(scene);
        return StageSpecs(engine, specs, out);
    } catch (const SceneError& e) {
        return {e.what()};
    }
}

// Gives the first problem in full and the rest as a number: three problems end in "(and 2 more)".
void ThrowIfAny(const std::vector<std::string>& problems) {
    if (problems.empty()) return;
    std::string what = problems.front();
    if (problems.size() > 1) what += " (and " + std::to_string(problems.size() - 1) + " more)";
    throw SceneError(what);
}

// For "scenes/hall.json" this is "scenes/templates".
std::string TemplatesDirBeside(const std::string& path) {
    return (fs::path(path).parent_path() / "templates").string();
}

// What a file's directory entry says of it. Two equal stamps of a file are taken to mean equal
// bytes only when the file was last written well before its bytes were read (see Trusted).
struct FileStamp {
    bool ok = false;
    std::uintmax_t size = 0;
    fs::file_time_type written{};

    static FileStamp Of(const std::string& path) {
        std::error_code ec;
        FileStamp s;
        s.size = fs::file_size(path, ec);
        if (ec) return s;
        s.written = fs::last_write_time(path, ec);
        s.ok = !ec;
        return s;
    }
    bool operator==(const FileStamp&) const = default;

    // A write within the clock's coarse step of the read could leave the stamp as it was with new
    // bytes behind it, so such a stamp proves nothing and the bytes are compared instead.
    bool Trusted(fs::file_time_type readAt) const {
        return ok && written + std::chrono::seconds(2) < readAt;
    }
};

// The bytes of a file; false when it cannot be read.
bool ReadText(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    if (size < 0) return false;
    out.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    in.read(out.data(), size);
    out.resize(static_cast<std::size_t>(in.gcount()));
    // A file that grew while it was read counts as changed at the next comparison.
    return !in.bad();
}

// The JSON of a file already read; a refusal names the file.
Json ParseJsonFileText(const std::string& path, std::string_view text) {
    try {
        return ParseJsonText(text);
    } catch (const JsonTextError& e) {
        throw SceneError(path + ": " + e.what());
    }
}

// A registered scene file. Its descriptions (pass 1) are kept between loads while the file and
// the shared templates it uses read the same as when they were parsed, so loading a scene again
// (every level of the gameplay scene loads it anew) costs checking the files and building the
// objects, not parsing; a changed file is parsed again.
class SceneFile {
public:
    explicit SceneFile(std::string path) : path_(std::move(path)) {}

    void Build(Engine& engine, StagedScene& out) {
        if (!parsed_ || !parsed_->Unchanged()) Parse();
        const std::vector<std::string> problems = StageSpecs(engine, parsed_->specs, out, !parsed_->namesChecked);
        if (problems.empty()) parsed_->namesChecked = true;
        ThrowIfAny(problems);
    }

private:
    // A file the parse used: its path, its bytes and its stamp as they were read.
    struct Source {
        std::string path;
        std::string bytes;
        FileStamp stamp;
        fs::file_time_type readAt;

        static Source Read(const std::string& path, bool& readable) {
            Source s{path, {}, FileStamp::Of(path), fs::file_time_type::clock::now()};
            readable = ReadText(path, s.bytes);
            return s;
        }
        // The file reads as it did. A file long untouched is known by its stamp alone, so a load
        // of the shipped content does not read its bytes again.
        bool Unchanged() const {
            if (stamp.Trusted(readAt) && FileStamp::Of(path) == stamp) return true;
            std::string now;
            return ReadText(path, now) && now == bytes;
        }
    };

    struct Parsed {
        std::vector<Source> files;  // the scene, its shared templates
        Json doc;
        std::unique_ptr<SceneReader> reader;  // holds the shared templates' documents
        std::vector<ObjectSpec> specs;        // point into `doc` and the reader's documents
        bool namesChecked = false;            // staged once without a problem

        bool Unchanged() const {
            return std::all_of(files.begin(), files.end(), [](const Source& f) { return f.Unchanged(); });
        }
    };

    void Parse() {
        parsed_.reset();
        auto p = std::make_unique<Parsed>();
        // The bytes kept for the comparison are the bytes parsed.
        bool readable = false;
        p->files.push_back(Source::Read(path_, readable));
        if (!readable) throw SceneError(path_ + ": cannot read the file");
        p->doc = ParseJsonFileText(path_, p->files.front().bytes);
        p->reader = std::make_unique<SceneReader>(path_, TemplatesDirBeside(path_));
        p->specs = p->reader->ReadScene(p->doc);
        for (const std::string& t : p->reader->TemplateFilesRead()) p->files.push_back(Source::Read(t, readable));
        parsed_ = std::move(p);
    }

    std::string path_;
    std::unique_ptr<Parsed> parsed_;
};

}  // namespace

uint64_t Component::ValidationPass() { return validationPass; }

Json ReadJsonFile(const std::string& path) {
    std::string text;
    if (!ReadText(path, text)) throw SceneError(path + ": cannot read the file");
    return ParseJsonFileText(path, text);
}

void BuildSceneFromJson(Engine& engine, const Json& scene, const std::string& fileLabel,
                        const std::string& templatesDir, StagedScene& out) {
    ThrowIfAny(Stage(engine, scene, fileLabel, templatesDir, out));
}

void BuildSceneFromJson(Engine& engine, const Json& scene, const std::string& fileLabel, StagedScene& out) {
    // Without a content folder the name stays empty, which ListJsonFiles takes as no shared
    // templates.
    const std::string dir = engine.contentDir().empty() ? "" : engine.contentDir() + "/scenes/templates";
    BuildSceneFromJson(engine, scene, fileLabel, dir, out);
}

void BuildSceneFromFile(Engine& engine, const std::string& path, StagedScene& out) {
    const Json scene = ReadJsonFile(path);
    BuildSceneFromJson(engine, scene, path, TemplatesDirBeside(path), out);
}

void RegisterContentScenes(Engine& engine, const std::string& scenesDir) {
    std::error_code ec;
    if (!fs::is_directory(scenesDir, ec)) throw SceneError(scenesDir + ": no such folder");
    for (const auto& [name, path] : ListJsonFiles(scenesDir))
        engine.RegisterScene(name, SceneFileBuilder(path));
}

SceneBuilder SceneFileBuilder(const std::string& path) {
    return [file = std::make_shared<SceneFile>(path)](Engine& e, StagedScene& out) { file->Build(e, out); };
}

// Collects the problems of all files, so one bad scene does not hide the next. Scenes are staged
// in full, fields and validation included, but not kept.
std::vector<std::string> CheckContentScenes(Engine& engine, const std::string& scenesDir) {
    std::error_code ec;
    if (!fs::is_directory(scenesDir, ec)) return {scenesDir + ": no such folder"};
    std::vector<std::string> problems;
    for (const auto& [name, path] : ListJsonFiles(scenesDir)) {
        // A new one for each scene, so the staged objects are destroyed before the next file is
        // read.
        StagedScene scratch;
        try {
            const Json scene = ReadJsonFile(path);
            const auto found = Stage(engine, scene, path, TemplatesDirBeside(path), scratch);
            problems.insert(problems.end(), found.begin(), found.end());
        } catch (const SceneError& e) {
            problems.push_back(e.what());
        }
    }
    // Shared templates on their own: their keys, classes and field names (values depend on where
    // they are used, and are checked with each scene that uses them).
    const std::string templatesDir = (fs::path(scenesDir) / "templates").string();
    for (const auto& [name, path] : ListJsonFiles(templatesDir)) {
        try {
            // A fresh reader per file, with no scene templates that could hide a shared one.
            // Templates used inside this one come from the same folder.
            SceneReader(path, templatesDir).ReadTemplateFile(name);
        } catch (const SceneError& e) {
            problems.push_back(e.what());
        }
    }
    return problems;
}

std::string JsonPointerToken(const std::string& key) {
    std::string out;
    for (char ch : key) {
        // The tilde needs escaping as well, or a key "a~1b" would read back as "a/b". Going
        // character by character keeps the tildes added here from being escaped again.
        if (ch == '~')
            out += "~0";
        else if (ch == '/')
            out += "~1";
        else
            out += ch;
    }
    return out;
}

}  // namespace dh
