// The 3D pass: batched primitives, per-object light lists, exponential fog, particles, debug
// lines.
//
// Each frame the active shapes are culled against the view, the fog and the big boxes in front
// of them (occlusion.h); the rest get a mesh (round kinds and planes in levels of detail by their
// size on screen and distance), their material and the four lights that matter most to them,
// and are placed in the world into one vertex list: the opaque ones drawn in one call near to far,
// the see-through ones in another, far to near, then the particles. Lighting is in linear space,
// with the scene's colours read as sRGB of gamma 2 (squares and square roots: close to the real
// curve, and cheap on a software renderer).
//
// On a software renderer the frame's time goes in two halves of about the same size: the
// vertices and triangles (one thread) and the pixels (all threads). So what is hidden is not
// sent at all, a small sphere far away is drawn with few triangles, and a pixel does only what
// must be done per pixel (two lights and the gamma); the rest is reckoned at the corners.

#include "desktop/scene_renderer.h"

#include <glad/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <vector>

#include "desktop/occlusion.h"
#include "platform/engine.h"
#include "platform/particles.h"
#include "platform/render.h"

namespace dh {

namespace {

constexpr int kMaxLights = 32;  // point and spot lights in one frame
// Besides the torch and the sun: the strongest is reckoned at every pixel, the others (weaker or
// farther) at the corners, where a software renderer spends far less.
constexpr int kLightsPerObject = 4;
constexpr float kPi = 3.14159265358979f;
constexpr std::size_t kMaxParticlesDrawn = 32768;

// The meshes, one after another in one buffer. Round kinds come in three levels of detail, picked
// by the shape's size on screen (its bounding sphere's radius in pixels).
enum MeshId : std::size_t {
    kBoxMesh,
    kSphereNear,
    kSphereMid,
    kSphereFar,
    kCapsuleNear,
    kCapsuleMid,
    kCapsuleFar,
    kCylinderNear,
    kCylinderFar,
    kPlane16,  // cells a side
    kPlane8,
    kPlane4,
    kPlane2,
    kMeshCount
};
constexpr float kNearPixels = 40.0f;  // above this radius on screen, the finest mesh
constexpr float kMidPixels = 12.0f;   // above this, the middle one; below, the coarsest
// Boxes bigger than this on screen (bounding sphere's radius, pixels) hide what is behind them.
constexpr float kOccluderPixels = 16.0f;
constexpr float kPlanesLast = 1e9f;  // added to a plane's place in the near-to-far order

// A plane's grid: cells no larger than a third of the way to the eye (fog and light change
// slowly far off), nor than a metre.
MeshId PlaneFor(Vec3 size, float metresAway) {
    const float cell = std::max(1.0f, 0.35f * metresAway);
    const float cells = std::max(std::abs(size.x), std::abs(size.z)) / cell;
    return cells > 8.0f ? kPlane16 : cells > 4.0f ? kPlane8 : cells > 2.0f ? kPlane4 : kPlane2;
}

MeshId MeshFor(ShapeKind kind, float pixels) {
    const int level = pixels > kNearPixels ? 0 : pixels > kMidPixels ? 1 : 2;
    switch (kind) {
        case ShapeKind::Box:
            return kBoxMesh;
        case ShapeKind::Sphere:
            return static_cast<MeshId>(kSphereNear + level);
        case ShapeKind::Capsule:
            return static_cast<MeshId>(kCapsuleNear + level);
        case ShapeKind::Cylinder:
            return level < 2 ? kCylinderNear : kCylinderFar;
        case ShapeKind::Plane:
            return kPlane16;
        case ShapeKind::Model:  // drawn as its bounding box until the model pass draws it
            return kBoxMesh;
    }
    return kBoxMesh;
}

// One light's share at a point: the vertex shader reckons the lesser lights at the corners with it,
// the fragment shader the torch and the strongest light at each pixel.
const char* const kShine =
    R"(// `invN` is 1/|n|. Written without branches: a software renderer runs both sides of one anyway.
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

const char* const kShapeVertexHead = R"(#version 330 core
// Every shape's vertices, already placed in the world on the processor (see Batch).
layout(location = 0) in vec3 a_world;
layout(location = 1) in vec3 a_normal;  // not normalised
layout(location = 2) in vec4 a_color;   // linear
layout(location = 3) in float a_glow;
layout(location = 4) in uvec4 a_lights;  // light index + 1, 0 for none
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
out vec3 v_world;
out vec3 v_normal;
// The surface's colour with everything but the per-pixel lights (ambient, sun, the object's
// lesser lights reckoned at the corners, its glow, the fog), and what the per-pixel lights'
// colour is multiplied by before it adds to that (alpha in a). The pixel only adds.
out vec3 v_base;
out vec4 v_gain;
// The object's strongest light, handed over whole: the pixel reads no light table.
flat out vec4 v_lightPos;
flat out vec4 v_lightColor;
flat out vec4 v_lightDir;
)";
const char* const kShapeVertexMain = R"(void main() {
    v_world = a_world;
    v_normal = a_normal;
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
    float glow = clamp(a_glow, 0.0, 1.0);
    float fd = u_fogDensity * length(v_world - u_camPos);
    float fog = mix(exp(-fd * fd), 1.0, glow * 0.7);  // share of the surface the fog lets through
    vec3 base = a_color.rgb;
    v_base = mix(u_fogColor, mix(base * flatLight, base, glow), fog);
    v_gain = vec4(base * ((1.0 - glow) * fog), a_color.a);
    gl_Position = u_viewProj * vec4(v_world, 1.0);
}
)";

const char* const kShapeFragmentHead = R"(#version 330 core
in vec3 v_world;
in vec3 v_normal;
in vec3 v_base;
in vec4 v_gain;
flat in vec4 v_lightPos;
flat in vec4 v_lightColor;
flat in vec4 v_lightDir;
// A light is three vectors: xyz position and 1/range^2; rgb colour times intensity and the cosine
// of the cone's edge (-2 for a point light); xyz direction and 1/(cosine of the full-strength
// cone - cosine of the edge) (zero and 1 for a point light). The torch the camera carries lights every pixel, and so does the
// strongest of the object's own lights.
uniform vec4 u_torch[3];
out vec4 o_color;
)";
const char* const kShapeFragmentMain = R"(void main() {
    vec3 n = gl_FrontFacing ? v_normal : -v_normal;
    float invN = inversesqrt(max(dot(n, n), 1e-12));
    vec3 light = shine(u_torch[0], u_torch[1], u_torch[2], n, invN, v_world) +
                 shine(v_lightPos, v_lightColor, v_lightDir, n, invN, v_world);
    vec3 col = v_base + v_gain.rgb * light;
    o_color = vec4(sqrt(max(col, vec3(0.0))), v_gain.a);  // back to sRGB with the same gamma of 2
}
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

const char* const kParticleFragment = R"(#version 330 core
in vec2 v_uv;
in vec4 v_color;
out vec4 o_color;
void main() {
    float a = clamp(1.0 - dot(v_uv, v_uv), 0.0, 1.0);
    o_color = vec4(v_color.rgb, v_color.a * a * a);
}
)";

const char* const kLineVertex = R"(#version 330 core
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec4 a_color;
uniform mat4 u_viewProj;
out vec4 v_color;
void main() { v_color = a_color; gl_Position = u_viewProj * vec4(a_pos, 1.0); }
)";

const char* const kLineFragment = R"(#version 330 core
in vec4 v_color;
out vec4 o_color;
void main() { o_color = v_color; }
)";

struct Vertex {
    float p[3];
    float n[3];
    float side;  // capsules: +1 upper cap, -1 lower cap (moved apart by the instance's shift)
};

struct Mesh {
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    void Add(Vec3 p, Vec3 n, float side = 0.0f) {
        vertices.push_back({{p.x, p.y, p.z}, {n.x, n.y, n.z}, side});
    }
    void Tri(uint32_t a, uint32_t b, uint32_t c) { indices.insert(indices.end(), {a, b, c}); }
    // Every triangle wound counter-clockwise about its outward normal, whatever the builder did.
    void FixWinding() {
        for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
            const auto P = [&](std::size_t k) {
                const Vertex& v = vertices[indices[t + k]];
                return Vec3{v.p[0], v.p[1] + v.side * 0.25f, v.p[2]};
            };
            const auto N = [&](std::size_t k) {
                const Vertex& v = vertices[indices[t + k]];
                return Vec3{v.n[0], v.n[1], v.n[2]};
            };
            const Vec3 face = glm::cross(P(1) - P(0), P(2) - P(0));
            if (glm::dot(face, N(0) + N(1) + N(2)) < 0.0f) std::swap(indices[t + 1], indices[t + 2]);
        }
    }
};

Mesh BoxMesh() {
    Mesh m;
    const Vec3 X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1};
    const std::array<std::array<Vec3, 3>, 6> faces{
        {{X, Y, Z}, {-X, Z, Y}, {Y, Z, X}, {-Y, X, Z}, {Z, X, Y}, {-Z, Y, X}}};
    for (const auto& f : faces) {
        const auto base = static_cast<uint32_t>(m.vertices.size());
        const Vec3 c = f[0] * 0.5f, u = f[1] * 0.5f, v = f[2] * 0.5f;
        m.Add(c - u - v, f[0]);
        m.Add(c + u - v, f[0]);
        m.Add(c + u + v, f[0]);
        m.Add(c - u + v, f[0]);
        m.Tri(base, base + 1, base + 2);
        m.Tri(base, base + 2, base + 3);
    }
    return m;
}

// Rings from the top pole down; `split` makes the capsule's two caps (the equator ring twice).
Mesh RoundMesh(int segments, int rings, bool split) {
    Mesh m;
    std::vector<std::pair<float, float>> ringList;  // polar angle, side
    for (int r = 0; r <= rings; ++r) {
        const float theta = kPi * static_cast<float>(r) / static_cast<float>(rings);
        if (!split) {
            ringList.push_back({theta, 0.0f});
        } else if (2 * r < rings) {
            ringList.push_back({theta, 1.0f});
        } else if (2 * r == rings) {
            ringList.push_back({theta, 1.0f});
            ringList.push_back({theta, -1.0f});
        } else {
            ringList.push_back({theta, -1.0f});
        }
    }
    for (const auto& [theta, side] : ringList)
        for (int s = 0; s <= segments; ++s) {
            const float phi = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
            const Vec3 n{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
            m.Add(n * 0.5f, n, side);
        }
    const auto stride = static_cast<uint32_t>(segments + 1);
    for (uint32_t r = 0; r + 1 < ringList.size(); ++r)
        for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
            const uint32_t a = r * stride + s, b = a + 1, c = a + stride, d = c + 1;
            m.Tri(a, c, b);
            m.Tri(b, c, d);
        }
    return m;
}

Mesh CylinderMesh(int segments) {
    Mesh m;
    for (int s = 0; s <= segments; ++s) {
        const float phi = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
        const Vec3 n{std::cos(phi), 0.0f, std::sin(phi)};
        m.Add(n * 0.5f + Vec3{0, 0.5f, 0}, n);
        m.Add(n * 0.5f - Vec3{0, 0.5f, 0}, n);
    }
    for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
        const uint32_t a = 2 * s;
        m.Tri(a, a + 1, a + 2);
        m.Tri(a + 1, a + 3, a + 2);
    }
    for (float y : {0.5f, -0.5f}) {
        const Vec3 n{0, y * 2.0f, 0};
        const auto centre = static_cast<uint32_t>(m.vertices.size());
        m.Add({0, y, 0}, n);
        for (int s = 0; s <= segments; ++s) {
            const float phi = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
            m.Add({0.5f * std::cos(phi), y, 0.5f * std::sin(phi)}, n);
        }
        for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s)
            m.Tri(centre, centre + 1 + s, centre + 2 + s);
    }
    return m;
}

// A grid rather than two triangles: fog and the lesser lights are reckoned at the corners, and a
// floor can be large.
Mesh PlaneMesh(int cells) {
    Mesh m;
    const auto kCells = static_cast<uint32_t>(cells);
    const auto span = static_cast<float>(cells);
    const Vec3 n{0, 1, 0};
    for (uint32_t z = 0; z <= kCells; ++z)
        for (uint32_t x = 0; x <= kCells; ++x)
            m.Add({static_cast<float>(x) / span - 0.5f, 0, static_cast<float>(z) / span - 0.5f}, n);
    for (uint32_t z = 0; z < kCells; ++z)
        for (uint32_t x = 0; x < kCells; ++x) {
            const uint32_t a = z * (kCells + 1) + x, b = a + 1, c = a + kCells + 1, d = c + 1;
            m.Tri(a, b, d);
            m.Tri(a, d, c);
        }
    return m;
}

GLuint Compile(GLenum type, const char* source, std::string* error) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        if (error) *error = std::string("shader: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint Link(const char* vs, const char* fs, std::string* error) {
    GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
    if (!v) return 0;
    GLuint f = Compile(GL_FRAGMENT_SHADER, fs, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        if (error) *error = std::string("program: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// A shape as it is drawn this frame: which mesh, where, and its material and lights.
struct Instance {
    MeshId mesh;
    Vec3 centre;
    Quat rotation;
    Vec3 scale;
    float shift;  // capsules: how far each cap moves from the centre
    Vec4 color;   // linear
    float glow;
    std::array<uint8_t, 4> lights;  // light index + 1, 0 for none; the strongest first
};

// One vertex of the frame's batch. The shapes are placed in the world here and go to the GPU as
// one vertex list, so the opaque ones of every kind are drawn near to far in one call (on the
// software renderer this measured as fast as an instanced call per mesh, and the order across
// kinds spares pixels).
struct BatchVertex {
    float world[3];
    float normal[3];
    float color[4];
    float glow;
    uint8_t lights[4];
};
static_assert(sizeof(BatchVertex) == 48);

struct ParticleInstance {
    float posSize[4];
    float color[4];
};

struct ShapeItem {
    const Shape* shape;
    Vec3 centre;  // world, with the offset
    Quat rotation;
    float radius;  // of the bounding sphere
};

struct LightItem {
    const Light* light;
    Vec3 position;
    Vec3 direction;
};

struct Plane4 {
    Vec3 n;
    float d;
};

// The six planes of the view volume, pointing inwards, from the view-projection matrix.
std::array<Plane4, 6> FrustumPlanes(const glm::mat4& m) {
    std::array<Plane4, 6> out{};
    const auto row = [&](int r) { return Vec4{m[0][r], m[1][r], m[2][r], m[3][r]}; };
    const Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    const std::array<Vec4, 6> p{r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (std::size_t i = 0; i < 6; ++i) {
        const float len = glm::length(Vec3(p[i]));
        out[i] = {Vec3(p[i]) / len, p[i].w / len};
    }
    return out;
}

bool SphereVisible(const std::array<Plane4, 6>& planes, Vec3 c, float r) {
    for (const Plane4& p : planes)
        if (glm::dot(p.n, c) + p.d < -r) return false;
    return true;
}

}  // namespace

struct SceneRenderer::Impl {
    GLuint shapeProgram = 0, lineProgram = 0, particleProgram = 0;
    GLuint batchVao = 0, batchVbo = 0, batchIbo = 0;
    GLuint lineVao = 0, lineVbo = 0;
    GLuint particleVao = 0, particleVbo = 0;
    std::array<Mesh, kMeshCount> meshes;
    std::size_t vertexCapacity = 0, indexCapacity = 0, particleCapacity = 0;
    struct Locations {
        GLint viewProj, camPos, ambient, fogColor, fogDensity, sunDir, sunColor, torch, lightPos, lightColor,
            lightDir;
    } loc{};
    GLint lineViewProj = -1;
    GLint particleViewProj = -1, particleRight = -1, particleUp = -1;

    OcclusionBuffer occlusion;

    // Per-frame scratch, kept to spare allocations.
    std::vector<ShapeItem> shapes;
    struct Candidate {
        const ShapeItem* item;
        float distance;
        float pixels;  // bounding sphere's radius on screen
    };
    std::vector<Candidate> candidates;
    std::vector<LightItem> lights;
    std::vector<const ParticleEffect*> effects;
    std::vector<const LightItem*> local;
    std::vector<std::pair<float, Instance>> opaque, seeThrough;
    std::vector<BatchVertex> batch;
    std::vector<uint32_t> batchIndices;
    std::vector<std::pair<float, ParticleInstance>> blended;
    std::vector<ParticleInstance> particleData;  // blended far to near, then the additive ones
    std::vector<float> lineData;

    ~Impl() {
        glDeleteProgram(shapeProgram);
        glDeleteProgram(lineProgram);
        glDeleteProgram(particleProgram);
        const GLuint buffers[] = {batchVbo, batchIbo, lineVbo, particleVbo};
        glDeleteBuffers(4, buffers);
        const GLuint vaos[] = {batchVao, lineVao, particleVao};
        glDeleteVertexArrays(3, vaos);
    }

    void Gather(const GameObject& o, Vec3 parentPos, Quat parentRot, bool root) {
        if (!o.activeInHierarchy()) return;
        const Vec3 pos =
            root ? o.transform().localPosition() : parentPos + parentRot * o.transform().localPosition();
        const Quat rot =
            root ? o.transform().localRotation() : glm::normalize(parentRot * o.transform().localRotation());
        for (const auto& c : o.components()) {
            if (!c->enabled() || c->destroyed()) continue;
            const ClassInfo* info = &c->classInfo();
            if (info == &ClassOf<Shape>()) {
                const auto* s = static_cast<const Shape*>(c.get());
                shapes.push_back({s, pos + rot * s->offset, rot, 0.5f * glm::length(s->size)});
            } else if (info == &ClassOf<Light>()) {
                lights.push_back({static_cast<const Light*>(c.get()), pos, rot * kForward});
            } else if (info == &ClassOf<ParticleEffect>()) {
                const auto* e = static_cast<const ParticleEffect*>(c.get());
                if (!e->particles().empty()) effects.push_back(e);
            }
        }
        for (const auto& child : o.children()) Gather(*child, pos, rot, false);
    }

    // Appends the shape's mesh, placed in the world, to the batch.
    void Batch(const Instance& in) {
        const Mesh& mesh = meshes[in.mesh];
        const auto base = static_cast<uint32_t>(batch.size());
        const glm::mat3 turn = glm::mat3_cast(in.rotation);
        const Vec3 inverseScale = 1.0f / in.scale;
        BatchVertex out{};
        for (int c = 0; c < 4; ++c) out.color[c] = in.color[c];
        out.glow = in.glow;
        for (int k = 0; k < 4; ++k) out.lights[k] = in.lights[static_cast<std::size_t>(k)];
        for (const Vertex& v : mesh.vertices) {
            const Vec3 local{v.p[0] * in.scale.x, v.p[1] * in.scale.y + v.side * in.shift,
                             v.p[2] * in.scale.z};
            const Vec3 world = in.centre + turn * local;
            const Vec3 normal = turn * (Vec3{v.n[0], v.n[1], v.n[2]} * inverseScale);
            out.world[0] = world.x, out.world[1] = world.y, out.world[2] = world.z;
            out.normal[0] = normal.x, out.normal[1] = normal.y, out.normal[2] = normal.z;
            batch.push_back(out);
        }
        for (const uint32_t i : mesh.indices) batchIndices.push_back(base + i);
    }

    void BindParticles(std::size_t offsetInstances) {
        const auto stride = static_cast<GLsizei>(sizeof(ParticleInstance));
        for (GLuint a = 0; a < 2; ++a) {
            const auto offset =
                static_cast<uintptr_t>(offsetInstances * sizeof(ParticleInstance) + a * 4 * sizeof(float));
            glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset));
        }
    }

    // The particles in view, as instances: blended ones far to near, then the additive ones (whose
    // order does not matter). Returns how many of them are blended.
    std::size_t CollectParticles(const std::array<Plane4, 6>& planes, Vec3 eye, const Atmosphere& air) {
        blended.clear();
        particleData.clear();
        const float density = std::max(air.fogDensity, 0.0f);
        std::size_t budget = kMaxParticlesDrawn;
        for (int pass = 0; pass < 2; ++pass)
            for (const ParticleEffect* e : effects) {
                if (e->additive != (pass == 1)) continue;
                const float life = std::max(e->lifetime, 1e-4f);
                for (const ParticleEffect::Particle& p : e->particles()) {
                    if (budget == 0) break;
                    const float t = std::clamp(p.age / life, 0.0f, 1.0f);
                    const float size = std::max(e->size, 0.0f) * (0.7f + 0.6f * t);
                    if (!SphereVisible(planes, p.position, size * 0.71f)) continue;
                    const float d = glm::length(p.position - eye);
                    const float fd = density * d;
                    const float fog = std::exp(-fd * fd);
                    // In quickly, out slowly.
                    float alpha = e->color.a * std::min(1.0f, 10.0f * t) * (1.0f - t);
                    ParticleInstance in{};
                    in.posSize[0] = p.position.x, in.posSize[1] = p.position.y, in.posSize[2] = p.position.z,
                    in.posSize[3] = size;
                    Vec3 rgb = Vec3(e->color);
                    if (e->additive)
                        alpha *= fog;  // light that the fog swallows
                    else
                        rgb = glm::mix(Vec3(air.fogColor), rgb, fog);
                    in.color[0] = rgb.r, in.color[1] = rgb.g, in.color[2] = rgb.b, in.color[3] = alpha;
                    if (alpha <= 1.0f / 512.0f) continue;
                    --budget;
                    if (pass == 0)
                        blended.push_back({d, in});
                    else
                        particleData.push_back(in);
                }
            }
        std::stable_sort(blended.begin(), blended.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        const std::size_t additive = particleData.size();
        particleData.resize(blended.size() + additive);
        std::move_backward(particleData.begin(), particleData.begin() + static_cast<std::ptrdiff_t>(additive),
                           particleData.end());
        for (std::size_t i = 0; i < blended.size(); ++i) particleData[i] = blended[i].second;
        return blended.size();
    }
};

SceneRenderer::SceneRenderer() = default;
SceneRenderer::~SceneRenderer() = default;

bool SceneRenderer::Init(std::string* error) {
    auto impl = std::make_unique<Impl>();
    const std::string shapeVertex = std::string(kShapeVertexHead) + kShine + kShapeVertexMain;
    const std::string shapeFragment = std::string(kShapeFragmentHead) + kShine + kShapeFragmentMain;
    impl->shapeProgram = Link(shapeVertex.c_str(), shapeFragment.c_str(), error);
    if (!impl->shapeProgram) return false;
    impl->lineProgram = Link(kLineVertex, kLineFragment, error);
    if (!impl->lineProgram) return false;
    impl->particleProgram = Link(kParticleVertex, kParticleFragment, error);
    if (!impl->particleProgram) return false;
    const GLuint p = impl->shapeProgram;
    impl->loc = {glGetUniformLocation(p, "u_viewProj"),   glGetUniformLocation(p, "u_camPos"),
                 glGetUniformLocation(p, "u_ambient"),    glGetUniformLocation(p, "u_fogColor"),
                 glGetUniformLocation(p, "u_fogDensity"), glGetUniformLocation(p, "u_sunDir"),
                 glGetUniformLocation(p, "u_sunColor"),   glGetUniformLocation(p, "u_torch"),
                 glGetUniformLocation(p, "u_lightPos"),   glGetUniformLocation(p, "u_lightColor"),
                 glGetUniformLocation(p, "u_lightDir")};
    impl->lineViewProj = glGetUniformLocation(impl->lineProgram, "u_viewProj");
    impl->particleViewProj = glGetUniformLocation(impl->particleProgram, "u_viewProj");
    impl->particleRight = glGetUniformLocation(impl->particleProgram, "u_right");
    impl->particleUp = glGetUniformLocation(impl->particleProgram, "u_up");

    // In MeshId order.
    impl->meshes = {BoxMesh(),
                    RoundMesh(16, 10, false),
                    RoundMesh(11, 7, false),
                    RoundMesh(7, 5, false),
                    RoundMesh(16, 10, true),
                    RoundMesh(11, 7, true),
                    RoundMesh(7, 5, true),
                    CylinderMesh(16),
                    CylinderMesh(8),
                    PlaneMesh(16),
                    PlaneMesh(8),
                    PlaneMesh(4),
                    PlaneMesh(2)};
    for (Mesh& mesh : impl->meshes) mesh.FixWinding();
    glGenVertexArrays(1, &impl->batchVao);
    glBindVertexArray(impl->batchVao);
    glGenBuffers(1, &impl->batchVbo);
    glBindBuffer(GL_ARRAY_BUFFER, impl->batchVbo);
    glGenBuffers(1, &impl->batchIbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, impl->batchIbo);
    const auto vstride = static_cast<GLsizei>(sizeof(BatchVertex));
    const auto at = [](std::size_t offset) { return reinterpret_cast<const void*>(offset); };
    for (GLuint a = 0; a < 5; ++a) glEnableVertexAttribArray(a);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, vstride, at(offsetof(BatchVertex, world)));
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, vstride, at(offsetof(BatchVertex, normal)));
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, vstride, at(offsetof(BatchVertex, color)));
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, vstride, at(offsetof(BatchVertex, glow)));
    glVertexAttribIPointer(4, 4, GL_UNSIGNED_BYTE, vstride, at(offsetof(BatchVertex, lights)));

    glGenVertexArrays(1, &impl->particleVao);
    glBindVertexArray(impl->particleVao);
    glGenBuffers(1, &impl->particleVbo);
    glBindBuffer(GL_ARRAY_BUFFER, impl->particleVbo);
    for (GLuint a = 0; a < 2; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    impl->BindParticles(0);

    glGenVertexArrays(1, &impl->lineVao);
    glBindVertexArray(impl->lineVao);
    glGenBuffers(1, &impl->lineVbo);
    glBindBuffer(GL_ARRAY_BUFFER, impl->lineVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 7 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 7 * sizeof(float),
                          reinterpret_cast<const void*>(3 * sizeof(float)));
    glBindVertexArray(0);
    impl_ = std::move(impl);
    return true;
}

void SceneRenderer::Draw(Engine& engine, int x, int y, int width, int height, bool debugLines) {
    Impl& m = *impl_;
    stats_ = {};
    const Atmosphere air = ActiveAtmosphere(engine);
    glViewport(x, y, width, height);
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, width, height);
    glClearColor(air.fogColor.r, air.fogColor.g, air.fogColor.b, 1.0f);
    glClearDepth(1.0);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    const Camera* cam = ActiveCamera(engine);
    if (!cam || width <= 0 || height <= 0) return;

    // The view: the transform's +X right, +Y up, +Z forward become GL's x, y and -z. That mirrors
    // handedness, so faces that wind counter-clockwise in the world wind clockwise on screen.
    const Vec3 eye = cam->transform().position();
    const Quat camRot = cam->transform().rotation();
    const Vec3 r = camRot * kRight, u = camRot * kUp, f = camRot * kForward;
    glm::mat4 view(1.0f);
    view[0][0] = r.x, view[1][0] = r.y, view[2][0] = r.z, view[3][0] = -glm::dot(r, eye);
    view[0][1] = u.x, view[1][1] = u.y, view[2][1] = u.z, view[3][1] = -glm::dot(u, eye);
    view[0][2] = -f.x, view[1][2] = -f.y, view[2][2] = -f.z, view[3][2] = glm::dot(f, eye);
    const float nearClip = std::max(cam->nearClip, 0.001f);
    const float farClip = std::max(cam->farClip, nearClip + 0.01f);
    const glm::mat4 proj =
        glm::perspective(glm::radians(std::clamp(cam->fov, 1.0f, 170.0f)),
                         static_cast<float>(width) / static_cast<float>(height), nearClip, farClip);
    const glm::mat4 viewProj = proj * view;
    const auto planes = FrustumPlanes(viewProj);

    m.shapes.clear();
    m.lights.clear();
    m.effects.clear();
    for (const GameObject* root : engine.Roots()) m.Gather(*root, Vec3{0.0f}, Quat{1, 0, 0, 0}, true);
    stats_.shapes = static_cast<int>(m.shapes.size());

    // The sun is the brightest directional light; the torch is a spot light that the camera
    // carries (on its object or below it); the rest are ranked by how near their reach comes
    // to the eye, so the lamps around the player always make the cut.
    const LightItem* sun = nullptr;
    const LightItem* torch = nullptr;
    std::vector<const LightItem*>& local = m.local;
    local.clear();
    const auto carried = [&](const Light& l) {
        for (const GameObject* o = &l.gameObject(); o; o = o->parent())
            if (o == &cam->gameObject()) return true;
        return false;
    };
    for (const LightItem& l : m.lights) {
        if (l.light->intensity <= 0.0f) continue;
        if (l.light->type == LightType::Directional) {
            if (!sun || l.light->intensity > sun->light->intensity) sun = &l;
        } else if (l.light->range > 0.0f) {
            if (!torch && l.light->type == LightType::Spot && carried(*l.light))
                torch = &l;
            else
                local.push_back(&l);
        }
    }
    std::stable_sort(local.begin(), local.end(), [&](const LightItem* a, const LightItem* b) {
        return glm::length(a->position - eye) - a->light->range <
               glm::length(b->position - eye) - b->light->range;
    });
    if (local.size() > kMaxLights) local.resize(kMaxLights);
    stats_.lights = static_cast<int>(local.size()) + (sun ? 1 : 0) + (torch ? 1 : 0);

    std::array<float, kMaxLights * 4> lightPos{}, lightColor{}, lightDir{};
    std::array<float, 12> torchData{};  // all zero without a torch: a light of no colour
    const auto pack = [](const LightItem& item, float* pos, float* color, float* dir) {
        const Light& l = *item.light;
        const Vec3 c = Vec3(l.color) * l.intensity;
        const float halfAngle = glm::radians(std::clamp(l.angle, 1.0f, 179.0f) * 0.5f);
        const float edge = std::cos(halfAngle), full = std::cos(halfAngle * 0.75f);
        pos[0] = item.position.x, pos[1] = item.position.y, pos[2] = item.position.z;
        pos[3] = 1.0f / (l.range * l.range);
        color[0] = c.r, color[1] = c.g, color[2] = c.b;
        color[3] = l.type == LightType::Spot ? edge : -2.0f;
        if (l.type == LightType::Spot) {
            dir[0] = item.direction.x, dir[1] = item.direction.y, dir[2] = item.direction.z;
            dir[3] = 1.0f / std::max(full - edge, 1e-4f);
        } else {
            dir[0] = dir[1] = dir[2] = 0.0f, dir[3] = 1.0f;
        }
    };
    for (std::size_t i = 0; i < local.size(); ++i)
        pack(*local[i], &lightPos[i * 4], &lightColor[i * 4], &lightDir[i * 4]);
    if (torch) pack(*torch, &torchData[0], &torchData[4], &torchData[8]);

    m.opaque.clear();
    m.seeThrough.clear();
    // Past this distance the fog hides a surface completely (under half a step of 8-bit colour).
    const float fogged = air.fogDensity > 0.0f ? std::sqrt(std::log(512.0f)) / air.fogDensity : 1e30f;
    // Pixels on screen per metre across, one metre in front of the eye.
    const float pixelsPerMetre =
        0.5f * static_cast<float>(height) / std::tan(glm::radians(std::clamp(cam->fov, 1.0f, 170.0f)) * 0.5f);
    // What the view and the fog leave; the big opaque boxes among it go into the occlusion picture.
    m.candidates.clear();
    m.occlusion.Begin(eye, camRot, cam->fov, static_cast<float>(width) / static_cast<float>(height),
                      nearClip);
    for (const ShapeItem& s : m.shapes) {
        if (!SphereVisible(planes, s.centre, s.radius)) continue;
        const float distance = glm::length(s.centre - eye);
        if (s.shape->emissive <= 0.0f && distance - s.radius > fogged) continue;
        const float pixels = s.radius * pixelsPerMetre / std::max(distance, nearClip);
        m.candidates.push_back({&s, distance, pixels});
        if (s.shape->kind == ShapeKind::Box && s.shape->color.a >= 0.999f && pixels > kOccluderPixels)
            m.occlusion.AddBox(s.centre, s.rotation, s.shape->size);
    }
    for (const Impl::Candidate& c : m.candidates) {
        const ShapeItem& s = *c.item;
        const float distance = c.distance;
        if (m.occlusion.Hidden(s.centre, s.radius)) {
            ++stats_.hidden;
            continue;
        }
        ++stats_.drawn;
        const Shape& sh = *s.shape;
        Instance in{};
        in.mesh = MeshFor(sh.kind, c.pixels);
        if (sh.kind == ShapeKind::Plane) {
            // The nearest point of the rectangle, in its own axes.
            const Vec3 local = glm::inverse(s.rotation) * (eye - s.centre);
            const Vec3 half = glm::abs(sh.size) * 0.5f;
            const Vec3 nearest{std::clamp(local.x, -half.x, half.x), 0.0f,
                               std::clamp(local.z, -half.z, half.z)};
            in.mesh = PlaneFor(sh.size, glm::length(local - nearest));
        }
        in.centre = s.centre;
        in.rotation = s.rotation;
        in.scale = glm::max(glm::abs(sh.size), Vec3{1e-4f});
        in.shift = 0.0f;
        if (sh.kind == ShapeKind::Capsule) {
            in.shift = std::max(0.0f, (in.scale.y - in.scale.x) * 0.5f);
            in.scale.y = in.scale.x;
        } else if (sh.kind == ShapeKind::Plane) {
            in.scale.y = 1.0f;
        }
        in.color = {Vec3(sh.color) * Vec3(sh.color), sh.color.a};  // sRGB to linear, near enough
        in.glow = sh.emissive;
        // The object's own light list: the lights that reach it, strongest first.
        std::array<std::pair<float, int>, kLightsPerObject> best{};
        best.fill({0.0f, -1});
        for (std::size_t i = 0; i < local.size(); ++i) {
            const Light& l = *local[i]->light;
            const float gap = glm::length(s.centre - local[i]->position) - s.radius;
            if (gap >= l.range) continue;
            if (l.type == LightType::Spot &&
                glm::dot(s.centre - local[i]->position, local[i]->direction) < -s.radius)
                continue;  // wholly behind the spot
            const float x = std::max(gap, 0.0f) / l.range;
            const float weight = l.intensity * (1.0f - x) * (1.0f - x) + 1e-6f;
            if (weight <= best.back().first) continue;
            best.back() = {weight, static_cast<int>(i)};
            for (std::size_t k = best.size() - 1; k > 0 && best[k].first > best[k - 1].first; --k)
                std::swap(best[k], best[k - 1]);
        }
        for (std::size_t k = 0; k < kLightsPerObject; ++k)
            in.lights[k] = static_cast<uint8_t>(best[k].second + 1);
        if (sh.color.a < 0.999f)
            m.seeThrough.push_back({distance, in});
        else if (sh.kind == ShapeKind::Plane)
            m.opaque.push_back({kPlanesLast + distance, in});
        else
            m.opaque.push_back({distance - s.radius, in});
    }
    // Opaque near to far: what is hidden behind a near wall fails the depth test before it is
    // shaded. Planes (floors, ceilings, the ground) come after everything else, which mostly
    // stands in front of them. See-through far to near.
    std::stable_sort(m.opaque.begin(), m.opaque.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::stable_sort(m.seeThrough.begin(), m.seeThrough.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    m.batch.clear();
    m.batchIndices.clear();
    for (const auto& e : m.opaque) m.Batch(e.second);
    const std::size_t opaqueIndices = m.batchIndices.size();
    for (const auto& e : m.seeThrough) m.Batch(e.second);

    glUseProgram(m.shapeProgram);
    glUniformMatrix4fv(m.loc.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3f(m.loc.camPos, eye.x, eye.y, eye.z);
    const Vec3 ambient = Vec3(air.ambient) * Vec3(air.ambient), fog = Vec3(air.fogColor) * Vec3(air.fogColor);
    glUniform3f(m.loc.ambient, ambient.r, ambient.g, ambient.b);
    glUniform3f(m.loc.fogColor, fog.r, fog.g, fog.b);
    glUniform1f(m.loc.fogDensity, std::max(air.fogDensity, 0.0f));
    const Vec3 sunDir = sun ? sun->direction : Vec3{0, -1, 0};
    const Vec3 sunColor = sun ? Vec3(sun->light->color) * sun->light->intensity : Vec3{0.0f};
    glUniform3f(m.loc.sunDir, sunDir.x, sunDir.y, sunDir.z);
    glUniform3f(m.loc.sunColor, sunColor.r, sunColor.g, sunColor.b);
    glUniform4fv(m.loc.torch, 3, torchData.data());
    glUniform4fv(m.loc.lightPos, kMaxLights, lightPos.data());
    glUniform4fv(m.loc.lightColor, kMaxLights, lightColor.data());
    glUniform4fv(m.loc.lightDir, kMaxLights, lightDir.data());

    glBindVertexArray(m.batchVao);
    glBindBuffer(GL_ARRAY_BUFFER, m.batchVbo);
    if (m.batch.size() > m.vertexCapacity) {
        m.vertexCapacity = std::max<std::size_t>(m.batch.size() * 3 / 2, 4096);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.vertexCapacity * sizeof(BatchVertex)),
                     nullptr, GL_STREAM_DRAW);
    }
    if (m.batchIndices.size() > m.indexCapacity) {
        m.indexCapacity = std::max<std::size_t>(m.batchIndices.size() * 3 / 2, 8192);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indexCapacity * sizeof(uint32_t)),
                     nullptr, GL_STREAM_DRAW);
    }
    if (!m.batch.empty()) {
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(m.batch.size() * sizeof(BatchVertex)),
                        m.batch.data());
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0,
                        static_cast<GLsizeiptr>(m.batchIndices.size() * sizeof(uint32_t)),
                        m.batchIndices.data());
    }

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    const auto drawRange = [&](std::size_t first, std::size_t count) {
        if (count == 0) return;
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(first * sizeof(uint32_t)));
        ++stats_.drawCalls;
    };
    drawRange(0, opaqueIndices);
    if (m.batchIndices.size() > opaqueIndices) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        drawRange(opaqueIndices, m.batchIndices.size() - opaqueIndices);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }

    // Particles: depth-tested against the shapes but leaving the depth alone, so they never hide
    // each other; see-through ones far to near, then the light that adds up.
    const std::size_t blendedCount = m.effects.empty() ? 0 : m.CollectParticles(planes, eye, air);
    if (!m.effects.empty() && !m.particleData.empty()) {
        const std::size_t count = m.particleData.size();
        stats_.particles = static_cast<int>(count);
        glUseProgram(m.particleProgram);
        glUniformMatrix4fv(m.particleViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
        glUniform3f(m.particleRight, r.x, r.y, r.z);
        glUniform3f(m.particleUp, u.x, u.y, u.z);
        glBindVertexArray(m.particleVao);
        glBindBuffer(GL_ARRAY_BUFFER, m.particleVbo);
        if (count > m.particleCapacity) {
            m.particleCapacity = std::max<std::size_t>(count * 3 / 2, 256);
            glBufferData(GL_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(m.particleCapacity * sizeof(ParticleInstance)), nullptr,
                         GL_STREAM_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(count * sizeof(ParticleInstance)),
                        m.particleData.data());
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glDepthMask(GL_FALSE);
        if (blendedCount > 0) {
            m.BindParticles(0);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(blendedCount));
            ++stats_.drawCalls;
        }
        if (count > blendedCount) {
            m.BindParticles(blendedCount);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(count - blendedCount));
            ++stats_.drawCalls;
        }
        m.BindParticles(0);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }

    if (debugLines) {
        const auto& lines = engine.debug().lastFrame();
        if (!lines.empty()) {
            m.lineData.clear();
            for (const auto& l : lines)
                for (const Vec3& p : {l.from, l.to})
                    m.lineData.insert(m.lineData.end(),
                                      {p.x, p.y, p.z, l.color.r, l.color.g, l.color.b, l.color.a});
            glDisable(GL_DEPTH_TEST);
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glUseProgram(m.lineProgram);
            glUniformMatrix4fv(m.lineViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
            glBindVertexArray(m.lineVao);
            glBindBuffer(GL_ARRAY_BUFFER, m.lineVbo);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.lineData.size() * sizeof(float)),
                         m.lineData.data(), GL_STREAM_DRAW);
            glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(lines.size() * 2));
            ++stats_.drawCalls;
            glDisable(GL_BLEND);
        }
    }
    glBindVertexArray(0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glUseProgram(0);
}

}  // namespace dh
