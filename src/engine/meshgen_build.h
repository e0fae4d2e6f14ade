#pragma once
// The shape makers behind the prop models and the figures: bevelled boxes, lathes, extrusions and
// ellipsoids written into a Model part by part (one part per material and glow). Every maker takes
// a placement (a rotation and an offset) so parts can be built upright and then laid in place.

#include <string>
#include <string_view>
#include <vector>

#include "engine/meshgen.h"

namespace dh::meshgen {

// Where a piece goes in the model: rotated by `rotation`, then moved by `offset`.
struct Place {
    Vec3 offset{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    static Place At(Vec3 o) { return {o, Quat(1.0f, 0.0f, 0.0f, 0.0f)}; }
    // Rotated by Euler angles in degrees [pitch, yaw, roll], then moved.
    static Place Turned(Vec3 o, Vec3 degrees);
    Vec3 Point(Vec3 p) const { return offset + rotation * p; }
    Vec3 Dir(Vec3 d) const { return rotation * d; }
};

// A point of a lathe's profile: `r` from the axis (y) at height `y`.
struct RY {
    float r, y;
};

class Builder {
public:
    explicit Builder(Model& model) : model_(model) {}

    // The part that the next pieces go into (created on first use).
    Builder& Use(std::string_view material, Vec4 color, float emissive = 0.0f);

    // A box of full extents `size` with its edges cut off by `bevel` metres (0: a plain box).
    void Box(Vec3 size, const Place& at = {}, float bevel = 0.0f);
    // A solid of revolution about y: `profile` from bottom to top; a profile that does not start or
    // end on the axis is closed there by a flat cap. `smooth` shares normals along the profile.
    void Lathe(const std::vector<RY>& profile, int segments, const Place& at = {}, bool smooth = false);
    // A ring (torus) in the x-z plane: `radius` to the middle of the tube, `tube` its radius.
    void Torus(float radius, float tube, int segments, int sides, const Place& at = {});
    // A closed polygon in x-y (counter-clockwise, any simple shape) extruded along z over `depth`,
    // centred on z = 0.
    void Extrude(const std::vector<Vec2>& outline, float depth, const Place& at = {});
    // An ellipsoid of full extents `size`.
    void Ellipsoid(Vec3 size, int segments, const Place& at = {});
    // A cylinder of diameter `d` from `a` to `b`.
    void Rod(Vec3 a, Vec3 b, float d, int segments = 8);

    // A flat convex polygon, wound either way: it is turned to face away from `inside`.
    void Polygon(const std::vector<Vec3>& points, Vec3 inside);
    // A triangle with its own vertices (normal from its winding).
    void Triangle(Vec3 a, Vec3 b, Vec3 c);

    Part& part() { return *part_; }

private:
    std::uint32_t Add(Vec3 p, Vec3 n, Vec2 uv);
    Model& model_;
    Part* part_ = nullptr;
    Vec4 color_{1.0f};
};

// Box UVs: the surface's coordinates in metres, across the two axes the normal is least along.
Vec2 BoxUV(Vec3 p, Vec3 n);
// Sets the model's bounds from its vertices.
void ComputeBounds(Model& model);

}  // namespace dh::meshgen
