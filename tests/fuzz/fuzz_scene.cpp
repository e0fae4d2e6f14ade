// The scene loader on any bytes, as a scene file: the JSON reader refuses bad text with one
// JsonTextError, and a scene that is refused is refused with an exception the engine catches
// (it logs it and does not place the scene); nothing of it runs.

#include "engine/json_text.h"
#include "engine/scene_loader.h"
#include "fuzz.h"
#include "platform/engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    dh::fuzz::RegisterAll();
    dh::Json scene;
    try {
        scene = dh::ParseJsonText(dh::fuzz::Text(data, size));
    } catch (const dh::JsonTextError& e) {
        dh::fuzz::Require(std::string_view(e.what()).rfind("line ", 0) == 0, "a JSON refusal names its place");
        return 0;
    }
    dh::Engine engine;
    engine.SetContentDir(DH_CONTENT_DIR);
    dh::StagedScene staged;
    try {
        dh::BuildSceneFromJson(engine, scene, "fuzz.json", staged);
    } catch (const std::exception&) {
        // Engine::BuildScene catches std::exception and logs it; the scene is not placed.
    }
    return 0;
}
