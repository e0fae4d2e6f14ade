// The 3D pass as a list of passes over one render list made each frame:
//
//   Collect    the active shapes, figures, lights and particle effects; the view; the shapes
//              culled against the view, the fog and the big boxes in front of them
//              (occlusion.h); each kept one given its mesh, material and the four lights that
//              matter most to it, and placed in the world into one vertex list (see Batch);
//   Shadows    depth maps of what the torch and the one or two strongest lamps in view see;
//   Opaque     the opaque shapes in one call, near to far;
//   SeeThrough the see-through ones in another, far to near;
//   Particles  the particles of every effect;
//   Post       the corners' shade, the vignette and the grain over the whole view;
//   Lines      the debug lines.
//
// Lighting is in linear space, with the scene's colours read as sRGB of gamma 2 (squares and
// square roots: close to the real curve, and cheap on a software renderer), and tone mapped at
// the end of each pixel. Low quality leaves out the shadows, the normal maps and the last pass.
//
// On a software renderer the frame's time goes in two halves of about the same size: the
// vertices and triangles (one thread) and the pixels (all threads). So what is hidden is not
// sent at all, a small sphere far away is drawn with few triangles, and a pixel does only what
// must be done per pixel (two lights, the textures, the shadows and the gamma); the rest is
// reckoned at the corners.

#include "desktop/scene_renderer.h"

#include <glad/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <vector>

#include "desktop/occlusion.h"
#include "desktop/occlusion_corners.h"
#include "desktop/render_meshes.h"
#include "desktop/render_shaders.h"
#include "engine/frontend_api/materials.h"
#include "engine/frontend_api/meshgen.h"
#include "platform/engine.h"
#include "platform/particles.h"
#include "platform/prefs.h"
#include "platform/render.h"

namespace dh {

using render::BatchVertex;
using render::MeshId;

namespace {

constexpr int kMaxLights = 32;  // point and spot lights in one frame
// Besides the torch and the sun: the strongest is reckoned at every pixel, the others (weaker or
// farther) at the corners, where a software renderer spends far less.
constexpr int kLightsPerObject = 4;
constexpr std::size_t kMaxParticlesDrawn = 32768;
constexpr int kShadowedLamps = 2;
constexpr int kTorchShadowSize = 512;   // texels a side
constexpr int kLampShadowSize = 512;    // each lamp's half of the lamp map
// A lamp without a direction (a bulb) throws its shadow map straight down over this angle: the
// floor and what stands on it, where shadows show.
constexpr float kBulbShadowDegrees = 120.0f;

constexpr float kNearPixels = 40.0f;  // above this radius on screen, the finest mesh
constexpr float kMidPixels = 12.0f;   // above this, the middle one; below, the coarsest
// Boxes bigger than this on screen (bounding sphere's radius, pixels) hide what is behind them.
constexpr float kOccluderPixels = 16.0f;
constexpr float kPlanesLast = 1e9f;  // added to a plane's place in the near-to-far order
// At high quality the normal maps fade out towards this many metres from the eye (fog and the
// torch's falloff hide them there), and shapes wholly beyond it are drawn without them.
constexpr float kBumpsEnd = 9.0f;

// A plane's grid: cells no larger than a third of the way to the eye (fog and light change
// slowly far off), nor than a metre.
MeshId PlaneFor(Vec3 size, float metresAway) {
    const float cell = std::max(1.0f, 0.35f * metresAway);
    const float cells = std::max(std::abs(size.x), std::abs(size.z)) / cell;
    return cells > 8.0f   ? render::kPlane16
           : cells > 4.0f ? render::kPlane8
           : cells > 2.0f ? render::kPlane4
                          : render::kPlane2;
}

MeshId MeshFor(ShapeKind kind, float pixels) {
    const int level = pixels > kNearPixels ? 0 : pixels > kMidPixels ? 1 : 2;
    switch (kind) {
        case ShapeKind::Box:
        case ShapeKind::Model:  // a model without a mesh shows its box
            return render::kBoxMesh;
        case ShapeKind::Sphere:
            return static_cast<MeshId>(render::kSphereNear + level);
        case ShapeKind::Capsule:
            return static_cast<MeshId>(render::kCapsuleNear + level);
        case ShapeKind::Cylinder:
            return level < 2 ? render::kCylinderNear : render::kCylinderFar;
        case ShapeKind::Plane:
            return render::kPlane16;
    }
    return render::kBoxMesh;
}

// What a material draws with: its texture layer (0 is the plain one) and repeats per metre.
struct Surface {
    float layer = 0.0f;
    float repeat = 1.0f;
};

Surface SurfaceOf(const std::string& material) {
    const int index = material.empty() ? -1 : MaterialIndex(material);
    if (index < 0) return {};
    return {static_cast<float>(index + 1), 1.0f / TexturesOf(Materials()[static_cast<std::size_t>(index)]).metres};
}

// A shape, a prop or a figure as it is drawn this frame: which mesh, where, its material and
// lights.
struct Instance {
    MeshId mesh = render::kBoxMesh;
    const meshgen::Model* model = nullptr;  // drawn instead of the mesh when set
    Vec3 centre{0.0f};
    Quat rotation{1, 0, 0, 0};
    Vec3 scale{1.0f};
    Vec3 modelOffset{0.0f};  // models: subtracted from each vertex before the scale
    float shift = 0.0f;      // capsules: how far each cap moves from the centre
    float radius = 0.0f;     // of the bounding sphere
    Vec4 color{1.0f};        // linear
    float glow = 0.0f;
    Surface surface;
    std::array<uint8_t, 4> lights{};  // light index + 1, 0 for none; the strongest first
    int item = -1;                    // shapes: its place in the frame's shape list
    float nearest = 0.0f;             // metres from the eye to its nearest point (about)
};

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

struct FigureItem {
    const Figure* figure;
    Vec3 position;  // the feet
    Quat rotation;
};

struct LightItem {
    const Light* light;
    Vec3 position;
    Vec3 direction;
    float intensity;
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

// A light packed for the shaders: xyz position and 1/range^2; rgb colour times intensity and the
// cosine of the cone's edge (-2 for a point light); xyz direction and 1/(cosine of the
// full-strength cone - cosine of the edge) (zero and 1 for a point light).
void PackLight(const LightItem& item, float* pos, float* color, float* dir) {
    const Light& l = *item.light;
    const Vec3 c = Vec3(l.color) * item.intensity;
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
}

// The view of a shadow map: from the light, along its direction (straight down for a bulb).
struct ShadowView {
    glm::mat4 viewProj{1.0f};
    std::array<Plane4, 6> planes{};
    int light = -1;  // index among the frame's local lights; -1 for the torch
    int half = 0;    // lamps: which half of the lamp map
    std::size_t firstIndex = 0, indexCount = 0;
    // What the map shows: the light and the casters inside its view. A map is drawn again only
    // when this changes (the torch turns, a figure walks under a lamp, a door swings).
    struct Content {
        const Light* light = nullptr;
        Vec3 from{0.0f}, along{0.0f}, casterSum{0.0f};
        Vec4 turnSum{0.0f};  // of the casters' rotations: a door swinging on its hinge
        float radiusSum = 0.0f;
        std::size_t casters = 0;
        bool operator==(const Content&) const = default;
    } content;
    bool redraw = true;
};

ShadowView ShadowFrom(const LightItem& l) {
    const bool spot = l.light->type == LightType::Spot;
    const Vec3 dir = spot ? glm::normalize(l.direction) : Vec3{0, -1, 0};
    const Vec3 upward = std::abs(dir.y) > 0.9f ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
    const float degrees = spot ? std::clamp(l.light->angle + 10.0f, 10.0f, 150.0f) : kBulbShadowDegrees;
    const float range = std::max(l.light->range, 0.2f);
    const glm::mat4 proj = glm::perspective(glm::radians(degrees), 1.0f, std::max(0.05f, range * 0.005f), range);
    ShadowView v;
    v.viewProj = proj * glm::lookAt(l.position, l.position + dir, upward);
    v.planes = FrustumPlanes(v.viewProj);
    return v;
}

// `t` made square to the unit normal `n` and of unit length (any such direction if `t` is none).
Vec3 Unit(Vec3 t, Vec3 n) {
    const Vec3 flat = t - n * glm::dot(n, t);
    const float len = glm::length(flat);
    if (len > 1e-6f) return flat / len;
    return glm::normalize(glm::cross(n, std::abs(n.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0}));
}

// The metres from a unit mesh's vertex to the four edges of its face, once scaled.
void SetEdges(BatchVertex& out, bool faces, const render::MeshVertex& v, Vec3 scale) {
    const float su = std::abs(glm::dot(scale, glm::abs(v.alongU))), sv = std::abs(glm::dot(scale, glm::abs(v.alongV)));
    if (!faces || su < kCornerFaceMetres || sv < kCornerFaceMetres) {
        std::fill(std::begin(out.edges), std::end(out.edges), kCornerNoEdge);
        return;
    }
    const float pu = glm::dot(v.position, v.alongU), pv = glm::dot(v.position, v.alongV);
    out.edges[0] = (0.5f + pu) * su, out.edges[1] = (0.5f - pu) * su;
    out.edges[2] = (0.5f + pv) * sv, out.edges[3] = (0.5f - pv) * sv;
}

// Only the edges that a solid closes darken, over a band as much narrower as the edge is open.
void ShadeEdges(BatchVertex& out, const CornerShade::Cover* cover) {
    for (std::size_t e = 0; e < 4; ++e) {
        const float closed = cover ? static_cast<float>((*cover)[e]) / 255.0f : 0.0f;
        out.edges[e] = closed > 0.0f ? std::min(out.edges[e] / closed, kCornerNoEdge) : kCornerNoEdge;
    }
}

// From clip space to a shadow map's texture coordinates and depth.
glm::mat4 ToTexture(const glm::mat4& viewProj) {
    const glm::mat4 bias = glm::translate(glm::mat4(1.0f), Vec3{0.5f}) * glm::scale(glm::mat4(1.0f), Vec3{0.5f});
    return bias * viewProj;
}

}  // namespace

struct SceneRenderer::Impl {
    // ---- GL objects, made by Init.
    struct ShapeProgram {
        GLuint id = 0;
        GLint viewProj, camPos, ambient, fogColor, fogDensity, sunDir, sunColor, torch, lightPos, lightColor,
            lightDir, albedo, normalMap, torchShadow, lampShadow, shadowedLamps, torchShadowMap, lampShadowMap,
            bumpsEnd;
    };
    std::array<ShapeProgram, 12> shapePrograms{};  // by ProgramOf
    static std::size_t ProgramOf(render::ShapeShading shading, bool torch, bool lampShadow) {
        return static_cast<std::size_t>(shading) * 4 + (torch ? 2 : 0) + (lampShadow ? 1 : 0);
    }
    GLuint depthProgram = 0, lineProgram = 0, particleProgram = 0, postProgram = 0;
    GLint depthViewProj = -1, lineViewProj = -1;
    GLint particleViewProj = -1, particleRight = -1, particleUp = -1;
    GLint postFrame = -1;
    GLuint batchVao = 0, batchVbo = 0, batchIbo = 0;
    GLuint shadowVao = 0, shadowIbo = 0;
    GLuint lineVao = 0, lineVbo = 0;
    GLuint particleVao = 0, particleVbo = 0;
    GLuint postVao = 0;
    GLuint albedoTextures = 0, normalTextures = 0;
    GLuint torchShadowMap = 0, lampShadowMap = 0, torchShadowFbo = 0, lampShadowFbo = 0;
    std::array<render::Mesh, render::kMeshCount> meshes;
    std::size_t vertexCapacity = 0, indexCapacity = 0, shadowCapacity = 0, particleCapacity = 0;
    OcclusionBuffer occlusion;
    CornerShade corners;
    std::array<std::vector<CornerVertex>, render::kMeshCount> cornerMeshes;  // the unit meshes, as corners see them
    std::vector<CornerSolid> solids;  // the scene's, gathered when a shape's corners must be found
    bool solidsGathered = false;

    // ---- The frame's render list, kept from frame to frame to spare allocations.
    RenderQuality quality = RenderQuality::High;
    Atmosphere air{};
    const Camera* camera = nullptr;
    int width = 0, height = 0;
    Vec3 eye{0.0f}, right{0.0f}, up{0.0f};
    Quat camRot{1, 0, 0, 0};
    float nearClip = 0.05f, farClip = 150.0f;
    glm::mat4 viewProj{1.0f};
    std::array<Plane4, 6> planes{};

    std::vector<ShapeItem> shapes;
    std::vector<FigureItem> figures;
    std::vector<meshgen::Model> posed;  // one per figure this frame
    struct Candidate {
        const ShapeItem* item;
        float distance;
        float pixels;  // bounding sphere's radius on screen
    };
    std::vector<Candidate> candidates;
    std::vector<LightItem> lights;
    std::vector<const ParticleEffect*> effects;
    const LightItem* sun = nullptr;
    const LightItem* torch = nullptr;
    std::vector<const LightItem*> local;  // ranked, at most kMaxLights
    std::array<float, kMaxLights * 4> lightPos{}, lightColor{}, lightDir{};
    std::array<float, 12> torchData{};  // all zero without a torch: a light of no colour
    std::vector<std::pair<float, Instance>> opaque, seeThrough;
    std::vector<BatchVertex> batch;
    std::vector<uint32_t> batchIndices;
    std::size_t opaqueIndices = 0, seeThroughEnd = 0;  // after these, shapes batched for shadows only
    // The opaque index list in runs of one program each (high quality): with or without the
    // normal maps, with or without the torch.
    struct OpaqueRun {
        std::size_t first, count;
        std::size_t program;
        bool planes;  // of the planes, drawn after everything else
    };
    std::vector<OpaqueRun> opaqueRuns;
    std::vector<GLsizei> runCounts;
    std::vector<const void*> runStarts;
    // The opaque instances' bounding spheres and index ranges: what may cast a shadow.
    struct Caster {
        Vec3 centre;
        Quat rotation;
        float radius;
        std::size_t firstIndex, indexCount;
        int item;  // its place in the shape list; -1 for a figure
    };
    std::vector<Caster> casters;
    std::vector<int> casterOfShape;       // by the shape list; -1 while it is not batched
    std::vector<int> viewCasters;         // the casters inside the shadow view in hand
    std::vector<ShadowView> shadowViews;  // the torch's first when it has one
    std::vector<std::pair<float, int>> lampRanks;
    std::vector<uint32_t> shadowIndices;
    std::array<int, kShadowedLamps> shadowedLamps{-1, -1};
    // As last drawn: the lamps' halves of the lamp map, and the torch's map.
    std::array<ShadowView::Content, kShadowedLamps> lampMapContent{};
    std::array<bool, kShadowedLamps> lampMapDrawn{false, false};
    ShadowView::Content torchMapContent{};
    bool torchMapDrawn = false;
    glm::mat4 torchShadowMatrix{0.0f};
    std::array<glm::mat4, kShadowedLamps> lampShadowMatrices{};
    std::vector<std::pair<float, ParticleInstance>> blended;
    std::vector<ParticleInstance> particleData;  // blended far to near, then the additive ones
    std::size_t blendedCount = 0;
    std::vector<float> lineData;
    SceneStats* stats = nullptr;

    ~Impl() {
        for (const ShapeProgram& p : shapePrograms) glDeleteProgram(p.id);
        for (GLuint p : {depthProgram, lineProgram, particleProgram, postProgram}) glDeleteProgram(p);
        const GLuint buffers[] = {batchVbo, batchIbo, shadowIbo, lineVbo, particleVbo};
        glDeleteBuffers(5, buffers);
        const GLuint vaos[] = {batchVao, shadowVao, lineVao, particleVao, postVao};
        glDeleteVertexArrays(5, vaos);
        const GLuint textures[] = {albedoTextures, normalTextures, torchShadowMap, lampShadowMap};
        glDeleteTextures(4, textures);
        const GLuint fbos[] = {torchShadowFbo, lampShadowFbo};
        glDeleteFramebuffers(2, fbos);
    }

    bool Init(std::string* error);
    bool LinkPrograms(std::string* error);
    void MakeBuffers();
    void MakeMaterialTextures();
    GLuint MakeShadowMap(int w, int h, bool filtered, GLuint* fbo);

    void Frame(Engine& engine, int x, int y, int w, int h, bool debugLines);
    bool Collect(Engine& engine);
    void CollectView();
    void CollectLights();
    void CollectInstances();
    void CollectFigures();
    void CollectShadows();
    void ChooseShadowedLamps();
    void FindCasters(ShadowView& v, bool everyShape);
    int BatchForShadow(int item);
    void AppendShadowIndices(ShadowView& v);
    Instance InstanceOf(const ShapeItem& s, float pixels) const;
    void BatchAll();
    void Upload();
    void ShadowPass();
    void OpaquePass();
    void SeeThroughPass();
    void ParticlePass();
    void PostPass(uint64_t frame);
    void LinePass(Engine& engine);

    void Gather(const GameObject& o, Vec3 parentPos, Quat parentRot, bool root);
    void ChooseLights(Instance& in) const;
    void Place(const Instance& in, float distance, bool plane);
    void Batch(const Instance& in);
    const std::vector<CornerShade::Cover>* CoversOf(const Instance& in);
    const std::vector<CornerSolid>& Solids();
    void BatchModel(const Instance& in);
    void UseShapeProgram(std::size_t program);
    std::size_t HighProgramFor(const Instance& in) const;
    void DrawRuns(std::size_t program, bool planes);
    void DrawRange(std::size_t first, std::size_t count);
    void BindParticles(std::size_t offsetInstances);
    std::size_t CollectParticles();
    float PixelsPerMetre() const {
        const float fov = camera ? camera->fov : 60.0f;
        return 0.5f * static_cast<float>(height) / std::tan(glm::radians(std::clamp(fov, 1.0f, 170.0f)) * 0.5f);
    }
};

// ---------------------------------------------------------------------------------------------
// Setting up.

bool SceneRenderer::Impl::Init(std::string* error) {
    if (!LinkPrograms(error)) return false;
    meshes = render::BuildMeshes();
    for (std::size_t m = 0; m < meshes.size(); ++m)
        for (const render::MeshVertex& v : meshes[m].vertices)
            cornerMeshes[m].push_back({v.position, v.normal, v.alongU, v.alongV});
    MakeBuffers();
    MakeMaterialTextures();
    torchShadowMap = MakeShadowMap(kTorchShadowSize, kTorchShadowSize, false, &torchShadowFbo);
    lampShadowMap = MakeShadowMap(kLampShadowSize * kShadowedLamps, kLampShadowSize, true, &lampShadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
}

bool SceneRenderer::Impl::LinkPrograms(std::string* error) {
    using render::ShapeShading;
    for (std::size_t k = 0; k < shapePrograms.size(); ++k) {
        const auto shading = static_cast<ShapeShading>(k / 4);
        const bool torch = (k & 2) != 0, lampShadow = (k & 1) != 0;
        ShapeProgram& s = shapePrograms[k];
        s.id = render::LinkProgram(render::ShapeVertexSource(shading, torch, lampShadow).c_str(),
                                   render::ShapeFragmentSource(shading, torch, lampShadow).c_str(), error);
        if (!s.id) return false;
        const auto at = [&](const char* name) { return glGetUniformLocation(s.id, name); };
        s.viewProj = at("u_viewProj"), s.camPos = at("u_camPos"), s.ambient = at("u_ambient");
        s.fogColor = at("u_fogColor"), s.fogDensity = at("u_fogDensity"), s.sunDir = at("u_sunDir");
        s.sunColor = at("u_sunColor"), s.torch = at("u_torch"), s.lightPos = at("u_lightPos");
        s.lightColor = at("u_lightColor"), s.lightDir = at("u_lightDir"), s.albedo = at("u_albedo");
        s.normalMap = at("u_normalMap"), s.torchShadow = at("u_torchShadow"), s.lampShadow = at("u_lampShadow");
        s.shadowedLamps = at("u_shadowedLamps"), s.torchShadowMap = at("u_torchShadowMap");
        s.lampShadowMap = at("u_lampShadowMap"), s.bumpsEnd = at("u_bumpsEnd");
        glUseProgram(s.id);
        glUniform1f(s.bumpsEnd, kBumpsEnd);
        glUniform1i(s.albedo, 0);
        glUniform1i(s.normalMap, 1);
        glUniform1i(s.torchShadowMap, 2);
        glUniform1i(s.lampShadowMap, 3);
    }
    depthProgram = render::LinkProgram(render::kDepthVertex, render::kDepthFragment, error);
    lineProgram = depthProgram ? render::LinkProgram(render::kLineVertex, render::kLineFragment, error) : 0;
    particleProgram = lineProgram ? render::LinkProgram(render::kParticleVertex, render::kParticleFragment, error) : 0;
    postProgram = particleProgram ? render::LinkProgram(render::kPostVertex, render::kPostFragment, error) : 0;
    if (!postProgram) return false;
    depthViewProj = glGetUniformLocation(depthProgram, "u_viewProj");
    lineViewProj = glGetUniformLocation(lineProgram, "u_viewProj");
    particleViewProj = glGetUniformLocation(particleProgram, "u_viewProj");
    particleRight = glGetUniformLocation(particleProgram, "u_right");
    particleUp = glGetUniformLocation(particleProgram, "u_up");
    postFrame = glGetUniformLocation(postProgram, "u_frame");
    return true;
}

void SceneRenderer::Impl::MakeBuffers() {
    glGenVertexArrays(1, &batchVao);
    glBindVertexArray(batchVao);
    glGenBuffers(1, &batchVbo);
    glBindBuffer(GL_ARRAY_BUFFER, batchVbo);
    glGenBuffers(1, &batchIbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, batchIbo);
    const auto vstride = static_cast<GLsizei>(sizeof(BatchVertex));
    const auto at = [](std::size_t offset) { return reinterpret_cast<const void*>(offset); };
    for (GLuint a = 0; a < 9; ++a) glEnableVertexAttribArray(a);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, vstride, at(offsetof(BatchVertex, world)));
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, vstride, at(offsetof(BatchVertex, normal)));
    glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, vstride, at(offsetof(BatchVertex, tangent)));
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, vstride, at(offsetof(BatchVertex, uv)));
    glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, vstride, at(offsetof(BatchVertex, color)));
    glVertexAttribPointer(5, 1, GL_FLOAT, GL_FALSE, vstride, at(offsetof(BatchVertex, glow)));
    glVertexAttribPointer(6, 1, GL_FLOAT, GL_FALSE, vstride, at(offsetof(BatchVertex, layer)));
    glVertexAttribIPointer(7, 4, GL_UNSIGNED_BYTE, vstride, at(offsetof(BatchVertex, lights)));
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, vstride, at(offsetof(BatchVertex, edges)));

    // The shadow maps read the same vertices, through indices of their own.
    glGenVertexArrays(1, &shadowVao);
    glBindVertexArray(shadowVao);
    glBindBuffer(GL_ARRAY_BUFFER, batchVbo);
    glGenBuffers(1, &shadowIbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, shadowIbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, vstride, at(offsetof(BatchVertex, world)));

    glGenVertexArrays(1, &particleVao);
    glBindVertexArray(particleVao);
    glGenBuffers(1, &particleVbo);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
    for (GLuint a = 0; a < 2; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    BindParticles(0);

    glGenVertexArrays(1, &lineVao);
    glBindVertexArray(lineVao);
    glGenBuffers(1, &lineVbo);
    glBindBuffer(GL_ARRAY_BUFFER, lineVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 7 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 7 * sizeof(float), at(3 * sizeof(float)));
    glGenVertexArrays(1, &postVao);
    glBindVertexArray(0);
}

// One layer per material after a plain one, with their mipmaps.
void SceneRenderer::Impl::MakeMaterialTextures() {
    constexpr int n = MaterialTextures::kSize;
    const auto layers = static_cast<GLsizei>(Materials().size() + 1);
    const std::size_t layerBytes = static_cast<std::size_t>(n) * n * 4;
    std::vector<std::uint8_t> plainAlbedo(layerBytes), plainNormal(layerBytes);
    for (std::size_t i = 0; i < layerBytes; i += 4) {
        plainAlbedo[i] = plainAlbedo[i + 1] = plainAlbedo[i + 2] = 128, plainAlbedo[i + 3] = 200;
        plainNormal[i] = plainNormal[i + 1] = 128, plainNormal[i + 2] = plainNormal[i + 3] = 255;
    }
    for (const bool albedo : {true, false}) {
        GLuint& texture = albedo ? albedoTextures : normalTextures;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D_ARRAY, texture);
        glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, n, n, layers, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, 0, n, n, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                        (albedo ? plainAlbedo : plainNormal).data());
        for (std::size_t m = 0; m < Materials().size(); ++m) {
            const MaterialTextures& t = TexturesOf(Materials()[m]);
            glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, static_cast<GLint>(m + 1), n, n, 1, GL_RGBA,
                            GL_UNSIGNED_BYTE, (albedo ? t.albedo : t.normal).data());
        }
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        if (albedo) {
            glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
            glGenerateMipmap(GL_TEXTURE_2D_ARRAY);
        } else {
            // The bumps show only near the eye (kBumpsEnd), where their texels are seldom smaller
            // than a pixel: one filter for near and far spares the software renderer the choice
            // of a mip level at every pixel.
            glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        }
    }
}

// A depth texture that compares and reads as lit outside its edge. `filtered`: 2x2 taps, for the
// lamps, whose maps are spread over whole rooms; the torch's is seen from almost where it shines
// from, so a texel of it covers a pixel or two on screen and one tap shows no stairs.
GLuint SceneRenderer::Impl::MakeShadowMap(int w, int h, bool filtered, GLuint* fbo) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, w, h, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    const GLint filter = filtered ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    const float border[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, *fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, t, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    return t;
}

// ---------------------------------------------------------------------------------------------
// The frame: the render list, then the passes over it.

void SceneRenderer::Impl::Frame(Engine& engine, int x, int y, int w, int h, bool debugLines) {
    quality = engine.prefs().GetInt(kRenderQualityPref, 1) == 0 ? RenderQuality::Low : RenderQuality::High;
    air = ActiveAtmosphere(engine);
    width = w, height = h;
    glViewport(x, y, w, h);
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, w, h);
    glClearColor(air.fogColor.r, air.fogColor.g, air.fogColor.b, 1.0f);
    glClearDepth(1.0);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    if (Collect(engine)) {
        Upload();
        if (quality == RenderQuality::High) ShadowPass();
        OpaquePass();
        SeeThroughPass();
        ParticlePass();
    }
    const bool post = quality == RenderQuality::High && engine.prefs().GetInt(kPostProcessPref, 1) != 0;
    if (post && w > 0 && h > 0) PostPass(engine.time().frameCount);
    if (debugLines && camera) LinePass(engine);
    glBindVertexArray(0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glUseProgram(0);
}

// The render list of this frame; false when there is nothing to draw (no camera).
bool SceneRenderer::Impl::Collect(Engine& engine) {
    camera = ActiveCamera(engine);
    if (!camera || width <= 0 || height <= 0) return false;
    CollectView();
    shapes.clear();
    figures.clear();
    lights.clear();
    effects.clear();
    for (const GameObject* root : engine.Roots()) Gather(*root, Vec3{0.0f}, Quat{1, 0, 0, 0}, true);
    stats->shapes = static_cast<int>(shapes.size());
    // The corners are found again in another scene, or when shapes come or go.
    corners.Begin(std::hash<std::string>{}(engine.activeScene()) * 31u + shapes.size());
    solidsGathered = false;
    CollectLights();
    CollectInstances();
    CollectFigures();
    // Opaque near to far: what is hidden behind a near wall fails the depth test before it is
    // shaded. Planes (floors, ceilings, the ground) come after everything else, which mostly
    // stands in front of them. See-through far to near.
    std::stable_sort(opaque.begin(), opaque.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::stable_sort(seeThrough.begin(), seeThrough.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    // The shadowed lamps before the batch: which shapes read a lamp's map follows from them.
    if (quality == RenderQuality::High) ChooseShadowedLamps();
    BatchAll();
    if (quality == RenderQuality::High) CollectShadows();
    blendedCount = effects.empty() ? 0 : CollectParticles();
    if (effects.empty()) particleData.clear();
    return true;
}

void SceneRenderer::Impl::CollectView() {
    // The view: the transform's +X right, +Y up, +Z forward become GL's x, y and -z. That mirrors
    // handedness, so faces that wind counter-clockwise in the world wind clockwise on screen.
    eye = camera->transform().position();
    camRot = camera->transform().rotation();
    const Vec3 r = camRot * kRight, u = camRot * kUp, f = camRot * kForward;
    right = r, up = u;
    glm::mat4 view(1.0f);
    view[0][0] = r.x, view[1][0] = r.y, view[2][0] = r.z, view[3][0] = -glm::dot(r, eye);
    view[0][1] = u.x, view[1][1] = u.y, view[2][1] = u.z, view[3][1] = -glm::dot(u, eye);
    view[0][2] = -f.x, view[1][2] = -f.y, view[2][2] = -f.z, view[3][2] = glm::dot(f, eye);
    nearClip = std::max(camera->nearClip, 0.001f);
    farClip = std::max(camera->farClip, nearClip + 0.01f);
    const glm::mat4 proj = glm::perspective(glm::radians(std::clamp(camera->fov, 1.0f, 170.0f)),
                                            static_cast<float>(width) / static_cast<float>(height), nearClip, farClip);
    viewProj = proj * view;
    planes = FrustumPlanes(viewProj);
}

void SceneRenderer::Impl::Gather(const GameObject& o, Vec3 parentPos, Quat parentRot, bool root) {
    if (!o.activeInHierarchy()) return;
    const Vec3 pos = root ? o.transform().localPosition() : parentPos + parentRot * o.transform().localPosition();
    const Quat rot = root ? o.transform().localRotation() : glm::normalize(parentRot * o.transform().localRotation());
    for (const auto& c : o.components()) {
        if (!c->enabled() || c->destroyed()) continue;
        const ClassInfo* info = &c->classInfo();
        if (info == &ClassOf<Shape>()) {
            const auto* s = static_cast<const Shape*>(c.get());
            shapes.push_back({s, pos + rot * s->offset, rot, 0.5f * glm::length(s->size)});
        } else if (info == &ClassOf<Figure>()) {
            figures.push_back({static_cast<const Figure*>(c.get()), pos, rot});
        } else if (info == &ClassOf<Light>()) {
            const auto* l = static_cast<const Light*>(c.get());
            lights.push_back({l, pos, rot * kForward, l->intensity});
        } else if (info == &ClassOf<ParticleEffect>()) {
            const auto* e = static_cast<const ParticleEffect*>(c.get());
            if (!e->particles().empty()) effects.push_back(e);
        }
    }
    for (const auto& child : o.children()) Gather(*child, pos, rot, false);
}

// The sun is the brightest directional light; the torch is a spot light that the camera carries
// (on its object or below it); the rest are ranked by how near their reach comes to the eye, so
// the lamps around the player always make the cut.
void SceneRenderer::Impl::CollectLights() {
    sun = nullptr;
    torch = nullptr;
    local.clear();
    const auto carried = [&](const Light& l) {
        for (const GameObject* o = &l.gameObject(); o; o = o->parent())
            if (o == &camera->gameObject()) return true;
        return false;
    };
    for (LightItem& l : lights) {
        if (l.intensity <= 0.0f) continue;
        if (l.light->type == LightType::Directional) {
            if (!sun || l.intensity > sun->intensity) sun = &l;
        } else if (l.light->range > 0.0f) {
            if (!torch && l.light->type == LightType::Spot && carried(*l.light))
                torch = &l;
            else
                local.push_back(&l);
        }
    }
    std::stable_sort(local.begin(), local.end(), [&](const LightItem* a, const LightItem* b) {
        return glm::length(a->position - eye) - a->light->range < glm::length(b->position - eye) - b->light->range;
    });
    if (local.size() > kMaxLights) local.resize(kMaxLights);
    stats->lights = static_cast<int>(local.size()) + (sun ? 1 : 0) + (torch ? 1 : 0);
    lightPos.fill(0.0f), lightColor.fill(0.0f), lightDir.fill(0.0f), torchData.fill(0.0f);
    for (std::size_t i = 0; i < local.size(); ++i)
        PackLight(*local[i], &lightPos[i * 4], &lightColor[i * 4], &lightDir[i * 4]);
    if (torch) PackLight(*torch, &torchData[0], &torchData[4], &torchData[8]);
}

// The object's own light list: the lights that reach it, strongest first.
void SceneRenderer::Impl::ChooseLights(Instance& in) const {
    std::array<std::pair<float, int>, kLightsPerObject> best{};
    best.fill({0.0f, -1});
    for (std::size_t i = 0; i < local.size(); ++i) {
        const Light& l = *local[i]->light;
        const float gap = glm::length(in.centre - local[i]->position) - in.radius;
        if (gap >= l.range) continue;
        if (l.type == LightType::Spot && glm::dot(in.centre - local[i]->position, local[i]->direction) < -in.radius)
            continue;  // wholly behind the spot
        const float x = std::max(gap, 0.0f) / l.range;
        const float weight = local[i]->intensity * (1.0f - x) * (1.0f - x) + 1e-6f;
        if (weight <= best.back().first) continue;
        best.back() = {weight, static_cast<int>(i)};
        for (std::size_t k = best.size() - 1; k > 0 && best[k].first > best[k - 1].first; --k)
            std::swap(best[k], best[k - 1]);
    }
    for (std::size_t k = 0; k < kLightsPerObject; ++k) in.lights[k] = static_cast<uint8_t>(best[k].second + 1);
}

void SceneRenderer::Impl::Place(const Instance& in, float distance, bool plane) {
    if (in.color.a < 0.999f)
        seeThrough.push_back({distance, in});
    else
        opaque.push_back({plane ? kPlanesLast + in.nearest : distance - in.radius, in});
}

// What the view and the fog leave, less what the big opaque boxes in front hide; each with its
// mesh, material and lights.
void SceneRenderer::Impl::CollectInstances() {
    opaque.clear();
    seeThrough.clear();
    // Past this distance the fog hides a surface completely (under half a step of 8-bit colour).
    const float fogged = air.fogDensity > 0.0f ? std::sqrt(std::log(512.0f)) / air.fogDensity : 1e30f;
    const float pixelsPerMetre = PixelsPerMetre();  // on screen, one metre in front of the eye
    candidates.clear();
    occlusion.Begin(eye, camRot, camera->fov, static_cast<float>(width) / static_cast<float>(height), nearClip);
    for (const ShapeItem& s : shapes) {
        if (!SphereVisible(planes, s.centre, s.radius)) continue;
        const float distance = glm::length(s.centre - eye);
        if (s.shape->emissive <= 0.0f && distance - s.radius > fogged) continue;
        const float pixels = s.radius * pixelsPerMetre / std::max(distance, nearClip);
        candidates.push_back({&s, distance, pixels});
        if (s.shape->kind == ShapeKind::Box && s.shape->color.a >= 0.999f && pixels > kOccluderPixels)
            occlusion.AddBox(s.centre, s.rotation, s.shape->size);
    }
    for (const Candidate& c : candidates) {
        const ShapeItem& s = *c.item;
        if (occlusion.Hidden(s.centre, s.radius)) {
            ++stats->hidden;
            continue;
        }
        ++stats->drawn;
        Instance in = InstanceOf(s, c.pixels);
        ChooseLights(in);
        Place(in, c.distance, s.shape->kind == ShapeKind::Plane);
    }
}

// The shape as drawn from this far away: its mesh, placement, colour and material.
Instance SceneRenderer::Impl::InstanceOf(const ShapeItem& s, float pixels) const {
    const Shape& sh = *s.shape;
    Instance in;
    in.item = static_cast<int>(&s - shapes.data());
    in.mesh = MeshFor(sh.kind, pixels);
    in.centre = s.centre;
    in.rotation = s.rotation;
    in.radius = s.radius;
    in.nearest = std::max(glm::length(s.centre - eye) - s.radius, 0.0f);
    in.scale = glm::max(glm::abs(sh.size), Vec3{1e-4f});
    if (sh.kind == ShapeKind::Plane) {
        // The nearest point of the rectangle, in its own axes.
        const Vec3 there = glm::inverse(s.rotation) * (eye - s.centre);
        const Vec3 half = glm::abs(sh.size) * 0.5f;
        const Vec3 nearest{std::clamp(there.x, -half.x, half.x), 0.0f, std::clamp(there.z, -half.z, half.z)};
        in.nearest = glm::length(there - nearest);
        in.mesh = PlaneFor(sh.size, in.nearest);
        in.scale.y = 1.0f;
    } else if (sh.kind == ShapeKind::Capsule) {
        in.shift = std::max(0.0f, (in.scale.y - in.scale.x) * 0.5f);
        in.scale.y = in.scale.x;
    } else if (sh.kind == ShapeKind::Model) {
        if (const meshgen::Model* model = meshgen::Prop(sh.model); model && !model->parts.empty()) {
            in.model = model;
            in.modelOffset = 0.5f * (model->boundsMin + model->boundsMax);
            in.scale = in.scale / glm::max(model->boundsMax - model->boundsMin, Vec3{1e-4f});
        }
    }
    in.color = {Vec3(sh.color) * Vec3(sh.color), sh.color.a};  // sRGB to linear, near enough
    in.glow = sh.emissive;
    in.surface = SurfaceOf(sh.material);
    return in;
}

// Figures, posed for this frame in their object's space, drawn where they stand.
void SceneRenderer::Impl::CollectFigures() {
    if (posed.size() < figures.size()) posed.resize(figures.size());
    for (std::size_t i = 0; i < figures.size(); ++i) {
        const FigureItem& f = figures[i];
        const float tall = std::max(f.figure->height, 0.1f);
        const Vec3 middle = f.position + f.rotation * Vec3{0.0f, 0.5f * tall, 0.0f};
        if (!SphereVisible(planes, middle, 0.6f * tall) || occlusion.Hidden(middle, 0.6f * tall)) continue;
        meshgen::PoseFigure(*f.figure, posed[i]);
        if (posed[i].parts.empty()) continue;
        Instance in;
        in.model = &posed[i];
        in.centre = middle;
        in.rotation = f.rotation;
        in.radius = 0.6f * tall;
        in.nearest = std::max(glm::length(middle - eye) - in.radius, 0.0f);
        ChooseLights(in);
        in.centre = f.position;  // the model stands on its origin
        Place(in, glm::length(middle - eye), false);
    }
}

void SceneRenderer::Impl::BatchAll() {
    batch.clear();
    batchIndices.clear();
    casters.clear();
    casterOfShape.assign(shapes.size(), -1);
    opaqueRuns.clear();
    for (const auto& e : opaque) {
        const std::size_t first = batchIndices.size();
        const std::size_t program = HighProgramFor(e.second);
        const bool planes = e.first >= kPlanesLast;
        if (opaqueRuns.empty() || opaqueRuns.back().program != program || opaqueRuns.back().planes != planes)
            opaqueRuns.push_back({first, 0, program, planes});
        if (e.second.model)
            BatchModel(e.second);
        else
            Batch(e.second);
        // A figure's centre is its feet: twice its radius holds it whole.
        const float reach = e.second.model ? 2.0f * e.second.radius : e.second.radius;
        opaqueRuns.back().count = batchIndices.size() - opaqueRuns.back().first;
        if (e.second.item >= 0) casterOfShape[static_cast<std::size_t>(e.second.item)] = static_cast<int>(casters.size());
        casters.push_back(
            {e.second.centre, e.second.rotation, reach, first, batchIndices.size() - first, e.second.item});
    }
    opaqueIndices = batchIndices.size();
    for (const auto& e : seeThrough) {
        if (e.second.model)
            BatchModel(e.second);
        else
            Batch(e.second);
    }
    seeThroughEnd = batchIndices.size();
}

// Appends the shape's mesh, placed in the world, to the batch, with its texture laid on in
// metres of surface.
void SceneRenderer::Impl::Batch(const Instance& in) {
    const render::Mesh& mesh = meshes[in.mesh];
    const auto base = static_cast<uint32_t>(batch.size());
    const glm::mat3 turn = glm::mat3_cast(in.rotation);
    const Vec3 inverseScale = 1.0f / in.scale;
    const float radius = 0.25f * (in.scale.x + in.scale.z);
    // Boxes and planes: the faces large enough to be walls, floors and ceilings darken towards
    // their edges.
    const bool faces = in.mesh == render::kBoxMesh || in.mesh >= render::kPlane16;
    const std::vector<CornerShade::Cover>* covers = faces ? CoversOf(in) : nullptr;
    BatchVertex out{};
    for (int c = 0; c < 4; ++c) out.color[c] = in.color[c];
    out.glow = in.glow;
    out.layer = in.surface.layer;
    for (int k = 0; k < 4; ++k) out.lights[k] = in.lights[static_cast<std::size_t>(k)];
    for (std::size_t k = 0; k < mesh.vertices.size(); ++k) {
        const render::MeshVertex& v = mesh.vertices[k];
        const Vec3 sized = v.position * in.scale;
        const Vec3 local{sized.x, sized.y + v.side * in.shift, sized.z};
        const Vec3 world = in.centre + turn * local;
        const Vec3 normal = glm::normalize(turn * (v.normal * inverseScale));
        const Vec3 tangent = Unit(turn * (v.tangent * in.scale), normal);
        const float capShift = v.side != 0.0f ? (1.0f - v.side) * in.shift : 0.0f;
        const float u = v.arc.x * radius + glm::dot(sized, v.alongU);
        const float w = v.arc.y * radius + glm::dot(sized, v.alongV) + capShift;
        out.world[0] = world.x, out.world[1] = world.y, out.world[2] = world.z;
        out.normal[0] = normal.x, out.normal[1] = normal.y, out.normal[2] = normal.z;
        out.tangent[0] = tangent.x, out.tangent[1] = tangent.y, out.tangent[2] = tangent.z;
        out.uv[0] = u * in.surface.repeat, out.uv[1] = w * in.surface.repeat;
        SetEdges(out, faces, v, in.scale);
        ShadeEdges(out, covers ? &(*covers)[k] : nullptr);
        batch.push_back(out);
    }
    for (const uint32_t i : mesh.indices) batchIndices.push_back(base + i);
}

// How much solids close the edges of each vertex's face (kept from frame to frame).
const std::vector<CornerShade::Cover>* SceneRenderer::Impl::CoversOf(const Instance& in) {
    if (in.item < 0) return nullptr;
    const Shape* shape = shapes[static_cast<std::size_t>(in.item)].shape;
    return &corners.For(shape, static_cast<int>(in.mesh), in.centre, in.rotation, in.scale,
                        cornerMeshes[in.mesh], [this]() -> const std::vector<CornerSolid>& { return Solids(); });
}

// The opaque boxes, models and planes of the frame's shapes, gathered once a frame at most.
const std::vector<CornerSolid>& SceneRenderer::Impl::Solids() {
    if (solidsGathered) return solids;
    solidsGathered = true;
    solids.clear();
    for (const ShapeItem& s : shapes) {
        const ShapeKind kind = s.shape->kind;
        if (s.shape->color.a < 0.999f) continue;
        if (kind == ShapeKind::Box || kind == ShapeKind::Model || kind == ShapeKind::Plane)
            solids.push_back({s.centre, s.rotation, s.shape->size, kind == ShapeKind::Plane});
    }
    return solids;
}

// Appends a prop's or a figure's parts, each with its own material; their texture coordinates
// are in metres of the model as built, and a prop is fitted to its shape's box.
void SceneRenderer::Impl::BatchModel(const Instance& in) {
    const glm::mat3 turn = glm::mat3_cast(in.rotation);
    const Vec3 inverseScale = 1.0f / in.scale;
    BatchVertex out{};
    for (int k = 0; k < 4; ++k) out.lights[k] = in.lights[static_cast<std::size_t>(k)];
    for (const meshgen::Part& part : in.model->parts) {
        const Surface surface = part.material.empty() ? in.surface : SurfaceOf(part.material);
        const auto base = static_cast<uint32_t>(batch.size());
        out.layer = surface.layer;
        out.glow = std::max(in.glow, part.emissive);
        for (const meshgen::Vertex& v : part.vertices) {
            const Vec3 world = in.centre + turn * ((v.position - in.modelOffset) * in.scale);
            const Vec3 n = glm::normalize(turn * (v.normal * inverseScale));
            // Any direction along the surface serves the normal map of a noise-made texture.
            const Vec3 across = std::abs(n.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
            const Vec3 tangent = glm::normalize(glm::cross(n, across));
            const Vec4 color = in.color * Vec4(Vec3(v.color) * Vec3(v.color), v.color.a);
            out.world[0] = world.x, out.world[1] = world.y, out.world[2] = world.z;
            out.normal[0] = n.x, out.normal[1] = n.y, out.normal[2] = n.z;
            out.tangent[0] = tangent.x, out.tangent[1] = tangent.y, out.tangent[2] = tangent.z;
            out.uv[0] = v.uv.x * surface.repeat, out.uv[1] = v.uv.y * surface.repeat;
            for (int c = 0; c < 4; ++c) out.color[c] = color[c];
            std::fill(std::begin(out.edges), std::end(out.edges), kCornerNoEdge);
            batch.push_back(out);
        }
        for (const uint32_t i : part.indices)
            if (i < part.vertices.size()) batchIndices.push_back(base + i);
    }
}

// The torch's shadow map and those of the one or two strongest lamps whose reach is in view. The
// torch's map holds what the view holds; a lamp's holds every opaque shape inside its own view, in
// sight or not, so its shadows stay put as the player turns and it is drawn again only when what
// it shows changes.
void SceneRenderer::Impl::CollectShadows() {
    shadowViews.clear();
    shadowIndices.clear();
    // Without a torch every point maps to the middle of its map at depth 0, which reads as lit.
    torchShadowMatrix = glm::mat4(0.0f);
    torchShadowMatrix[3] = Vec4{0.5f, 0.5f, 0.0f, 1.0f};
    if (torch) {
        ShadowView v = ShadowFrom(*torch);
        torchShadowMatrix = ToTexture(v.viewProj);
        FindCasters(v, false);
        v.redraw = !torchMapDrawn || !(torchMapContent == v.content);
        torchMapContent = v.content;
        torchMapDrawn = true;
        AppendShadowIndices(v);
        shadowViews.push_back(v);
    }
    for (std::size_t half = 0; half < kShadowedLamps; ++half) {
        if (shadowedLamps[half] < 0) continue;
        const LightItem& lamp = *local[static_cast<std::size_t>(shadowedLamps[half])];
        ShadowView v = ShadowFrom(lamp);
        v.light = shadowedLamps[half];
        v.half = static_cast<int>(half);
        lampShadowMatrices[half] = ToTexture(v.viewProj);
        FindCasters(v, true);
        v.redraw = !lampMapDrawn[half] || !(lampMapContent[half] == v.content);
        lampMapContent[half] = v.content;
        lampMapDrawn[half] = true;
        AppendShadowIndices(v);
        shadowViews.push_back(v);
    }
}

// The one or two strongest lamps whose reach is in view, each keeping the half of the lamp map it
// had last frame, so a change in their order redraws nothing.
void SceneRenderer::Impl::ChooseShadowedLamps() {
    lampRanks.clear();
    for (std::size_t i = 0; i < local.size() && lampRanks.size() < 8; ++i) {
        const LightItem& l = *local[i];
        if (!SphereVisible(planes, l.position, l.light->range)) continue;
        const float away = std::max(glm::length(l.position - eye) - l.light->range * 0.5f, 0.0f) / l.light->range;
        lampRanks.push_back({l.intensity / (1.0f + away * away), static_cast<int>(i)});
    }
    std::stable_sort(lampRanks.begin(), lampRanks.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    if (lampRanks.size() > kShadowedLamps) lampRanks.resize(kShadowedLamps);
    shadowedLamps.fill(-1);
    std::array<bool, kShadowedLamps> placed{};
    for (std::size_t k = 0; k < lampRanks.size(); ++k)
        for (std::size_t half = 0; half < kShadowedLamps; ++half)
            if (lampMapDrawn[half] && lampMapContent[half].light == local[static_cast<std::size_t>(lampRanks[k].second)]->light &&
                shadowedLamps[half] < 0) {
                shadowedLamps[half] = lampRanks[k].second;
                placed[k] = true;
            }
    for (std::size_t k = 0; k < lampRanks.size(); ++k) {
        if (placed[k]) continue;
        for (std::size_t half = 0; half < kShadowedLamps; ++half)
            if (shadowedLamps[half] < 0) {
                shadowedLamps[half] = lampRanks[k].second;
                break;
            }
    }
}

// The casters inside the shadow view, into `viewCasters`, and what they make of the map's content.
// `everyShape`: every opaque shape of the scene, batched now if the view left it out.
void SceneRenderer::Impl::FindCasters(ShadowView& v, bool everyShape) {
    viewCasters.clear();
    const LightItem& l = v.light < 0 ? *torch : *local[static_cast<std::size_t>(v.light)];
    v.content.light = l.light;
    v.content.from = l.position;
    v.content.along = l.direction;
    const auto add = [&](Vec3 centre, Quat rotation, float radius) {
        v.content.casterSum += centre;
        v.content.radiusSum += radius;
        v.content.turnSum += Vec4{rotation.x, rotation.y, rotation.z, rotation.w};
        ++v.content.casters;
    };
    for (std::size_t i = 0; i < casters.size(); ++i) {
        const Caster& c = casters[i];
        if ((everyShape && c.item >= 0) || !SphereVisible(v.planes, c.centre, c.radius)) continue;
        add(c.centre, c.rotation, c.radius);
        viewCasters.push_back(static_cast<int>(i));
    }
    if (!everyShape) return;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        const ShapeItem& s = shapes[i];
        if (s.shape->color.a < 0.999f || !SphereVisible(v.planes, s.centre, s.radius)) continue;
        add(s.centre, s.rotation, s.radius);
        viewCasters.push_back(-1 - static_cast<int>(i));  // a shape, batched when the map is drawn
    }
}

// A shape the view left out, batched after everything drawn so only the shadow maps read it.
int SceneRenderer::Impl::BatchForShadow(int item) {
    int& caster = casterOfShape[static_cast<std::size_t>(item)];
    if (caster >= 0) return caster;
    const ShapeItem& s = shapes[static_cast<std::size_t>(item)];
    const float distance = std::max(glm::length(s.centre - eye), nearClip);
    const Instance in = InstanceOf(s, s.radius * PixelsPerMetre() / distance);
    const std::size_t first = batchIndices.size();
    if (in.model)
        BatchModel(in);
    else
        Batch(in);
    caster = static_cast<int>(casters.size());
    casters.push_back({in.centre, in.rotation, in.radius, first, batchIndices.size() - first, item});
    return caster;
}

// The index range a map draws, only when it is drawn again.
void SceneRenderer::Impl::AppendShadowIndices(ShadowView& v) {
    v.firstIndex = shadowIndices.size();
    if (v.redraw)
        for (const int k : viewCasters) {
            const Caster& c = casters[static_cast<std::size_t>(k >= 0 ? k : BatchForShadow(-1 - k))];
            const auto from = batchIndices.begin() + static_cast<std::ptrdiff_t>(c.firstIndex);
            shadowIndices.insert(shadowIndices.end(), from, from + static_cast<std::ptrdiff_t>(c.indexCount));
        }
    v.indexCount = shadowIndices.size() - v.firstIndex;
}

void SceneRenderer::Impl::Upload() {
    glBindVertexArray(batchVao);
    glBindBuffer(GL_ARRAY_BUFFER, batchVbo);
    if (batch.size() > vertexCapacity) {
        vertexCapacity = std::max<std::size_t>(batch.size() * 3 / 2, 4096);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexCapacity * sizeof(BatchVertex)), nullptr,
                     GL_STREAM_DRAW);
    }
    if (batchIndices.size() > indexCapacity) {
        indexCapacity = std::max<std::size_t>(batchIndices.size() * 3 / 2, 8192);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexCapacity * sizeof(uint32_t)), nullptr,
                     GL_STREAM_DRAW);
    }
    if (!batch.empty()) {
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(batch.size() * sizeof(BatchVertex)), batch.data());
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(batchIndices.size() * sizeof(uint32_t)),
                        batchIndices.data());
    }
    if (quality == RenderQuality::High && !shadowIndices.empty()) {
        glBindVertexArray(shadowVao);
        if (shadowIndices.size() > shadowCapacity) {
            shadowCapacity = std::max<std::size_t>(shadowIndices.size() * 3 / 2, 8192);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(shadowCapacity * sizeof(uint32_t)), nullptr,
                         GL_STREAM_DRAW);
        }
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(shadowIndices.size() * sizeof(uint32_t)),
                        shadowIndices.data());
    }
}

void SceneRenderer::Impl::DrawRange(std::size_t first, std::size_t count) {
    if (count == 0) return;
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(first * sizeof(uint32_t)));
    ++stats->drawCalls;
}

// Depth from each light, both sides of every face (planes have one), pushed back a little so a
// surface does not shadow itself.
void SceneRenderer::Impl::ShadowPass() {
    if (shadowViews.empty()) return;
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLint target = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
    glUseProgram(depthProgram);
    glBindVertexArray(shadowVao);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.0f, 2.0f);
    glEnable(GL_SCISSOR_TEST);
    for (const ShadowView& v : shadowViews) {
        if (!v.redraw) continue;
        if (v.light < 0) {
            glBindFramebuffer(GL_FRAMEBUFFER, torchShadowFbo);
            glViewport(0, 0, kTorchShadowSize, kTorchShadowSize);
            glScissor(0, 0, kTorchShadowSize, kTorchShadowSize);
        } else {
            glBindFramebuffer(GL_FRAMEBUFFER, lampShadowFbo);
            glViewport(v.half * kLampShadowSize, 0, kLampShadowSize, kLampShadowSize);
            glScissor(v.half * kLampShadowSize, 0, kLampShadowSize, kLampShadowSize);
        }
        glClear(GL_DEPTH_BUFFER_BIT);
        glUniformMatrix4fv(depthViewProj, 1, GL_FALSE, glm::value_ptr(v.viewProj));
        DrawRange(v.firstIndex, v.indexCount);
        ++stats->shadows;
    }
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

void SceneRenderer::Impl::UseShapeProgram(std::size_t program) {
    const ShapeProgram& p = shapePrograms[program];
    glUseProgram(p.id);
    glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3f(p.camPos, eye.x, eye.y, eye.z);
    const Vec3 ambient = Vec3(air.ambient) * Vec3(air.ambient), fog = Vec3(air.fogColor) * Vec3(air.fogColor);
    glUniform3f(p.ambient, ambient.r, ambient.g, ambient.b);
    glUniform3f(p.fogColor, fog.r, fog.g, fog.b);
    glUniform1f(p.fogDensity, std::max(air.fogDensity, 0.0f));
    const Vec3 sunDir = sun ? sun->direction : Vec3{0, -1, 0};
    const Vec3 sunColor = sun ? Vec3(sun->light->color) * sun->intensity : Vec3{0.0f};
    glUniform3f(p.sunDir, sunDir.x, sunDir.y, sunDir.z);
    glUniform3f(p.sunColor, sunColor.r, sunColor.g, sunColor.b);
    glUniform4fv(p.torch, 3, torchData.data());
    glUniform4fv(p.lightPos, kMaxLights, lightPos.data());
    glUniform4fv(p.lightColor, kMaxLights, lightColor.data());
    glUniform4fv(p.lightDir, kMaxLights, lightDir.data());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D_ARRAY, albedoTextures);
    if (quality != RenderQuality::High) return;
    glUniformMatrix4fv(p.torchShadow, 1, GL_FALSE, glm::value_ptr(torchShadowMatrix));
    glUniformMatrix4fv(p.lampShadow, kShadowedLamps, GL_FALSE, glm::value_ptr(lampShadowMatrices[0]));
    glUniform2i(p.shadowedLamps, shadowedLamps[0], shadowedLamps[1]);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D_ARRAY, normalTextures);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, torchShadowMap);
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, lampShadowMap);
    glActiveTexture(GL_TEXTURE0);
}

// Near to far; at high quality the runs near the eye with the normal maps, the rest without.
void SceneRenderer::Impl::OpaquePass() {
    glBindVertexArray(batchVao);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    if (quality != RenderQuality::High) {
        UseShapeProgram(ProgramOf(render::ShapeShading::Plain, true, false));
        DrawRange(0, opaqueIndices);
        return;
    }
    // Each program's runs in one call, the nearest (bumped, lit by the torch) first; the planes
    // after the rest, as in the list, since they mostly lie behind it.
    for (const bool planes : {false, true})
        for (std::size_t program = shapePrograms.size();
             program-- > ProgramOf(render::ShapeShading::Shadowed, false, false);)
            DrawRuns(program, planes);
}

void SceneRenderer::Impl::DrawRuns(std::size_t program, bool planes) {
    runCounts.clear();
    runStarts.clear();
    for (const OpaqueRun& run : opaqueRuns)
        if (run.program == program && run.planes == planes && run.count > 0) {
            runCounts.push_back(static_cast<GLsizei>(run.count));
            runStarts.push_back(reinterpret_cast<const void*>(run.first * sizeof(uint32_t)));
        }
    if (runCounts.empty()) return;
    UseShapeProgram(program);
    glMultiDrawElements(GL_TRIANGLES, runCounts.data(), GL_UNSIGNED_INT, runStarts.data(),
                        static_cast<GLsizei>(runCounts.size()));
    ++stats->drawCalls;
}

// The program of a shape at high quality: the normal maps only near the eye, the torch only
// where its cone and reach come to the shape's bounding sphere (outside them it gives nothing),
// the lamp's shadow map only when the shape's strongest light has one.
std::size_t SceneRenderer::Impl::HighProgramFor(const Instance& in) const {
    const auto shading = in.nearest < kBumpsEnd ? render::ShapeShading::Bumped : render::ShapeShading::Shadowed;
    const int strongest = static_cast<int>(in.lights[0]) - 1;
    const bool lampShadow = strongest >= 0 && (strongest == shadowedLamps[0] || strongest == shadowedLamps[1]);
    if (!torch) return ProgramOf(shading, false, lampShadow);
    // A figure's centre is its feet: twice its radius holds it whole.
    const float reach = in.model && in.item < 0 ? 2.0f * in.radius : in.radius;
    const Vec3 to = in.centre - torch->position;
    const float d = glm::length(to);
    if (d <= reach) return ProgramOf(shading, true, lampShadow);
    if (d - reach > torch->light->range) return ProgramOf(shading, false, lampShadow);
    const float halfAngle = glm::radians(std::clamp(torch->light->angle, 1.0f, 179.0f) * 0.5f);
    const float off = std::acos(std::clamp(glm::dot(to, glm::normalize(torch->direction)) / d, -1.0f, 1.0f));
    return ProgramOf(shading, off - std::asin(std::min(reach / d, 1.0f)) <= halfAngle, lampShadow);
}

void SceneRenderer::Impl::SeeThroughPass() {
    if (seeThroughEnd <= opaqueIndices) return;
    if (quality == RenderQuality::High) UseShapeProgram(ProgramOf(render::ShapeShading::Bumped, true, true));
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    DrawRange(opaqueIndices, seeThroughEnd - opaqueIndices);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void SceneRenderer::Impl::BindParticles(std::size_t offsetInstances) {
    const auto stride = static_cast<GLsizei>(sizeof(ParticleInstance));
    for (GLuint a = 0; a < 2; ++a) {
        const auto offset = static_cast<uintptr_t>(offsetInstances * sizeof(ParticleInstance) + a * 4 * sizeof(float));
        glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset));
    }
}

// The particles in view, as instances: blended ones far to near, then the additive ones (whose
// order does not matter). Returns how many of them are blended.
std::size_t SceneRenderer::Impl::CollectParticles() {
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
    std::stable_sort(blended.begin(), blended.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    const std::size_t additive = particleData.size();
    particleData.resize(blended.size() + additive);
    std::move_backward(particleData.begin(), particleData.begin() + static_cast<std::ptrdiff_t>(additive),
                       particleData.end());
    for (std::size_t i = 0; i < blended.size(); ++i) particleData[i] = blended[i].second;
    return blended.size();
}

// Depth-tested against the shapes but leaving the depth alone, so they never hide each other;
// see-through ones far to near, then the light that adds up.
void SceneRenderer::Impl::ParticlePass() {
    if (particleData.empty()) return;
    const std::size_t count = particleData.size();
    stats->particles = static_cast<int>(count);
    glUseProgram(particleProgram);
    glUniformMatrix4fv(particleViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3f(particleRight, right.x, right.y, right.z);
    glUniform3f(particleUp, up.x, up.y, up.z);
    glBindVertexArray(particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
    if (count > particleCapacity) {
        particleCapacity = std::max<std::size_t>(count * 3 / 2, 256);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particleCapacity * sizeof(ParticleInstance)), nullptr,
                     GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(count * sizeof(ParticleInstance)), particleData.data());
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    if (blendedCount > 0) {
        BindParticles(0);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(blendedCount));
        ++stats->drawCalls;
    }
    if (count > blendedCount) {
        BindParticles(blendedCount);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(count - blendedCount));
        ++stats->drawCalls;
    }
    BindParticles(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// The vignette and the grain over the view drawn so far.
void SceneRenderer::Impl::PostPass(uint64_t frame) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_SRC_ALPHA);
    glUseProgram(postProgram);
    glUniform1f(postFrame, static_cast<float>(frame % 64));
    glBindVertexArray(postVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDisable(GL_BLEND);
    ++stats->drawCalls;
}

void SceneRenderer::Impl::LinePass(Engine& engine) {
    const auto& lines = engine.debug().lastFrame();
    if (lines.empty()) return;
    lineData.clear();
    for (const auto& l : lines)
        for (const Vec3& p : {l.from, l.to})
            lineData.insert(lineData.end(), {p.x, p.y, p.z, l.color.r, l.color.g, l.color.b, l.color.a});
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(lineProgram);
    glUniformMatrix4fv(lineViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glBindVertexArray(lineVao);
    glBindBuffer(GL_ARRAY_BUFFER, lineVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(lineData.size() * sizeof(float)), lineData.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(lines.size() * 2));
    ++stats->drawCalls;
    glDisable(GL_BLEND);
}

// ---------------------------------------------------------------------------------------------

SceneRenderer::SceneRenderer() = default;
SceneRenderer::~SceneRenderer() = default;

bool SceneRenderer::Init(std::string* error) {
    auto impl = std::make_unique<Impl>();
    if (!impl->Init(error)) return false;
    impl_ = std::move(impl);
    return true;
}

void SceneRenderer::Draw(Engine& engine, int x, int y, int width, int height, bool debugLines) {
    stats_ = {};
    impl_->stats = &stats_;
    impl_->Frame(engine, x, y, width, height, debugLines);
}

}  // namespace dh
