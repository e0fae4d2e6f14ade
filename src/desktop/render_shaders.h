#pragma once
// The renderer's shader programs: their sources and the compile-and-link step.

#include <string>

namespace dh::render {

// How much the shapes' program reckons at each pixel: Plain the textures and the light; Shadowed
// adds the shadows and the torch's glints; Bumped the normal maps too (near the eye, where they
// show). Without `torch` it leaves out the torch's light, for shapes wholly outside its cone or
// reach; without `lampShadow` the lamp's shadow map, for shapes whose strongest light has none.
enum class ShapeShading { Plain, Shadowed, Bumped };
std::string ShapeVertexSource(ShapeShading shading, bool torch, bool lampShadow);
std::string ShapeFragmentSource(ShapeShading shading, bool torch, bool lampShadow);
extern const char* const kDepthVertex;  // the shadow maps: depth only
extern const char* const kDepthFragment;
extern const char* const kParticleVertex;
extern const char* const kParticleFragment;
extern const char* const kLineVertex;
extern const char* const kLineFragment;
extern const char* const kPostVertex;  // the last pass over the view: vignette and grain
extern const char* const kPostFragment;

// A linked program, or 0 with the driver's reason in `error`.
unsigned LinkProgram(const char* vertex, const char* fragment, std::string* error);

}  // namespace dh::render
