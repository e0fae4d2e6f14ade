#pragma once
// The surfaces a shape can be made of. The names are part of the scene format; the window turns
// each into generated textures (albedo, normal, roughness), the same on every machine.

#include <span>
#include <string_view>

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

}  // namespace dh
