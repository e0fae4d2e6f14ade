// The drawing components' tables and the choices every renderer makes the same way: which camera
// renders, which settings hold, how the reference canvas fits a window.

#include "platform/render.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/materials.h"
#include "engine/meshgen.h"
#include "platform/engine.h"
#include "platform/touch.h"

namespace dh {

DH_COMPONENT(Shape) {
    c.Field("kind", &Shape::kind);
    c.Field("size", &Shape::size);
    c.Field("offset", &Shape::offset);
    c.Field("color", &Shape::color);
    c.Field("emissive", &Shape::emissive);
    c.Field("material", &Shape::material);
    c.Field("model", &Shape::model);
}

void Shape::OnValidate(std::vector<std::string>& problems) const {
    if (!material.empty() && !FindMaterial(material))
        problems.push_back("material: unknown material \"" + material + "\"");
    if (kind == ShapeKind::Model && !meshgen::Prop(model))
        problems.push_back("model: unknown prop model \"" + model + "\"");
}

DH_COMPONENT(Figure) {
    c.Field("kind", &Figure::kind);
    c.Field("height", &Figure::height);
    c.Field("color", &Figure::color);
}

DH_COMPONENT(Light) {
    c.Field("type", &Light::type);
    c.Field("color", &Light::color);
    c.Field("intensity", &Light::intensity);
    c.Field("range", &Light::range);
    c.Field("angle", &Light::angle);
    c.Field("flicker", &Light::flicker);
}

float FlickerFactor(float flicker, double seconds, unsigned phase) {
    const float amount = std::clamp(flicker, 0.0f, 1.0f);
    if (amount <= 0.0f || !std::isfinite(seconds)) return 1.0f;
    // A dip per twelfth of a second, eased from one to the next, and a burst of deep ones once
    // in a while: a buzzing bulb rather than a steady wobble.
    const auto hash = [phase](std::int64_t i) {
        auto x = static_cast<std::uint32_t>(static_cast<std::uint64_t>(i) * 0x9E3779B1ULL) ^ (phase * 0x85ebca6bU);
        x ^= x >> 16;
        x *= 0x7feb352dU;
        x ^= x >> 15;
        x *= 0x846ca68bU;
        x ^= x >> 16;
        return static_cast<float>(x >> 8) / 16777216.0f;
    };
    const double ticks = seconds * 12.0;
    const auto tick = static_cast<std::int64_t>(std::floor(ticks));
    const float t = static_cast<float>(ticks - static_cast<double>(tick));
    const float ease = t * t * (3.0f - 2.0f * t);
    const float dip = hash(tick) + (hash(tick + 1) - hash(tick)) * ease;
    const bool burst = hash(tick / 24 + 7919) > 0.7f;
    const float depth = burst ? dip : dip * dip * 0.35f;
    return 1.0f - amount * std::clamp(depth, 0.0f, 1.0f);
}

DH_COMPONENT(Camera) {
    c.Field("fov", &Camera::fov);
    c.Field("near", &Camera::nearClip);
    c.Field("far", &Camera::farClip);
    c.Field("depth", &Camera::depth);
}

DH_COMPONENT(RenderSettings) {
    c.Field("fogColor", &RenderSettings::fogColor);
    c.Field("fogDensity", &RenderSettings::fogDensity);
    c.Field("ambient", &RenderSettings::ambient);
}

DH_COMPONENT(TouchKey) {
    c.Field("key", &TouchKey::key);
    c.Field("rect", &TouchKey::rect);
    c.Field("label", &TouchKey::label);
}

void TouchKey::OnValidate(std::vector<std::string>& problems) const {
    if (virtualKey() == Key::None) problems.push_back("key: unknown virtual key \"" + key + "\"");
}

Camera* ActiveCamera(const Engine& engine) {
    Camera* best = nullptr;
    // Every frame asks (the listener, the renderer): the class list is read without a copy.
    for (Component* c : engine.ComponentsOf(ClassOf<Camera>())) {
        auto* cam = static_cast<Camera*>(c);
        if (c->destroyed() || !c->gameObject().activeInHierarchy() || !cam->enabled()) continue;
        if (!best || cam->depth > best->depth) best = cam;
    }
    return best;
}

Atmosphere ActiveAtmosphere(const Engine& engine) {
    const RenderSettings defaults;
    const RenderSettings* in = &defaults;
    for (Component* c : engine.FindComponents(ClassOf<RenderSettings>(), false))
        if (c->enabled()) {
            in = static_cast<const RenderSettings*>(c);
            break;
        }
    return {in->fogColor, in->fogDensity, in->ambient};
}

CanvasFit CanvasFit::For(int windowWidth, int windowHeight) {
    CanvasFit f;
    const float w = static_cast<float>(std::max(windowWidth, 1));
    const float h = static_cast<float>(std::max(windowHeight, 1));
    f.scale = std::min(w / kWidth, h / kHeight);
    f.offsetX = (w - kWidth * f.scale) * 0.5f;
    f.offsetY = (h - kHeight * f.scale) * 0.5f;
    return f;
}

}  // namespace dh
