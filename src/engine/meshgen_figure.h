#pragma once
// The figures' skeleton, poses and skinning, for the pose maker and its tests.

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "engine/meshgen.h"
#include "platform/render.h"

namespace dh::meshgen {

// What a clip's name says the body does.
enum class Motion { Idle, Walk, Run, Strike, Climb, Dance, Carry, Crouch };

// Each bone's rotation relative to its parent, and how far the hips move from where they stand
// (in fractions of the height).
struct Pose {
    std::array<Quat, 17> local{};
    Vec3 root{0.0f};
};

// Two bones per vertex and their weights (summing to 1); `tinted` vertices take the figure's colour.
struct Skin {
    std::array<int, 2> bones{0, 0};
    std::array<float, 2> weights{1.0f, 0.0f};
    bool tinted = false;
};

std::size_t BoneCount();
Motion MotionOf(std::string_view clip);
Pose RestPose();
// The pose of a motion `time` seconds into a clip of `length` seconds.
Pose PoseOf(Motion motion, float time, float length);
Pose Blend(const Pose& a, const Pose& b, float t);
// The figure of that kind and height in metres, posed and skinned, clothes tinted by `tint`.
void SkinFigure(FigureKind kind, float height, Vec4 tint, const Pose& pose, Model& out);
// The rest mesh of a kind (height 1) and its weights, part by part and vertex by vertex.
const Model& RestModel(FigureKind kind);
const std::vector<std::vector<Skin>>& RestSkins(FigureKind kind);

}  // namespace dh::meshgen
