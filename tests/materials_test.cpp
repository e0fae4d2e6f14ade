// The surfaces' generated textures: the same on every machine, and each what a renderer can lay
// on a surface without a seam.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include "engine/materials.h"
#include "platform/render.h"

namespace dh {
namespace {

constexpr int kSize = MaterialTextures::kSize;

int At(const std::vector<std::uint8_t>& texels, int x, int y, int channel) {
    return texels[static_cast<std::size_t>((y * kSize + x) * 4 + channel)];
}

// Mean absolute step between neighbouring texels, along rows inside the tile or across its edge.
double Step(const std::vector<std::uint8_t>& texels, bool acrossEdge) {
    double sum = 0;
    for (int y = 0; y < kSize; ++y)
        for (int c = 0; c < 3; ++c) {
            const int a = acrossEdge ? kSize - 1 : kSize / 2 - 1, b = acrossEdge ? 0 : kSize / 2;
            sum += std::abs(At(texels, a, y, c) - At(texels, b, y, c));
        }
    return sum / (kSize * 3);
}

TEST(MaterialTextures, EveryMaterialHasAPatternOfItsOwnThatTilesWithoutASeam) {
    // Patterns told apart by a hash of their bytes (a set of the byte vectors themselves trips a
    // false warning of GCC 12 at -O3).
    const auto hashOf = [](const std::vector<std::uint8_t>& bytes) {
        std::uint64_t h = 1469598103934665603ull;
        for (std::uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
        return h;
    };
    std::set<std::uint64_t> seen;
    for (const MaterialInfo& m : Materials()) {
        const MaterialTextures& t = TexturesOf(m);
        SCOPED_TRACE(std::string(m.name));
        ASSERT_EQ(t.albedo.size(), static_cast<std::size_t>(kSize * kSize * 4));
        ASSERT_EQ(t.normal.size(), t.albedo.size());
        EXPECT_GT(t.metres, 0.0f);
        EXPECT_TRUE(seen.insert(hashOf(t.albedo)).second) << "two materials share one pattern";
        // The albedo averages to the shape's own colour (128 is 1).
        double mean = 0, spread = 0;
        for (std::size_t i = 0; i < t.albedo.size(); i += 4) mean += t.albedo[i + 1];
        mean /= kSize * kSize;
        for (std::size_t i = 0; i < t.albedo.size(); i += 4) spread += std::abs(t.albedo[i + 1] - mean);
        EXPECT_NEAR(mean, 128.0, 3.0);
        EXPECT_GT(spread / (kSize * kSize), 0.5) << "a flat texture shows no material";
        // The edge of the tile is no harsher a step than its middle.
        EXPECT_LE(Step(t.albedo, true), Step(t.albedo, false) * 2.0 + 4.0);
        EXPECT_LE(Step(t.normal, true), Step(t.normal, false) * 2.0 + 4.0);
        // Normals point out of the surface and are of unit length.
        for (std::size_t i = 0; i < t.normal.size(); i += 4 * 97) {
            const double x = t.normal[i] / 127.5 - 1, y = t.normal[i + 1] / 127.5 - 1, z = t.normal[i + 2] / 127.5 - 1;
            EXPECT_GT(z, 0.0);
            EXPECT_NEAR(std::sqrt(x * x + y * y + z * z), 1.0, 0.03);
        }
    }
}

TEST(MaterialTextures, AreKeptAndKnowTheirPlaceInTheList) {
    const MaterialInfo* brick = FindMaterial("brick");
    ASSERT_NE(brick, nullptr);
    EXPECT_EQ(&TexturesOf(*brick), &TexturesOf(*brick));
    EXPECT_EQ(&Materials()[static_cast<std::size_t>(MaterialIndex("brick"))], brick);
    EXPECT_EQ(MaterialIndex("marble"), -1);
    EXPECT_EQ(MaterialIndex(""), -1);
}

}  // namespace
}  // namespace dh
