#pragma once
// Draws the 3D scene: every active Shape with its material, every Figure, lit by the scene's
// lights with the torch's and the nearest lamps' shadows, in its fog, seen through the active
// camera; the particles of every ParticleEffect; a last pass that shades the corners and adds the
// vignette and the film grain; and the last frame's debug lines. Needs a current OpenGL 3.3 core
// context (made by the window) for its whole life.

#include <cstdint>
#include <memory>
#include <string>

namespace dh {

class Engine;

// How much the renderer does: Low draws the textures and the light but no shadows, normal maps
// or last pass, for a weak machine.
enum class RenderQuality { Low = 0, High = 1 };
// The preference that keeps the choice (0 low, 1 high; high when unset).
inline constexpr const char* kRenderQualityPref = "RenderQuality";
// Whether high quality draws the last pass, the vignette and the film grain (0 off, 1 on; on when
// unset). Low quality never draws it.
inline constexpr const char* kPostProcessPref = "PostProcess";

struct SceneStats {
    int shapes = 0;     // shapes of the active camera's scene
    int drawn = 0;      // shapes inside the view and drawn
    int hidden = 0;     // shapes inside the view but wholly behind big boxes, not drawn
    int lights = 0;     // lights in use this frame
    int shadows = 0;    // shadow maps drawn this frame
    int particles = 0;  // particles drawn
    int drawCalls = 0;
};

class SceneRenderer {
public:
    SceneRenderer();
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Compiles the shaders, builds the meshes and the materials' textures; false (with the
    // reason) when the driver refuses.
    bool Init(std::string* error);
    // Draws into the viewport (window pixels, origin bottom-left as GL counts) and clears it to
    // the fog colour first, at the quality the engine's preferences hold. `debugLines` adds the
    // engine's one-frame debug lines on top.
    void Draw(Engine& engine, int x, int y, int width, int height, bool debugLines);
    const SceneStats& stats() const { return stats_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    SceneStats stats_;
};

}  // namespace dh
