#pragma once
// Draws the 3D scene: every active Shape with its material, lit by the scene's lights, in its fog,
// seen through the active camera; the particles of every ParticleEffect; and the last frame's
// debug lines. Needs a current OpenGL 3.3
// core context (made by the window) for its whole life.

#include <cstdint>
#include <memory>
#include <string>

namespace dh {

class Engine;

struct SceneStats {
    int shapes = 0;     // shapes of the active camera's scene
    int drawn = 0;      // shapes inside the view and drawn
    int hidden = 0;     // shapes inside the view but wholly behind big boxes, not drawn
    int lights = 0;     // lights in use this frame
    int particles = 0;  // particles drawn
    int drawCalls = 0;
};

class SceneRenderer {
public:
    SceneRenderer();
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Compiles the shaders and builds the meshes; false (with the reason) when the driver refuses.
    bool Init(std::string* error);
    // Draws into the viewport (window pixels, origin bottom-left as GL counts) and clears it to
    // the fog colour first. `debugLines` adds the engine's one-frame debug lines on top.
    void Draw(Engine& engine, int x, int y, int width, int height, bool debugLines);
    const SceneStats& stats() const { return stats_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    SceneStats stats_;
};

}  // namespace dh
