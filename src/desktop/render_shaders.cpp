/*
 * Puts together the GLSL text of the renderer's programs and turns a vertex and fragment pair into
 * a linked GL program. The shapes' sources are assembled per set of switches: a block of defines,
 * the stage's declarations, the shared light function, then the stage's main. The other programs
 * are fixed strings. For shapes, the vertex stage reckons fog, ambient, sun and the lesser lights
 * and hands them on; the fragment stage adds textures, the torch, the strongest light and shadows.
 * No state is kept here, but uniform names, attribute locations and array sizes must agree with
 * scene_renderer.cpp, and linking needs a current GL context.
 */
#include "desktop/render_shaders.h"

#include <glad/gl.h>

namespace dh::render {

namespace {

// HIGH: shadows and glints; BUMPS: the normal maps too; TORCH: the torch's light; LAMP_SHADOW: the
// strongest lamp's shadow map (at HIGH only).
std::string Version(ShapeShading shading, bool torch, bool lampShadow) {
    // GLSL accepts nothing but blanks and comments before `#version`, so this string has to open
    // the assembled source.
    std::string v = "#version 330 core\n";
    // Each switch is defined as 0 or 1, never left out: the pieces test them with `#if`, and GLSL,
    // unlike C, does not take an undefined name there as 0.
    v += shading == ShapeShading::Plain ? "#define HIGH 0\n" : "#define HIGH 1\n";
    v += shading == ShapeShading::Bumped ? "#define BUMPS 1\n" : "#define BUMPS 0\n";
    v += torch ? "#define TORCH 1\n" : "#define TORCH 0\n";
    // Plain forces this to 0 whatever the caller asks, so code under LAMP_SHADOW can count on HIGH
    // being on.
    v += lampShadow && shading != ShapeShading::Plain ? "#define LAMP_SHADOW 1\n" : "#define LAMP_SHADOW 0\n";
    return v;
}

// One light's share at a point: the vertex shader reckons the lesser lights at the corners with it,
// the fragment shader the torch and the strongest light at each pixel.
const char* const kShine = R"(// `invN` is 1/|n|. Written without branches: a software renderer runs both sides of one anyway.
// A point light has a direction of zero and a cone whose edge (-2) no angle reaches, so its cone
// factor is 1.
vec3 shine(vec4 pos, vec4 color, vec4 dir, vec3 n, float invN, vec3 world) {
    vec3 L = pos.xyz - world;
    float d2 = max(dot(L, L), 1e-8);
    float inv = inversesqrt(d2);
    float x2 = d2 * pos.w;
    float a = max(1.0 - x2, 0.0);
    float att = a * a / (1.0 + 8.0 * x2);
    float cone = clamp((-dot(L, dir.xyz) * inv - color.w) * dir.w, 0.0, 1.0);
    return color.rgb * (max(dot(n, L), 0.0) * (inv * invN * att * cone));
}
)";

// Locations 0 to 8 match the attribute pointers set in MakeBuffers; `a_lights` is an integer input
// and needs the `I` form of that call. The light arrays' size of 32 is kMaxLights in
// scene_renderer.cpp, so change both together. Outputs under an `#if` need the same condition on
// the matching input in kShapeFragmentHead. A uniform that a variant leaves out has location -1,
// which GL ignores when it is set, so the renderer can set the same list for each variant.
const char* const kShapeVertexHead = R"(
// Every shape's vertices, already placed in the world on the processor (see BatchVertex).
layout(location = 0) in vec3 a_world;
layout(location = 1) in vec3 a_normal;  // not normalised
layout(location = 2) in vec3 a_tangent;
layout(location = 3) in vec2 a_uv;
layout(location = 4) in vec4 a_color;   // linear
layout(location = 5) in float a_glow;
layout(location = 6) in float a_layer;
layout(location = 7) in uvec4 a_lights;  // light index + 1, 0 for none
layout(location = 8) in vec4 a_edges;    // metres to the face's edges where corners darken
uniform mat4 u_viewProj;
uniform vec3 u_camPos;
uniform vec3 u_ambient;  // linear
uniform vec3 u_sunDir;
uniform vec3 u_sunColor;
uniform vec3 u_fogColor;  // linear
uniform float u_fogDensity;
uniform vec4 u_lightPos[32];
uniform vec4 u_lightColor[32];
uniform vec4 u_lightDir[32];
#if HIGH
uniform mat4 u_torchShadow;     // world to the torch's shadow map
out vec4 v_torchCoord;
#endif
#if HIGH && LAMP_SHADOW
uniform mat4 u_lampShadow[2];   // world to each shadowed lamp's map (its half of the lamp shadow map)
uniform ivec2 u_shadowedLamps;  // the light index of each, -1 for none
out vec4 v_lampCoord;
flat out float v_lampHalf;
#endif
#if BUMPS
out vec3 v_tangent;
#endif
out vec3 v_world;
out vec3 v_normal;
out vec3 v_uvLayer;
out vec4 v_edges;
// The surface's colour with everything but the per-pixel lights: the fog's share (added), the
// tint the texture is multiplied by (the colour times the fog's let-through), the light reckoned
// at the corners (ambient, sun, the lesser lights, glow) and how much the per-pixel lights count
// (a: the colour's alpha).
out vec3 v_fog;
out vec3 v_tint;
out vec3 v_flat;
out vec2 v_gainAlpha;
// The object's strongest light, handed over whole: the pixel reads no light table.
flat out vec4 v_lightPos;
flat out vec4 v_lightColor;
flat out vec4 v_lightDir;
)";

// Taking 1 from the light bytes turns "none" into -1: {3, 1, 0, 0} becomes {2, 0, -1, -1}, so
// light 2 goes to the pixel stage, light 0 is added at the corners and the loop stops at k = 2. It
// may stop there because ChooseLights puts the empty places last. The flat outputs are right only
// because all vertices of a shape carry the same lights. Fog example: density 0.1 at 10 m gives
// exp(-1) = 0.37 of the surface's own colour; with glow 1 it is 0.37 * 0.3 + 0.7 = 0.81.
const char* const kShapeVertexMain = R"(void main() {
    v_world = a_world;
    v_normal = a_normal;
    v_uvLayer = vec3(a_uv, a_layer);
    v_edges = a_edges;
    ivec4 lights = ivec4(a_lights) - 1;
    vec3 n = normalize(v_normal);
    float invN = 1.0;
    vec3 flatLight = u_ambient + u_sunColor * max(dot(n, -u_sunDir), 0.0);
    for (int k = 1; k < 4; ++k) {
        int i = lights[k];
        if (i < 0) break;
        flatLight += shine(u_lightPos[i], u_lightColor[i], u_lightDir[i], n, invN, v_world);
    }
    int strongest = lights.x;
    if (strongest >= 0) {
        v_lightPos = u_lightPos[strongest];
        v_lightColor = u_lightColor[strongest];
        v_lightDir = u_lightDir[strongest];
    } else {
        v_lightPos = vec4(0.0);
        v_lightColor = vec4(0.0);
        v_lightDir = vec4(0.0);
    }
#if BUMPS
    v_tangent = a_tangent;
#endif
#if HIGH
    v_torchCoord = u_torchShadow * vec4(a_world, 1.0);
#endif
#if HIGH && LAMP_SHADOW
    // A light without a shadow map reads as lit: a point at the middle, in front of everything.
    v_lampCoord = vec4(0.5, 0.5, -1.0, 1.0);
    v_lampHalf = -1.0;
    if (strongest >= 0 && strongest == u_shadowedLamps.x) v_lampHalf = 0.0;
    if (strongest >= 0 && strongest == u_shadowedLamps.x) v_lampCoord = u_lampShadow[0] * vec4(a_world, 1.0);
    if (strongest >= 0 && strongest == u_shadowedLamps.y) {
        v_lampCoord = u_lampShadow[1] * vec4(a_world, 1.0);
        v_lampHalf = 0.5;
    }
#endif
    float glow = clamp(a_glow, 0.0, 1.0);
    float fd = u_fogDensity * length(v_world - u_camPos);
    float fog = mix(exp(-fd * fd), 1.0, glow * 0.7);  // share of the surface the fog lets through
    v_fog = u_fogColor * (1.0 - fog);
    v_tint = a_color.rgb * fog;
    v_flat = mix(flatLight, vec3(1.0), glow);
    v_gainAlpha = vec2(1.0 - glow, a_color.a);
    gl_Position = u_viewProj * vec4(v_world, 1.0);
}
)";

// LinkPrograms gives these samplers texture units 0 to 3. Samplers of different types may not
// share a unit when drawing, so each needs its own. The shadow samplers also need textures with
// depth comparison turned on, as MakeShadowMap does. `u_torch` is filled from one array of twelve
// floats in the order position, colour, direction.
const char* const kShapeFragmentHead = R"(
in vec3 v_world;
in vec3 v_normal;
in vec3 v_uvLayer;
in vec4 v_edges;
in vec3 v_fog;
in vec3 v_tint;
in vec3 v_flat;
in vec2 v_gainAlpha;
flat in vec4 v_lightPos;
flat in vec4 v_lightColor;
flat in vec4 v_lightDir;
// A light is three vectors: xyz position and 1/range^2; rgb colour times intensity and the cosine
// of the cone's edge (-2 for a point light); xyz direction and 1/(cosine of the full-strength
// cone - cosine of the edge) (zero and 1 for a point light). The torch the camera carries lights
// every pixel, and so does the strongest of the object's own lights.
uniform vec4 u_torch[3];
uniform vec3 u_camPos;
// The materials' textures, one layer each (layer 0 plain): albedo relative to the shape's colour
// (0.5 is 1) and roughness; tangent-space normal and cavity.
uniform sampler2DArray u_albedo;
#if BUMPS
uniform sampler2DArray u_normalMap;
#endif
#if HIGH
uniform sampler2DShadow u_torchShadowMap;
in vec4 v_torchCoord;
#endif
#if HIGH && LAMP_SHADOW
uniform sampler2DShadow u_lampShadowMap;
in vec4 v_lampCoord;
flat in float v_lampHalf;
#endif
#if BUMPS
uniform float u_bumpsEnd;  // metres from the eye where the bumps have faded out
in vec3 v_tangent;
#endif
out vec4 o_color;
)";

const char* const kShapeFragmentMain = R"(
// Highlights squashed into the screen's range while the dark stays as it is (white at 4).
vec3 toneMap(vec3 c) { return c * (1.0 + c * (1.0 / 16.0)) / (1.0 + c); }

void main() {
    vec4 albedo = texture(u_albedo, v_uvLayer);
    vec3 n = gl_FrontFacing ? v_normal : -v_normal;
#if BUMPS
    // The normal and tangent come in of unit length and square to each other (near enough once
    // interpolated: `shine` divides by the length anyway). The bumps and grooves fade out over the
    // last third of the way to u_bumpsEnd, so the shapes beyond, drawn without them, match.
    vec4 bump = texture(u_normalMap, v_uvLayer);
    vec3 eyeWay = u_camPos - v_world;
    float keep = clamp(3.0 - 3.0 * sqrt(dot(eyeWay, eyeWay)) / u_bumpsEnd, 0.0, 1.0);
    vec3 t = mix(vec3(0.0, 0.0, 1.0), bump.xyz * 2.0 - 1.0, keep);
    n = v_tangent * t.x + cross(n, v_tangent) * t.y + n * t.z;
    float cavity = mix(1.0, bump.a, keep);
#else
    float cavity = 1.0;
#endif
    float invN = inversesqrt(max(dot(n, n), 1e-12));
#if TORCH
    vec3 torch = shine(u_torch[0], u_torch[1], u_torch[2], n, invN, v_world);
#else
    vec3 torch = vec3(0.0);  // wholly outside the torch's cone or reach
#endif
    vec3 lamp = shine(v_lightPos, v_lightColor, v_lightDir, n, invN, v_world);
    // Corners: less light reaches where two walls, or a wall and the floor, meet: over the last
    // 0.7 m towards each edge that a solid closes.
    vec2 e2 = min(v_edges.xy, v_edges.zw);
    float corner = smoothstep(0.0, 0.7, min(e2.x, e2.y));
    vec3 base = albedo.rgb * (2.0 * cavity * (0.4 + 0.6 * corner));
#if HIGH
    // Shadows: the torch's map, and the lamp's when the object's strongest lamp has one (outside
    // its view, and behind it, is lit).
#if TORCH
    torch *= textureProj(u_torchShadowMap, v_torchCoord);
#endif
    // Only a shape whose strongest lamp has a map reads it: the others are drawn by a program
    // without it, and a triangle of this one whose lamp has none reads as lit.
#if LAMP_SHADOW
    if (v_lampHalf >= 0.0) {
        vec3 lc = v_lampCoord.xyz / max(v_lampCoord.w, 1e-6);
        float inside = step(0.0, v_lampCoord.w) * step(abs(lc.x - 0.5), 0.5) * step(abs(lc.y - 0.5), 0.5);
        lamp *= mix(1.0, texture(u_lampShadowMap, vec3(lc.x * 0.5 + v_lampHalf, lc.yz)), inside);
    }
#endif
    // A glint of the torch on smooth surfaces: wet tiles, metal, glass, eyes. The torch is carried
    // at the eye, so the half-way vector is the way to the eye; the power (8 to 32) by multiplying.
#if TORCH
    float facing = max(dot(n, normalize(u_camPos - v_world)) * invN, 0.0);
    float f2 = facing * facing, f4 = f2 * f2, f8 = f4 * f4;
    float gloss = 1.0 - albedo.a;
    float glint = f8 * mix(1.0, f8 * f8 * f8, gloss) * gloss * gloss * 1.5;
    vec3 col = v_fog + v_tint * (base * (v_flat + v_gainAlpha.x * (torch + lamp)) + v_gainAlpha.x * glint * torch);
#else
    vec3 col = v_fog + v_tint * base * (v_flat + v_gainAlpha.x * lamp);
#endif
#else
    vec3 col = v_fog + v_tint * base * (v_flat + v_gainAlpha.x * (torch + lamp));
#endif
    // Lit in linear light, tone mapped, back to sRGB with the gamma of 2 the colours came in with.
    o_color = vec4(sqrt(toneMap(max(col, vec3(0.0)))), v_gainAlpha.y);
}
)";

}  // namespace

// Call this and ShapeFragmentSource with the same three arguments for one program: the values
// passed between the stages depend on them, and a fragment input that the vertex stage does not
// write fails to link.
std::string ShapeVertexSource(ShapeShading shading, bool torch, bool lampShadow) {
    // `kShine` has to come before the main piece, since GLSL needs a function declared before its
    // use. Version returns a std::string, which is what makes the chain of `+` on plain C strings
    // work.
    return Version(shading, torch, lampShadow) + kShapeVertexHead + kShine + kShapeVertexMain;
}

// Uses the same `kShine` text as the vertex stage, so a light falls off alike whether it is
// reckoned at the corners or at the pixel. TORCH changes code in this stage only.
std::string ShapeFragmentSource(ShapeShading shading, bool torch, bool lampShadow) {
    return Version(shading, torch, lampShadow) + kShapeFragmentHead + kShine + kShapeFragmentMain;
}

// A const pointer at namespace scope is private to its source file by default; the `extern`
// declarations in the header give these strings outside linkage, so the include above is needed
// for linking. This shader reads only location 0, the one attribute the shadow vertex array
// enables, and `u_viewProj` is here the light's view.
const char* const kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 a_world;
uniform mat4 u_viewProj;
void main() { gl_Position = u_viewProj * vec4(a_world, 1.0); }
)";

// An empty main is enough: depth is written without it, and the shadow framebuffers have no colour
// buffer to fill.
const char* const kDepthFragment = R"(#version 330 core
void main() {}
)";

// Particles: camera-facing squares with a soft round spot, their colour fogged on the CPU.
const char* const kParticleVertex = R"(#version 330 core
layout(location = 0) in vec4 i_posSize;  // xyz, metres across
layout(location = 1) in vec4 i_color;
uniform mat4 u_viewProj;
uniform vec3 u_right;
uniform vec3 u_up;
out vec2 v_uv;
out vec4 v_color;
void main() {
    vec2 c = vec2((gl_VertexID & 1) != 0 ? 1.0 : -1.0, (gl_VertexID & 2) != 0 ? 1.0 : -1.0);
    v_uv = c;
    v_color = i_color;
    vec3 p = i_posSize.xyz + (u_right * c.x + u_up * c.y) * (0.5 * i_posSize.w);
    gl_Position = u_viewProj * vec4(p, 1.0);
}
)";

// Alpha falls as (1 - r²)²: full at the centre, 0.56 half way out and 0 from r = 1. The clamp
// matters in the square's corners, where r² is 2 and squaring -1 would make them opaque. Colour is
// not multiplied by alpha here, because both of ParticlePass's blend modes do that.
const char* const kParticleFragment = R"(#version 330 core
in vec2 v_uv;
in vec4 v_color;
out vec4 o_color;
void main() {
    float a = clamp(1.0 - dot(v_uv, v_uv), 0.0, 1.0);
    o_color = vec4(v_color.rgb, v_color.a * a * a);
}
)";

// The two inputs match the seven floats a vertex that LinePass writes, position then colour.
const char* const kLineVertex = R"(#version 330 core
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec4 a_color;
uniform mat4 u_viewProj;
out vec4 v_color;
void main() { v_color = a_color; gl_Position = u_viewProj * vec4(a_pos, 1.0); }
)";

// Colour goes out as given, with no fog, tone mapping or gamma step; its alpha is used by the
// blending in LinePass.
const char* const kLineFragment = R"(#version 330 core
in vec4 v_color;
out vec4 o_color;
void main() { o_color = v_color; }
)";

// A triangle over the whole view.
const char* const kPostVertex = R"(#version 330 core
out vec2 v_uv;
void main() {
    vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
    v_uv = p * 0.5 + 0.5;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

// The vignette and a film grain that changes every frame, blended over the view as it stands
// (a colour added, and the view multiplied by alpha): no copy of the view is read back.
const char* const kPostFragment = R"(#version 330 core
in vec2 v_uv;
uniform float u_frame;  // changes the grain
out vec4 o_color;
void main() {
    vec2 c = v_uv - 0.5;
    float vignette = 1.0 - 0.9 * dot(c, c) * dot(c, c) * 4.0;
    // The grain from an integer hash of the pixel and the frame: a few multiplies, where a sine
    // costs a software renderer a long polynomial per pixel.
    uvec2 q = uvec2(gl_FragCoord.xy) + uint(u_frame) * uvec2(37u, 17u);
    uint h = (q.x * 73856093u) ^ (q.y * 19349663u);
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    float grain = float(h & 0xffffu) * (1.0 / 65535.0) - 0.5;
    o_color = vec4(vec3(max(grain, 0.0) * 0.02), vignette * (1.0 + 0.12 * grain));
}
)";

namespace {

// Returns a shader the caller must delete, or 0 after deleting the failed one itself.
GLuint Compile(GLenum type, const char* source, std::string* error) {
    GLuint s = glCreateShader(type);
    // A null length array tells GL the source ends at its zero byte. GL copies the text, so it
    // need not outlive this call.
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    // Starts at 0 so that a query which writes nothing counts as a failure.
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // A longer log is cut to fit, and still ends in a zero byte.
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        // `error` may be null; the caller then learns of the failure from the 0 alone.
        if (error) *error = std::string("shader: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

// The caller owns the returned program. Compiling stops at the first stage that fails, so `error`
// holds one stage's log, and its prefix tells a compile failure ("shader: ") from a link failure
// ("program: "). On success `error` is left untouched.
unsigned LinkProgram(const char* vs, const char* fs, std::string* error) {
    GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
    if (!v) return 0;
    GLuint f = Compile(GL_FRAGMENT_SHADER, fs, error);
    if (!f) {
        // The vertex shader has already compiled and belongs to no program yet, so it would leak
        // without this.
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Deleting an attached shader only marks it; GL frees it once the program goes. So the program
    // is now the one handle left to look after, whether or not the link worked.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        if (error) *error = std::string("program: ") + log;
        // Also lets go of the two shaders marked for deletion above. The log has to be read before
        // this, as it goes with the program.
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

}  // namespace dh::render
