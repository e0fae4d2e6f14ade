#pragma once
// The surfaces a shape can be made of. The names are part of the scene format; the window turns
// each into generated textures (albedo, normal, roughness), the same on every machine.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace dh {

struct MaterialInfo {
    std::string_view name;
    // Seed of the material's generated textures: one pattern per material, fixed forever so a
    // scene looks the same on every machine and in every release.
    unsigned seed;
};

// Every known material, in a fixed order.
std::span<const MaterialInfo> Materials();
// The material of that name, or null for an unknown one.
const MaterialInfo* FindMaterial(std::string_view name);
// The material's place in Materials(), or -1 for an unknown name.
int MaterialIndex(std::string_view name);

// A material's generated textures: square, seamless (they repeat with no visible edge), and
// mapped onto `metres` of surface a side.
struct MaterialTextures {
    static constexpr int kSize = 128;  // texels a side
    float metres = 1.0f;
    // kSize * kSize texels, row by row, four bytes each:
    //   albedo: the pattern's colour relative to the surface's own (128 is 1: the shape's colour;
    //           brighter above, darker below) in rgb, roughness (0 mirror-smooth, 255 matte) in a;
    //   normal: the tangent-space normal (x along u, y along v, z out of the surface) in rgb as
    //           0.5 + 0.5 * n, and the cavity (255 open, lower in grooves and gaps) in a.
    std::vector<std::uint8_t> albedo;
    std::vector<std::uint8_t> normal;
};

// The textures of a known material, generated from its seed on first use and kept for the life
// of the process. Deterministic: the same bytes on every machine. Safe to call from any thread.
const MaterialTextures& TexturesOf(const MaterialInfo& material);

}  // namespace dh
