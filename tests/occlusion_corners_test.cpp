// The corners' shade: which edges of a wall or floor another solid closes, found by the scene's
// boxes and planes, and kept until the shape moves or the scene changes.

#include "desktop/occlusion_corners.h"

#include <gtest/gtest.h>

#include <string>

namespace dh {
namespace {

const Quat kNoTurn{1, 0, 0, 0};
const CornerSolid kFloorBox{{0, -0.1f, 0}, kNoTurn, {10, 0.2f, 10}};
// A 4 m wide, 3 m high wall standing on the floor at the origin, its front face at z = 0.1.
const Vec3 kWallAt{0, 1.5f, 0}, kWallSize{4, 3, 0.2f};
// The front face's lower and upper left corners of the unit box (u along x, v along y).
const CornerVertex kLowerLeft{{-0.5f, -0.5f, 0.5f}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
const CornerVertex kUpperLeft{{-0.5f, 0.5f, 0.5f}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}};

TEST(CornerCover, OnlyTheEdgesThatASolidClosesDarken) {
    const CornerSolid ceiling{{0, 3, 0}, QuatFromEulerDegrees({180, 0, 0}), {10, 0, 10}, true};  // facing down
    const CornerSolid floorPlane{{0, 0, 0}, kNoTurn, {10, 0, 10}, true};
    const CornerSolid sideWall{{-2.1f, 1.5f, 1}, kNoTurn, {0.2f, 3, 2}};
    const CornerSolid lowSideWall{{-2.1f, 0.5f, 1}, kNoTurn, {0.2f, 1, 2}};
    struct Case {
        std::string name;
        CornerVertex vertex;
        Vec3 size;
        std::vector<CornerSolid> solids;
        std::array<int, 4> cover;  // left, right, bottom, top
    };
    const std::vector<Case> cases = {
        {"in the open yard: the floor alone", kLowerLeft, kWallSize, {kFloorBox}, {0, 0, 255, 0}},
        {"on a floor plane", kLowerLeft, kWallSize, {floorPlane}, {0, 0, 255, 0}},
        {"under a ceiling that faces down", kLowerLeft, kWallSize, {kFloorBox, ceiling}, {0, 0, 255, 255}},
        {"beside another wall", kLowerLeft, kWallSize, {kFloorBox, sideWall}, {255, 0, 255, 0}},
        {"a low wall beside it, at the foot", kLowerLeft, kWallSize, {lowSideWall}, {255, 0, 0, 0}},
        {"a low wall beside it, at the top", kUpperLeft, kWallSize, {lowSideWall}, {0, 0, 0, 0}},
        {"a face too small to be a wall", kLowerLeft, {1, 1, 1}, {kFloorBox, sideWall}, {0, 0, 0, 0}},
        {"nothing around it", kLowerLeft, kWallSize, {}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec3 centre{0, c.size.y * 0.5f, 0};
        const auto cover = CornerCover(c.vertex, centre, kNoTurn, c.size, c.solids);
        for (std::size_t e = 0; e < 4; ++e) EXPECT_EQ(cover[e], c.cover[e]) << "edge " << e;
    }
    // Turned a quarter about the vertical, the wall's own left edge still meets the turned side wall.
    const Quat quarter = QuatFromEulerDegrees({0, 90, 0});
    const CornerSolid turnedSide{kWallAt + quarter * (sideWall.centre - kWallAt), quarter, sideWall.size};
    const auto turned = CornerCover(kLowerLeft, kWallAt, quarter, kWallSize, {kFloorBox, turnedSide});
    EXPECT_EQ(turned[0], 255);
    EXPECT_EQ(turned[2], 255);
    EXPECT_EQ(turned[3], 0);
}

TEST(CornerShade, FindsCoversAgainOnlyWhenTheShapeMovesOrTheSceneChanges) {
    const std::vector<CornerSolid> solids{kFloorBox};
    int asked = 0;
    const CornerShade::Solids provide = [&]() -> const std::vector<CornerSolid>& {
        ++asked;
        return solids;
    };
    const std::vector<CornerVertex> mesh{kLowerLeft, kUpperLeft};
    const int wall = 0;
    CornerShade shade;
    shade.Begin(1);
    EXPECT_EQ(shade.For(&wall, 0, kWallAt, kNoTurn, kWallSize, mesh, provide)[0][2], 255);
    shade.Begin(1);
    shade.For(&wall, 0, kWallAt, kNoTurn, kWallSize, mesh, provide);
    EXPECT_EQ(asked, 1) << "a still shape is not tested again";
    // Lifted off the floor, its foot is open.
    EXPECT_EQ(shade.For(&wall, 0, kWallAt + Vec3{0, 1, 0}, kNoTurn, kWallSize, mesh, provide)[0][2], 0);
    EXPECT_EQ(asked, 2);
    shade.For(&wall, 1, kWallAt + Vec3{0, 1, 0}, kNoTurn, kWallSize, mesh, provide);
    EXPECT_EQ(asked, 3) << "another mesh of it";
    shade.Begin(2);
    shade.For(&wall, 1, kWallAt + Vec3{0, 1, 0}, kNoTurn, kWallSize, mesh, provide);
    EXPECT_EQ(asked, 4) << "another scene";
}

}  // namespace
}  // namespace dh
