#pragma once
// Meshes made by our own code: prop models (a key, a fridge, a cage...) and the skinned figures of
// the people in the house. Plain CPU data in metres; the window uploads and draws it. Everything
// here is deterministic and never touches the game's random generator.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace dh {

class Figure;

namespace meshgen {

struct Vertex {
    Vec3 position;
    Vec3 normal;
    Vec2 uv;     // texture coordinates in metres of surface (so textures never stretch)
    Vec4 color;  // tint times baked ambient occlusion
};

// One part of a model, drawn with one material ("" for the plain colour).
struct Part {
    std::string material;
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;  // triangles, counter-clockwise seen from outside
    float emissive = 0.0f;
};

// A model in its own space: centred on the origin, +Y up, +Z its front.
struct Model {
    std::vector<Part> parts;
    Vec3 boundsMin{0.0f, 0.0f, 0.0f}, boundsMax{0.0f, 0.0f, 0.0f};
};

// Every prop model's name, in a fixed order.
std::span<const std::string_view> PropNames();
// The prop of that name, built on first use and kept; null for an unknown name.
const Model* Prop(std::string_view name);

// The figure posed for this frame, in its object's space (feet at the origin, facing +Z): the
// skeleton is posed from the Animator on the figure's object or its parents and the mesh skinned
// on it. `out` is reused from frame to frame. Leaves `out` empty when the figure cannot be posed.
void PoseFigure(const Figure& figure, Model& out);

}  // namespace meshgen
}  // namespace dh
