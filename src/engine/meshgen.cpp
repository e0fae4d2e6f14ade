// The figures: a skeleton of sixteen bones, a rest mesh per kind of person built over it with two
// bone weights per vertex, and poses made from the animator's current clip (walk, run, strike,
// climb, dance, carry, crouch, idle), blended for a moment when the clip changes. The mesh is
// skinned on the CPU into the caller's model each frame.

#include "engine/meshgen.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <functional>

#include "engine/meshgen_build.h"
#include "engine/meshgen_figure.h"
#include "platform/animator.h"
#include "platform/render.h"

namespace dh::meshgen {

namespace {

constexpr float kPi = 3.14159265358979f;
// Measured on the new clip's own time, not from the moment of the change.
constexpr float kBlendSeconds = 0.25f;

// The order carries meaning: a parent comes before its children, which SkinFigure's single pass
// needs, and a right limb bone is its left twin plus 3, which the "+ o" indexing below uses.
enum Bone : int {
    kHips, kSpine, kChest, kNeck, kHead,
    kUpperArmL, kForearmL, kHandL, kUpperArmR, kForearmR, kHandR,
    kThighL, kShinL, kFootL, kThighR, kShinR, kFootR,
    kBoneCount
};

// Indexed by bone; -1 marks the root. ChildJoint takes the first child found in this order, so the
// hips point to the spine and the chest to the neck.
constexpr std::array<int, kBoneCount> kParent{-1, kHips, kSpine, kChest, kNeck,
                                              kChest, kUpperArmL, kForearmL, kChest, kUpperArmR, kForearmR,
                                              kHips, kThighL, kShinL, kHips, kThighR, kShinR};

// Body proportions of a kind, as fractions of the full height.
struct Build {
    float shoulders;  // half the shoulder width
    float hipWidth;   // half the distance between the hip joints
    float girth;      // scales every limb's and the torso's thickness
    float headSize;
    // Switches for the optional pieces MakeRest adds.
    bool mask, dress, hair;
    Vec4 skin;
};

Build BuildOf(FigureKind kind) {
    switch (kind) {
        case FigureKind::Villain: return {0.125f, 0.06f, 1.25f, 0.125f, true, false, false, {0.8f, 0.74f, 0.68f, 1}};
        case FigureKind::Captive: return {0.1f, 0.05f, 0.85f, 0.15f, false, true, true, {0.95f, 0.82f, 0.72f, 1}};
        case FigureKind::Dancer: return {0.11f, 0.055f, 0.9f, 0.13f, false, true, true, {0.9f, 0.76f, 0.64f, 1}};
        case FigureKind::Watcher: return {0.115f, 0.06f, 1.0f, 0.13f, false, false, false, {0.86f, 0.72f, 0.6f, 1}};
    }
    // Reached for a value outside the enumerators; the proportions are those of Watcher.
    return {0.115f, 0.06f, 1.0f, 0.13f, false, false, false, {0.86f, 0.72f, 0.6f, 1}};
}

// Joint positions for a figure one unit tall standing on y = 0, facing +z with its left side at
// +x. SkinFigure applies the real height.
std::array<Vec3, kBoneCount> RestJoints(const Build& b) {
    std::array<Vec3, kBoneCount> j{};
    j[kHips] = {0, 0.53f, 0};
    j[kSpine] = {0, 0.61f, 0};
    j[kChest] = {0, 0.71f, 0};
    j[kNeck] = {0, 0.83f, 0};
    j[kHead] = {0, 0.875f, 0};
    for (int side = 0; side < 2; ++side) {
        const float s = side == 0 ? 1.0f : -1.0f;
        // 0 for the left side and 3 for the right, the distance between twin bones in the enum.
        const int o = side * 3;
        j[kUpperArmL + o] = {s * b.shoulders, 0.815f, 0};
        j[kForearmL + o] = {s * (b.shoulders + 0.01f), 0.64f, -0.005f};
        j[kHandL + o] = {s * (b.shoulders + 0.015f), 0.475f, 0.0f};
        j[kThighL + o] = {s * b.hipWidth, 0.5f, 0};
        j[kShinL + o] = {s * b.hipWidth, 0.275f, 0.005f};
        j[kFootL + o] = {s * b.hipWidth, 0.045f, 0};
    }
    return j;
}

// The unposed figure at unit height. skins runs parallel to model.parts and to each part's
// vertices; a mismatch would weight the wrong vertices in SkinFigure.
struct Rest {
    Model model;
    std::vector<std::vector<Skin>> skins;  // per part, per vertex
    std::array<Vec3, kBoneCount> joints{};
};

// Writes pieces into the rest model and weights the vertices each piece adds.
class RestMaker {
public:
    // Keeps a reference to the rest and builds straight into its model, so the rest must outlive
    // the maker, and its joints must be filled in before the first Piece.
    explicit RestMaker(Rest& rest) : rest_(rest), b_(rest.model) {}

    // The tint flag holds for the pieces that follow, until the next Use.
    void Use(std::string_view material, Vec4 color, bool tinted, float emissive = 0.0f) {
        b_.Use(material, color, emissive);
        tinted_ = tinted;
    }

    // Runs `make`, then weights what it added: fully to `bone`, blending into its parent over the
    // first `blend` metres above... along the bone from its joint.
    template <class F>
    void Piece(int bone, F make, float blend = 0.0f) {
        const std::size_t part = PartIndex();
        // Vertices from this index on are the new ones. This needs `make` to stay within the
        // current part, so a change of material belongs between pieces, not inside one.
        const std::size_t before = b_.part().vertices.size();
        make(b_);
        auto& skins = rest_.skins[PartIndex()];
        (void)part;
        const std::vector<Vertex>& vs = b_.part().vertices;
        // Grows the weights to match the vertices; entries of earlier pieces keep their values.
        skins.resize(vs.size());
        const int parent = kParent[static_cast<std::size_t>(bone)];
        const Vec3 joint = rest_.joints[static_cast<std::size_t>(bone)];
        const Vec3 end = ChildJoint(bone);
        const Vec3 axis = end - joint;
        // The floor avoids a division by zero should a bone's two joints coincide.
        const float len2 = std::max(glm::dot(axis, axis), 1e-8f);
        for (std::size_t i = before; i < vs.size(); ++i) {
            Skin s;
            // The root has no parent and names itself twice; its second weight stays 0, so the
            // index is valid and has no effect.
            s.bones = {bone, parent < 0 ? bone : parent};
            float wParent = 0.0f;
            if (blend > 0.0f && parent >= 0) {
                // Signed distance along the bone from its joint, negative on the parent's side.
                const float along = glm::dot(vs[i].position - joint, axis) / std::sqrt(len2);
                // The parent's share is half at the joint and falls to none at `blend`. With blend
                // 0.04, a vertex 0.01 along gets 0.5 * (1 - 0.25) = 0.375. Behind the joint it
                // stays at half, so the two limbs bend together across the overlap.
                wParent = std::clamp(0.5f * (1.0f - along / blend), 0.0f, 0.5f);
            }
            s.weights = {1.0f - wParent, wParent};
            s.tinted = tinted_;
            skins[i] = s;
        }
    }

    Builder& builder() { return b_; }

private:
    std::size_t PartIndex() {
        // The index is the part's offset in the model's array, worked out afresh on each call, so
        // it stays right if the array has moved as parts were added.
        const std::size_t i = static_cast<std::size_t>(&b_.part() - rest_.model.parts.data());
        if (rest_.skins.size() <= i) rest_.skins.resize(i + 1);
        return i;
    }
    Vec3 ChildJoint(int bone) const {
        // Gives a bone its direction for the blend. Head, hands and feet have no child, so the
        // last line makes up an end: 0.12 up for the head, 0.04 down for the others.
        for (int c = 0; c < kBoneCount; ++c)
            if (kParent[static_cast<std::size_t>(c)] == bone) return rest_.joints[static_cast<std::size_t>(c)];
        return rest_.joints[static_cast<std::size_t>(bone)] + Vec3(0, bone == kHead ? 0.12f : -0.04f, 0);
    }
    Rest& rest_;
    Builder b_;
    bool tinted_ = false;
};

// A tapered limb from joint `a` to joint `b`, radius r0 at a and r1 at b, with rounded ends.
void Limb(Builder& b, Vec3 a, Vec3 c, float r0, float r1) {
    // The two points must differ, since the direction is divided by their distance.
    const Vec3 d = c - a;
    const float len = glm::length(d);
    const Vec3 dir = d / len;
    // The rotation from up to a nearly opposite direction has no well-defined axis, so a limb
    // within about 2.5 degrees of straight down gets a plain half turn. The thighs take this path:
    // their direction has y = -0.9998, and the slight tilt is dropped.
    const Quat q = glm::dot(dir, kUp) < -0.999f ? glm::angleAxis(kPi, kRight) : Quat(kUp, dir);
    // The outline runs in (radius, height) pairs and starts and ends on the axis, which closes
    // both caps. The caps reach 0.8 of a radius beyond the joints, so neighbouring limbs overlap
    // and no hole opens when a joint bends.
    b.Lathe({{0.0f, -r0 * 0.8f}, {r0 * 0.7f, -r0 * 0.55f}, {r0, 0.0f}, {r1, len}, {r1 * 0.7f, len + r1 * 0.55f},
             {0.0f, len + r1 * 0.8f}},
            10, Place{a, q}, true);
}

Rest MakeRest(FigureKind kind) {
    const Build k = BuildOf(kind);
    Rest rest;
    // Set before any piece, because the pieces and their weights are both laid out from the
    // joints.
    rest.joints = RestJoints(k);
    const auto& j = rest.joints;
    const float g = k.girth;
    RestMaker m(rest);

    // Clothes: tinted by the figure's colour.
    m.Use("fabric", {1, 1, 1, 1}, true);
    // No blend: the hips are the root and have nothing to blend into.
    m.Piece(kHips, [&](Builder& b) { b.Ellipsoid({0.2f * g, 0.13f, 0.13f * g}, 12, Place::At(j[kHips])); });
    m.Piece(kSpine, [&](Builder& b) {
        b.Ellipsoid({0.2f * g, 0.17f, 0.125f * g}, 12, Place::At((j[kSpine] + j[kChest]) * 0.5f));
    }, 0.06f);
    m.Piece(kChest, [&](Builder& b) {
        // A thin build does not narrow the chest below its shoulders. With girth 0.85 and
        // shoulders 0.1 the width is 0.21, while girth 1.25 and shoulders 0.125 give 0.328.
        b.Ellipsoid({k.shoulders * 2.1f * std::max(g, 1.0f), 0.17f, 0.14f * g}, 14,
                    Place::At(j[kChest] + Vec3(0, 0.05f, 0)));
    }, 0.05f);
    // Limbs meet with equal or nearly equal radii at elbow and knee (0.03 and 0.03, 0.038 and
    // 0.037), which hides the join.
    for (int o : {0, 3}) {
        m.Piece(kUpperArmL + o, [&](Builder& b) { Limb(b, j[kUpperArmL + o], j[kForearmL + o], 0.035f * g, 0.03f * g); },
                0.04f);
        m.Piece(kForearmL + o, [&](Builder& b) { Limb(b, j[kForearmL + o], j[kHandL + o], 0.03f * g, 0.024f * g); },
                0.04f);
        m.Piece(kThighL + o, [&](Builder& b) { Limb(b, j[kThighL + o], j[kShinL + o], 0.05f * g, 0.038f * g); },
                0.05f);
        m.Piece(kShinL + o, [&](Builder& b) { Limb(b, j[kShinL + o], j[kFootL + o], 0.037f * g, 0.028f * g); },
                0.05f);
    }
    if (k.dress)
        m.Piece(kHips, [&](Builder& b) {
            // The heights are figure coordinates, not offsets from a joint, from the waist at 0.6
            // down to the hem at 0.3. The whole skirt follows the hips and does not bend with the
            // thighs.
            b.Lathe({{0.07f * g, 0.6f}, {0.12f * g, 0.5f}, {0.19f * g, 0.3f}, {0.0f, 0.3f}}, 16, {});
        });

    // Shoes.
    m.Use("rubber", {0.12f, 0.1f, 0.09f, 1}, false);
    for (int o : {0, 3})
        m.Piece(kFootL + o, [&](Builder& b) {
            // Set ahead of the ankle, so the toes point along +z, the way the figure faces.
            b.Box({0.06f * g, 0.045f, 0.15f}, Place::At(j[kFootL + o] + Vec3(0, -0.022f, 0.035f)), 0.015f);
        });

    // Skin: neck, head and hands.
    m.Use("skin", k.skin, false);
    m.Piece(kNeck, [&](Builder& b) { Limb(b, j[kNeck], j[kHead], 0.028f * g, 0.026f * g); }, 0.02f);
    m.Piece(kHead, [&](Builder& b) {
        b.Ellipsoid({k.headSize * 0.78f, k.headSize, k.headSize * 0.85f}, 16,
                    Place::At(j[kHead] + Vec3(0, k.headSize * 0.45f, 0.005f)));
    });
    for (int o : {0, 3}) {
        // Mirrors the smaller ellipsoid, the thumb, so that it lies towards the body on both
        // hands.
        const float s = o == 0 ? 1.0f : -1.0f;
        m.Piece(kHandL + o, [&](Builder& b) {
            b.Ellipsoid({0.03f * g, 0.085f, 0.05f * g}, 10, Place::At(j[kHandL + o] + Vec3(0, -0.04f, 0.005f)));
            b.Ellipsoid({0.02f, 0.04f, 0.02f}, 8, Place::At(j[kHandL + o] + Vec3(-s * 0.01f, -0.025f, 0.025f)));
        }, 0.02f);
    }

    // A point at the front of the head, from which the mask, brow and eyes are placed; being
    // relative to headSize, it follows the build.
    const Vec3 face = j[kHead] + Vec3(0, k.headSize * 0.45f, k.headSize * 0.38f);
    if (k.hair) {
        // Same material as the clothes but untinted, so the figure's colour leaves the hair alone.
        m.Use("fabric", {0.22f, 0.13f, 0.07f, 1}, false);
        m.Piece(kHead, [&](Builder& b) {
            b.Ellipsoid({k.headSize * 0.85f, k.headSize * 0.9f, k.headSize * 0.8f}, 14,
                        Place::At(j[kHead] + Vec3(0, k.headSize * 0.55f, -0.02f)));
            b.Ellipsoid({k.headSize * 0.6f, k.headSize * 1.1f, k.headSize * 0.3f}, 10,
                        Place::At(j[kHead] + Vec3(0, k.headSize * 0.1f, -0.05f)));
        });
    }
    if (k.mask) {
        // A pale mask over the face, a dark brow and two glowing eyes set in it.
        m.Use("plastic", {0.9f, 0.88f, 0.82f, 1}, false);
        m.Piece(kHead, [&](Builder& b) {
            b.Ellipsoid({k.headSize * 0.72f, k.headSize * 0.95f, k.headSize * 0.3f}, 14,
                        Place::At(face + Vec3(0, -0.005f, -0.02f)));
        });
        m.Use("rubber", {0.05f, 0.04f, 0.04f, 1}, false);
        m.Piece(kHead, [&](Builder& b) {
            b.Box({k.headSize * 0.62f, 0.018f, 0.03f}, Place::At(face + Vec3(0, 0.032f, 0.012f)), 0.006f);
        });
        // The last argument makes the eyes emissive; the value reaches the posed model through
        // SkinFigure.
        m.Use("glass", {1.0f, 0.82f, 0.45f, 1}, false, 1.0f);
        m.Piece(kHead, [&](Builder& b) {
            for (float s : {-1.0f, 1.0f})
                b.Ellipsoid({0.024f, 0.014f, 0.012f}, 8, Place::At(face + Vec3(s * 0.026f, 0.012f, 0.026f)));
        });
    }
    return rest;
}

const Rest& RestOf(FigureKind kind) {
    // All four figures are built on the first call and then shared unchanged. The array is indexed
    // by the enum's value, so its order has to match FigureKind.
    static const std::array<Rest, 4> rests{MakeRest(FigureKind::Villain), MakeRest(FigureKind::Captive),
                                           MakeRest(FigureKind::Dancer), MakeRest(FigureKind::Watcher)};
    return rests[static_cast<std::size_t>(kind)];
}

// ---- poses --------------------------------------------------------------------------------------

// Turns a limb that hangs down forwards (+z) by `a` radians; a negative `a` turns it back.
Quat Swing(float a) { return glm::angleAxis(-a, kRight); }
// Leans an upright bone forwards by `a` radians.
Quat Lean(float a) { return glm::angleAxis(a, kRight); }
// Raises a hanging arm on side `s` (+1 left at +x, -1 right) out sideways by `a` radians.
Quat Raise(float s, float a) { return glm::angleAxis(s * a, Vec3(0, 0, 1)); }
// A positive angle turns the front (+z) towards the figure's left (+x).
Quat Twist(float a) { return glm::angleAxis(a, kUp); }

float Ease(float t) {
    // The clamp lets callers pass times beyond the ends and get exactly 0 or 1.
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Linear keys (time, value) over [0, 1].
float Keys(std::initializer_list<std::pair<float, float>> keys, float t) {
    // Needs at least one key, with times in ascending order. Outside their range the first or last
    // value holds. Between two keys the value is eased, so motion slows into each key: halfway
    // from 0.3 to 2.9 it is 1.6.
    auto it = keys.begin();
    if (t <= it->first) return it->second;
    for (auto prev = it++; it != keys.end(); prev = it++)
        if (t <= it->first) return prev->second + (it->second - prev->second) * Ease((t - prev->first) / (it->first - prev->first));
    return (keys.end() - 1)->second;
}

// Replaces the four leg bones and leaves the rest of the pose alone. The thighs swing in
// opposition, one full stride for each 2 pi of w.
Pose Legs(Pose p, float w, float amplitude, float knee) {
    p.local[kThighL] = Swing(amplitude * std::sin(w));
    p.local[kThighR] = Swing(-amplitude * std::sin(w));
    // The max keeps the knee from bending forwards. The 1.2 lead makes it fold mostly while the
    // thigh swings forward, lifting the foot, and the constant 0.08 leaves it slightly bent the
    // rest of the time.
    p.local[kShinL] = Swing(-knee * std::max(0.0f, std::sin(w + 1.2f)) - 0.08f);
    p.local[kShinR] = Swing(-knee * std::max(0.0f, -std::sin(w + 1.2f)) - 0.08f);
    return p;
}

}  // namespace

Pose RestPose() {
    Pose p;
    // Identity rotations, with w first. Rotations are relative to the rest mesh, so an identity
    // leaves the bone as modelled.
    p.local.fill(Quat(1.0f, 0.0f, 0.0f, 0.0f));
    p.local[kUpperArmL] = Raise(1.0f, 0.08f);
    p.local[kUpperArmR] = Raise(-1.0f, 0.08f);
    p.local[kForearmL] = p.local[kForearmR] = Swing(0.15f);
    return p;
}

Motion MotionOf(std::string_view clip) {
    std::string n(clip);
    // tolower is undefined for negative values, which a plain char outside ASCII can have, hence
    // the cast.
    for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Matches substrings, and the first hit wins: "Crouch_Walk" is a Walk because this test comes
    // before crouch. A name that matches nothing, an empty one included, is Idle.
    if (n.find("walk") != std::string::npos || n.find("stalk") != std::string::npos) return Motion::Walk;
    if (n.find("run") != std::string::npos) return Motion::Run;
    if (n.find("strike") != std::string::npos || n.find("attack") != std::string::npos) return Motion::Strike;
    if (n.find("climb") != std::string::npos) return Motion::Climb;
    if (n.find("dance") != std::string::npos) return Motion::Dance;
    if (n.find("carry") != std::string::npos) return Motion::Carry;
    if (n.find("crouch") != std::string::npos) return Motion::Crouch;
    return Motion::Idle;
}

Pose PoseOf(Motion motion, float time, float length) {
    // Keeps the division below finite for a clip of zero or negative length.
    length = std::max(length, 0.05f);
    // A long clip that carries a person somewhere (a stalk across the yard) keeps a natural stride.
    if (motion != Motion::Strike && motion != Motion::Idle && length > 2.5f)
        length = motion == Motion::Run ? 0.6f : 1.1f;
    // Not wrapped, since the sines repeat by themselves. An 8 second walk is given a stride of 1.1
    // seconds, so at 2.2 seconds the phase is 2, two full strides.
    const float phase = time / length;
    const float w = 2.0f * kPi * phase;
    Pose p = RestPose();
    switch (motion) {
        case Motion::Idle:
            p.local[kChest] = Lean(0.03f * std::sin(w));
            // Half the breathing rate, yet still zero at both ends of the clip (sin 0 and sin pi),
            // so the head does not jump when the clip starts over.
            p.local[kHead] = Twist(0.25f * std::sin(w * 0.5f));
            p.root.y = 0.003f * std::sin(w);
            break;
        case Motion::Walk:
        case Motion::Carry:
            p = Legs(p, w, 0.42f, 0.7f);
            // Twice the stride's frequency, one rise per step, between -0.018 and 0.006 of the
            // height.
            p.root.y = 0.012f * std::cos(2.0f * w) - 0.006f;
            p.local[kSpine] = Twist(0.08f * std::sin(w));
            if (motion == Motion::Walk) {
                // The opposite sign to the thigh on the same side, so arms and legs counter-swing.
                // The product applies Raise first, then Swing.
                p.local[kUpperArmL] = Swing(-0.35f * std::sin(w)) * Raise(1.0f, 0.06f);
                p.local[kUpperArmR] = Swing(0.35f * std::sin(w)) * Raise(-1.0f, 0.06f);
                // The elbow bends further while its arm is in front.
                p.local[kForearmL] = Swing(0.25f + 0.15f * std::max(0.0f, -std::sin(w)));
                p.local[kForearmR] = Swing(0.25f + 0.15f * std::max(0.0f, std::sin(w)));
            } else {
                // The angles add up along the arm: 1.0 and 0.8 put the forearm 1.8 radians from
                // hanging, a little above level, as if holding a load.
                p.local[kUpperArmL] = p.local[kUpperArmR] = Swing(1.0f);
                p.local[kForearmL] = p.local[kForearmR] = Swing(0.8f);
                // Replaces the twist set above with a backward lean.
                p.local[kSpine] = Lean(-0.12f);
            }
            break;
        case Motion::Run:
            p = Legs(p, w, 0.8f, 1.5f);
            p.root.y = 0.03f * std::abs(std::cos(w)) - 0.02f;
            p.local[kSpine] = Lean(0.28f) * Twist(0.12f * std::sin(w));
            // Takes back most of the spine's forward lean, so the runner looks ahead rather than
            // at the ground.
            p.local[kHead] = Lean(-0.2f);
            p.local[kUpperArmL] = Swing(-0.75f * std::sin(w));
            p.local[kUpperArmR] = Swing(0.75f * std::sin(w));
            p.local[kForearmL] = p.local[kForearmR] = Swing(1.4f);
            break;
        case Motion::Strike: {
            // Both arms up high, then down on the player, then back.
            const float t = std::clamp(phase, 0.0f, 1.0f);
            // A strike plays once: the clamped phase holds the last key after the clip's end. The
            // arms take 0.3 of the clip to rise to 2.9 radians, nearly overhead, and half as long
            // to come down.
            const float arm = Keys({{0.0f, 0.3f}, {0.3f, 2.9f}, {0.45f, 0.9f}, {0.8f, 0.8f}, {1.0f, 0.2f}}, t);
            // Shares the arm's key times, so the body leans back in the wind-up and forward with
            // the blow.
            const float lean = Keys({{0.0f, 0.0f}, {0.3f, -0.2f}, {0.45f, 0.45f}, {0.8f, 0.4f}, {1.0f, 0.05f}}, t);
            p.local[kUpperArmL] = Swing(arm) * Raise(1.0f, 0.15f);
            p.local[kUpperArmR] = Swing(arm) * Raise(-1.0f, 0.15f);
            p.local[kForearmL] = p.local[kForearmR] = Swing(0.3f);
            p.local[kSpine] = Lean(lean);
            p.local[kThighL] = Swing(0.35f);
            // Cancels the thigh's swing, leaving the shin of the leading leg upright.
            p.local[kShinL] = Swing(-0.35f);
            p.local[kThighR] = Swing(-0.2f);
            p.root.y = -0.03f * Keys({{0.0f, 0.0f}, {0.45f, 1.0f}, {1.0f, 0.0f}}, t);
            break;
        }
        case Motion::Climb:
            // The arms alternate. The one reaching higher also straightens its elbow, from 0.5
            // down to 0.1, and the thigh on its side lifts with it.
            p.local[kUpperArmL] = Swing(2.7f + 0.35f * std::sin(w));
            p.local[kUpperArmR] = Swing(2.7f - 0.35f * std::sin(w));
            p.local[kForearmL] = Swing(0.5f - 0.4f * std::sin(w));
            p.local[kForearmR] = Swing(0.5f + 0.4f * std::sin(w));
            p.local[kThighL] = Swing(0.7f + 0.5f * std::sin(w));
            p.local[kThighR] = Swing(0.7f - 0.5f * std::sin(w));
            p.local[kShinL] = Swing(-1.1f - 0.4f * std::sin(w));
            p.local[kShinR] = Swing(-1.1f + 0.4f * std::sin(w));
            break;
        case Motion::Dance:
            p.root.x = 0.03f * std::sin(w);
            p.root.y = -0.02f * std::abs(std::sin(w));
            p.local[kHips] = glm::angleAxis(0.12f * std::sin(w), Vec3(0, 0, 1));
            // Rolls against the hips and outweighs them: 0.12 - 0.2 leaves the chest at -0.08. The
            // head's 0.15 brings it back to 0.07.
            p.local[kChest] = glm::angleAxis(-0.2f * std::sin(w), Vec3(0, 0, 1));
            p.local[kUpperArmL] = Raise(1.0f, 2.3f + 0.4f * std::sin(2.0f * w));
            p.local[kUpperArmR] = Raise(-1.0f, 2.3f - 0.4f * std::sin(2.0f * w));
            p.local[kForearmL] = p.local[kForearmR] = Swing(0.6f);
            p.local[kShinL] = Swing(-0.25f * std::max(0.0f, std::sin(w)));
            p.local[kShinR] = Swing(-0.25f * std::max(0.0f, -std::sin(w)));
            p.local[kHead] = glm::angleAxis(0.15f * std::sin(w), Vec3(0, 0, 1));
            break;
        case Motion::Crouch:
            // A squat: thighs forward and down, shins upright so the feet stay flat on the ground
            // (the hips come down by what the bent thighs and knees no longer hold up).
            p.root.y = -0.17f;
            p.local[kThighL] = p.local[kThighR] = Swing(1.2f);
            // The opposite of the thigh's angle, so the two cancel and shin and foot keep their
            // rest orientation.
            p.local[kShinL] = p.local[kShinR] = Swing(-1.2f);
            p.local[kSpine] = Lean(0.5f);
            p.local[kUpperArmL] = Swing(0.9f);
            p.local[kUpperArmR] = Swing(0.5f + 0.1f * std::sin(w));
            p.local[kForearmL] = p.local[kForearmR] = Swing(0.4f);
            p.local[kHead] = Lean(0.3f);
            break;
    }
    return p;
}

Pose Blend(const Pose& a, const Pose& b, float t) {
    Pose p;
    // Rotations are blended spherically, bone by bone in parent space, so bones keep their
    // lengths. At t = 0 the result is a, at t = 1 it is b.
    for (std::size_t i = 0; i < p.local.size(); ++i) p.local[i] = glm::slerp(a.local[i], b.local[i], t);
    p.root = a.root + (b.root - a.root) * t;
    return p;
}

std::size_t BoneCount() { return kBoneCount; }

void SkinFigure(FigureKind kind, float height, Vec4 tint, const Pose& pose, Model& out) {
    const Rest& rest = RestOf(kind);
    // Bone matrices: each bone's world rotation and where its joint lands.
    std::array<Quat, kBoneCount> rot{};
    std::array<Vec3, kBoneCount> at{};
    // One pass is enough because a parent's index is lower than its children's, so its rotation
    // and position are ready.
    for (int i = 0; i < kBoneCount; ++i) {
        const auto ui = static_cast<std::size_t>(i);
        const int parent = kParent[ui];
        if (parent < 0) {
            rot[ui] = pose.local[ui];
            // The root shift is a fraction of the figure's height, like the joints, and is scaled
            // with them further down.
            at[ui] = rest.joints[ui] + pose.root;
        } else {
            const auto up = static_cast<std::size_t>(parent);
            rot[ui] = rot[up] * pose.local[ui];
            // The rest offset from the parent is rotated, not stretched, so the skeleton keeps its
            // proportions in any pose.
            at[ui] = at[up] + rot[up] * (rest.joints[ui] - rest.joints[up]);
        }
    }
    // The caller's model is reused: when its sizes already match, the buffers stay and their
    // contents are overwritten.
    out.parts.resize(rest.model.parts.size());
    for (std::size_t pi = 0; pi < rest.model.parts.size(); ++pi) {
        const Part& src = rest.model.parts[pi];
        Part& dst = out.parts[pi];
        dst.material = src.material;
        dst.emissive = src.emissive;
        // Posing does not alter the triangles, so the indices are copied only when the count
        // differs, normally on the first call for a model.
        if (dst.indices.size() != src.indices.size()) dst.indices = src.indices;
        dst.vertices.resize(src.vertices.size());
        const std::vector<Skin>& skins = rest.skins[pi];
        for (std::size_t vi = 0; vi < src.vertices.size(); ++vi) {
            const Vertex& v = src.vertices[vi];
            const Skin& s = skins[vi];
            Vec3 pos(0.0f), nrm(0.0f);
            for (int k = 0; k < 2; ++k) {
                const float w = s.weights[static_cast<std::size_t>(k)];
                if (w <= 0.0f) continue;
                const auto b = static_cast<std::size_t>(s.bones[static_cast<std::size_t>(k)]);
                // Takes the vertex relative to the bone's rest joint, turns it, and moves it to
                // where the joint now lies. The two weights sum to 1, so the results average into
                // one position.
                pos += w * (at[b] + rot[b] * (v.position - rest.joints[b]));
                nrm += w * (rot[b] * v.normal);
            }
            Vertex& o = dst.vertices[vi];
            o.position = pos * height;
            const float len = glm::length(nrm);
            // Two normals turned in opposite directions can cancel out; the rest normal then
            // stands in, avoiding a division by zero.
            o.normal = len > 1e-8f ? nrm / len : v.normal;
            // Scaled with the body, so the texture keeps its real size on tall and short figures.
            o.uv = v.uv * height;
            o.color = s.tinted ? v.color * tint : v.color;
        }
    }
    // Comes last, as it has to see the final positions.
    ComputeBounds(out);
}

const std::vector<std::vector<Skin>>& RestSkins(FigureKind kind) { return RestOf(kind).skins; }
const Model& RestModel(FigureKind kind) { return RestOf(kind).model; }

namespace {
// The object a clip turns to turn the figure's head: a child named "Head" of the figure's object
// or of its parent (a person's root holds its Body and its Head).
const GameObject* HeadObject(const Figure& figure) {
    const GameObject& o = figure.gameObject();
    // The figure's own children are searched before its siblings, and the first "Head" found wins.
    // Without a parent the second holder is null and is skipped.
    for (const GameObject* holder : {&o, static_cast<const GameObject*>(o.parent())}) {
        if (!holder) continue;
        for (int i = 0; i < holder->childCount(); ++i)
            if (holder->child(i).name() == "Head") return &holder->child(i);
    }
    return nullptr;
}
}  // namespace

void PoseFigure(const Figure& figure, Model& out) {
    // Updated in place although the figure is const, so each call counts as a frame: the next one
    // compares its clip and time with what is stored here.
    Figure::PoseMemory& mem = figure.poseMemory;
    const Animator* anim = figure.gameObject().GetComponentInParent<Animator>();
    std::string clip;
    // The length used when there is no animator or its clip is not in the list.
    float time = 0.0f, length = 1.0f;
    if (anim) {
        clip = anim->currentClip();
        time = anim->clipTime();
        for (const AnimClip& c : anim->clips)
            if (c.name == clip) length = c.length;
    }
    if (!mem.posed) {
        // The first call has nothing to blend from, so both clips are set to the current one.
        mem = {clip, clip, time, time, true};
    } else if (clip != mem.clip) {
        // The old clip and its last time are saved before being overwritten; they fix the pose the
        // blend starts from.
        mem.fromClip = mem.clip;
        mem.fromTime = mem.time;
        mem.clip = clip;
    } else if (time >= kBlendSeconds || time < mem.time) {
        // Without the test for time running backwards, a looping clip shorter than the blend would
        // fade in from the old clip again on each round.
        mem.fromClip = clip;  // the blend is over (or the clip came round again)
    }
    // Stored after the tests above, which need the previous frame's time.
    mem.time = time;
    float fromLength = 1.0f;
    if (anim)
        for (const AnimClip& c : anim->clips)
            if (c.name == mem.fromClip) fromLength = c.length;
    // The old pose stays frozen at fromTime while the new one plays and takes over: at 0.125
    // seconds the ease gives 0.5, an even mix, and from 0.25 on the new clip stands alone.
    Pose pose = PoseOf(MotionOf(clip), time, length);
    // Blend from where the last clip left off over the first moment of this one.
    if (mem.fromClip != clip && time < kBlendSeconds)
        pose = Blend(PoseOf(MotionOf(mem.fromClip), mem.fromTime, fromLength), pose, Ease(time / kBlendSeconds));
    // Added after the blend, so the head object's rotation takes effect at once and on top of the
    // clip's own head motion.
    if (const GameObject* head = HeadObject(figure))
        pose.local[kHead] = head->transform().localRotation() * pose.local[kHead];
    // A figure without height gets an empty model. The memory above is already up to date, so
    // blending carries on correctly once the height is positive again.
    if (figure.height <= 0.0f) {
        out.parts.clear();
        return;
    }
    SkinFigure(figure.kind, figure.height, figure.color, pose, out);
}

}  // namespace dh::meshgen
