#pragma once
// Configuration assets: content/config/NAME.json is the asset NAME, a plain object read through its
// type's field table (DH_PLAIN), so an asset file is checked exactly like a scene file's fields and
// a bad one is refused with one line "<file>: <JSON pointer>: <reason>".
//
// A component refers to an asset with an `Asset<T>` field; in a scene file its value is the asset's
// name ("MData": "MonetizationData"). Every reference to one name shares one object, loaded once
// per engine and read-only to the game.
//
// Files named after a component class (content/config/MonetizationManager.json) are presets
// instead: field values for every component of that class, applied as scene files load (after the
// file's own values, before --field overrides). RegisterPresets checks and registers them.
//
// `--asset NAME.FIELD=VALUE` overrides a field of an asset or preset as it loads (AddOverride).

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/reflect.h"

namespace dh {

class Engine;

template <PlainObject T>
class Asset {
public:
    Asset() = default;
    Asset(std::string name, std::shared_ptr<T> data) : name_(std::move(name)), data_(std::move(data)) {}

    // The asset, or MissingReference when the field names none.
    const T& operator*() const { return *get(); }
    const T* operator->() const { return get(); }
    const T* get() const {
        if (!data_) throw MissingReference(std::string("asset ") + T::kPlainName, false);
        return data_.get();
    }
    bool IsSet() const { return data_ != nullptr; }
    const std::string& name() const { return name_; }
    // For the script driver and tests, which may change an asset on purpose.
    T* editable() const { return data_.get(); }

private:
    std::string name_;
    std::shared_ptr<T> data_;
};

class AssetStore {
public:
    explicit AssetStore(Engine& engine) : engine_(engine) {}

    // `--asset NAME.FIELD=VALUE`: applies to the asset (or preset) NAME when it loads; an override
    // given after the asset has loaded changes the loaded asset at once.
    void AddOverride(std::string asset, std::string field, Json value);

    // The asset NAME as a T, loaded from <contentDir>/config/NAME.json on first use. Throws
    // FieldError("<file>: <pointer>: <reason>") for a missing or bad file or override.
    template <PlainObject T>
    std::shared_ptr<T> Load(const std::string& name);

    // Puts an asset in place without a file (tests, tools); later loads of NAME return it.
    template <PlainObject T>
    void Put(const std::string& name, std::shared_ptr<T> data) {
        Keep(name, PlainSlot<T>::table, std::move(data));
    }

    // Checks every preset file of <contentDir>/config (a file named after a component class) and
    // registers its values as field overrides of that class. Throws FieldError for a bad one.
    void RegisterPresets();
    // A run's start: the presets registered, then every file named after an asset type (DH_ASSET)
    // and every asset an override names loaded, so a bad file or override stops the run before
    // anything of it runs. Throws FieldError.
    void CheckConfig();

private:
    struct Entry {
        const TypeTable* type = nullptr;
        std::shared_ptr<void> data;
    };
    struct Override {
        std::string asset, field;
        Json value;
    };
    std::string FileOf(const std::string& name) const;
    Json Read(const std::string& file) const;
    const Entry* Find(const std::string& name) const;
    void Keep(const std::string& name, const TypeTable* type, std::shared_ptr<void> data);
    [[noreturn]] static void Refuse(const std::string& file, const FieldError& e);
    void ApplyOverrides(const std::string& name, const TypeTable& type, void* data) const;

    Engine& engine_;
    std::map<std::string, Entry, std::less<>> loaded_;
    std::vector<Override> overrides_;
};

template <PlainObject T>
std::shared_ptr<T> AssetStore::Load(const std::string& name) {
    const TypeTable* type = PlainSlot<T>::table;
    if (const Entry* e = Find(name)) {
        if (e->type != type)
            throw FieldError("asset " + name + " is a " + e->type->name + ", not a " + T::kPlainName);
        return std::static_pointer_cast<T>(e->data);
    }
    const std::string file = FileOf(name);
    const Json j = Read(file);
    auto data = std::make_shared<T>();
    struct NoPaths : ResolveContext {
        GameObject* FindObject(std::string_view, GameObject*) const override { return nullptr; }
    } none;
    try {
        Codec<T>::Set(*data, j, none);
    } catch (const FieldError& e) {
        Refuse(file, e);
    }
    ApplyOverrides(name, *type, data.get());
    Keep(name, type, data);
    return data;
}

template <PlainObject P>
struct Codec<Asset<P>> {
    static std::string Type() { return P::kPlainName; }
    static Json Get(const Asset<P>& v) { return v.IsSet() ? Json(v.name()) : Json(nullptr); }
    static void Set(Asset<P>& v, const Json& j, const ResolveContext& ctx);
};

template <PlainObject P>
struct PlainOf<Asset<P>> {
    using Type = P;
    static P* Ptr(Asset<P>& v) { return v.editable(); }
};

AssetStore& AssetsOf(GameObject& object);

// Asset types by plain name, so a run can check every asset file before it starts. DH_ASSET(T) in
// the type's .cpp, beside its DH_PLAIN.
using AssetLoader = void (*)(AssetStore& store, const std::string& name);
bool RegisterAssetType(const char* typeName, AssetLoader loader);
AssetLoader FindAssetType(std::string_view typeName);

template <PlainObject P>
void Codec<Asset<P>>::Set(Asset<P>& v, const Json& j, const ResolveContext& ctx) {
    if (j.is_null()) {
        v = Asset<P>();
        return;
    }
    if (!j.is_string())
        throw FieldError(std::string("expected the name of a ") + P::kPlainName +
                         " asset of content/config, or null");
    if (!ctx.self) throw FieldError("an asset can only be named in a field of a scene object");
    const std::string name = j.get<std::string>();
    v = Asset<P>(name, AssetsOf(*ctx.self).template Load<P>(name));
}

}  // namespace dh

#define DH_ASSET(T)                                                                       \
    [[maybe_unused]] static const bool dh_asset_registered_##T = ::dh::RegisterAssetType( \
        T::kPlainName, [](::dh::AssetStore& store, const std::string& name) { store.Load<T>(name); })
