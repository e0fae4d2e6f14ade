#pragma once
// Naming scene objects and their fields in scripts, through nothing but the scene tree and the
// class tables (no game knowledge):
//   PATH    Canvas/pnGamePlay/btn_pause, @Class, @Class.field, @Class.field[i], then /name or /#i;
//   MEMBER  COMPONENT.FIELD, with more dots into plain objects and FIELD[i] for array elements.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine.h"

namespace dh::script {

struct PathResult {
    std::vector<GameObject*> objects;  // every live object the PATH names, in scene order
    std::string error;                 // set when the PATH cannot be followed at all (unknown class or field)
    std::string note;  // why it names nothing, when it does not ("@GameManager.nextButton is null")
};

// Which objects carry a class, as an `@Class` path finds them, kept between lookups: an entry
// stands while the engine counts no change to the scene (Engine::worldChanges) and every object
// in it is still alive, and is found again otherwise. One cache serves one engine.
class CarrierCache {
public:
    // The carriers of `info` (see FindObjects).
    const std::vector<GameObject*>& Of(const Engine& engine, const ClassInfo& info);

private:
    struct Entry {
        bool found = false;
        uint64_t changes = 0;
        std::vector<GameObject*> objects;
        std::vector<std::shared_ptr<Life>> lives;
    };
    std::unordered_map<const ClassInfo*, Entry> entries_;
};

// Never throws; a PATH naming no object is an empty result, not an error. With `carriers`, an
// `@Class` head is answered from it.
PathResult FindObjects(const Engine& engine, std::string_view path, CarrierCache* carriers = nullptr);

// An object from a reference written in a `set` value or a scene file: the script PATH forms and
// the relative forms of scene files (".", "./child", "../sibling", "../.."); null unless exactly
// one object is named.
GameObject* FindReference(const Engine& engine, std::string_view path, GameObject* self);

struct Step {
    std::string name;
    int index = -1;  // FIELD[i]; -1 when not given
};
// "UltraHigh.InterstitialLoaded", "playersPrice[2]" (shape already checked).
std::vector<Step> ParseSteps(std::string_view steps);

// One declared field reached from a component, perhaps inside plain objects.
struct FieldSlot {
    Component* component = nullptr;
    const FieldInfo* field = nullptr;
    void* owner = nullptr;  // the component or the plain object that holds the field
    int index = -1;         // the element, for FIELD[i]
    std::string label;      // "GameManager.UltraHigh.InterstitialLoaded"
};

// COMPONENT.MEMBER on `object`: false with `why` when the class, the component or a field along
// the way is not there.
bool ResolveField(GameObject& object, std::string_view member, FieldSlot& out, std::string& why);
// The field's value (one element for FIELD[i]); false with `why` for an element past the end.
bool ReadField(const FieldSlot& slot, Json& out, std::string& why);
// Writes through the class table as a scene file would; throws FieldError for a value that does
// not fit, std::out_of_range for an element past the end.
void WriteField(const FieldSlot& slot, const Json& value, const ResolveContext& ctx);

// The component of class `cls` (exact class, no namespace) on `object`; null with `why` when the
// class is unknown or the object carries none.
Component* FindComponentOn(GameObject& object, std::string_view cls, std::string& why);

}  // namespace dh::script
