// The generated meshes on the CPU: props are closed, outward-facing and centred with UVs in metres;
// figures are weighted, stand on their feet at their height, and move with their animator's clip.

#include "engine/meshgen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>

#include "engine/materials.h"
#include "engine/meshgen_figure.h"
#include "fixture.h"
#include "platform/animator.h"
#include "platform/render.h"

namespace dh::meshgen {
namespace {

using Key3 = std::tuple<long, long, long>;
// Snaps a position to a grid of 1/20000 m (0.05 mm), so x = 0.5 becomes 10000. Vertices that share
// a place but differ in normal or UV get the same key, which is what lets a seam count as joined.
Key3 Weld(Vec3 p) {
    return {std::lround(p.x * 2e4), std::lround(p.y * 2e4), std::lround(p.z * 2e4)};
}

// Every directed edge is matched by one running the other way: the part is made of closed shells
// whose triangles all wind the same way. Returns a description of the first open edge, or "".
std::string OpenEdge(const Part& part) {
    // Holds a balance for each directed edge: a triangle adds one to each edge it runs along and
    // takes one from the reverse. Two neighbours wound alike cancel to zero; a hole or a flipped
    // triangle leaves a remainder.
    std::map<std::pair<Key3, Key3>, int> edges;
    for (std::size_t t = 0; t + 2 < part.indices.size(); t += 3) {
        Key3 k[3];
        for (int i = 0; i < 3; ++i) k[i] = Weld(part.vertices[part.indices[t + static_cast<std::size_t>(i)]].position);
        // A triangle with two corners welded together could not upset the balance: its two
        // remaining edges run opposite ways between the same points.
        if (k[0] == k[1] || k[1] == k[2] || k[0] == k[2]) continue;  // a sliver at a pole
        for (int i = 0; i < 3; ++i) {
            ++edges[{k[i], k[(i + 1) % 3]}];
            --edges[{k[(i + 1) % 3], k[i]}];
        }
    }
    for (const auto& [e, n] : edges)
        if (n != 0) {
            const auto& [a, b] = e;
            // The coordinates are in welded grid units, so divide by 20000 for metres. The count
            // is positive when this direction has too many triangles and negative when the reverse
            // has.
            return "edge from (" + std::to_string(std::get<0>(a)) + "," + std::to_string(std::get<1>(a)) + "," +
                   std::to_string(std::get<2>(a)) + ") unmatched " + std::to_string(n);
        }
    return "";
}

// Six times the enclosed volume: positive when the triangles face outwards.
double SignedVolume(const Part& part) {
    // Each triangle adds the signed volume, times six, of the tetrahedron it spans with the
    // origin; the parts outside the shell cancel out. A unit cube gives 6. The sum is independent
    // of where the origin lies only for a closed mesh, so it means little if OpenEdge has found a
    // gap.
    double v = 0.0;
    for (std::size_t t = 0; t + 2 < part.indices.size(); t += 3) {
        const Vec3 a = part.vertices[part.indices[t]].position, b = part.vertices[part.indices[t + 1]].position,
                   c = part.vertices[part.indices[t + 2]].position;
        v += glm::dot(a, glm::cross(b, c));
    }
    return v;
}

float Area(Vec3 a, Vec3 b, Vec3 c) { return 0.5f * glm::length(glm::cross(b - a, c - a)); }
// The same measure in texture space. The absolute value makes mirrored UVs count as positive area,
// so they cannot cancel others in the sum.
float Area(Vec2 a, Vec2 b, Vec2 c) { return 0.5f * std::abs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)); }

// Every triangle's vertex normals lean the way its winding faces (no part lit from inside).
int NormalsAgainstWinding(const Part& part) {
    // Counts triangle corners, not triangles: one bad triangle can add three, and a shared vertex
    // is counted again for each triangle that uses it.
    int bad = 0;
    for (std::size_t t = 0; t + 2 < part.indices.size(); t += 3) {
        const Vertex& a = part.vertices[part.indices[t]];
        const Vertex& b = part.vertices[part.indices[t + 1]];
        const Vertex& c = part.vertices[part.indices[t + 2]];
        const Vec3 n = glm::cross(b.position - a.position, c.position - a.position);
        // A triangle with next to no area has no usable direction to compare the normals with.
        if (glm::length(n) < 1e-9f) continue;
        // A corner also counts as bad when its normal is not of unit length to within 0.001,
        // whichever way it leans.
        for (const Vertex* v : {&a, &b, &c})
            if (glm::dot(v->normal, n) <= 0.0f || std::abs(glm::length(v->normal) - 1.0f) > 1e-3f) ++bad;
    }
    return bad;
}

TEST(Props, EveryNamedPropIsClosedOutwardCentredAndTexturedInMetres) {
    // With an empty list the loop below would check nothing and still pass.
    ASSERT_FALSE(PropNames().empty());
    for (std::string_view name : PropNames()) {
        SCOPED_TRACE(std::string(name));
        const Model* m = Prop(name);
        ASSERT_NE(m, nullptr);
        ASSERT_FALSE(m->parts.empty());
        // Compares pointers, so a second lookup has to return the same object and not an equal
        // copy.
        EXPECT_EQ(Prop(name), m) << "built once and kept";
        const Vec3 centre = (m->boundsMin + m->boundsMax) * 0.5f;
        EXPECT_LT(glm::length(centre), 1e-4f);
        const Vec3 size = m->boundsMax - m->boundsMin;
        // Sanity limits on scale: the thinnest side is over 2 mm and the longest under 6 m, which
        // catches a prop modelled in the wrong unit.
        EXPECT_GT(std::min({size.x, size.y, size.z}), 0.002f);
        EXPECT_LT(std::max({size.x, size.y, size.z}), 6.0f);
        // Both sums run over all parts of the prop, so the ratio tested at the end is an average;
        // a small part may be off without failing it.
        double area = 0.0, uvArea = 0.0;
        for (const Part& p : m->parts) {
            SCOPED_TRACE(p.material);
            EXPECT_NE(FindMaterial(p.material), nullptr);
            ASSERT_EQ(p.indices.size() % 3, 0u);
            // Fatal on failure, because the helpers below index the vertices with these values
            // unchecked.
            for (std::uint32_t i : p.indices) ASSERT_LT(i, p.vertices.size());
            for (const Vertex& v : p.vertices) {
                EXPECT_TRUE(glm::all(glm::greaterThanEqual(v.position, m->boundsMin - 1e-5f)));
                EXPECT_TRUE(glm::all(glm::lessThanEqual(v.position, m->boundsMax + 1e-5f)));
            }
            EXPECT_EQ(OpenEdge(p), "");
            EXPECT_GT(SignedVolume(p), 0.0);
            EXPECT_EQ(NormalsAgainstWinding(p), 0);
            for (std::size_t t = 0; t + 2 < p.indices.size(); t += 3) {
                const Vertex& a = p.vertices[p.indices[t]];
                const Vertex& b = p.vertices[p.indices[t + 1]];
                const Vertex& c = p.vertices[p.indices[t + 2]];
                area += Area(a.position, b.position, c.position);
                uvArea += Area(a.uv, b.uv, c.uv);
            }
        }
        // Texture coordinates measure the surface in metres: neither stretched nor squashed much.
        EXPECT_GT(uvArea, 0.6 * area);
        // For a prop with 2 square metres of surface, the UV triangles must add up to between 1.2
        // and 2.8.
        EXPECT_LT(uvArea, 1.4 * area);
    }
    // An unknown name yields null, not a substitute model.
    EXPECT_EQ(Prop("no such prop"), nullptr);
}

TEST(Props, ShapesOfTheSceneFormatAcceptKnownModelsAndRefuseOthers) {
    test::World w;
    auto& s = w.Object("Thing").AddComponent<Shape>();
    s.kind = ShapeKind::Model;
    s.model = "key";
    s.material = "metal";
    std::vector<std::string> problems;
    // OnValidate appends to the list. It is still empty after the good name, so the single entry
    // expected at the end comes from the bad one.
    s.OnValidate(problems);
    EXPECT_TRUE(problems.empty());
    s.model = "keys";
    s.OnValidate(problems);
    ASSERT_EQ(problems.size(), 1u);
}

// ---- figures ------------------------------------------------------------------------------------

constexpr FigureKind kKinds[] = {FigureKind::Villain, FigureKind::Captive, FigureKind::Dancer, FigureKind::Watcher};

Pose Identity() {
    Pose p;
    // The scalar part comes first, so this is the rotation that turns nothing, given to every
    // bone.
    p.local.fill(Quat(1.0f, 0.0f, 0.0f, 0.0f));
    return p;
}

TEST(Figures, RestMeshIsClosedAndEveryVertexWeightedToValidBones) {
    for (FigureKind kind : kKinds) {
        SCOPED_TRACE(static_cast<int>(kind));
        const Model& rest = RestModel(kind);
        const auto& skins = RestSkins(kind);
        // Skins run parallel to the mesh: one list per part, one entry per vertex. MarksOf and the
        // head test index both with the same numbers and depend on this.
        ASSERT_EQ(skins.size(), rest.parts.size());
        for (std::size_t p = 0; p < rest.parts.size(); ++p) {
            EXPECT_NE(FindMaterial(rest.parts[p].material), nullptr);
            EXPECT_EQ(OpenEdge(rest.parts[p]), "");
            EXPECT_EQ(NormalsAgainstWinding(rest.parts[p]), 0);
            ASSERT_EQ(skins[p].size(), rest.parts[p].vertices.size());
            for (const Skin& s : skins[p]) {
                // Weights that did not add up to one would shrink or swell the mesh as the bones
                // move it.
                EXPECT_NEAR(s.weights[0] + s.weights[1], 1.0f, 1e-6f);
                for (int k = 0; k < 2; ++k) {
                    // Both bone indices must be valid, even where the second weight is zero.
                    EXPECT_GE(s.bones[static_cast<std::size_t>(k)], 0);
                    EXPECT_LT(s.bones[static_cast<std::size_t>(k)], static_cast<int>(BoneCount()));
                    EXPECT_GE(s.weights[static_cast<std::size_t>(k)], 0.0f);
                }
            }
        }
    }
}

TEST(Figures, UnturnedSkeletonGivesTheRestMeshAtTheFiguresHeight) {
    Model out;
    // The rest mesh is one unit tall, so with no bone turned the result must be the rest mesh
    // times 1.7.
    SkinFigure(FigureKind::Watcher, 1.7f, Vec4(1.0f), Identity(), out);
    const Model& rest = RestModel(FigureKind::Watcher);
    ASSERT_EQ(out.parts.size(), rest.parts.size());
    for (std::size_t p = 0; p < rest.parts.size(); ++p)
        for (std::size_t v = 0; v < rest.parts[p].vertices.size(); v += 7) {
            const Vec3 want = rest.parts[p].vertices[v].position * 1.7f;
            EXPECT_LT(glm::length(out.parts[p].vertices[v].position - want), 1e-5f);
        }
    // Feet on the origin, head at the height, facing +z with the face in front.
    EXPECT_NEAR(out.boundsMin.y, 0.0f, 0.01f);
    EXPECT_NEAR(out.boundsMax.y, 1.7f, 0.05f);
    // The figure reaches further towards +z than towards -z, which tells front from back.
    EXPECT_GT(out.boundsMax.z, -out.boundsMin.z);
}

TEST(Figures, VillainIsTallMaskedAndHisEyesGlow) {
    Model villain, girl;
    SkinFigure(FigureKind::Villain, 2.4f, Vec4(0.5f, 0.1f, 0.1f, 1.0f), RestPose(), villain);
    SkinFigure(FigureKind::Captive, 1.3f, Vec4(0.8f), RestPose(), girl);
    EXPECT_NEAR(villain.boundsMax.y, 2.4f, 0.1f);
    // Width is compared in the rest pose, between figures of different heights, so part of the
    // difference comes from 2.4 m against 1.3 m.
    EXPECT_GT(villain.boundsMax.x - villain.boundsMin.x, 1.5f * (girl.boundsMax.x - girl.boundsMin.x));
    int glowing = 0;
    for (const Part& p : villain.parts) {
        if (p.emissive > 0.5f) {
            ++glowing;
            // The eyes are in the face: high up and at the front.
            for (const Vertex& v : p.vertices) {
                // For this height the limit is 2.04 m.
                EXPECT_GT(v.position.y, 0.85f * 2.4f);
                EXPECT_GT(v.position.z, 0.0f);
            }
        }
    }
    // Exactly one part glows, so both eyes belong to the same part.
    EXPECT_EQ(glowing, 1);
    for (const Part& p : girl.parts) EXPECT_EQ(p.emissive, 0.0f);
}

// The highest point of the hands, and how far forward the left foot is, in metres.
struct Marks {
    float handsTop, leftFootZ, hipsY;
};
Marks MarksOf(const Pose& pose) {
    Model m;
    // Skinned at height 1, so each mark reads as a fraction of the figure's height: a handsTop of
    // 0.95 is just below the top of the head.
    SkinFigure(FigureKind::Watcher, 1.0f, Vec4(1.0f), pose, m);
    const auto& skins = RestSkins(FigureKind::Watcher);
    // The hands start far below the mesh, so the first hand vertex always replaces the value.
    Marks k{-10.0f, 0.0f, 0.0f};
    int foot = 0;
    for (std::size_t p = 0; p < m.parts.size(); ++p)
        for (std::size_t v = 0; v < m.parts[p].vertices.size(); ++v) {
            // Relies on SkinFigure keeping the parts and vertices in the order of the rest mesh.
            const Skin& s = skins[p][v];
            const Vec3 pos = m.parts[p].vertices[v].position;
            // A vertex is assigned by its first bone alone: 7 and 10 are taken as the hands, 13 as
            // the left foot.
            if (s.bones[0] == 7 || s.bones[0] == 10) k.handsTop = std::max(k.handsTop, pos.y);
            if (s.bones[0] == 13) {
                k.leftFootZ += pos.z;
                ++foot;
            }
        }
    // The mean over the foot's vertices; the lower limit of one avoids dividing by zero if none
    // was found.
    k.leftFootZ /= static_cast<float>(std::max(foot, 1));
    k.hipsY = m.boundsMin.y;
    return k;
}

TEST(Figures, EachMotionMovesTheBodyItsOwnWay) {
    const Marks idle = MarksOf(PoseOf(Motion::Idle, 0.0f, 2.0f));
    // Walking: the left foot is ahead at a quarter of the stride and behind at three quarters.
    const Marks walkA = MarksOf(PoseOf(Motion::Walk, 0.25f, 1.0f));
    const Marks walkB = MarksOf(PoseOf(Motion::Walk, 0.75f, 1.0f));
    EXPECT_GT(walkA.leftFootZ - walkB.leftFootZ, 0.1f);
    // The same points of the stride as in the walk: 0.15 of 0.6 s is a quarter, 0.45 is three
    // quarters. The run has to swing the foot through a longer range.
    const Marks runA = MarksOf(PoseOf(Motion::Run, 0.15f, 0.6f));
    const Marks runB = MarksOf(PoseOf(Motion::Run, 0.45f, 0.6f));
    EXPECT_GT(runA.leftFootZ - runB.leftFootZ, walkA.leftFootZ - walkB.leftFootZ);
    // A strike raises the hands over the head before it brings them down.
    EXPECT_GT(MarksOf(PoseOf(Motion::Strike, 0.36f, 1.2f)).handsTop, 0.95f);
    // At 0.36 of 1.2 s (30 %) the hands are up; at 0.7 (58 %) the blow has come down.
    EXPECT_LT(MarksOf(PoseOf(Motion::Strike, 0.7f, 1.2f)).handsTop, 0.8f);
    EXPECT_LT(idle.handsTop, 0.55f);
    // Climbing reaches up; dancing raises the arms; crouching brings the body down (the feet
    // stay on the ground).
    EXPECT_GT(MarksOf(PoseOf(Motion::Climb, 0.0f, 1.0f)).handsTop, 0.95f);
    EXPECT_GT(MarksOf(PoseOf(Motion::Dance, 0.0f, 1.0f)).handsTop, 0.8f);
    Model crouch;
    SkinFigure(FigureKind::Watcher, 1.0f, Vec4(1.0f), PoseOf(Motion::Crouch, 0.0f, 1.0f), crouch);
    EXPECT_LT(crouch.boundsMax.y, 0.85f);
    EXPECT_NEAR(crouch.boundsMin.y, 0.0f, 0.03f) << "the feet on the ground, not above or through it";
}

TEST(Figures, ClipNamesChooseTheirMotion) {
    const std::pair<const char*, Motion> cases[] = {
        {"Walk", Motion::Walk},     {"Run", Motion::Run},     {"Strike", Motion::Strike}, {"Attack", Motion::Strike},
        {"Climb", Motion::Climb},   {"Stalk", Motion::Walk},   {"Dance", Motion::Dance}, {"Idle", Motion::Idle},     {"", Motion::Idle},
        {"CarryGirl", Motion::Carry}, {"Crouch", Motion::Crouch},
    };
    // Several names may share a motion, as Strike and Attack do, and an empty name falls back to
    // Idle.
    for (auto [name, motion] : cases) EXPECT_EQ(MotionOf(name), motion) << name;
}

// A figure on a child of an animated object, like the villain's body.
struct Walker {
    // The world comes first because the two pointers below refer to components made in it and are
    // valid only while it lives.
    test::World w;
    Animator* anim = nullptr;
    Figure* figure = nullptr;
    Walker() {
        GameObject& o = w.Object("Villain");
        // Kept inactive until the parameters and clips are set, so the animator never runs without
        // them.
        o.SetActive(false);
        anim = &o.AddComponent<Animator>();
        anim->parameters = {{"walk", AnimParamKind::Bool, false}, {"run", AnimParamKind::Bool, false}};
        AnimClip run, walk, idle;
        run.name = "Run", run.param = "run", run.loop = true, run.length = 0.6f;
        walk.name = "Walk", walk.param = "walk", walk.loop = true, walk.length = 1.0f;
        idle.name = "Idle", idle.loop = true, idle.length = 2.0f;
        // Run stands before Walk, and Idle, which needs no parameter, comes last. The blending
        // test leaves "walk" true when it sets "run" and expects Run to win.
        anim->clips = {run, walk, idle};
        o.SetActive(true);
        // The figure sits on a child without an animator of its own, so PoseFigure has to find the
        // one on the parent.
        figure = &w.Object("Body", &o).AddComponent<Figure>();
        figure->kind = FigureKind::Villain;
        figure->height = 2.3f;
    }
};

// The largest distance between matching vertices. Both models must have the same parts and vertex
// counts, as two skinnings of one figure kind do; b is indexed by the sizes of a.
float MaxDiff(const Model& a, const Model& b) {
    float d = 0.0f;
    for (std::size_t p = 0; p < a.parts.size(); ++p)
        for (std::size_t v = 0; v < a.parts[p].vertices.size(); ++v)
            d = std::max(d, glm::length(a.parts[p].vertices[v].position - b.parts[p].vertices[v].position));
    return d;
}

TEST(Figures, APersonsHeadObjectTurnsTheHead) {
    test::World w;
    GameObject& person = w.Object("Doll");
    Figure& f = w.Object("Body", &person).AddComponent<Figure>();
    f.kind = FigureKind::Captive;
    f.height = 1.3f;
    // The head is a sibling of the body, not its child; both hang under the person.
    GameObject& head = w.Object("Head", &person);
    Model ahead, turned;
    PoseFigure(f, ahead);
    head.transform().SetLocalRotation(QuatFromEulerDegrees({0.0f, 60.0f, 0.0f}));
    PoseFigure(f, turned);
    // Only the head moves: the hair, skin and clothes below the neck stay put.
    const auto& skins = RestSkins(FigureKind::Captive);
    float headMoved = 0.0f, restMoved = 0.0f;
    for (std::size_t p = 0; p < ahead.parts.size(); ++p)
        for (std::size_t v = 0; v < ahead.parts[p].vertices.size(); ++v) {
            const float d = glm::length(ahead.parts[p].vertices[v].position - turned.parts[p].vertices[v].position);
            // Vertices led by bone 4 make up the head. Those led by bone 3 are counted in neither
            // figure, since they sit next to the part that turns.
            if (skins[p][v].bones[0] == 4)
                headMoved = std::max(headMoved, d);
            else if (skins[p][v].bones[0] != 3)
                restMoved = std::max(restMoved, d);
        }
    EXPECT_GT(headMoved, 0.05f);
    // Exact equality is intended: turning the head must not touch the other vertices even by
    // rounding.
    EXPECT_EQ(restMoved, 0.0f);
}

TEST(Figures, PoseFollowsTheAnimatorAndBlendsIntoANewClip) {
    Walker k;
    Model frame, again, want;
    k.anim->SetBool("walk", true);
    // Half a second of walking, enough for the pose to be the clip's own with no blend left in it.
    k.w.Frames(10, 0.05);
    ASSERT_EQ(k.anim->currentClip(), "Walk");
    PoseFigure(*k.figure, frame);
    // The expected pose is built from the animator's own clip time, so the check does not depend
    // on how frames add up.
    SkinFigure(FigureKind::Villain, 2.3f, k.figure->color, PoseOf(Motion::Walk, k.anim->clipTime(), 1.0f), want);
    EXPECT_LT(MaxDiff(frame, want), 1e-5f);
    // Posing again with no frame in between must change nothing, so the blend may advance with
    // time but not with the number of calls.
    PoseFigure(*k.figure, again);
    EXPECT_EQ(MaxDiff(frame, again), 0.0f) << "the same frame poses the same";

    // Switching to the run: the first frames lie between the walk's last pose and the run's.
    k.anim->SetBool("run", true);
    k.w.Frames(1, 0.05);
    ASSERT_EQ(k.anim->currentClip(), "Run");
    PoseFigure(*k.figure, frame);
    Model run;
    SkinFigure(FigureKind::Villain, 2.3f, k.figure->color, PoseOf(Motion::Run, k.anim->clipTime(), 0.6f), run);
    // Still more than 2 cm from the pure run at some vertex, so the blend is in progress after one
    // frame of 0.05 s.
    EXPECT_GT(MaxDiff(frame, run), 0.02f);
    k.w.Frames(6, 0.05);  // past the blend
    PoseFigure(*k.figure, frame);
    SkinFigure(FigureKind::Villain, 2.3f, k.figure->color, PoseOf(Motion::Run, k.anim->clipTime(), 0.6f), run);
    EXPECT_LT(MaxDiff(frame, run), 1e-5f);
    // Going round the loop again does not blend from the walk a second time.
    k.w.Frames(6, 0.05);
    // These six frames add another 0.3 s, which takes the run past its 0.6 s length and back to
    // the start of its loop.
    PoseFigure(*k.figure, frame);
    SkinFigure(FigureKind::Villain, 2.3f, k.figure->color, PoseOf(Motion::Run, k.anim->clipTime(), 0.6f), run);
    EXPECT_LT(MaxDiff(frame, run), 1e-5f);

    // A figure of no height yields no mesh, and the parts left in the output by the previous call
    // are cleared.
    k.figure->height = 0.0f;
    PoseFigure(*k.figure, frame);
    EXPECT_TRUE(frame.parts.empty());
}

}  // namespace
}  // namespace dh::meshgen
