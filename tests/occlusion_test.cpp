// The window's occlusion picture, on the processor alone: what a wall hides and what it must not.

#include "desktop/occlusion.h"

#include <gtest/gtest.h>

namespace dh {
namespace {

constexpr float kFov = 60.0f, kAspect = 16.0f / 9.0f, kNear = 0.1f;
const Quat kAhead = QuatFromEulerDegrees({0, 0, 0});  // the eye looks along +z

// The eye at the origin looking along +z, a 4 m wide, 3 m high wall 5 m ahead.
OcclusionBuffer WallAhead(Quat look = kAhead) {
    OcclusionBuffer b;
    b.Begin({0, 0, 0}, look, kFov, kAspect, kNear);
    b.AddBox({0, 0, 5}, kAhead, {4, 3, 0.2f});
    return b;
}

TEST(OcclusionBuffer, AWallHidesOnlyWhatLiesWhollyBehindIt) {
    struct Case {
        const char* name;
        Vec3 centre;
        float radius;
        bool hidden;
    };
    const Case cases[] = {
        {"behind the wall", {0, 0, 12}, 1.0f, true},
        {"behind it, off centre", {1, -0.5f, 9}, 0.3f, true},
        {"in front of it", {0, 0, 3}, 1.0f, false},
        {"through it", {0, 0, 5}, 1.0f, false},
        {"behind it but larger than its outline", {0, 0, 40}, 20.0f, false},
        {"behind it, seen past its edge", {6, 0, 12}, 0.5f, false},
        {"at the eye, across the near plane", {0, 0, 0.05f}, 0.2f, false},
    };
    const OcclusionBuffer b = WallAhead();
    for (const Case& c : cases) EXPECT_EQ(b.Hidden(c.centre, c.radius), c.hidden) << c.name;
}

TEST(OcclusionBuffer, NothingIsHiddenWithoutBoxesOrByABoxBehindTheEye) {
    OcclusionBuffer empty;
    empty.Begin({0, 0, 0}, kAhead, kFov, kAspect, kNear);
    EXPECT_FALSE(empty.Hidden({0, 0, 12}, 1.0f));
    // Turned round, the wall is behind the eye: the sphere ahead is seen, and so is the one
    // beyond the wall, which the eye cannot see at all.
    const OcclusionBuffer back = WallAhead(QuatFromEulerDegrees({0, 180, 0}));
    EXPECT_FALSE(back.Hidden({0, 0, -12}, 1.0f));
    // Begin clears the last frame's picture.
    OcclusionBuffer b = WallAhead();
    ASSERT_TRUE(b.Hidden({0, 0, 12}, 1.0f));
    b.Begin({0, 0, 0}, kAhead, kFov, kAspect, kNear);
    EXPECT_FALSE(b.Hidden({0, 0, 12}, 1.0f));
}

TEST(OcclusionBuffer, ADoorwayBetweenTwoWallsShowsTheRoomBehindIt) {
    OcclusionBuffer b;
    b.Begin({0, 0, 0}, kAhead, kFov, kAspect, kNear);
    // Two wall halves 5 m ahead with a 1.2 m gap between them.
    b.AddBox({-5.6f, 0, 5}, kAhead, {10, 10, 0.2f});
    b.AddBox({5.6f, 0, 5}, kAhead, {10, 10, 0.2f});
    EXPECT_FALSE(b.Hidden({0, 0, 10}, 0.3f)) << "seen through the doorway";
    EXPECT_TRUE(b.Hidden({-4, 0, 10}, 0.3f)) << "behind the left half";
}

}  // namespace
}  // namespace dh
