// The 3D pass: instanced primitives, per-object light lists, exponential fog, debug lines.
//
// One mesh per shape kind lives in a shared vertex buffer; each frame the active shapes become
// instances (position, rotation, size, colour, glow and the four lights that matter most to that
// object), culled against the view and the fog and drawn with one call per kind, near to far.
// See-through shapes follow, far to near. Lighting is per pixel in linear space, with the scene's colours
// read as sRGB of gamma 2 (squares and square roots: close to the real curve, and cheap on a software
// renderer).

#include "desktop/scene_renderer.h"

#include <glad/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <vector>

#include "platform/engine.h"
#include "platform/render.h"

namespace dh {

namespace {

constexpr int kMaxLights = 32;  // point and spot lights in one frame
// Besides the torch and the sun: the strongest is reckoned at every pixel, the others (weaker or
// farther) at the corners, where a software renderer spends far less.
constexpr int kLightsPerObject = 4;
constexpr float kPi = 3.14159265358979f;

const char* const kShapeVertex = R"(#version 330 core
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in float a_side;
layout(location = 3) in vec4 i_posShift;
layout(location = 4) in vec4 i_rot;
layout(location = 5) in vec4 i_scaleGlow;
layout(location = 6) in vec4 i_color;
layout(location = 7) in vec4 i_lights;
uniform mat4 u_viewProj;
uniform vec3 u_camPos;
uniform vec3 u_ambient;  // linear
uniform vec3 u_sunDir;
uniform vec3 u_sunColor;
uniform float u_fogDensity;
uniform vec4 u_lightPos[32];
uniform vec4 u_lightColor[32];
uniform vec4 u_lightDir[32];
out vec3 v_world;
out vec3 v_normal;
out vec4 v_color;
out vec3 v_flatLight;  // ambient, sun and the object's lesser lights, reckoned at the corners
out float v_glow;
out float v_fog;       // share of the surface's own colour that the fog lets through
flat out ivec4 v_lights;
vec3 rotate(vec4 q, vec3 v) { return v + 2.0 * cross(q.xyz, cross(q.xyz, v) + q.w * v); }
vec3 shine(vec4 pos, vec4 color, vec4 dir, vec3 n, vec3 world) {
    vec3 L = pos.xyz - world;
    float d2 = dot(L, L);
    float x2 = d2 * pos.w;
    if (x2 >= 1.0) return vec3(0.0);
    L *= inversesqrt(max(d2, 1e-8));
    float a = 1.0 - x2;
    float att = a * a / (1.0 + 8.0 * x2);
    float cone = color.w > -1.5 ? clamp((dot(-L, dir.xyz) - color.w) * dir.w, 0.0, 1.0) : 1.0;
    return color.rgb * (max(dot(n, L), 0.0) * att * cone);
}
void main() {
    vec3 local = a_pos * i_scaleGlow.xyz + vec3(0.0, a_side * i_posShift.w, 0.0);
    v_world = i_posShift.xyz + rotate(i_rot, local);
    v_normal = rotate(i_rot, a_normal / i_scaleGlow.xyz);
    v_color = vec4(i_color.rgb * i_color.rgb, i_color.a);  // sRGB to linear, near enough
    v_glow = i_scaleGlow.w;
    v_lights = ivec4(i_lights + 0.5) - 1;
    vec3 n = normalize(v_normal);
    v_flatLight = u_ambient + u_sunColor * max(dot(n, -u_sunDir), 0.0);
    for (int k = 1; k < 4; ++k) {
        int i = v_lights[k];
        if (i < 0) break;
        v_flatLight += shine(u_lightPos[i], u_lightColor[i], u_lightDir[i], n, v_world);
    }
    float fd = u_fogDensity * length(v_world - u_camPos);
    v_fog = mix(exp(-fd * fd), 1.0, clamp(v_glow, 0.0, 1.0) * 0.7);
    gl_Position = u_viewProj * vec4(v_world, 1.0);
}
)";

const char* const kShapeFragment = R"(#version 330 core
in vec3 v_world;
in vec3 v_normal;
in vec4 v_color;
in vec3 v_flatLight;
in float v_glow;
in float v_fog;
flat in ivec4 v_lights;
uniform vec3 u_fogColor;  // linear
// A light is three vectors: xyz position and 1/range^2; rgb colour times intensity and the cosine
// of the cone's edge (-2 for a point light); xyz direction and 1/(cosine of the full-strength
// cone - cosine of the edge). The torch the camera carries lights every pixel; the others light
// the objects whose lists name them.
uniform vec4 u_torch[3];
uniform vec4 u_lightPos[32];
uniform vec4 u_lightColor[32];
uniform vec4 u_lightDir[32];
out vec4 o_color;
vec3 shine(vec4 pos, vec4 color, vec4 dir, vec3 n, vec3 world) {
    vec3 L = pos.xyz - world;
    float d2 = dot(L, L);
    float x2 = d2 * pos.w;
    if (x2 >= 1.0) return vec3(0.0);
    L *= inversesqrt(max(d2, 1e-8));
    float a = 1.0 - x2;
    float att = a * a / (1.0 + 8.0 * x2);
    float cone = color.w > -1.5 ? clamp((dot(-L, dir.xyz) - color.w) * dir.w, 0.0, 1.0) : 1.0;
    return color.rgb * (max(dot(n, L), 0.0) * att * cone);
}
void main() {
    vec3 n = normalize(v_normal);
    if (!gl_FrontFacing) n = -n;
    vec3 base = v_color.rgb;
    vec3 light = v_flatLight + shine(u_torch[0], u_torch[1], u_torch[2], n, v_world);
    int i = v_lights.x;
    if (i >= 0) light += shine(u_lightPos[i], u_lightColor[i], u_lightDir[i], n, v_world);
    vec3 col = mix(base * light, base, clamp(v_glow, 0.0, 1.0));
    col = mix(u_fogColor, col, clamp(v_fog, 0.0, 1.0));
    o_color = vec4(sqrt(max(col, vec3(0.0))), v_color.a);  // back to sRGB with the same gamma of 2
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

// A grid rather than two triangles: fog is reckoned at the corners, and a floor can be large.
Mesh PlaneMesh() {
    Mesh m;
    constexpr int kCells = 16;
    const Vec3 n{0, 1, 0};
    for (int z = 0; z <= kCells; ++z)
        for (int x = 0; x <= kCells; ++x)
            m.Add({static_cast<float>(x) / kCells - 0.5f, 0, static_cast<float>(z) / kCells - 0.5f}, n);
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

struct Instance {
    float posShift[4];
    float rot[4];
    float scaleGlow[4];
    float color[4];
    float lights[4];  // light index + 1, 0 for none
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
    GLuint shapeProgram = 0, lineProgram = 0;
    GLuint meshVao = 0, meshVbo = 0, meshIbo = 0, instanceVbo = 0;
    GLuint lineVao = 0, lineVbo = 0;
    struct Range {
        GLsizei count;
        GLsizeiptr firstIndex;
        GLint baseVertex;
    };
    std::array<Range, 5> ranges{};
    std::size_t instanceCapacity = 0;
    struct Locations {
        GLint viewProj, camPos, ambient, fogColor, fogDensity, sunDir, sunColor, torch, lightPos, lightColor,
            lightDir;
    } loc{};
    GLint lineViewProj = -1;

    // Per-frame scratch, kept to spare allocations.
    std::vector<ShapeItem> shapes;
    std::vector<LightItem> lights;
    std::vector<const LightItem*> local;
    std::array<std::vector<std::pair<float, Instance>>, 5> opaque;
    std::vector<std::pair<float, std::pair<int, Instance>>> seeThrough;
    std::vector<Instance> all;  // what goes to the instance buffer
    std::vector<float> lineData;

    ~Impl() {
        glDeleteProgram(shapeProgram);
        glDeleteProgram(lineProgram);
        const GLuint buffers[] = {meshVbo, meshIbo, instanceVbo, lineVbo};
        glDeleteBuffers(4, buffers);
        const GLuint vaos[] = {meshVao, lineVao};
        glDeleteVertexArrays(2, vaos);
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
            }
        }
        for (const auto& child : o.children()) Gather(*child, pos, rot, false);
    }

    void BindInstances(std::size_t offsetInstances) {
        const auto stride = static_cast<GLsizei>(sizeof(Instance));
        for (GLuint a = 0; a < 5; ++a) {
            const auto offset =
                static_cast<uintptr_t>(offsetInstances * sizeof(Instance) + a * 4 * sizeof(float));
            glVertexAttribPointer(3 + a, 4, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const void*>(offset));
        }
    }
};

SceneRenderer::SceneRenderer() = default;
SceneRenderer::~SceneRenderer() = default;

bool SceneRenderer::Init(std::string* error) {
    auto impl = std::make_unique<Impl>();
    impl->shapeProgram = Link(kShapeVertex, kShapeFragment, error);
    impl->lineProgram = Link(kLineVertex, kLineFragment, error);
    if (!impl->shapeProgram || !impl->lineProgram) return false;
    const GLuint p = impl->shapeProgram;
    impl->loc = {glGetUniformLocation(p, "u_viewProj"),   glGetUniformLocation(p, "u_camPos"),
                 glGetUniformLocation(p, "u_ambient"),    glGetUniformLocation(p, "u_fogColor"),
                 glGetUniformLocation(p, "u_fogDensity"), glGetUniformLocation(p, "u_sunDir"),
                 glGetUniformLocation(p, "u_sunColor"),   glGetUniformLocation(p, "u_torch"),
                 glGetUniformLocation(p, "u_lightPos"),   glGetUniformLocation(p, "u_lightColor"),
                 glGetUniformLocation(p, "u_lightDir")};
    impl->lineViewProj = glGetUniformLocation(impl->lineProgram, "u_viewProj");

    // The five kinds in ShapeKind order, one after another in one buffer.
    std::array<Mesh, 5> meshes{BoxMesh(), RoundMesh(16, 10, false), RoundMesh(16, 10, true), CylinderMesh(16),
                               PlaneMesh()};
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    for (std::size_t k = 0; k < meshes.size(); ++k) {
        meshes[k].FixWinding();
        impl->ranges[k] = {static_cast<GLsizei>(meshes[k].indices.size()),
                           static_cast<GLsizeiptr>(indices.size()), static_cast<GLint>(vertices.size())};
        vertices.insert(vertices.end(), meshes[k].vertices.begin(), meshes[k].vertices.end());
        indices.insert(indices.end(), meshes[k].indices.begin(), meshes[k].indices.end());
    }
    glGenVertexArrays(1, &impl->meshVao);
    glBindVertexArray(impl->meshVao);
    glGenBuffers(1, &impl->meshVbo);
    glBindBuffer(GL_ARRAY_BUFFER, impl->meshVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                 GL_STATIC_DRAW);
    glGenBuffers(1, &impl->meshIbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, impl->meshIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
    const auto vstride = static_cast<GLsizei>(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, vstride,
                          reinterpret_cast<const void*>(offsetof(Vertex, p)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, vstride,
                          reinterpret_cast<const void*>(offsetof(Vertex, n)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, vstride,
                          reinterpret_cast<const void*>(offsetof(Vertex, side)));
    glGenBuffers(1, &impl->instanceVbo);
    glBindBuffer(GL_ARRAY_BUFFER, impl->instanceVbo);
    for (GLuint a = 3; a < 8; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    impl->BindInstances(0);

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
        dir[0] = item.direction.x, dir[1] = item.direction.y, dir[2] = item.direction.z;
        dir[3] = 1.0f / std::max(full - edge, 1e-4f);
    };
    for (std::size_t i = 0; i < local.size(); ++i)
        pack(*local[i], &lightPos[i * 4], &lightColor[i * 4], &lightDir[i * 4]);
    if (torch) pack(*torch, &torchData[0], &torchData[4], &torchData[8]);

    for (auto& list : m.opaque) list.clear();
    m.seeThrough.clear();
    // Past this distance the fog hides a surface completely (under half a step of 8-bit colour).
    const float fogged = air.fogDensity > 0.0f ? std::sqrt(std::log(512.0f)) / air.fogDensity : 1e30f;
    for (const ShapeItem& s : m.shapes) {
        if (!SphereVisible(planes, s.centre, s.radius)) continue;
        if (s.shape->emissive <= 0.0f && glm::length(s.centre - eye) - s.radius > fogged) continue;
        ++stats_.drawn;
        const Shape& sh = *s.shape;
        Instance in{};
        Vec3 scale = glm::max(glm::abs(sh.size), Vec3{1e-4f});
        float shift = 0.0f;
        if (sh.kind == ShapeKind::Capsule) {
            shift = std::max(0.0f, (scale.y - scale.x) * 0.5f);
            scale.y = scale.x;
        } else if (sh.kind == ShapeKind::Plane) {
            scale.y = 1.0f;
        }
        in.posShift[0] = s.centre.x, in.posShift[1] = s.centre.y, in.posShift[2] = s.centre.z,
        in.posShift[3] = shift;
        in.rot[0] = s.rotation.x, in.rot[1] = s.rotation.y, in.rot[2] = s.rotation.z,
        in.rot[3] = s.rotation.w;
        in.scaleGlow[0] = scale.x, in.scaleGlow[1] = scale.y, in.scaleGlow[2] = scale.z,
        in.scaleGlow[3] = sh.emissive;
        for (int c = 0; c < 4; ++c) in.color[c] = sh.color[c];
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
        for (int k = 0; k < kLightsPerObject; ++k)
            in.lights[k] = static_cast<float>(best[static_cast<std::size_t>(k)].second + 1);
        const auto kind = static_cast<int>(sh.kind);
        if (sh.color.a < 0.999f)
            m.seeThrough.push_back({glm::length(s.centre - eye), {kind, in}});
        else
            m.opaque[static_cast<std::size_t>(kind)].push_back({glm::length(s.centre - eye) - s.radius, in});
    }
    std::stable_sort(m.seeThrough.begin(), m.seeThrough.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });

    // Upload every instance once: opaque kinds in order, then the see-through ones.
    std::vector<Instance>& all = m.all;
    all.clear();
    std::array<std::size_t, 5> firstOf{};
    for (std::size_t k = 0; k < 5; ++k) {
        // Near to far: what is hidden behind a near wall fails the depth test before it is shaded.
        std::sort(m.opaque[k].begin(), m.opaque[k].end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        firstOf[k] = all.size();
        for (const auto& e : m.opaque[k]) all.push_back(e.second);
    }
    const std::size_t firstSeeThrough = all.size();
    for (const auto& e : m.seeThrough) all.push_back(e.second.second);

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

    glBindVertexArray(m.meshVao);
    glBindBuffer(GL_ARRAY_BUFFER, m.instanceVbo);
    if (all.size() > m.instanceCapacity) {
        m.instanceCapacity = std::max<std::size_t>(all.size() * 3 / 2, 256);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.instanceCapacity * sizeof(Instance)), nullptr,
                     GL_STREAM_DRAW);
    }
    if (!all.empty())
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(all.size() * sizeof(Instance)),
                        all.data());

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    const auto drawRun = [&](std::size_t kind, std::size_t first, std::size_t count) {
        if (count == 0) return;
        const Impl::Range& range = m.ranges[kind];
        m.BindInstances(first);
        glDrawElementsInstancedBaseVertex(GL_TRIANGLES, range.count, GL_UNSIGNED_INT,
                                          reinterpret_cast<const void*>(range.firstIndex * sizeof(uint32_t)),
                                          static_cast<GLsizei>(count), range.baseVertex);
        ++stats_.drawCalls;
    };
    for (std::size_t k = 0; k < 5; ++k) drawRun(k, firstOf[k], m.opaque[k].size());

    if (!m.seeThrough.empty()) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        // Runs of one kind keep the far-to-near order and the draw count low.
        std::size_t start = 0;
        for (std::size_t i = 1; i <= m.seeThrough.size(); ++i)
            if (i == m.seeThrough.size() ||
                m.seeThrough[i].second.first != m.seeThrough[start].second.first) {
                drawRun(static_cast<std::size_t>(m.seeThrough[start].second.first), firstSeeThrough + start,
                        i - start);
                start = i;
            }
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    m.BindInstances(0);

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
