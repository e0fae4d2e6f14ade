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

// The quoted names are the keys scene files use under "fields" and in "CLASS.FIELD" overrides.
// Changing one makes the loader refuse the files that still use the old name.
DH_COMPONENT(Shape) {
    c.Field("kind", &Shape::kind);
    c.Field("size", &Shape::size);
    c.Field("offset", &Shape::offset);
    c.Field("color", &Shape::color);
    c.Field("emissive", &Shape::emissive);
    c.Field("material", &Shape::material);
    c.Field("model", &Shape::model);
}

// The scene loader calls this once all fields of the staged scene are set. A single entry in
// `problems` is enough to keep the whole scene from being built.
void Shape::OnValidate(std::vector<std::string>& problems) const {
    // An empty material name is allowed and means none was chosen; only a name that is given must
    // exist.
    if (!material.empty() && !FindMaterial(material))
        problems.push_back("material: unknown material \"" + material + "\"");
    // The model name is looked up only for the Model kind, so an unknown name on another kind goes
    // unreported until the kind changes.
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
}

DH_COMPONENT(Camera) {
    c.Field("fov", &Camera::fov);
    // The scene key is "near" although the member is `nearClip`; "far" and `farClip` differ in the
    // same way.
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

// Picks the usable camera with the greatest depth, or null when there is none, which callers must
// handle.
Camera* ActiveCamera(const Engine& engine) {
    Camera* best = nullptr;
    // Every frame asks (the listener, the renderer): the class list is read without a copy.
    for (Component* c : engine.ComponentsOf(ClassOf<Camera>())) {
        auto* cam = static_cast<Camera*>(c);
        if (c->destroyed() || !c->gameObject().activeInHierarchy() || !cam->enabled()) continue;
        // The comparison is strict, so the earlier camera in the list wins a tie: depths 0, 1, 1
        // give the second one.
        if (!best || cam->depth > best->depth) best = cam;
    }
    return best;
}

Atmosphere ActiveAtmosphere(const Engine& engine) {
    // Stands in when no enabled settings are found. `in` may point at this local, which is fine
    // because the values are read out before the function returns.
    const RenderSettings defaults;
    const RenderSettings* in = &defaults;
    for (Component* c : engine.FindComponents(ClassOf<RenderSettings>(), false))
        if (c->enabled()) {
            in = static_cast<const RenderSettings*>(c);
            // The first enabled component wins outright; settings from several are not blended.
            break;
        }
    return {in->fogColor, in->fogDensity, in->ambient};
}

CanvasFit CanvasFit::For(int windowWidth, int windowHeight) {
    CanvasFit f;
    // A window side of 0 counts as 1, which keeps the scale above zero for code that divides by
    // it.
    const float w = static_cast<float>(std::max(windowWidth, 1));
    const float h = static_cast<float>(std::max(windowHeight, 1));
    // The smaller ratio lets the whole canvas fit, and the offsets split the spare space evenly. A
    // window of twice kWidth by kHeight gives scale 1, offsetX of half kWidth and offsetY 0.
    f.scale = std::min(w / kWidth, h / kHeight);
    f.offsetX = (w - kWidth * f.scale) * 0.5f;
    f.offsetY = (h - kHeight * f.scale) * 0.5f;
    return f;
}

}  // namespace dh
