#include "engine/meshgen.h"

#include <array>

#include "platform/render.h"

namespace dh::meshgen {

namespace {
constexpr std::array<std::string_view, 0> kProps{};
}  // namespace

std::span<const std::string_view> PropNames() { return kProps; }

const Model* Prop(std::string_view) { return nullptr; }

void PoseFigure(const Figure&, Model& out) { out.parts.clear(); }

}  // namespace dh::meshgen
