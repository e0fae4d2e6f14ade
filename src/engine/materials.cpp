#include "engine/materials.h"

#include <array>

namespace dh {

namespace {
constexpr std::array<MaterialInfo, 22> kMaterials{{
    {"wood_floor", 101},  {"wood_planks", 102},   {"tiles", 103},        {"wallpaper", 104},
    {"plaster", 105},     {"brick", 106},         {"concrete", 107},     {"grass", 108},
    {"gravel", 109},      {"soil", 110},          {"metal", 111},        {"rusty_metal", 112},
    {"glass", 113},       {"fabric", 114},        {"painted_door", 115}, {"painted_metal", 116},
    {"plastic", 117},     {"paper", 118},         {"rubber", 119},       {"skin", 120},
    {"roof_shingles", 121}, {"asphalt", 122},
}};
}  // namespace

std::span<const MaterialInfo> Materials() { return kMaterials; }

const MaterialInfo* FindMaterial(std::string_view name) {
    for (const MaterialInfo& m : kMaterials)
        if (m.name == name) return &m;
    return nullptr;
}

}  // namespace dh
