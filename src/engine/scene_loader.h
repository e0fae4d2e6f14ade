#pragma once
// Scene files: content/scenes/NAME.json is the scene NAME. docs/scenes.md is the format as a level
// designer reads it; this is the loader that turns a file into a staged scene.
//
// A file is read in three passes, and a bad file is refused before anything of it runs:
//   1. the JSON is read into object descriptions (templates expanded, keys, classes, field names,
//      layers checked);
//   2. every object and component is created as a staged object, in file order, which is scene
//      order (no hook runs while staged);
//   3. the fields are set through the class tables once every object exists, so a reference may
//      name an object further down the file; then the engine's field overrides (--field) apply and
//      every component's OnValidate has its say.
// Every refusal is one SceneError "<file>: <JSON pointer>: <reason>"; the staged objects are then
// dropped (destructors only). Objects may nest up to kMaxSceneNesting levels, counting children
// and template uses alike; a file nesting deeper is refused at the object past the limit.

#include <string>
#include <vector>

#include "platform/engine.h"

namespace dh {

// How deep objects may sit inside one another in a scene or template file.
constexpr int kMaxSceneNesting = 256;

// Registers every *.json of `scenesDir` as a scene named after the file (without .json). A scene
// checks its file at every load and parses it again whenever it (or a shared template it uses)
// reads differently from the last parse, so a fixed file is picked up by the next load. A file
// last written well before it was parsed, whose size and write time still match, counts as
// unchanged without its bytes being read again.
// Shared templates are read from `scenesDir`/templates. Throws SceneError when the folder is missing.
void RegisterContentScenes(Engine& engine, const std::string& scenesDir);
// The builder that RegisterContentScenes registers for one scene file: it keeps the file's parse
// between builds and parses again only when the file or a shared template it uses changed.
SceneBuilder SceneFileBuilder(const std::string& path);

// Builds one scene from a file into `out.roots` (objects created with their fields set, nothing
// placed, no hook run). Shared templates come from the folder "templates" beside the file.
// Throws SceneError("<file>: <json pointer>: <reason>") for a bad file; `out` is then untouched.
void BuildSceneFromFile(Engine& engine, const std::string& path, StagedScene& out);
// Reads and parses one JSON file; throws SceneError("<file>: line L, column C: <reason>").
Json ReadJsonFile(const std::string& path);

// A key as one token of a JSON pointer ("a/b" -> "a~1b", "~" -> "~0").
std::string JsonPointerToken(const std::string& key);

// The same for a scene already parsed; `fileLabel` names it in error lines. Shared templates come
// from `templatesDir` ("" for none), or in the first form from <contentDir>/scenes/templates.
void BuildSceneFromJson(Engine& engine, const Json& scene, const std::string& fileLabel, StagedScene& out);
void BuildSceneFromJson(Engine& engine, const Json& scene, const std::string& fileLabel,
                        const std::string& templatesDir, StagedScene& out);

// Checks every scene file of a folder, and every shared template of its templates folder, without
// running anything. Returns the problems found, one line each (empty = all good).
std::vector<std::string> CheckContentScenes(Engine& engine, const std::string& scenesDir);

}  // namespace dh
